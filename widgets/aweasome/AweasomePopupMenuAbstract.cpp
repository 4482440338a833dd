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
    const QPoint local = m_centred ? QPoint(anchor->width() / 2 - width() / 2, anchor->height())
                                   : QPoint(0, anchor->height());
    QPoint pos = anchor->mapToGlobal(local);
    move(pos);
    if (pos.x() + width() > m_screenSize.width()) {
        pos.setX(m_screenSize.width() - width());
        move(pos);
    }
    QWidget::show();
}

void AweasomePopupMenuAbstract::mousePressEvent(QMouseEvent *)
{
    emit signalHide();
}
