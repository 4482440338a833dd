/*
 * Holds the entries of a popup menu as guarded pointers and opens the menu just below its anchor
 * widget, shifted to stay on the screen. popupUnderAnchor works from the current width and height,
 * so a derived menu must have its size before calling it. It also refreshes m_screenSize, which
 * starts as the primary screen's size.
 */
#include "AweasomePopupMenuAbstract.h"

#include "AweasomeAction.h"
#include "AweasomeMenuActionWidget.h"

#include <QGuiApplication>
#include <QScreen>

AweasomePopupMenuAbstract::AweasomePopupMenuAbstract(QWidget *parent)
    : QMenu(parent)
    , m_menuFont(QStringLiteral("Tahoma"), 10)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_screenSize = screen->geometry().size();
}

// Deletes the actions as well as forgetting them, so pointers kept elsewhere to these entries
// dangle unless they are guarded. Entries already deleted are null and skipped.
void AweasomePopupMenuAbstract::refreshActions()
{
    for (const QPointer<AweasomeAction> &entry : qAsConst(m_entries)) {
        if (!entry)
            continue;
        entry->hideRow();
        delete entry.data();
    }
    m_entries.clear();
    QMenu::clear();
}

void AweasomePopupMenuAbstract::appendStyleSheet(const QString &rule)
{
    setStyleSheet(m_rules.append(styleSheet(), rule));
}

void AweasomePopupMenuAbstract::setMenuTextColor(const QColor &colour)
{
    m_textColor = colour;
    for (const auto &e : qAsConst(m_entries)) {
        if (e && e->menuWidget())
            e->menuWidget()->setTextColor(colour);
    }
}

QList<AweasomeAction *> AweasomePopupMenuAbstract::entries() const
{
    QList<AweasomeAction *> list;
    list.reserve(m_entries.size());
    for (const auto &e : m_entries)
        list << e.data();
    return list;
}

QWidget *AweasomePopupMenuAbstract::anchorWidget() const
{
    QWidget *anchor = parentWidget();
    if (anchor && m_anchorToGrandparent)
        anchor = anchor->parentWidget();
    return anchor;
}

void AweasomePopupMenuAbstract::popupUnderAnchor()
{
    QWidget *anchor = anchorWidget();
    if (!anchor) {
        QWidget::show();
        return;
    }
    // A menu 300 wide under a button 100 wide starts at 50 - 150 = -100, overhanging it equally on
    // both sides.
    const QPoint local = m_centred ? QPoint(anchor->width() / 2 - width() / 2, anchor->height())
                                   : QPoint(0, anchor->height());
    QPoint pos = anchor->mapToGlobal(local);
    // The screen the menu opens on, as it is now: screens come, go and change size.
    const QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), m_screenSize);
    if (screen)
        m_screenSize = area.size();
    // QRect::right() is the last pixel inside, hence the + 1: a screen 1920 wide starting at 0 has
    // its limit at 1919 + 1. The left edge is checked afterwards, so it wins when the menu is
    // wider than the screen.
    if (pos.x() + width() > area.right() + 1)
        pos.setX(area.right() + 1 - width());
    // A menu centred under a narrow button near the screen's left edge would start beyond it.
    if (pos.x() < area.left())
        pos.setX(area.left());
    // Whatever its arrangement, no part of the menu lies beyond the screen's bottom.
    if (pos.y() + height() > area.bottom() + 1)
        pos.setY(qMax(area.top(), area.bottom() + 1 - height()));
    move(pos);
    QWidget::show();
}

void AweasomePopupMenuAbstract::mousePressEvent(QMouseEvent *)
{
    emit signalHide();
}
