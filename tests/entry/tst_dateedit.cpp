/*
 * Drives a date editor with simulated keys, clicks, pastes and focus events, then checks its text,
 * its date value, its unknown parts, its selection and its mass-edit marker. Most cases are table
 * rows: a start date is set, a short script is played step by step through runScript, and the end
 * state is compared. The editor and the script share one Control flag by pointer, so it has to
 * outlive the editor. The calendar cases replace the modal dialog with a handler, which must be
 * installed before the calendar is opened.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "CDateCalendarPopup.h"
#include "CDateEdit.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>

// Scripts of user actions, separated by spaces:
//   bN select block N    cN cursor to N    tDIGITS type digits    U / D Up / Down
//   E Enter    A select all    Ptext paste text    BS Backspace    F focus in and out
//   K Control+click (after the first click that only brings the focus)
static void runScript(CDateEdit &edit, bool *ctrl, const QString &script)
{
    // Prefix tests are case-sensitive, so "BS" does not fall into the 'b' branch. Splitting on
    // spaces also means that pasted text cannot contain one.
    for (const QString &step : script.split(' ', Qt::SkipEmptyParts)) {
        if (step.startsWith('b')) {
            const int n = step.mid(1).toInt();
            // Blocks are measured in the current text, since earlier steps may have changed it.
            // With "2021/05/06", b1 starts at 4 + 1 = 5 and selects two characters; with
            // "2021/-/06" it selects only the dash. The block number must exist in the text, as
            // parts is indexed without a check.
            const QStringList parts = edit.text().split('/');
            int start = 0;
            for (int k = 0; k < n; ++k)
                start += parts[k].size() + 1;
            edit.setSelection(start, parts[n].size());
        } else if (step.startsWith('c')) {
            edit.deselect();
            edit.setCursorPosition(step.mid(1).toInt());
        } else if (step.startsWith('t')) {
            // One full press and release per digit, so the editor can react after each: t35 sends
            // 3 and then 5. Qt's digit keys are consecutive, which makes Key_0 plus the digit
            // value the right key. Only digits may follow the t.
            for (const QChar c : step.mid(1))
                QTest::keyClick(&edit, Qt::Key(Qt::Key_0 + c.digitValue()));
        } else if (step == "U") {
            QTest::keyClick(&edit, Qt::Key_Up);
        } else if (step == "D") {
            QTest::keyClick(&edit, Qt::Key_Down);
        } else if (step == "E") {
            QTest::keyClick(&edit, Qt::Key_Enter);
        } else if (step == "A") {
            edit.selectAll();
        } else if (step.startsWith('P')) {
            // Goes through the real clipboard and the paste shortcut, so the editor's own key
            // handling decides what is accepted. The shared Control flag stays untouched here.
            QApplication::clipboard()->setText(step.mid(1));
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (step == "BS") {
            QTest::keyClick(&edit, Qt::Key_Backspace);
        } else if (step == "F") {
            // Sent straight to the editor, so no window has to be shown or active. sendEvent
            // delivers at once and does not take ownership, which allows events on the stack.
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(&edit, &in);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(&edit, &out);
        } else if (step == "K") {
            // The plain click uses up the focus-only first click. The flag is raised just for the
            // second one and lowered afterwards, so later steps run as if Control were released.
            QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            *ctrl = true;
            QTest::mouseClick(&edit, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
            *ctrl = false;
        } else {
            // QFAIL returns from this helper only. The calling test goes on to its comparisons,
            // but the failure is already recorded.
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}

// Each row builds a fresh editor, so what can carry over between rows is global: the clipboard,
// which a paste step sets itself, and the modal handler, which cleanup() resets.
class TestDateEdit : public QObject
{
    Q_OBJECT

    static QString marker(const QWidget *w) { return w->property("isMassEdit").toString(); }
    // Joins one letter per unknown part in the fixed order y, m, d. A fully known date gives an
    // empty string, and a date with only the month known gives "yd".
    static QString flags(const CDateEdit &e)
    {
        return QString("%1%2%3").arg(e.yearUnknown() ? "y" : "").arg(e.monthUnknown() ? "m" : "").arg(e.dayUnknown() ? "d" : "");
    }

private slots:
    // Qt Test runs this after each row, even a failed one. The handler from calendar() captures
    // that function's locals by reference, so it must not stay installed once they are gone.
    void cleanup() { ModalSeam::install({}); }

    void editing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("start"); // y m d, 0 = unknown; empty: as built
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("value");
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<QString>("selected");

        const QString ymd = "yyyy/MM/dd";
        // A 1 may still become 10, 11 or 12, so the month is complete only after the 2. The
        // selection then moves on to the day, which is why "06" is expected.
        QTest::newRow("month 1 2 completes") << ymd << "2021 5 6" << "b1 t12" << "2021/12/06" << QDate(2021, 12, 6) << "" << "06";
        // 35 is not a month, so the old 05 comes back, yet the selection still moves on to the
        // day.
        QTest::newRow("month 3 5 reverts") << ymd << "2021 5 6" << "b1 t35" << "2021/05/06" << QDate(2021, 5, 6) << "" << "06";
        QTest::newRow("month 9 at once") << ymd << "2021 5 6" << "b1 t9" << "2021/09/06" << QDate(2021, 9, 6) << "" << "06";
        QTest::newRow("up on month") << ymd << "2021 5 6" << "c6 U" << "2021/06/06" << QDate(2021, 6, 6) << "" << "";
        // Stepping past the limit does not roll over into the next year: the text stays and the
        // next block is selected. The row for day 30 shows the same with April's real length,
        // where the next block is the month.
        QTest::newRow("up on month 12") << ymd << "2021 12 6" << "c6 U" << "2021/12/06" << QDate(2021, 12, 6) << "" << "06";
        QTest::newRow("up on last day") << "dd/MM/yyyy" << "2021 4 30" << "c1 U" << "30/04/2021" << QDate(2021, 4, 30) << "" << "04";
        QTest::newRow("down on day 01") << ymd << "2021 5 1" << "c9 D" << "2021/05/01" << QDate(2021, 5, 1) << "" << "";
        QTest::newRow("down on day 02") << ymd << "2021 5 2" << "c9 D" << "2021/05/01" << QDate(2021, 5, 1) << "" << "";
        // Changing the month or year pulls the day back to the last one that exists: January 31
        // becomes February 28, and 2020/02/29 becomes 2021/02/28 because 2021 is no leap year.
        QTest::newRow("month 02 into Jan 31") << ymd << "2021 1 31" << "b1 t02" << "2021/02/28" << QDate(2021, 2, 28) << "" << "28";
        QTest::newRow("day 30 in February") << ymd << "2021 2 10" << "b2 t30" << "2021/02/28" << QDate(2021, 2, 28) << "" << "";
        QTest::newRow("year 2021 on Feb 29") << ymd << "2020 2 29" << "b0 t2021" << "2021/02/28" << QDate(2021, 2, 28) << "" << "02";
        // An unknown month shows as a dash, while date() fills in 1 to stay a valid QDate. The
        // value alone therefore cannot tell it from January; the "m" flag does.
        QTest::newRow("unknown month shown") << ymd << "2021 0 6" << "" << "2021/-/06" << QDate(2021, 1, 6) << "m" << "";
        QTest::newRow("unknown month stepped") << ymd << "2021 0 6" << "c6 U" << "2021/-/06" << QDate(2021, 1, 6) << "m" << "";
        QTest::newRow("unknown month left") << ymd << "2021 0 6" << "F" << "2021/-/06" << QDate(2021, 1, 6) << "m" << "";
        QTest::newRow("unknown month typed") << ymd << "2021 0 6" << "b1 t5" << "2021/05/06" << QDate(2021, 5, 6) << "" << "06";
        QTest::newRow("paste month 13") << ymd << "2021 5 6" << "A P2021/13/01" << "2021/05/06" << QDate(2021, 5, 6) << "" << "2021/05/06";
        // Too large a year or day is clamped, not refused: 9000 becomes 7999, and day 30 becomes
        // 28 since 7999 is no leap year. Month 13 in the row above rejects the whole paste and
        // keeps the selection.
        QTest::newRow("paste year 9000") << ymd << "2021 5 6" << "A P9000/02/30" << "7999/02/28" << QDate(7999, 2, 28) << "" << "";
        QTest::newRow("paste letters") << ymd << "2021 5 6" << "A P2021-05-07" << "2021/05/06" << QDate(2021, 5, 6) << "" << "2021/05/06";
        QTest::newRow("paste without selection") << ymd << "2021 5 6" << "c3 P2021/05/07" << "2021/05/06" << QDate(2021, 5, 6) << "" << "";
        // Position 5 is just behind the first slash, so Backspace would remove the separator. The
        // text must stay as it was.
        QTest::newRow("backspace after slash") << ymd << "2021 5 6" << "c5 BS" << "2021/05/06" << QDate(2021, 5, 6) << "" << "";
        // Typing 7 at position 2 of 2019 gives 20719; the year keeps its first four digits, 2071.
        QTest::newRow("fifth year digit") << ymd << "2019 5 6" << "c2 t7" << "2071/05/06" << QDate(2071, 5, 6) << "" << "";
        // A single 7 is an unfinished year. Enter completes it with leading zeros to 0007, then
        // selects the month.
        QTest::newRow("enter completes year") << ymd << "2021 5 6" << "b0 t7 E" << "0007/05/06" << QDate(7, 5, 6) << "" << "05";
        // With another block order the same typing must change the right part and move to whatever
        // follows it: the day here, the year in dd/MM/yyyy, the month in yyyy/dd/MM.
        QTest::newRow("MM/dd/yyyy month") << "MM/dd/yyyy" << "2021 5 6" << "b0 t12" << "12/06/2021" << QDate(2021, 12, 6) << "" << "06";
        QTest::newRow("dd/MM/yyyy month") << "dd/MM/yyyy" << "2021 5 6" << "b1 t12" << "06/12/2021" << QDate(2021, 12, 6) << "" << "2021";
        QTest::newRow("yyyy/dd/MM day") << "yyyy/dd/MM" << "2021 5 6" << "b1 t20" << "2021/20/05" << QDate(2021, 5, 20) << "" << "05";
        QTest::newRow("capital format") << "YYYY/MM/DD" << "2021 5 6" << "" << "2021/05/06" << QDate(2021, 5, 6) << "" << "";
        // A format without a year falls back to yyyy/MM/dd. The empty start skips setDate(), so
        // the row also pins down the date a new editor begins with.
        QTest::newRow("unusable format") << "dd/MM" << "" << "" << "2000/01/01" << QDate(2000, 1, 1) << "" << "";
    }
    void editing()
    {
        QFETCH(QString, format);
        QFETCH(QString, start);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(QDate, value);
        QFETCH(QString, unknown);
        QFETCH(QString, selected);
        bool ctrl = false;
        CDateEdit edit(format, &ctrl, nullptr);
        edit.resize(120, 24);
        if (!start.isEmpty()) {
            const QStringList p = start.split(' ');
            edit.setDate(p[0].toInt(), p[1].toInt(), p[2].toInt());
        }
        runScript(edit, &ctrl, script);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.date(), value);
        QCOMPARE(flags(edit), unknown);
        // An empty column means that the selection is not checked, not that nothing may be
        // selected.
        if (!selected.isEmpty())
            QCOMPARE(edit.selectedText(), selected);
    }

    void fallbackFormatIsKept()
    {
        // The replacement format must also be what dateFormat() reports and what later setDate()
        // calls use, not just a first display.
        CDateEdit edit("nonsense", nullptr);
        QCOMPARE(edit.dateFormat(), QString("yyyy/MM/dd"));
        edit.setDate(2021, 5, 6);
        QCOMPARE(edit.text(), QString("2021/05/06"));
    }

    void typingRule_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing selected") << 3 << 0 << true;
        QTest::newRow("inside the year") << 0 << 4 << true;
        QTest::newRow("inside the day") << 8 << 2 << true;
        // The slashes of "2021/05/06" sit at positions 4 and 7. Three characters from 3 cover
        // "1/0" and touch a separator, while two from 8 are just the day.
        QTest::newRow("across a slash") << 3 << 3 << false;
        QTest::newRow("everything") << 0 << 10 << false;
    }
    void typingRule()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, allowed);
        CDateEdit edit("yyyy/MM/dd", nullptr);
        edit.setDate(2021, 5, 6);
        edit.setSelection(start, length);
        // Called directly for its return value, which tells whether typing may replace the current
        // selection.
        QCOMPARE(edit.onSelectionChanged(), allowed);
    }

    void massEditMarker_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("after");
        QTest::newRow("tab through") << "2021 5 6" << "true" << "F" << "true";
        QTest::newRow("tab through placeholder") << "2000 1 1" << "true" << "F F" << "true";
        QTest::newRow("tab through unknown month") << "2021 0 6" << "true" << "F" << "true";
        // A refused month leaves the date as it was, so neither the typing nor the later focus
        // loss may count as an edit.
        QTest::newRow("tab through after a revert") << "2021 5 6" << "true" << "b1 t35 F" << "true";
        QTest::newRow("typed month") << "2021 5 6" << "true" << "b1 t12" << "true|edited";
        QTest::newRow("typed month then left") << "2021 5 6" << "true" << "b1 t12 F" << "true|edited";
        QTest::newRow("step up") << "2021 5 6" << "true" << "c6 U" << "true|edited";
        QTest::newRow("step down refused") << "2021 5 1" << "true" << "c9 D" << "true";
        QTest::newRow("paste") << "2021 5 6" << "true" << "A P2022/01/01" << "true|edited";
        QTest::newRow("control click") << "2021 5 6" << "true|edited" << "K" << "true";
        // Up sets the edited mark and the Control click takes it back. Leaving the field
        // afterwards must not set it again, although the month still differs from the start.
        QTest::newRow("control click then leave") << "2021 5 6" << "true" << "c6 U K F" << "true";
        QTest::newRow("backspace after slash") << "2021 5 6" << "true" << "c5 BS" << "true";
        // Position 7 is behind the 5 of "05", so a digit really goes and the field counts as
        // edited, unlike Backspace on a slash.
        QTest::newRow("backspace in a block") << "2021 5 6" << "true" << "c7 BS" << "true|edited";
        QTest::newRow("single item") << "2021 5 6" << "false" << "b1 t12" << "false";
    }
    void massEditMarker()
    {
        QFETCH(QString, start);
        QFETCH(QString, before);
        QFETCH(QString, script);
        QFETCH(QString, after);
        bool ctrl = false;
        CDateEdit edit("yyyy/MM/dd", &ctrl, nullptr);
        edit.resize(120, 24);
        const QStringList p = start.split(' ');
        edit.setDate(p[0].toInt(), p[1].toInt(), p[2].toInt());
        // Set after setDate(), so that filling in the start date cannot disturb the marker the row
        // begins with.
        edit.setProperty("isMassEdit", before);
        runScript(edit, &ctrl, script);
        QCOMPARE(marker(&edit), after);
    }

    void noMarkingWithoutTheForm()
    {
        CDateEdit edit("yyyy/MM/dd", nullptr);
        edit.setDate(2021, 5, 6);
        edit.setProperty("isMassEdit", "true");
        QSignalSpy popup(&edit, &CDateEdit::signalPopup);
        // runScript writes through its flag pointer in the K step, so it needs a real one. The
        // editor never receives it and must therefore neither mark itself nor ask for a popup.
        bool ctrl = false;
        runScript(edit, &ctrl, "b1 t12 K");
        QCOMPARE(edit.text(), QString("2021/12/06"));
        QCOMPARE(marker(&edit), QString("true"));
        QCOMPARE(popup.count(), 0);
    }

    void firstClickOnlySelects()
    {
        bool ctrl = false;
        CDateEdit edit("dd/MM/yyyy", &ctrl, nullptr);
        edit.resize(120, 24);
        edit.setDate(2021, 5, 6);
        QSignalSpy popup(&edit, &CDateEdit::signalPopup);
        // The click lands far to the right of the day, yet the first block gets selected: the
        // focusing click ignores its position. Only the following right click asks for the popup.
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(80, 5));
        QCOMPARE(edit.selectedText(), QString("06"));
        QCOMPARE(popup.count(), 0);
        QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(80, 5));
        QCOMPARE(popup.count(), 1);
    }

    void calendar_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QDate>("pick"); // invalid: the popup is closed without a pick
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<bool>("checkTo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<QString>("marker");
        QTest::newRow("pick on partial date") << "0 5 0" << QDate(2020, 2, 29) << false << false << false << "2020/02/29" << false << "true|edited";
        // Picking the date already shown changes nothing, so the marker stays. In the next row the
        // checkbox alone changes, and that does count as an edit.
        QTest::newRow("pick the shown date") << "2021 5 6" << QDate(2021, 5, 6) << false << false << false << "2021/05/06" << false << "true";
        QTest::newRow("box checked, no pick") << "2021 5 6" << QDate() << true << false << true << "2021/05/06" << true << "true|edited";
        QTest::newRow("box cleared with a pick") << "2021 5 6" << QDate(2022, 1, 2) << true << true << false << "2022/01/02" << false << "true|edited";
        QTest::newRow("box hidden keeps option") << "2021 5 6" << QDate() << false << true << false << "2021/05/06" << true << "true";
    }
    void calendar()
    {
        QFETCH(QString, start);
        QFETCH(QDate, pick);
        QFETCH(bool, shown);
        QFETCH(bool, checkedBefore);
        QFETCH(bool, checkTo);
        QFETCH(QString, text);
        QFETCH(bool, checkedAfter);
        QFETCH(QString, marker);
        bool ctrl = false;
        CDateEdit edit("yyyy/MM/dd", &ctrl, nullptr);
        const QStringList p = start.split(' ');
        edit.setDate(p[0].toInt(), p[1].toInt(), p[2].toInt());
        edit.setProperty("isMassEdit", "true");
        edit.setCurrentDateOption(shown, checkedBefore, QString());

        // Read before the popup opens, because a pick changes date() and the calendar has to start
        // on the old value.
        const QDate opened = edit.date();
        bool boxVisible = false;
        QString caption;
        QDate selected;
        ModalSeam::install([&](const ModalSeam::Request &req) {
            ModalSeam::Answer a;
            auto *popup = qobject_cast<CDateCalendarPopup *>(req.dialog);
            // For any other request the default answer goes back and selected stays invalid, so
            // the comparison with opened fails below.
            if (req.kind != "calendar" || !popup)
                return a;
            selected = popup->calendar()->selectedDate();
            // isVisible() would also be false while the dialog itself is not on screen; isHidden()
            // asks about the box alone.
            boxVisible = !popup->currentDateBox()->isHidden();
            caption = popup->currentDateBox()->text();
            if (boxVisible)
                popup->currentDateBox()->setChecked(checkTo);
            // Stands in for a click on a day. Directly connected slots run before emit returns, so
            // the result is read only afterwards.
            if (pick.isValid())
                emit popup->calendar()->clicked(pick);
            a.answered = true;
            a.result = popup->result();
            return a;
        });
        edit.onShowCalendar();
        QCOMPARE(boxVisible, shown);
        if (shown)
            QCOMPARE(caption, QString("Current date"));
        QCOMPARE(selected, opened);
        QCOMPARE(edit.text(), text);
        QCOMPARE(flags(edit), QString());
        QCOMPARE(edit.currentDateChecked(), checkedAfter);
        // The fetched column named marker hides the static helper of the same name, hence this->.
        QCOMPARE(this->marker(&edit), marker);
    }
};

ZT_TEST_WIDGETS_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
