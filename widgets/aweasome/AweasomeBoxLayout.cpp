#include "AweasomeBoxLayout.h"

#include <QWidget>

AweasomeBoxLayout::AweasomeBoxLayout(bool horizontal, QWidget *parent)
    : m_horizontal(horizontal ? 1 : 0)
{
    QBoxLayout *box;
    if (horizontal)
        box = m_hLayout = new QHBoxLayout(parent);
    else
        box = m_vLayout = new QVBoxLayout(parent);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    // The widget always takes the layout's size hint, so its parent cannot stretch it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    box->setAlignment(Qt::AlignLeft);
}

AweasomeBoxLayout::AweasomeBoxLayout(QWidget *parent)
    : AweasomeBoxLayout(true, parent)
{
}

AweasomeBoxLayout::~AweasomeBoxLayout()
{
    // Made without a widget, the layout has no other owner.
    QBoxLayout *box = layout();
    if (box && !box->parent())
        delete box;
}

QBoxLayout *AweasomeBoxLayout::layout() const
{
    if (m_horizontal)
        return m_hLayout.data();
    return m_vLayout.data();
}

void AweasomeBoxLayout::addWidget(QWidget *widget)
{
    QBoxLayout *box = layout();
    if (box && widget)
        box->addWidget(widget, 0, Qt::Alignment());
}

void AweasomeBoxLayout::setAlignment(Qt::Alignment alignment)
{
    if (QBoxLayout *box = layout())
        box->setAlignment(alignment);
}
