/*
 * Couples a menu action with the row widget that draws it. The shorter constructors all delegate
 * to the first, which builds the row, installs it as the default widget and connects the trigger.
 * Most calls then reach the row through menuWidget(), which returns null once the row is gone, so
 * getters fall back to a default and setters leave the row alone. Checkable and checked state live
 * in both the QAction and the row, and the setters here write both. A trigger is passed on as
 * triggeredSignal only when that has been switched on.
 */
#include "AweasomeAction.h"

#include "AweasomeMenuActionWidget.h"

#include <QActionGroup>
#include <QFontMetrics>

namespace {
const int kValidActionTag = 23423;
const int kNoGlyph = -1;
} // namespace

AweasomeAction::AweasomeAction(double iconScale, int glyph, const QString &text, const QFont &font,
                               QObject *parent)
    : QWidgetAction(parent)
{
    // The row starts without a parent; setDefaultWidget() below hands it to QWidgetAction, which
    // takes ownership of it.
    m_row = new AweasomeMenuActionWidget(iconScale, glyph, text, font, nullptr);
    setDefaultWidget(m_row);
    // text() of this class reads the row, so Qt code that asks the QAction for its text needs its
    // own copy.
    QAction::setText(text);
    connect(this, &QAction::triggered, this, &AweasomeAction::triggeredSlot);
}

AweasomeAction::AweasomeAction(int glyph, const QString &text, const QFont &font, QObject *parent)
    : AweasomeAction(1.0, glyph, text, font, parent)
{
}

AweasomeAction::AweasomeAction(const QString &text, const QFont &font, QObject *parent)
    : AweasomeAction(1.0, kNoGlyph, text, font, parent)
{
}

AweasomeAction::AweasomeAction(double iconScale, int glyph, const QString &text, QActionGroup *group,
                               const QFont &font, QObject *parent)
    : AweasomeAction(iconScale, glyph, text, font, parent)
{
    QAction::setActionGroup(group);
}

AweasomeAction::~AweasomeAction()
{
    // This runs before the base destructor, so an owned row is already gone when QWidgetAction
    // disposes of its default widget. With m_ownsRow false the row is left to that base. The m_row
    // test covers a row that something else deleted earlier.
    if (isAweasomeAction() && m_ownsRow && m_row)
        delete m_row.data();
    m_tag = 0;
}

bool AweasomeAction::isAweasomeAction() const
{
    return m_tag == kValidActionTag;
}

AweasomeMenuActionWidget *AweasomeAction::menuWidget() const
{
    if (!isAweasomeAction() || !m_row || !m_row->isAweasomeMenuActionWidget())
        return nullptr;
    return m_row.data();
}

QString AweasomeAction::text() const
{
    auto *row = menuWidget();
    return row ? row->text() : QString();
}

QString AweasomeAction::caption() const
{
    return text();
}

QFont AweasomeAction::font() const
{
    auto *row = menuWidget();
    return row ? row->font() : QFont();
}

void AweasomeAction::setFont(const QFont &font)
{
    if (auto *row = menuWidget())
        row->setFont(font);
}

double AweasomeAction::iconScale() const
{
    auto *row = menuWidget();
    return row ? row->iconScale() : 1.0;
}

void AweasomeAction::setIconScale(double scale)
{
    if (auto *row = menuWidget())
        row->setIconScale(scale);
}

QSize AweasomeAction::iconSize() const
{
    auto *row = menuWidget();
    return row ? row->iconSize() : QSize();
}

int AweasomeAction::textWidth() const
{
    auto *row = menuWidget();
    // Measures the text alone in the row's font; the glyph and any margins are not included.
    return row ? QFontMetrics(row->font()).horizontalAdvance(row->text()) : 0;
}

void AweasomeAction::moveRow(int x, int y)
{
    if (auto *row = menuWidget())
        row->move(x, y);
}

void AweasomeAction::hideRow()
{
    if (auto *row = menuWidget())
        row->hide();
}

void AweasomeAction::setRowBackground(const QColor &colour)
{
    if (auto *row = menuWidget())
        row->setBackgroundColor(colour);
}

void AweasomeAction::setRowHoverBackground(const QColor &colour)
{
    if (auto *row = menuWidget())
        row->setHoverBackgroundColor(colour);
}

void AweasomeAction::setGlyphHidden(bool on)
{
    if (auto *row = menuWidget())
        row->setGlyphHidden(on);
}

void AweasomeAction::setGlyphMode(bool on)
{
    if (auto *row = menuWidget())
        row->setGlyphMode(on);
}

void AweasomeAction::setCompact(bool on)
{
    if (auto *row = menuWidget())
        row->setCompact(on);
}

void AweasomeAction::setMinimumHeight(int height)
{
    if (m_row)
        m_row->setMinimumHeight(height);
}

void AweasomeAction::setCheckable(bool on)
{
    // The action has to be checkable before it can be checked, so call this ahead of
    // setCheckedAndTrigger().
    QAction::setCheckable(on);
    if (auto *row = menuWidget())
        row->setCheckable(on);
}

void AweasomeAction::setCheckedAndTrigger(bool checked, bool trigger)
{
    if (!isAweasomeAction())
        return;
    QAction::setChecked(checked);
    if (auto *row = menuWidget())
        row->setChecked(checked);
    // QAction::setChecked() emits toggled but not triggered, so the trigger is raised by hand.
    // (true, true) emits even if the action was checked before, while (false, true) only changes
    // the state. The signal's argument is false here, so a receiver that needs the state must ask
    // isChecked().
    if (checked && trigger)
        emit triggered(false);
}

void AweasomeAction::setChecked(bool checked)
{
    setCheckedAndTrigger(checked, false);
}

bool AweasomeAction::isChecked() const
{
    // The row's state takes precedence; the QAction's own state answers only when there is no
    // valid row.
    if (auto *row = menuWidget())
        return row->isChecked();
    return QAction::isChecked();
}

void AweasomeAction::triggeredSlot()
{
    // The connection made in the constructor is permanent and this flag is the switch. It starts
    // false, so triggeredSignal stays silent until setEmitTriggered(true).
    if (m_emitTriggered)
        emit triggeredSignal(this);
}
