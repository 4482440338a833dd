#pragma once

#include <QString>

// The shown text of an English text; the text itself when the table has no entry.
QString translateText(const QString &text);
