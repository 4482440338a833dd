/*
 * Edits a date as three blocks split by slashes, where an unknown block shows as a dash. A typed
 * digit changes the text, textChanged leads to selectNextBlock, and a finished block is stored
 * through takeParts or calcInput, which rewrite the text from m_date. Texts built here go through
 * setTextQuietly, so they do not start that round again. Rejected input goes back to lastText,
 * while markIfChanged compares the value with baseline before it marks the mass-edit owner, so
 * filling in a date must renew both.
 */
#include "CDateEdit.h"

#include "AweasomeCheckBox.h"
#include "AweasomePushButton.h"
#include "CDateCalendarPopup.h"
#include "MassEditMarker.h"
#include "ModalSeam.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QString kYear = QStringLiteral("yyyy");
const QString kMonth = QStringLiteral("MM");
const QString kDay = QStringLiteral("dd");
const QString kFallbackFormat = QStringLiteral("yyyy/MM/dd");
const QLatin1Char kSep('/');

constexpr int kCalendarGlyph = 0xF107;
constexpr int kDateEditButtonWidth = 16;
// Pasted years stop here: the document packs year × 65536 into its Date value.
constexpr int kMaxPastedYear = 7999;

bool usableFormat(const QStringList &parts)
{
    // Each of year, month and day exactly once: a format without one of them cannot hold a date.
    return parts.size() == 3 && parts.contains(kYear) && parts.contains(kMonth) && parts.contains(kDay);
}

// For a month or year that QDate refuses, such as month 0, the answer is 31, which leaves a day of
// up to 31 as it is.
int daysIn(int y, int m)
{
    const QDate first(y, m, 1);
    return first.isValid() ? first.daysInMonth() : 31;
}

} // namespace

CDateEdit::CDateEdit(const QString &fmt, bool *resetModifier_, QWidget *parent, QWidget *owner_)
    : StartShownLineEdit(parent), resetModifier(resetModifier_), owner(owner_ ? owner_ : this)
{
    init(fmt);
}

CDateEdit::CDateEdit(const QString &fmt, QWidget *parent)
    : StartShownLineEdit(parent)
{
    init(fmt);
}

// The placeholder date must be there before setFormat, which writes it into the text. textChanged
// is connected afterwards, so that first text does not reach onSelectNextBlock.
void CDateEdit::init(const QString &fmt)
{
    m_date = QDate(2000, 1, 1);
    m_calendarButton = new AweasomePushButton(this, kCalendarGlyph, QColor(QStringLiteral("#4FADD8")), 0.5, false, false);
    m_calendarButton->setIconDisabledColor(QColor(QStringLiteral("gray")));
    m_calendarButton->setGlyphOffset(3.0);
    m_calendarButton->setFocusPolicy(Qt::NoFocus);
    connect(m_calendarButton, &QAbstractButton::clicked, this, &CDateEdit::onShowCalendar);
    setFormat(fmt);
    connect(this, &QLineEdit::textChanged, this, &CDateEdit::onSelectNextBlock);
    firstPressPending = true;
}

void CDateEdit::setFormat(const QString &fmt)
{
    // YYYY/MM/DD and yyyy/mm/dd both end as yyyy/MM/dd, the spelling that the block names and
    // selectBlockAfter compare with.
    format = fmt.toLower().replace(QStringLiteral("mm"), kMonth);
    formatPending = true;
    updateText();
    baseline = value();
}

// A part whose flag is false is stored as 2000 or 1 and shown as a dash. With the year unknown 29
// February survives, since 2000 is a leap year.
void CDateEdit::setDate(const QDate &d, bool setY, bool setM, bool setD)
{
    m_yearUnknown = !setY;
    m_monthUnknown = !setM;
    m_dayUnknown = !setD;
    const int y = m_yearUnknown || !d.isValid() ? 2000 : d.year();
    const int m = m_monthUnknown || !d.isValid() ? 1 : d.month();
    int day = m_dayUnknown || !d.isValid() ? 1 : d.day();
    day = qMin(day, daysIn(y, m));
    m_date = QDate(y, m, day);
    // Taken before updateText, whose text change ends in markIfChanged: value and baseline are
    // equal by then, so filling in a date does not count as an edit.
    baseline = value();
    updateText();
    // A revert goes back to the date just filled in, never to one shown before it.
    lastText = text();
}

// Zero means an unknown part. 2023, 2, 31 becomes 28 February 2023, while 2023, 13, 5 becomes 1
// January 2000.
void CDateEdit::setDate(int y, int m, int d)
{
    m_yearUnknown = y == 0;
    m_monthUnknown = m == 0;
    m_dayUnknown = d == 0;
    const int yy = m_yearUnknown ? 2000 : y;
    const int mm = m_monthUnknown ? 1 : m;
    const int dd = m_dayUnknown ? 1 : d;
    QDate candidate(yy, mm, dd);
    if (!candidate.isValid() && mm >= 1 && mm <= 12 && dd >= 1)
        candidate = QDate(yy, mm, qMin(dd, daysIn(yy, mm)));
    // A stored value that is no date at all (month 13) keeps the placeholders rather than an
    // invalid date that would show as an empty text.
    m_date = candidate.isValid() ? candidate : QDate(2000, 1, 1);
    baseline = value();
    updateText();
    // A revert goes back to the date just filled in, never to one shown before it.
    lastText = text();
}

void CDateEdit::setCurrentDateOption(bool shown, bool checked, const QString &caption)
{
    m_currentDateShown = shown;
    m_currentDateChecked = checked;
    currentDateCaption = caption;
}

// Year 2024, an unknown month and day 5 give 2024/-/05 in the order yyyy/MM/dd.
QString CDateEdit::formatted(const QStringList &parts) const
{
    QStringList out;
    for (const QString &p : parts) {
        if (p == kYear) {
            if (m_yearUnknown) {
                out << QStringLiteral("-");
            } else {
                const int y = m_date.year();
                out << (y < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(qAbs(y), 4, 10, QLatin1Char('0'));
            }
        } else if (p == kMonth) {
            out << (m_monthUnknown ? QStringLiteral("-") : QStringLiteral("%1").arg(m_date.month(), 2, 10, QLatin1Char('0')));
        } else {
            out << (m_dayUnknown ? QStringLiteral("-") : QStringLiteral("%1").arg(m_date.day(), 2, 10, QLatin1Char('0')));
        }
    }
    return out.join(kSep);
}

void CDateEdit::updateText()
{
    const QStringList parts = format.split(kSep);
    if (!usableFormat(parts)) {
        m_yearUnknown = m_monthUnknown = m_dayUnknown = false;
        // Only a format that setFormat has just set is replaced. The fallback passes usableFormat,
        // so the method calls itself once at most.
        if (formatPending) {
            format = kFallbackFormat;
            m_date = QDate(2000, 1, 1);
            updateText();
        }
        return;
    }
    setTextQuietly(formatted(parts));
    blocks = parts;
    if (formatPending) {
        lastText = text();
        setCursorPosition(0);
    }
    formatPending = false;
}

void CDateEdit::setTextQuietly(const QString &t)
{
    // Texts the editor builds itself are already complete; only the user's typing goes on
    // to block completion.
    const bool was = textConnectionReleased;
    textConnectionReleased = true;
    setTextEmitTextEdited(t);
    textConnectionReleased = was;
}

void CDateEdit::setTextEmitTextEdited(const QString &t)
{
    setText(t);
    // QLineEdit::setText does not send textEdited, so listeners for edits are told here.
    emit textEdited(t);
    markIfChanged();
}

void CDateEdit::slotEditText()
{
    markIfChanged();
}

void CDateEdit::markIfChanged()
{
    if (!markingEnabled() || !isMassEditMarked(owner) || value() == baseline)
        return;
    markMassEditEdited(owner);
    emit signalMouseClickEv();
}

// In 2024/05/17 positions 0 to 4 are block 0, 5 to 7 block 1 and 8 to 10 block 2, so a cursor
// right before a slash belongs to the block on its left. The lengths come from the text, so dashes
// and half-typed blocks are measured as they stand.
int CDateEdit::blockAt(const QString &t, int pos)
{
    const QStringList parts = t.split(kSep);
    if (parts.size() != 3)
        return -1;
    const int l0 = parts[0].size();
    const int l1 = parts[1].size();
    if (pos <= l0)
        return 0;
    if (pos <= l0 + 1 + l1)
        return 1;
    return 2;
}

void CDateEdit::selectFirstBlock()
{
    const int len = format.startsWith(kYear) ? 4 : 2;
    // The negative length selects backwards from the block's end and leaves the cursor at position
    // 0, inside the first block.
    setSelection(qMin(len, text().size()), -qMin(len, text().size()));
}

// After the month in dd/MM/yyyy the four characters from 6, the year, are selected. A last block,
// such as the day in yyyy/MM/dd, leaves start at -1 and the selection unchanged.
void CDateEdit::selectBlockAfter(const QString &kind)
{
    // The character ranges are those of a complete text in the given order.
    int start = -1;
    int len = 2;
    if (kind == kMonth) {
        if (format == QLatin1String("yyyy/MM/dd"))
            start = 8;
        else if (format == QLatin1String("MM/dd/yyyy"))
            start = 3;
        else if (format == QLatin1String("dd/MM/yyyy"))
            start = 6, len = 4;
    } else if (kind == kDay) {
        if (format == QLatin1String("yyyy/dd/MM"))
            start = 8;
        else if (format == QLatin1String("dd/MM/yyyy"))
            start = 3;
        else if (format == QLatin1String("MM/dd/yyyy"))
            start = 6, len = 4;
    } else if (format.startsWith(kYear)) {
        start = 5;
    }
    if (start < 0 || start >= text().size())
        return;
    len = qMin(len, text().size() - start);
    setSelection(start + len, -len);
}

// A part of 0, which is how a dash or an empty block reads, keeps the stored value and its unknown
// flag. Day 31 typed for April is stored as 30, and the text is rewritten to match.
void CDateEdit::takeParts(int y, int m, int d)
{
    if (y > 0)
        m_yearUnknown = false;
    if (m > 0)
        m_monthUnknown = false;
    if (d > 0)
        m_dayUnknown = false;
    const int yy = y > 0 ? y : m_date.year();
    const int mm = m >= 1 && m <= 12 ? m : m_date.month();
    int dd = d > 0 ? d : m_date.day();
    // A day beyond the month's end (31 in February, 29 February of a common year) becomes the
    // month's last day, so that the text never shows a date other than the stored one.
    dd = qMin(dd, daysIn(yy, mm));
    const QDate candidate(yy, mm, dd);
    if (candidate.isValid())
        m_date = candidate;
    setTextQuietly(formatted(blocks));
}

void CDateEdit::onSelectNextBlock(const QString &t)
{
    if (textConnectionReleased)
        return;
    selectNextBlock(false, t, true);
}

// Finds the cursor's block and, once its digits are complete or Enter ends it, stores them and
// selects the next block. With `validate` false it does not call calcInput, which matters where
// calcInput itself is the caller.
void CDateEdit::selectNextBlock(bool enterPressed, const QString &dateText, bool validate)
{
    if (blocks.size() != 3)
        return;
    if (!enterPressed && hasSelectedText())
        return;
    const int pos = cursorPosition();
    if (enterPressed)
        setSelection(pos, pos);
    const QString t = dateText.isEmpty() ? text() : dateText;
    if (t.isEmpty())
        return;
    const QStringList parts = t.split(kSep);
    if (parts.size() != 3) {
        // When a slash is lost fewer than three parts remain, and calcInput answers that by
        // putting lastText back.
        if (validate)
            calcInput(false);
        return;
    }
    const int iy = blocks.indexOf(kYear);
    const int im = blocks.indexOf(kMonth);
    const int id = blocks.indexOf(kDay);
    const int y = parts[iy].toInt();
    const int m = parts[im].toInt();
    const int d = parts[id].toInt();
    const int block = blockAt(t, pos);

    if (block == iy) {
        // 202 waits for another digit, 2024 is stored and the next block selected, and 20245 goes
        // back to 2024. Enter also ends a shorter year.
        if (y < 10000) {
            if (y > 999 || enterPressed) {
                takeParts(y, m, d);
                selectBlockAfter(kYear);
            }
        } else {
            // A fifth year digit is dropped at once.
            takeParts(y / 10, m, d);
        }
    } else if (block == im) {
        // 4 to 9 are complete after one digit; 1, 2 and 3 wait for a second digit or Enter, so
        // that 12 can be typed.
        if (m > 0 && m < 2000 && (m > 3 || parts[im].size() == 2 || enterPressed)) {
            if (validate)
                calcInput(false);
            selectBlockAfter(kMonth);
        }
    } else if (block == id) {
        // The digit rule is that of the month: 3 waits, because 30 or 31 may follow.
        if (d > 3 || enterPressed || (parts[id].size() == 2 && d > 0)) {
            takeParts(y, m, d);
            selectBlockAfter(kDay);
        }
    }
}

// Reads the text back into m_date, first moving the cursor's block by one while lastKey holds Up
// or Down. Input it refuses restores lastText and lastCursorPos and leaves m_date alone.
void CDateEdit::calcInput(bool needSelectNextBlock)
{
    if (text().isEmpty() || blocks.size() != 3)
        return;
    // Remembered before any rewriting, because setText moves the cursor to the end of the text.
    cursorPos = cursorPosition();
    const QString before = text();
    const QStringList parts = before.split(kSep);
    bool allNumeric = parts.size() == 3;
    for (const QString &p : parts)
        allNumeric = allNumeric && p.toInt() != 0;
    // A part that reads as 0, such as an empty one, 00 or a dash, ends the attempt here.
    if (!allNumeric) {
        setTextQuietly(lastText);
        setCursorPosition(lastCursorPos);
        return;
    }
    int i = blockAt(before, cursorPos);

    const int iy = blocks.indexOf(kYear);
    const int im = blocks.indexOf(kMonth);
    const int id = blocks.indexOf(kDay);
    int y = parts[iy].toInt();
    int m = parts[im].toInt();
    int d = parts[id].toInt();
    const bool unknown[3] = {parts[0] == QLatin1String("-"), parts[1] == QLatin1String("-"),
                             parts[2] == QLatin1String("-")};

    if (lastKey == Qt::Key_Up || lastKey == Qt::Key_Down) {
        const int step = lastKey == Qt::Key_Up ? 1 : -1;
        if (i == iy) {
            if (step > 0 && y >= 9998)
                selectNextBlock(true, QString(), true);
            else
                y += step;
        } else if (i == im) {
            // Up at month 12, or below at the month's last day, goes on to the next block instead
            // of wrapping round to 1.
            if (step > 0 && m >= 12) {
                selectNextBlock(true, QString(), false);
                return;
            }
            m += step;
        } else if (i == id) {
            if (step > 0 && d >= daysIn(y, m)) {
                selectNextBlock(true, QString(), false);
                return;
            }
            d += step;
        }
    }

    m_yearUnknown = unknown[iy];
    m_monthUnknown = unknown[im];
    m_dayUnknown = unknown[id];
    const int yy = m_yearUnknown ? 2000 : y;
    const int mm = m_monthUnknown ? 1 : m;
    int dd = m_dayUnknown ? 1 : d;

    const bool implausible = parts[iy].size() > 4 || parts[im].size() > 2 || parts[id].size() > 2 || mm > 12
        || dd > 31 || QString::number(yy).size() > 4;
    // Month 13 or day 32 is refused as a whole, whereas day 31 in April passes here and is cut to
    // 30 below.
    if (implausible) {
        setTextQuietly(lastText);
        setCursorPosition(lastCursorPos);
        if (needSelectNextBlock)
            selectNextBlock(false, QString(), true);
        return;
    }
    // A day the month does not have is limited to the month's length, as the day block does
    // when it completes: the text then always shows the date that is stored.
    if (yy >= 1 && mm >= 1 && dd > 28)
        dd = qMin(dd, daysIn(yy, mm));
    const QDate candidate(yy, mm, dd);
    if (candidate.isValid()) {
        m_date = candidate;
        setTextQuietly(formatted(blocks));
    }
    // Otherwise (day, month or year stepped down to 0) the value stays and the text is rebuilt.

    const int lengthBefore = before.size();
    // Down on the month of 2024/01/15 gives month 0 and no valid date, so 2024/01/15 is written
    // again from m_date.
    if (lastKey == Qt::Key_Up || lastKey == Qt::Key_Down || i != currentBlock || !candidate.isValid())
        updateText();
    // Padding lengthens the text, and a cursor that moved right goes along: 5 typed as the month
    // in 2024/5/17 leaves it at 6, and 2024/05/17 moves it to 7, still at the block's end.
    if (lastCursorPos < cursorPos)
        cursorPos += text().size() - lengthBefore;
    currentBlock = i;
    setCursorPosition(qBound(0, cursorPos, text().size()));
    lastCursorPos = cursorPosition();
    if (text() != lastText)
        slotEditText();
    // Replaced only after the comparison above, which needs the former text to see a change.
    lastText = text();
}

// Accepts digits and slashes only, and only over a selection or into an empty field. The clipboard
// may hold a single block: 05 pasted over the month of 2024/01/17 gives 2024/05/17. The result is
// read in the order of the current format.
void CDateEdit::pasteDate()
{
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty() || blocks.size() != 3)
        return;
    for (const QChar c : clip) {
        if (c != kSep && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return;
    }
    QString result;
    if (hasSelectedText()) {
        result = text();
        const int start = selectionStart();
        result.remove(start, selectedText().size());
        result.insert(start, clip);
    } else if (text().isEmpty()) {
        result = clip;
    } else {
        return;
    }
    const QStringList parts = result.split(kSep);
    if (parts.size() != 3)
        return;
    int y = parts[blocks.indexOf(kYear)].toInt();
    const int m = parts[blocks.indexOf(kMonth)].toInt();
    int d = parts[blocks.indexOf(kDay)].toInt();
    // Year, month and day must each be at least 1, but a year or day that is too large is cut:
    // 9000/02/31 becomes 7999/02/28.
    if (m < 1 || m > 12 || y < 1 || y > 9999 || d < 1 || d > 9999)
        return;
    y = qMin(y, kMaxPastedYear);
    d = qMin(d, daysIn(y, m));
    m_date = QDate(y, m, d);
    m_yearUnknown = m_monthUnknown = m_dayUnknown = false;
    setTextQuietly(formatted(blocks));
    lastText = text();
    markIfChanged();
}

// Tells whether a digit may replace the selection, which must lie within one block: in 2024/05/17
// that is 0 to 4, 5 to 7 or 8 to 10. Typing over a slash would leave fewer than three parts.
bool CDateEdit::onSelectionChanged()
{
    if (!hasSelectedText())
        return true;
    const QString t = text();
    const QStringList parts = t.split(kSep);
    if (parts.size() != 3)
        return true;
    const int start = selectionStart();
    const int end = start + selectedText().size();
    const int l0 = parts[0].size();
    const int l1 = parts[1].size();
    const int ranges[3][2] = {{0, l0}, {l0 + 1, l0 + 1 + l1}, {l0 + l1 + 2, t.size()}};
    for (const auto &r : ranges) {
        if (start >= r[0] && end <= r[1])
            return true;
    }
    return false;
}

void CDateEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const bool ctrl = ctrlHeld || (e->modifiers() & Qt::ControlModifier);
    const QString t = text();
    const int pos = cursorPosition();

    if (key == Qt::Key_Control) {
        ctrlHeld = true;
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (ctrl && (key == Qt::Key_A || key == Qt::Key_C)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (ctrl && key == Qt::Key_V) {
        pasteDate();
        return;
    }
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        selectNextBlock(true, QString(), true);
        markIfChanged();
        // Return stays here, so that it does not also press the dialog's default button.
        if (key == Qt::Key_Enter)
            QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Neither key takes out the slash beside the cursor: in 2024/05/17 Backspace does nothing
        // at position 5, nor Delete at 4.
        if (key == Qt::Key_Backspace && pos > 0 && t.at(pos - 1) == kSep)
            return;
        if (key == Qt::Key_Delete && (pos >= t.size() || t.at(pos) == kSep))
            return;
        if (markingEnabled() && !isReadOnly() && !modifierDown() && isMassEditMarked(owner)) {
            markMassEditEdited(owner);
            emit signalMouseClickEv();
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // The text is checked before the cursor moves, while it still tells which block was
        // edited.
        calcInput(true);
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !ctrl) {
        if (onSelectionChanged()) {
            QLineEdit::keyPressEvent(e);
            slotEditText();
        }
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Set before calcInput, which takes the direction of the step from it.
        lastKey = key;
        calcInput(false);
        markIfChanged();
        return;
    }
    // Letters and a typed slash end here without touching the text. An ignored event goes on to
    // the parent widget, so Escape can still reach a dialog.
    e->ignore();
}

void CDateEdit::keyReleaseEvent(QKeyEvent *e)
{
    // Without this a later calcInput, such as the one on focus loss, would step the date once
    // more.
    lastKey = 0;
    if (e->key() == Qt::Key_Control)
        ctrlHeld = false;
    if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down)
        QLineEdit::keyReleaseEvent(e);
}

void CDateEdit::mousePressEvent(QMouseEvent *e)
{
    if (firstPressPending) {
        // The click that brings the focus selects the first block and nothing else.
        firstPressPending = false;
        selectFirstBlock();
        return;
    }
    if (markingEnabled()) {
        if (e->button() == Qt::LeftButton && modifierDown() && isMassEditMarked(owner)) {
            resetMassEditMarker(owner);
            // After the reset the date shown is the new starting point, and only a change from it
            // marks the owner again.
            baseline = value();
            emit signalMouseClickEv();
        }
        emit signalPopup();
    }
    QLineEdit::mousePressEvent(e);
}

void CDateEdit::focusInEvent(QFocusEvent *e)
{
    // The base handling selects all on a Tab; the first block wins.
    QLineEdit::focusInEvent(e);
    selectFirstBlock();
    lastText = text();
}

void CDateEdit::focusOutEvent(QFocusEvent *e)
{
    // Settles a half-typed block first, so that receivers of focusOut find the text and the stored
    // date in agreement.
    calcInput(true);
    cursorPos = -1;
    currentBlock = 0;
    QLineEdit::focusOutEvent(e);
    firstPressPending = true;
    emit focusOut();
}

void CDateEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    m_calendarButton->setIconSize(kDateEditButtonWidth, height() - 2);
    m_calendarButton->setGeometry(width() - kDateEditButtonWidth, 0, kDateEditButtonWidth, height());
}

void CDateEdit::onShowCalendar()
{
    CDateCalendarPopup *popup = new CDateCalendarPopup(this);
    if (!(m_yearUnknown && m_monthUnknown && m_dayUnknown))
        popup->calendar()->setSelectedDate(m_date);
    if (m_currentDateShown)
        popup->showCurrentDateBox(currentDateCaption, m_currentDateChecked);
    popup->move(mapToGlobal(QPoint(0, height())));

    ModalSeam::exec(popup, QStringLiteral("calendar"));

    if (popup->datePicked()) {
        // setDate makes the picked date the new baseline, as for a date filled in by the form.
        // Putting the old one back lets markIfChanged see the pick as the user's edit.
        const Value before = baseline;
        setDate(popup->pickedDate());
        lastText = text();
        baseline = before;
        markIfChanged();
    }
    if (m_currentDateShown) {
        const bool checked = popup->currentDateBox()->isChecked();
        // Switching the box counts as an edit of its own, even when no date was picked.
        if (checked != m_currentDateChecked && markingEnabled() && isMassEditMarked(owner)) {
            markMassEditEdited(owner);
            emit signalMouseClickEv();
        }
        m_currentDateChecked = checked;
    }
    // The popup is a child of the editor and would otherwise stay until the editor goes, one more
    // for each opening.
    delete popup;
}
