#include "Translation.h"

// No language table is loaded yet, so every text is shown in English.
QString translateText(const QString &text)
{
    return text;
}
