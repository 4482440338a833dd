/*
 * Builds a popup menu whose items Qt draws from one generated style sheet, while entries with a
 * row widget of their own have that row coloured separately. Adding an entry also raises the
 * minimum width to suit its text. Changes of selection colour or check mode go through
 * updateStyle, which writes the whole sheet anew from the current fields.
 */
#include "AweasomePopupMenu.h"

#include "AweasomeAction.h"
#include "AweasomeActionComboBox.h"
#include "AweasomeMenuActionWidget.h"
#include "StyleSheetText.h"
#include "WidgetsLogging.h"

#include <QFontMetrics>

namespace {

// Room for the icon column when check mode is off.
const int kIconColumnPadding = 25;
const int kTextExtra = 35;
const int kIconColumnExtra = 30;

// Applies the one-column menu's colours to an entry's row.
void styleRow(AweasomeAction *action, const QColor &selection)
{
    AweasomeMenuActionWidget *row = action ? action->menuWidget() : nullptr;
    if (!row)
        return;
    row->setHoverBackgroundColor(selection);
    // An unchecked entry hides its glyph, so the glyph itself serves as the check mark.
    if (action->isCheckable())
        row->setGlyphHidden(!action->isChecked());
}

} // namespace

AweasomePopupMenu::AweasomePopupMenu(QWidget *parent)
    : AweasomePopupMenuAbstract(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    updateStyle();
    m_selectionColor = QColor(Qt::gray);
}

// Only raises the minimum width, so the widest text added so far decides it and clearing the menu
// does not narrow it. The text is measured in a fixed font, not in m_menuFont. A text 100 pixels
// wide asks for 135 in check mode and 165 otherwise.
void AweasomePopupMenu::widenForText(const QString &text)
{
    int w = QFontMetrics(QFont(QStringLiteral("Myriad Pro"), 10)).horizontalAdvance(text) + kTextExtra;
    if (!m_checkMode)
        w += kIconColumnExtra;
    if (minimumWidth() < w)
        setMinimumWidth(w);
}

// A font, row height or padding set through the base class's plain setters shows only after the
// next call of this method. With an item padding of 15, the left padding is 15 in check mode and
// 40 otherwise.
void AweasomePopupMenu::updateStyle()
{
    const QString gap(22, QLatin1Char(' '));
    const int padding = m_checkMode ? m_itemPadding : m_itemPadding + kIconColumnPadding;
    QString sheet = QStringLiteral(" QMenu {  font-size: ") + QString::number(m_menuFont.pointSize())
        + QStringLiteral("pt;  color: #333333; icon-size: 45px;   }") + gap + QStringLiteral("QMenu::item{  padding-left: ")
        + QString::number(padding) + QStringLiteral("px;  font-family: 'Myriad Pro'; height: ")
        + QString::number(m_itemHeight);
    // Both branches begin with the px that completes the height value left open above.
    if (!m_checkMode) {
        sheet += QStringLiteral("px;   icon-size: 45px; background-color: white; }") + gap
            + QStringLiteral("QMenu::item:selected { color: white; background-color: ") + rgbString(m_selectionColor)
            + QStringLiteral(";} ");
    } else {
        sheet += QStringLiteral("px;   icon-size: 45px; background-color: white;}") + gap
            + QStringLiteral("QMenu::item:selected { color: white; background-color: ") + rgbString(m_selectionColor)
            + QStringLiteral(";}");
    }
    sheet += QStringLiteral("QMenu::separator { background: gray; height: 1px; margin-left: -5px; margin-right: -5px; } "
                            "QMenu { padding: 1px; border: 1px;}");
    setStyleSheet(sheet);
}

void AweasomePopupMenu::addAweasomeAction(AweasomeAction *action)
{
    if (!action)
        return;
    action->setIconScale(m_iconScale);
    action->setMinimumHeight(m_itemHeight);

    QWidget::addAction(action);
    const QString text = action->text();
    styleRow(action, m_selectionColor);
    qCDebug(ztWidgets) << "action->text()   " << text;
    widenForText(text);

    m_entries.append(action);
}

AweasomeAction *AweasomePopupMenu::addAction(double iconScale, int glyph, const QString &text)
{
    widenForText(text);
    auto *action = new AweasomeAction(iconScale, glyph, text, m_menuFont, nullptr);
    addAweasomeAction(action);
    return action;
}

// This entry is not put in m_entries, so entries() does not list it and setSelectionColor reaches
// it only through the sheet.
AweasomeAction *AweasomePopupMenu::addAction(const QString &text)
{
    widenForText(text);
    auto *action = new AweasomeActionComboBox(text, m_menuFont, this);
    QWidget::addAction(action);
    return action;
}

QAction *AweasomePopupMenu::addAction(const QIcon &icon, const QString &text)
{
    widenForText(text);
    return QMenu::addAction(icon, text);
}

void AweasomePopupMenu::clearActions()
{
    QMenu::clear();
}

void AweasomePopupMenu::setSelectionColor(const QColor &colour)
{
    m_selectionColor = colour;
    updateStyle();
    for (const auto &entry : qAsConst(m_entries)) {
        if (entry && entry->isAweasomeAction())
            styleRow(entry.data(), colour);
    }
}

void AweasomePopupMenu::setCheckMode(bool on)
{
    const bool changed = on != m_checkMode;
    m_checkMode = on;
    if (changed)
        updateStyle();
}

void AweasomePopupMenu::copySettings(AweasomePopupMenu *other)
{
    if (!other)
        return;
    // Font and height are copied first, because setCheckMode rebuilds the sheet from them when the
    // mode changes.
    m_menuFont = other->menuFont();
    m_itemHeight = other->itemHeight();
    setCheckMode(other->checkMode());
    m_iconScale = other->iconScale();
}

void AweasomePopupMenu::mousePressEvent(QMouseEvent *event)
{
    qCDebug(ztWidgets) << "AweasomePopupMenu::mousePressEvent(QMouseEvent *e)";
    QMenu::mousePressEvent(event);
    emit signalHide();
}

void AweasomePopupMenu::leaveEvent(QEvent *event)
{
    qCDebug(ztWidgets) << "widgets/aweasome/PopupMenu::leaveEvent(QEvent *e)";
    QMenu::leaveEvent(event);
}
