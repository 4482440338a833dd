#include "Translation.h"

QString translateText(const QString &text)
{
    return text;
}
