#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Shortens a text to fit width pixels in the font: with i the first count of characters whose
// text followed by "..." is wider than width, the result is the first i - 1 characters followed
// by "...", which fits. The text comes back unchanged when no such count exists, or when only
// its last character would be cut.
QString elideText(const QString &text, int width, const QFont &font);

// The names a question lists (the items or files a command would take): the first `shown`, each
// after `separator`, and when more are given, after `separator` again "and N more". Empty names
// are left out; no names give an empty text.
QString listedNames(const QStringList &names, const QString &separator, int shown = 10);
