#pragma once

#include <QString>

// The text shown for an English text in the chosen interface language; the text
// itself when the language has no entry for it.
QString translateText(const QString &text);
