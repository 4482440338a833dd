#pragma once

#include <QString>

// The process-wide translation table of the interface texts.

// Replaces the table with the pairs of a language file ("english##translation" lines, UTF-16).
void loadLanguageFile(const QString &path);

// The translation of an English text, or the text itself when the table has none.
QString translateText(const QString &text);
