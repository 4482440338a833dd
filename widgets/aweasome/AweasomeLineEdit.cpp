#include "AweasomeLineEdit.h"

#include <QPainter>

AweasomeLineEdit::AweasomeLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setStyleSheet(QStringLiteral("QLineEdit {background-color: rgba(0, 0, 0, 0); border-width: 0px; "
                                 "padding-left: 0px; padding-right: 0px;}"));
    lineColor = QColor(QStringLiteral("gray"));
    setLineRatios(0.65, 0.02);
}

void AweasomeLineEdit::setLineRatios(double a, double b)
{
    lineYRatio = a;
    lineWidthRatio = b;
    placeLine();
}

void AweasomeLineEdit::resizeTo(int width, int height)
{
    resize(width, height);
    // Recomputed from the ratios, so repeated resizes never drift the line.
    placeLine();
}

void AweasomeLineEdit::placeLine()
{
    // Counted up from the bottom, so that the line underlines the text: counted down from the
    // top, the search box's line ran across its text.
    lineY = height() - height() * lineYRatio / 5;
    lineWidth = height() * lineWidthRatio / 5;
}

void AweasomeLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
}

void AweasomeLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(lineColor, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    const int y = int(lineY);
    painter.drawLine(0, y, width(), y);
}
