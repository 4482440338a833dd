#include "CAppStyle.h"

CAppStyle::CAppStyle(const QString &)
{
}
