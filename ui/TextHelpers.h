#pragma once

#include <QFont>
#include <QString>

// Shortens a text to fit width pixels in the font: with i the first count of characters whose
// text followed by "..." is wider than width, the result is the first i - 1 characters followed
// by "...", which fits. The text comes back unchanged when no such count exists, or when only
// its last character would be cut.
QString elideText(const QString &text, int width, const QFont &font);
