/*
 * Builds property rows, taking the kind from the type of the value passed in, and turns a button
 * click or combo choice into one signal that carries the row.
 */
#include "CPWItem.h"

#include "AweasomeComboBox.h"

#include <QPushButton>

CPWItem::CPWItem() = default;

CPWItem::CPWItem(QString name, int kind)
    : kind(kind)
    , name(std::move(name))
{
}

CPWItem::CPWItem(QString name, QString value)
    : value(std::move(value))
    , kind(Text)
    , name(std::move(name))
{
}

CPWItem::CPWItem(QString name, QColor color)
    : color(color)
    , kind(Color)
    , name(std::move(name))
{
}

CPWItem::CPWItem(QString name, QFont font)
    : font(std::move(font))
    , kind(Font)
    , name(std::move(name))
{
}

void CPWItem::OnItemButton()
{
    emit itemButtonClicked(this);
}

// The new index is not passed on.
void CPWItem::OnItemCombo(int)
{
    emit itemButtonClicked(this);
}
