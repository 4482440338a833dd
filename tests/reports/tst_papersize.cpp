/*
 * Drives the paper size dialog through its real widgets and slots. Each test builds a new
 * CPaperSizeDlgWin, fills the fields of its body, then calls slots or clicks buttons and compares
 * the widgets with the stored result, width and height. The result stays -1 until Ok accepts and
 * sets it to 0, and the stored size is in inches whatever unit the fields show. Two constructor
 * arguments choose the form: sizeOnly, and a mode that is -5 for reports and 1 for cards.
 * Data-driven tests take their rows from the slot of the same name ending in _data.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>

namespace {
// Positions in paperCombo, so inserting or moving an entry there shifts them. The spacers are
// entries that cannot stay chosen: picking one falls back to Custom.
enum { Custom = 0, Spacer1 = 1, Letter = 2, JuniorLegal = 4, Ledger = 5, Tabloid = 6, Spacer2 = 7, A4 = 9, A5 = 10 };
// Positions in orientationCombo. Vertical goes with a width smaller than the height, Horizontal
// with a larger one.
enum { Vertical = 0, Horizontal = 1 };
// Positions in unitsCombo, which the dialog's own units field has to equal.
enum { Inches = 0, Millimetres = 1 };
} // namespace

// Dialogs are held in a QScopedPointer because a failing QCOMPARE returns from the test at once,
// and the dialog must still be destroyed. The settings object is shared by all tests and outlives
// each dialog.
class TestPaperSize : public QObject
{
    Q_OBJECT

    CAppSettings settings;

    // The report form as the callers fill it.
    CPaperSizeDlgWin *reportForm(const QString &w = QString(), const QString &h = QString(), int units = Inches)
    {
        // The caller owns the dialog, as it has no parent to delete it.
        auto *dlg = new CPaperSizeDlgWin(&settings, nullptr, false, -5);
        // The unit is set before the size, because switching it converts what the fields hold. In
        // this order "297" with Millimetres stays 297 mm.
        if (units != Inches)
            dlg->body->unitsCombo->setCurrentIndex(units);
        // A null width leaves the dialog's starting size of 8.5 x 11 in place, and the height is
        // then ignored. An empty but non-null string would be written to the field.
        if (!w.isNull()) {
            dlg->body->widthEdit->setText(w);
            dlg->body->heightEdit->setText(h);
        }
        return dlg;
    }

    // setText() does not emit editingFinished, so the end of typing is signalled by hand.
    static void finishEditing(QLineEdit *edit) { emit edit->editingFinished(); }

private slots:
    void formsShowTheirFields_data()
    {
        QTest::addColumn<bool>("sizeOnly");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("paperShown");
        QTest::addColumn<bool>("unitsShown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sizeLabel");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("report") << false << -5 << true << true << "Report Properties" << "Paper size" << QSize(400, 230)
                                << 8.5 << 11.0;
        // The size only form starts from 3 x 2 instead of the Letter size of the other two.
        QTest::newRow("size only") << true << -5 << false << true << "Properties" << "Size" << QSize(400, 230) << 3.0
                                   << 2.0;
        // The card form hides the units as well as the paper and is 30 pixels lower.
        QTest::newRow("card") << false << 1 << false << false << "Card Properties" << "Card Size" << QSize(400, 200)
                              << 8.5 << 11.0;
    }
    void formsShowTheirFields()
    {
        // QFETCH finds a column by the variable's name and type, so both must agree with
        // addColumn; the order of the fetches is free.
        QFETCH(QString, title);
        QFETCH(QString, sizeLabel);
        QFETCH(QSize, size);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, sizeOnly);
        QFETCH(int, mode);
        QFETCH(bool, paperShown);
        QFETCH(bool, unitsShown);
        QScopedPointer<CPaperSizeDlgWin> dlg(new CPaperSizeDlgWin(&settings, nullptr, sizeOnly, mode));
        CPaperSizeDlg *f = dlg->body;
        // The dialog is not shown here, so isVisible() would be false for every child; isHidden()
        // tells which ones were hidden explicitly.
        QCOMPARE(!f->paperCombo->isHidden(), paperShown);
        QCOMPARE(f->orientationCombo->isHidden(), f->paperCombo->isHidden());
        QCOMPARE(!f->unitsCombo->isHidden(), unitsShown);
        QCOMPARE(dlg->windowTitle(), title);
        QCOMPARE(f->sizeLabel->text(), sizeLabel);
        QCOMPARE(dlg->size(), size);
        QCOMPARE(f->width, width);
        QCOMPARE(f->height, height);
        // No Ok has run yet.
        QCOMPARE(f->result, -1);
        QCOMPARE(f->titleEdit->text(), QStringLiteral("Untitled"));
        QCOMPARE(f->paperCombo->count(), 12);
        // The card form's hidden unit choice stands at millimetres.
        QCOMPARE(f->unitsCombo->currentIndex(), mode == 1 ? int(Millimetres) : int(Inches));
    }

    // The match, the fields it leaves, and what an unchanged Ok returns.
    void matchPaperSize_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        // The rows cast the enum values with int(), since QTest requires data of exactly the
        // column's type.
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("shownW");
        QTest::addColumn<QString>("shownH");
        QTest::addColumn<double>("okW");
        QTest::addColumn<double>("okH");
        QTest::newRow("letter") << "8.5" << "11" << int(Inches) << int(Letter) << int(Vertical) << "8.50" << "11.00"
                                << 8.5 << 11.0;
        // Turned, the fields keep the turned nominal size, so Ok gives the page back unturned.
        QTest::newRow("letter turned") << "11.01" << "8.5" << int(Inches) << int(Letter) << int(Horizontal) << "11.00"
                                       << "8.50" << 11.0 << 8.5;
        // The match has a narrow tolerance: 11.01 above still counts as 11, while 8.53 is 0.03
        // away from 8.5 and stays Custom. Without a match the text is left as typed, not rewritten
        // with two decimals.
        QTest::newRow("no match") << "8.53" << "11" << int(Inches) << int(Custom) << int(Vertical) << "8.53" << "11"
                                  << 8.53 << 11.0;
        // Orientation is set for a custom size too: 12 is wider than 7, so Horizontal.
        QTest::newRow("custom wide") << "12" << "7" << int(Inches) << int(Custom) << int(Horizontal) << "12" << "7"
                                     << 12.0 << 7.0;
        // A match also switches to the paper's own unit. Ok then returns the nominal 210 / 25.4,
        // about 8.2677, and not the 8.27 that was entered.
        QTest::newRow("a4 in inches") << "8.27" << "11.69" << int(Inches) << int(A4) << int(Vertical) << "210.00"
                                      << "297.00" << 210 / 25.4 << 297 / 25.4;
        QTest::newRow("a4 turned in mm") << "297" << "210" << int(Millimetres) << int(A4) << int(Horizontal)
                                         << "297.00" << "210.00" << 297 / 25.4 << 210 / 25.4;
        // Ledger is listed 17 x 11, so it is Horizontal without being turned.
        QTest::newRow("ledger as listed") << "17" << "11" << int(Inches) << int(Ledger) << int(Horizontal) << "17.00"
                                          << "11.00" << 17.0 << 11.0;
        // Upright first: Tabloid is listed 11 x 17.
        QTest::newRow("tabloid before ledger") << "11" << "17" << int(Inches) << int(Tabloid) << int(Vertical)
                                               << "11.00" << "17.00" << 11.0 << 17.0;
        QTest::newRow("junior legal turned") << "5" << "8" << int(Inches) << int(JuniorLegal) << int(Vertical)
                                             << "5.00" << "8.00" << 5.0 << 8.0;
    }
    void matchPaperSize()
    {
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(int, units);
        QFETCH(int, orientation);
        QFETCH(QString, shownW);
        QFETCH(QString, shownH);
        QFETCH(double, okW);
        QFETCH(double, okH);
        QFETCH(int, paper);
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm(w, h, units));
        CPaperSizeDlg *f = dlg->body;
        // Called explicitly, since filling the fields with setText() does not look for a paper.
        f->matchPaperSize();
        QCOMPARE(f->paperCombo->currentIndex(), paper);
        QCOMPARE(f->orientationCombo->currentIndex(), orientation);
        QCOMPARE(f->widthEdit->text(), shownW);
        QCOMPARE(f->heightEdit->text(), shownH);
        // A standard paper locks its size and unit; only Custom leaves them editable.
        QCOMPARE(f->widthEdit->isEnabled(), paper == Custom);
        QCOMPARE(f->unitsCombo->isEnabled(), paper == Custom);

        f->OnOk();
        QCOMPARE(f->result, 0);
        // The bound is far below the 0.002 inch between an entered 8.27 and A4's nominal width, so
        // returning the entered value would fail.
        QVERIFY(qAbs(f->width - okW) < 1e-9);
        QVERIFY(qAbs(f->height - okH) < 1e-9);
    }

    void pickingAPaper_data()
    {
        // The entry picked and the entry that remains differ for the spacers.
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("orientation");
        QTest::newRow("ledger") << int(Ledger) << int(Ledger) << "17.00" << "11.00" << int(Inches) << int(Horizontal);
        // A5 is kept in millimetres, so picking it moves the units from inches as well.
        QTest::newRow("a5") << int(A5) << int(A5) << "148.50" << "210.00" << int(Millimetres) << int(Vertical);
        // A spacer goes back to Custom and frees the fields, keeping the last size.
        QTest::newRow("first spacer") << int(Spacer1) << int(Custom) << "8.5" << "11" << int(Inches) << int(Vertical);
        QTest::newRow("second spacer") << int(Spacer2) << int(Custom) << "8.5" << "11" << int(Inches) << int(Vertical);
    }
    void pickingAPaper()
    {
        QFETCH(int, pick);
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(int, units);
        QFETCH(int, orientation);
        QFETCH(int, paper);
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm());
        CPaperSizeDlg *f = dlg->body;
        // A changed index emits the combo's signal, so the dialog's slot has already run when the
        // next line reads the index back.
        f->paperCombo->setCurrentIndex(pick);
        QCOMPARE(f->paperCombo->currentIndex(), paper);
        QCOMPARE(f->widthEdit->text(), w);
        QCOMPARE(f->heightEdit->text(), h);
        QCOMPARE(f->unitsCombo->currentIndex(), units);
        // The stored unit must follow also when the paper, not the user, switched the combo, as
        // with A5.
        QCOMPARE(f->units, f->unitsCombo->currentIndex());
        QCOMPARE(f->orientationCombo->currentIndex(), orientation);
        QCOMPARE(f->heightEdit->isEnabled(), paper == Custom);
    }

    // The dialog's own writes run no slot, and its connections come back exactly once: after
    // every slot a unit switch converts the size a single time.
    void connectionsSurviveTheDialogsOwnWrites()
    {
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm("8.5", "11"));
        CPaperSizeDlg *f = dlg->body;
        // Matches Letter, which writes the fields, both combos and the enabled state; picking
        // Custom next frees the fields again.
        f->matchPaperSize();
        f->paperCombo->setCurrentIndex(Custom);
        // The slots are called directly, so that each one has run before the unit switch counts
        // the conversions.
        f->OnPSCombo(0);
        f->OnOrientationCombo(0);
        f->OnTextChanged();
        f->unitsCombo->setCurrentIndex(Millimetres);
        // 8.5 x 25.4 is 215.90 and 11 x 25.4 is 279.40.
        QCOMPARE(f->widthEdit->text(), QStringLiteral("215.90"));
        QCOMPARE(f->heightEdit->text(), QStringLiteral("279.40"));
        f->unitsCombo->setCurrentIndex(Inches);
        QCOMPARE(f->widthEdit->text(), QStringLiteral("8.50"));
        QCOMPARE(f->units, int(Inches));
        // Still connected: a standard paper picked now rewrites the fields.
        f->paperCombo->setCurrentIndex(Letter);
        QCOMPARE(f->heightEdit->text(), QStringLiteral("11.00"));
    }

    void orientationTurnsTheSize()
    {
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm("8.5", "11"));
        CPaperSizeDlg *f = dlg->body;
        // A typed size that contradicts "Vertical" is turned when editing finishes.
        f->widthEdit->setText("300");
        f->heightEdit->setText("200");
        // Nothing is swapped while the texts are being set; the turn waits for this signal. The
        // two texts trade places as typed, so no decimals are added.
        finishEditing(f->widthEdit);
        QCOMPARE(f->widthEdit->text(), QStringLiteral("200"));
        QCOMPARE(f->heightEdit->text(), QStringLiteral("300"));
        // A standard paper can only be turned.
        f->paperCombo->setCurrentIndex(Letter);
        // Letter's 8.5 x 11 becomes 11 x 8.5, the paper staying the same.
        f->orientationCombo->setCurrentIndex(Horizontal);
        QCOMPARE(f->widthEdit->text(), QStringLiteral("11.00"));
        QCOMPARE(f->heightEdit->text(), QStringLiteral("8.50"));
    }

    void cardFormTakesTheSizeAsTyped()
    {
        // Mode 1 is the card form, where none of the calls below may touch the size.
        QScopedPointer<CPaperSizeDlgWin> dlg(new CPaperSizeDlgWin(&settings, nullptr, false, 1));
        CPaperSizeDlg *f = dlg->body;
        f->widthEdit->setText("300");
        f->heightEdit->setText("500");
        f->matchPaperSize();
        // In the report form this pick would write 8.50 and 11.00 into the fields.
        f->paperCombo->setCurrentIndex(Letter);
        f->OnPSCombo(0);
        f->OnOrientationCombo(0);
        finishEditing(f->heightEdit);
        // The hidden combo stands at millimetres, so this is a real change that emits its signal;
        // a conversion would turn 300 into 11.81.
        f->unitsCombo->setCurrentIndex(Inches);
        QCOMPARE(f->widthEdit->text(), QStringLiteral("300"));
        QCOMPARE(f->heightEdit->text(), QStringLiteral("500"));
    }

    void okClampsAndChecksTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("untitled") << "Untitled" << "8.5" << "11" << int(Inches) << 0 << 8.5 << 11.0;
        // Only an empty title is refused; a single space passes.
        QTest::newRow("blank title") << " " << "8.5" << "11" << int(Inches) << 0 << 8.5 << 11.0;
        QTest::newRow("empty title") << "" << "8.5" << "11" << int(Inches) << -1 << 8.5 << 11.0;
        // Each side is limited on its own to the range 0.1 to 50 inches.
        QTest::newRow("too small") << "t" << "0.05" << "60" << int(Inches) << 0 << 0.1 << 50.0;
        QTest::newRow("no numbers") << "t" << "abc" << "nan" << int(Inches) << 0 << 0.1 << 0.1;
        // Infinity does not go to the nearer limit: both signs give 0.1, like text that is no
        // number.
        QTest::newRow("infinite") << "t" << "inf" << "-inf" << int(Inches) << 0 << 0.1 << 0.1;
        // The limits apply after conversion to inches: 2540 mm is 100 inches and becomes 50, while
        // 254 mm is 10 and stays.
        QTest::newRow("mm") << "t" << "2540" << "254" << int(Millimetres) << 0 << 50.0 << 10.0;
    }
    void okClampsAndChecksTheTitle()
    {
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(int, units);
        QFETCH(QString, title);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, result);
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm(w, h, units));
        CPaperSizeDlg *f = dlg->body;
        f->titleEdit->setText(title);
        // Taken before the click, to compare with the sheet after a refusal.
        const QString sheet = f->titleEdit->styleSheet();
        // The window has to be shown, as the checks below depend on its visibility and focus.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.data()));
        f->okButton->click();
        QCOMPARE(f->result, result);
        QCOMPARE(dlg->isVisible(), result != 0);
        QCOMPARE(f->width, width);
        QCOMPARE(f->height, height);
        // The refused title flashed and has its own sheet back.
        QCOMPARE(f->titleEdit->styleSheet(), sheet);
        // After a refusal the cursor waits in the title, ready for typing.
        if (result != 0)
            QCOMPARE(dlg->focusWidget(), f->titleEdit);
    }

    void cancelLeavesTheResult()
    {
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm("1", "2"));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.data()));
        dlg->body->cancelButton->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->body->result, -1);
        // The typed 1 has not reached the stored width, which keeps its starting value.
        QCOMPARE(dlg->body->width, 8.5);
    }

    void pagesChoice_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("shown");
        // An empty entry here means the choice is left as shown.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        // Zero pages stands for "All", in both directions.
        QTest::newRow("all") << 0 << "All" << "All" << 0;
        QTest::newRow("kept") << 7 << "7" << "" << 7;
        QTest::newRow("typed") << 2 << "2" << "12" << 12;
        QTest::newRow("too many") << 1 << "1" << "100001" << 100000;
        // This number does not fit in 64 bits, yet it must end at the upper limit and not fall
        // back to 0, which would mean all pages.
        QTest::newRow("far too many") << 1 << "1" << "99999999999999999999" << 100000;
        // Negative numbers and words both give 0, that is, all pages.
        QTest::newRow("negative") << 1 << "1" << "-3" << 0;
        QTest::newRow("a word") << 1 << "1" << "some" << 0;
    }
    void pagesChoice()
    {
        QFETCH(int, pages);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QScopedPointer<CPaperSizeDlgWin> dlg(new CPaperSizeDlgWin(&settings, nullptr, true, -5));
        CPaperSizeDlg *f = dlg->body;
        f->widthEdit->setText("4.25");
        f->heightEdit->setText("6.5");
        // Set before showPagesChoice(), which displays this value in the combo.
        f->pages = pages;
        f->showPagesChoice();
        QVERIFY(f->pagesCombo);
        QCOMPARE(f->pagesCombo->currentText(), shown);
        QCOMPARE(f->sizeLabel->text(), QStringLiteral("Pages"));
        QVERIFY(f->widthEdit->isHidden() && f->heightEdit->isHidden() && f->unitsCombo->isHidden());
        if (!typed.isEmpty())
            f->pagesCombo->setEditText(typed);
        f->OnOk();
        QCOMPARE(f->result, 0);
        QCOMPARE(f->pages, result);
        // The hidden size comes back as the caller wrote it.
        QCOMPARE(f->width, 4.25);
        // Ok still stores the size from the hidden fields, so 4.25 x 6.5 replaces the form's
        // starting 3 x 2.
        QCOMPARE(f->height, 6.5);
    }

    void keysNeitherAcceptNorClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void keysNeitherAcceptNorClose()
    {
        QFETCH(int, key);
        QScopedPointer<CPaperSizeDlgWin> dlg(reportForm());
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.data()));
        // Sent to the dialog itself, not to a field. A plain QDialog would close on Escape and
        // press its default button on Enter or Return.
        QTest::keyClick(dlg.data(), Qt::Key(key));
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->body->result, -1);
    }
};

ZT_TEST_WIDGETS_MAIN(TestPaperSize)
#include "tst_papersize.moc"
