/*
 * Adds a lower arrow button and a popup menu to a pair of stacked buttons. A press on the lower
 * button toggles the menu, and the menu's hide signal comes back to that button as a leave.
 * Without an upper button the constructor makes neither arrow nor menu, and the offset and colour
 * setters do nothing until a menu is installed.
 */
#include "AweasomeDoubleButtonVertical_PopupMenu.h"

#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"

#include <QMouseEvent>

namespace {
const int kArrowDownGlyph = 0xF0D7;
}

// Static because it runs while the base class is still being constructed, before m_menu exists.
AweasomePushButton *AweasomeDoubleButtonVertical_PopupMenu::makeArrowButton(AweasomePushButton *upper)
{
    if (!upper)
        return nullptr;
    return new AweasomePushButton(upper, QString(), kArrowDownGlyph, nullptr);
}

AweasomeDoubleButtonVertical_PopupMenu::AweasomeDoubleButtonVertical_PopupMenu(AweasomePushButton *upper,
                                                                               QWidget *parent)
    : AweasomeDoubleButtonVertical(upper, makeArrowButton(upper), parent)
{
    if (!upper)
        return;
    auto *menu = new AweasomePopupMenuColumnar(upper);
    menu->setTitleText(QStringLiteral("menu"));
    setMenu(menu);

    connect(lowerButton(), &AweasomePushButton::mousePressEventSignal, this,
            &AweasomeDoubleButtonVertical_PopupMenu::downButtonClick);
}

AweasomeDoubleButtonVertical_PopupMenu::~AweasomeDoubleButtonVertical_PopupMenu() = default;

void AweasomeDoubleButtonVertical_PopupMenu::setMenu(AweasomePopupMenuColumnar *menu)
{
    // Installing the same menu again must not delete it. For a different one the QPointer turns
    // null with the delete and is then replaced.
    if (m_menu && m_menu != menu)
        delete m_menu.data();
    m_menu = menu;
    if (!m_menu)
        return;
    // The menu is a child of the upper button; its grandparent is this pair.
    m_menu->setAnchorToGrandparent(true);
    m_menu->close();
    // The unique connection keeps a repeated setMenu with the same menu from running the slot
    // twice for one hide.
    connect(m_menu.data(), &AweasomePopupMenuAbstract::signalHide, this,
            &AweasomeDoubleButtonVertical_PopupMenu::downButtonLeaveEvent, Qt::UniqueConnection);
}

void AweasomeDoubleButtonVertical_PopupMenu::setMenuOffset(int offset)
{
    if (m_menu)
        m_menu->setXOffset(offset);
}

void AweasomeDoubleButtonVertical_PopupMenu::setMenuSelectionColor(const QColor &colour)
{
    if (m_menu)
        m_menu->setSelectionColor(colour);
}

void AweasomeDoubleButtonVertical_PopupMenu::downButtonClick(QMouseEvent *)
{
    if (!m_menu)
        return;
    if (m_menu->isVisible())
        m_menu->close();
    else
        m_menu->show();
}

void AweasomeDoubleButtonVertical_PopupMenu::downButtonLeaveEvent()
{
    if (AweasomePushButton *lower = lowerButton())
        lower->leaveEventWrapper();
}
