#pragma once

#include <QFont>
#include <QString>

// Shortens a text to its first n characters followed by "...", n being the smallest for which
// that text is wider than width pixels; the text comes back unchanged when no such n leaves at
// least two characters out. (The result may overflow width by up to one character: the title
// buttons that use it were laid out for exactly that.)
QString elideText(const QString &text, int width, const QFont &font);
