#include "CTEPage.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kGridColor(180, 180, 180);
}

CTEPage::CTEPage(QWidget *parent)
    : QWidget(parent)
{
}

void CTEPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(kGridColor);
    // Only whole cells get lines, so a ragged right or bottom strip stays blank.
    const int n = width() / kGridStep;
    const int m = height() / kGridStep;
    for (int i = 0; i <= n; ++i)
        p.drawLine(kGridStep * i, 0, kGridStep * i, kGridStep * m);
    for (int j = 0; j <= m; ++j)
        p.drawLine(0, kGridStep * j, kGridStep * n, kGridStep * j);
}

void CTEPage::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}
