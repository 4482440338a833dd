#include "CAppStyle.h"

#include <QWidget>

CAppStyle::CAppStyle(QString path)
    : dataPath(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
}

QColor CAppStyle::tintedColor(QString hex, int)
{
    return QColor(QLatin1Char('#') + hex);
}

void CAppStyle::applyStyleSheet(QWidget *widget, int role)
{
    if (widget && role == 0)
        widget->setStyleSheet(dialogSheet);
}
