#include "AweasomeCheckBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

AweasomeCheckBox::AweasomeCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    init();
}

AweasomeCheckBox::AweasomeCheckBox(QString text, QWidget *parent)
    : QCheckBox(text, parent)
{
    init();
}

void AweasomeCheckBox::init()
{
    setProperty("AweasomeCheckBox_", true);
    setStyleSheet(styleSheet()
                  + QStringLiteral("AweasomeCheckBox[AweasomeCheckBox_=true]:hover { background: #ECECEC }"));
}

void AweasomeCheckBox::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        QCheckBox::mousePressEvent(event);
        return;
    }
    setEnabled(false);
    setChecked(!isChecked());
    setEnabled(true);
    emit clicked(isChecked());
}

void AweasomeCheckBox::paintEvent(QPaintEvent *event)
{
    QCheckBox::paintEvent(event);
    // A sheet that makes the box transparent also clears the colours the base style draws the
    // indicator's frame with, so an unchecked box would show nothing at all. Draw the frame in
    // the application's own colours then; an opaque box keeps the base style's frame untouched.
    if (palette().color(QPalette::Window).alpha() != 0)
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    if (!indicator.isValid())
        return;
    QPainter painter(this);
    painter.setPen(QApplication::palette().color(QPalette::Window).darker(140));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(indicator.adjusted(0, 0, -1, -1));
}
