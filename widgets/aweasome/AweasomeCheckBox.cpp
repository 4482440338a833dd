#include "AweasomeCheckBox.h"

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
