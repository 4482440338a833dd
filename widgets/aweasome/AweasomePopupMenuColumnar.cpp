/*
 * Lays out a popup menu's entries as child row widgets in one or more columns, instead of leaving
 * them to QMenu's item list. Adding an entry takes over its row, styles it and wires its press to
 * the action. Showing the menu runs arrangeColumns, which picks a height limit from the room below
 * the anchor; arrangeWithin turns that limit into rows and columns, layoutColumns places the rows,
 * and popupUnderAnchor opens the result. A triggered action comes back to processActionTriggered,
 * which closes the menu and updates the check marks.
 */
#include "AweasomePopupMenuColumnar.h"

#include <QGuiApplication>
#include <QScreen>

#include "AweasomeAction.h"
#include "AweasomeMenuActionWidget.h"
#include "StyleSheetText.h"
#include "WaitMs.h"
#include "WidgetsLogging.h"

#include <QtMath>

namespace {

const int kEmptyMenuWidth = 100;
// Distance kept between the anchor point and the space that is measured below it, and
// between that space and the bottom of the screen.
const int kAnchorGap = 20;
const int kScreenBottomGap = 50;
// Kept between a menu and the bottom of the window it hangs in.
const int kWindowBottomGap = 10;
const int kArrangePauseMs = 100;
const int kSeparatorHeight = 1;
const double kIconColumnFactor = 1.2;

// Entries are guarded pointers, so one deleted elsewhere arrives here as null and fails the test;
// past it, menuWidget() can be used without a further check.
bool isValidEntry(const AweasomeAction *action)
{
    return action && action->isAweasomeAction() && action->menuWidget();
}

} // namespace

AweasomePopupMenuColumnar::AweasomePopupMenuColumnar(QWidget *parent)
    : AweasomePopupMenuAbstract(parent)
{
}

// The row height is used as a divisor when the height limit is rounded and when rows are counted,
// so a height of zero or less becomes 1.
int AweasomePopupMenuColumnar::safeItemHeight() const
{
    return qMax(1, m_itemHeight);
}

// The caller must have made sure that both the action and its row exist.
void AweasomePopupMenuColumnar::styleEntryRow(AweasomeAction *action) const
{
    AweasomeMenuActionWidget *row = action->menuWidget();
    row->setHoverBackgroundColor(m_selectionColor);
    if (m_textColor.isValid())
        row->setTextColor(m_textColor);
    // A separator has no text to show: its background, filled with the selection colour, is the
    // line itself.
    if (action->isSeparator())
        row->setBackgroundColor(m_selectionColor);
    if (action->isCheckable())
        row->setGlyphHidden(!action->isChecked());
}

void AweasomePopupMenuColumnar::addAweasomeAction(AweasomeAction *action)
{
    if (!action)
        return;
    // Appended even when the action has no row widget; such an entry still counts as one slot in
    // the arrangement.
    m_entries.append(action);
    const bool separator = action->isSeparator();

    if (AweasomeMenuActionWidget *row = action->menuWidget()) {
        row->setParent(this);
        row->setVisible(true);
        if (!separator)
            row->setPressSignal(true);
        const int h = separator ? kSeparatorHeight : m_itemHeight;
        row->setMinimumHeight(h);
        row->resize(row->width(), h);
        // Equal minimum and maximum heights pin a separator to one pixel. For other rows the
        // qualified call sets only the widget's font and bypasses the row's own setFont, which
        // would rebuild its style sheets.
        if (separator)
            row->setMaximumHeight(h);
        else
            row->QWidget::setFont(m_menuFont);
        // Compact narrows the icon column to a fifth, from 50 to 10 pixels at scale 1. Separators
        // take it in either mode.
        row->setCompact(separator ? true : m_checkMode);
        if (!separator) {
            // Dropping an earlier connection first keeps a press from triggering twice when the
            // same action is added again.
            disconnect(row, SIGNAL(signalMousePress()), action, SIGNAL(triggered()));
            connect(row, SIGNAL(signalMousePress()), action, SIGNAL(triggered()));
        }
        // Comes after setCompact because both write the glyph's paint flag: outside check mode
        // setCompact turns the glyph on, and the styling must then hide it for an unchecked entry.
        styleEntryRow(action);
    }
    if (separator)
        return;

    action->setEmitTriggered(true);
    action->setIconScale(m_iconScale);
    action->setGlyphMode(m_showIcons);
    connect(action, &AweasomeAction::triggeredSignal, this, &AweasomePopupMenuColumnar::processActionTriggered,
            Qt::UniqueConnection);
}

AweasomeAction *AweasomePopupMenuColumnar::addSeparator()
{
    auto *action = new AweasomeAction(QString(), QFont(), this);
    // Must be set before the action is added, since addAweasomeAction reads it to choose the
    // height and to leave out the press connection.
    action->setSeparator(true);
    addAweasomeAction(action);
    return action;
}

AweasomeAction *AweasomePopupMenuColumnar::addAction(double iconScale, int glyph, const QString &text)
{
    auto *action = new AweasomeAction(iconScale, glyph, text, m_menuFont, nullptr);
    addAweasomeAction(action);
    return action;
}

AweasomeAction *AweasomePopupMenuColumnar::addAction(const QString &text)
{
    auto *action = new AweasomeAction(text, m_menuFont, this);
    addAweasomeAction(action);
    return action;
}

// The icon is ignored; the entry gets a text row like those of the text-only overload.
QAction *AweasomePopupMenuColumnar::addAction(const QIcon &, const QString &text)
{
    return addAction(text);
}

// Hides the rows and forgets the entries but does not delete the actions, unlike refreshActions,
// so a caller that holds them can still use them.
void AweasomePopupMenuColumnar::clearActions()
{
    for (const auto &entry : qAsConst(m_entries)) {
        if (entry)
            entry->hideRow();
    }
    m_entries.clear();
}

void AweasomePopupMenuColumnar::setSelectionColor(const QColor &colour)
{
    m_selectionColor = colour;
    for (const auto &entry : qAsConst(m_entries)) {
        if (isValidEntry(entry))
            styleEntryRow(entry.data());
    }
}

// The mode also enters the column width formula in layoutColumns, so the widths follow at the next
// arrangement.
void AweasomePopupMenuColumnar::setCheckMode(bool on)
{
    m_checkMode = on;
    for (const auto &entry : qAsConst(m_entries)) {
        if (isValidEntry(entry))
            entry->setCompact(on);
    }
}

// Separators are passed over to keep their single pixel. The rows change height where they stand;
// their positions follow at the next arrangement.
void AweasomePopupMenuColumnar::setItemHeight(int height)
{
    m_itemHeight = height;
    for (const auto &entry : qAsConst(m_entries)) {
        if (!isValidEntry(entry) || entry->isSeparator())
            continue;
        AweasomeMenuActionWidget *row = entry->menuWidget();
        row->setMinimumHeight(height);
        row->resize(row->width(), height);
    }
}

void AweasomePopupMenuColumnar::setMenuFont(const QFont &font)
{
    m_menuFont = font;
    for (const auto &entry : qAsConst(m_entries)) {
        if (isValidEntry(entry) && !entry->isSeparator())
            entry->setFont(font);
    }
}

void AweasomePopupMenuColumnar::setIconScale(double scale)
{
    m_iconScale = scale;
    for (const auto &entry : qAsConst(m_entries)) {
        if (isValidEntry(entry) && !entry->isSeparator())
            entry->setIconScale(scale);
    }
}

void AweasomePopupMenuColumnar::setShowIcons(bool on)
{
    if (on == m_showIcons)
        return;
    m_showIcons = on;
    for (const auto &entry : qAsConst(m_entries)) {
        if (isValidEntry(entry) && !entry->isSeparator())
            entry->setGlyphMode(on);
    }
}

void AweasomePopupMenuColumnar::setMaxHeight(int height)
{
    // At least one row, whatever little room there is: the arrangement divides by the
    // number of rows that fit.
    const int h = safeItemHeight();
    // Rounded down to whole rows: with rows of 40, a height of 430 gives 400, while 20, or a
    // negative height, gives 40.
    m_maxHeight = qMax(h, height - (height % h));
}

// From now on the room below is measured from this point, and the limit set by the anchor's window
// no longer applies.
void AweasomePopupMenuColumnar::setFixedPosition(const QPoint &pos)
{
    m_fixedPosition = pos;
    m_hasFixedPosition = true;
}

void AweasomePopupMenuColumnar::setFrameStyle(const QColor &colour)
{
    m_frameColor = colour;
    appendStyleSheet(QStringLiteral(" QMenu { background-color: white; ") + QStringLiteral("padding: ")
                     + QString::number(m_margin) + QStringLiteral("px;") + QStringLiteral("border: ")
                     + QString::number(m_margin) + QStringLiteral("px solid ") + rgbString(colour)
                     + QStringLiteral("; border-radius: 0px;}"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// Goes through the setters, not the fields, so that rows already in this menu follow the copied
// values.
void AweasomePopupMenuColumnar::copySettings(AweasomePopupMenuColumnar *other)
{
    if (!other)
        return;
    setMenuFont(other->menuFont());
    setMaxHeight(other->maxHeight());
    setIconScale(other->iconScale());
    setItemHeight(other->itemHeight());
}

// The result can be negative when the anchor is near the bottom; setMaxHeight turns that into one
// row. On a screen 1080 high starting at 0, an anchor whose bottom is at 300 leaves 1080 - 320 =
// 760. With neither a fixed position nor an anchor, the point measured from is (0, 0).
int AweasomePopupMenuColumnar::spaceToEndOfScreen() const
{
    // Measured from where the menu will open: the bottom of the widget it hangs from, not its
    // top, or the arrangement counts on room the menu does not have.
    QPoint anchor;
    int bottom = m_screenSize.height();
    if (m_hasFixedPosition) {
        anchor = m_fixedPosition;
    } else if (QWidget *under = anchorWidget()) {
        anchor = under->mapToGlobal(QPoint(0, under->height()));
    }
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        bottom = screen->geometry().bottom() + 1;
    const int space = bottom - (anchor.y() + kAnchorGap);
    qCDebug(ztWidgets) << "detSpaceToEndOfScreen  " << space;
    return space;
}

// A result of -1 means that no window limits the menu, while 0 means that there is a window but no
// room left in it; arrangeColumns relies on the difference.
int AweasomePopupMenuColumnar::spaceToEndOfWindow() const
{
    QWidget *under = m_hasFixedPosition ? nullptr : anchorWidget();
    if (!under)
        return -1;
    const QPoint anchor = under->mapToGlobal(QPoint(0, under->height()));
    return qMax(0, under->window()->geometry().bottom() + 1 - anchor.y());
}

// Works out m_columnWidths from the entries and, when place is true, also moves and resizes the
// rows. Without place the rows stay untouched.
void AweasomePopupMenuColumnar::layoutColumns(int columns, int rowsPerColumn, bool place)
{
    m_columnWidths.clear();
    QList<AweasomeAction *> list = entries();
    if (list.isEmpty()) {
        // An empty menu still gets one column, so the total width in arrangeWithin does not come
        // out as zero.
        m_columnWidths << kEmptyMenuWidth;
        return;
    }
    columns = qMax(1, columns);
    rowsPerColumn = qMax(1, rowsPerColumn);

    // Split the entries into columns: a column takes rowsPerColumn entries that are not
    // separators, and every separator it meets on the way; the last column takes the rest.
    QList<QList<AweasomeAction *>> cols;
    cols.append(QList<AweasomeAction *>());
    int taken = 0;
    for (AweasomeAction *a : list) {
        const bool sep = a && a->isSeparator();
        // Tested before the entry is looked at, so a separator that follows a full column opens
        // the next one: with three rows per column, A B C, separator, D becomes A B C and
        // separator D. As a column is opened only when an entry is waiting for it, none is left
        // empty.
        if (taken >= rowsPerColumn && cols.size() < columns) {
            cols.append(QList<AweasomeAction *>());
            taken = 0;
        }
        cols.last().append(a);
        if (!sep)
            ++taken;
    }

    AweasomeAction *first = list.first();
    // The first entry's icon width stands for the icon column of every row; it is 0 when the first
    // entry has no usable row.
    const int firstIconWidth = isValidEntry(first) ? first->iconSize().width() : 0;
    for (const auto &col : cols) {
        int widest = 0;
        for (AweasomeAction *a : col) {
            if (isValidEntry(a) && !a->isSeparator())
                widest = qMax(widest, a->textWidth());
        }
        // In check mode an icon width of 10, a widest text of 120 and a padding of 15 give 145.
        // Otherwise the padding is not used, and an icon width of 50 with the same text gives 120
        // + 60 = 180.
        const int w = m_checkMode ? firstIconWidth + widest + m_itemPadding
                                  : int(widest + kIconColumnFactor * firstIconWidth);
        m_columnWidths << w;
    }
    // The last column takes up the slack: widths of 80 and 90 under a minimum width of 200 become
    // 80 and 120.
    if (m_alignFlag) {
        int sum = 0;
        for (int w : qAsConst(m_columnWidths))
            sum += w;
        if (sum < minimumWidth())
            m_columnWidths.last() += minimumWidth() - sum;
    }
    if (!place)
        return;

    m_laidOut = true;
    const int h = safeItemHeight();
    int x = m_margin;
    for (int i = 0; i < cols.size(); ++i) {
        const auto &col = cols.at(i);
        // Sums up the height saved by the separators above. With rows of 40 and no margin, a
        // separator in slot 2 sits at 80, and the entry in slot 3 at 120 - 39 = 81, right below
        // it.
        int d = 0;
        for (int j = 0; j < col.size(); ++j) {
            AweasomeAction *a = col.at(j);
            // A skipped entry keeps its slot number j, so its place stays blank and the rows below
            // do not move up.
            if (!isValidEntry(a))
                continue;
            a->moveRow(x, j * h + m_margin - d);
            if (a->isSeparator())
                d += h - kSeparatorHeight;
        }
        for (AweasomeAction *a : col) {
            if (isValidEntry(a)) {
                AweasomeMenuActionWidget *row = a->menuWidget();
                row->resize(m_columnWidths.at(i), row->height());
            }
        }
        x += m_columnWidths.at(i);
    }
}

void AweasomePopupMenuColumnar::arrangeColumns()
{
    close();
    const int h = safeItemHeight();
    // m_maxHeight serves as the working limit of each attempt below and is put back at the end, so
    // maxHeight() still returns what was set.
    const int savedMaxHeight = m_maxHeight;
    const int screenRoom = spaceToEndOfScreen() - kScreenBottomGap;
    // A menu hanging from a button stays inside the button's window when its columns fit the
    // window's width: a window lower than the screen would otherwise have the list run on
    // below it. Too narrow a window gives the screen's room, as before.
    const int windowRoom = spaceToEndOfWindow();
    bool arranged = false;
    // The window limit is tried only when it is the tighter one. With 300 pixels left in the
    // window and rows of 40, the limit becomes 290, rounded down to 280.
    if (windowRoom >= 0 && windowRoom - kWindowBottomGap < screenRoom) {
        setMaxHeight(windowRoom - kWindowBottomGap);
        arrangeWithin(h);
        // The anchor cannot be null here, because a windowRoom of 0 or more comes only from an
        // existing one.
        arranged = width() <= anchorWidget()->window()->width();
    }
    if (!arranged) {
        setMaxHeight(screenRoom);
        arrangeWithin(h);
    }
    // Too little room below the anchor gives more columns than the screen is wide: the menu
    // then takes the screen's height, and showing it lifts it as far as it needs.
    const int screenWidth = m_screenSize.width();
    // On a screen 1080 high this is 980, which setMaxHeight rounds to 960 for rows of 40. If the
    // current limit is already as high, another attempt would gain nothing and is skipped.
    const int fullHeight = m_screenSize.height() - 2 * kScreenBottomGap;
    if (width() > screenWidth && m_maxHeight < fullHeight) {
        setMaxHeight(fullHeight);
        arrangeWithin(h);
    }
    m_maxHeight = savedMaxHeight;
}

// Expects m_maxHeight to be set for this attempt and h to be at least 1. Twelve entries, two of
// them separators, with rows of 40 and a limit of 280 give 7 rows and ceil(10 / 7) = 2 columns.
void AweasomePopupMenuColumnar::arrangeWithin(int h)
{
    const int n = m_entries.size();
    int s = 0;
    for (const auto &entry : qAsConst(m_entries)) {
        if (entry && entry->isSeparator())
            ++s;
    }
    const int rows = qMax(1, m_maxHeight / h);
    const int columns = qMax(1, int(qCeil(double(n - s) / rows)));

    int height;
    // Everything fits in one column even if separators counted as full rows. Five entries with one
    // separator and rows of 40 under a limit of 280 give a height of 200 - 39 = 161.
    if (n * h < m_maxHeight) {
        layoutColumns(1, n, true);
        height = n * h - s * (h - kSeparatorHeight);
    } else {
        layoutColumns(columns, rows, true);
        height = m_maxHeight;
        if (m_columnWidths.size() == 1)
            height -= s * (h - kSeparatorHeight);
    }
    height = qMax(0, height);

    int width = 0;
    for (int w : qAsConst(m_columnWidths))
        width += w;
    // The margin is added on both sides to match layoutColumns, which starts the rows at m_margin.
    m_arrangedSize = QSize(width + 2 * m_margin, height + 2 * m_margin);
    resize(m_arrangedSize);

    move(x() + m_xOffset, y());
}

// With arrange false the last size and row positions are reused, which is right only while the
// entries and their metrics are unchanged. Arranging has to come first because popupUnderAnchor
// places the menu by its width and height.
void AweasomePopupMenuColumnar::showMenu(bool arrange)
{
    if (arrange) {
        arrangeColumns();
        waitMs(kArrangePauseMs);
    }
    popupUnderAnchor();
}

// QWidget::show is not virtual, so a call through a QWidget or QMenu pointer reaches Qt's version
// and skips the arranging.
void AweasomePopupMenuColumnar::show()
{
    showMenu(true);
}

void AweasomePopupMenuColumnar::processActionTriggered(AweasomeAction *action)
{
    if (!action)
        return;
    // Disconnected while the marks change, so that a signal from this action cannot enter the
    // method again; the connection is restored at the end.
    disconnect(action, &AweasomeAction::triggeredSignal, this, &AweasomePopupMenuColumnar::processActionTriggered);
    close();
    // The loop clears the chosen entry's own mark too, so the toggle below always finds it
    // unchecked and sets it: choosing the checked entry again leaves it checked. Without exclusive
    // checking the toggle simply flips the entry and the others keep their marks.
    if (m_exclusiveCheck) {
        for (const auto &entry : qAsConst(m_entries)) {
            if (entry && entry->isAweasomeAction() && entry->isCheckable() && entry->isChecked())
                entry->setCheckedAndTrigger(false, false);
        }
    }
    if (action->isCheckable())
        action->setCheckedAndTrigger(!action->isChecked(), false);
    connect(action, &AweasomeAction::triggeredSignal, this, &AweasomePopupMenuColumnar::processActionTriggered,
            Qt::UniqueConnection);
}

QSize AweasomePopupMenuColumnar::sizeHint() const
{
    // QMenu measures its QActions, which this menu has none of: asked again (as it does on a
    // change of style or font while shown), it would shrink the menu to a pixel over its rows.
    return m_arrangedSize.isValid() ? m_arrangedSize : AweasomePopupMenuAbstract::sizeHint();
}

// Closes the menu on a press outside the rows, such as on the margin. A press on a row arrives
// here too, after the row's own signal, because QWidget's handler leaves the event to the parent.
void AweasomePopupMenuColumnar::mousePressEvent(QMouseEvent *)
{
    emit signalHide();
    close();
}
