/*
 * Drives the currency and date settings dialog through its own widgets and checks what reaches the
 * document's dateFormat after Ok or Cancel. The data rows pair the Formats stored beforehand with
 * an Edit to perform; store() and apply() turn these into document members and widget changes. One
 * settings object, made in initTestCase(), is shared, while the document and window are built anew
 * inside the test functions. The money test goes a step further and follows the choices to the
 * text of a number field.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CCurSettingsDlg.h"
#include "CCurSettingsDlgWin.h"
#include "CDataFile.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using D = CDataFile;

namespace {

// The rows fill this with braces by position, so reordering the members would silently change what
// those rows mean.
struct Formats
{
    int position = 0;
    QString symbol;
    int mode = 0;
    QString date = QStringLiteral("MM/dd/yyyy");
};

// What the user does to the dialog before Ok: a negative index leaves that box alone, a null
// text the currency box.
struct Edit
{
    int position = -1;
    int mode = -1;
    QString typed;
    int date = -1;
};

} // namespace

// The declarations let QTest carry both structs through its data table, where addColumn and QFETCH
// look them up by type.
Q_DECLARE_METATYPE(Formats)
Q_DECLARE_METATYPE(Edit)

class TestCurSettingsDlg : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

    // Writes straight into the document and so has to run before the window is built: the tests
    // expect the boxes to show these values on opening.
    static void store(D &d, const Formats &f)
    {
        d.doc.dateFormat.currencyPosition = f.position;
        d.doc.dateFormat.currencySymbol = f.symbol;
        d.doc.dateFormat.numberMode = f.mode;
        d.doc.dateFormat.dateFormat = f.date;
    }

    static void apply(CCurSettingsDlg *b, const Edit &e)
    {
        // Index 0 is a real choice, so the test is for zero or more and -1 stands for "untouched".
        if (e.position >= 0)
            b->positionCombo->setCurrentIndex(e.position);
        if (e.mode >= 0)
            b->formatCombo->setCurrentIndex(e.mode);
        // A null string skips the box, while an empty but non-null one would clear its text.
        if (!e.typed.isNull())
            b->currencyCombo->setEditText(e.typed);
        if (e.date >= 0)
            b->dateCombo->setCurrentIndex(e.date);
    }

private slots:
    void initTestCase() { settings = new CAppSettings(this); }

    void layoutAndChoices()
    {
        D d(nullptr, nullptr);
        CCurSettingsDlgWin win(&d, settings, nullptr);
        CCurSettingsDlg *b = win.body;
        QCOMPARE(win.windowTitle(), QStringLiteral("Currency, Date Settings"));
        QCOMPARE(win.size(), QSize(400, 190));
        QCOMPARE(win.maximumSize(), QSize(400, 190));
        // A result of 0 is also what Cancel leaves behind; Ok turns it into 1.
        QCOMPARE(b->result, 0);
        QCOMPARE(b->currencyCombo->count(), 12);
        QVERIFY(b->currencyCombo->isEditable());
        QVERIFY(!b->dateCombo->isEditable());
        // The euro sign is built from its code point, which keeps the check independent of the
        // source file's encoding.
        QCOMPARE(b->currencyCombo->itemText(1), QString(QChar(0x20AC)));
        QCOMPARE(b->formatCombo->itemText(1), QStringLiteral("Fixed (12.30)"));
        QCOMPARE(b->dateCombo->itemText(2), QStringLiteral("YYYY/MM/DD"));
        QCOMPARE(b->dateCombo->geometry(), QRect(130, 105, 250, 22));
        QCOMPARE(b->labels.at(3)->text(), QStringLiteral("Date Format"));
        QCOMPARE(b->okButton->pos(), QPoint(310, 160));
        QCOMPARE(b->cancelButton->pos(), QPoint(220, 160));
    }

    void shownAndStored_data()
    {
        QTest::addColumn<Formats>("before");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("shownDate"); // the date box's index when opened
        QTest::addColumn<QString>("shownSymbol");
        QTest::addColumn<Formats>("after");

        const Formats dollars{1, "$", 1, "MM/dd/yyyy"};
        QTest::newRow("unchanged") << dollars << Edit{} << 0 << "$" << dollars;
        // The typed text runs from A to U, 21 letters; the stored symbol ends at P, the 16th.
        QTest::newRow("21 characters cut to 16")
            << dollars << Edit{-1, -1, "ABCDEFGHIJKLMNOPQRSTU", -1} << 0 << "$"
            << Formats{1, "ABCDEFGHIJKLMNOP", 1, "MM/dd/yyyy"};
        QTest::newRow("a symbol outside the list kept") << Formats{2, "kr", 0, "yyyy/MM/dd"} << Edit{} << 2 << "kr"
                                                       << Formats{2, "kr", 0, "yyyy/MM/dd"};
        // No entry of the date box matches the dotted format, so the box opens at -1. Ok must then
        // keep the stored text and not replace it with an empty one.
        QTest::newRow("a dotted date format kept") << Formats{0, "", 0, "dd.MM.yyyy"} << Edit{} << -1 << ""
                                                   << Formats{0, "", 0, "dd.MM.yyyy"};
        QTest::newRow("DD/MM/YYYY chosen") << Formats{0, "", 0, "dd.MM.yyyy"} << Edit{-1, -1, QString(), 1} << -1 << ""
                                           << Formats{0, "", 0, "dd/MM/yyyy"};
        // Position 7 and mode 5 match no entry. Ok writes 0 for both although the user touched
        // nothing.
        QTest::newRow("out of range indexes stored as 0") << Formats{7, "$", 5, "MM/dd/yyyy"} << Edit{} << 0 << "$"
                                                          << Formats{0, "$", 0, "MM/dd/yyyy"};
        QTest::newRow("every box changed") << dollars << Edit{2, 0, "EUR", 3} << 0 << "$"
                                           << Formats{2, "EUR", 0, "yyyy/dd/MM"};
    }

    void shownAndStored()
    {
        QFETCH(Formats, before);
        QFETCH(Edit, edit);
        QFETCH(int, shownDate);
        QFETCH(QString, shownSymbol);
        QFETCH(Formats, after);

        D d(nullptr, nullptr);
        store(d, before);
        CCurSettingsDlgWin win(&d, settings, nullptr);
        CCurSettingsDlg *b = win.body;
        // What the boxes show is checked before apply() changes them.
        QCOMPARE(b->dateCombo->currentIndex(), shownDate);
        QCOMPARE(b->currencyCombo->currentText(), shownSymbol);
        apply(b, edit);
        b->okButton->click();
        QCOMPARE(b->result, 1);
        const D::sDateFormat &f = d.doc.dateFormat;
        QCOMPARE(f.currencyPosition, after.position);
        QCOMPARE(f.currencySymbol, after.symbol);
        QCOMPARE(f.numberMode, after.mode);
        QCOMPARE(f.dateFormat, after.date);
    }

    void cancelWritesNothing()
    {
        D d(nullptr, nullptr);
        const Formats before{1, "kr", 1, "dd.MM.yyyy"};
        store(d, before);
        CCurSettingsDlgWin win(&d, settings, nullptr);
        // The edit differs from the stored values in all four members, so a single one written on
        // Cancel would be noticed.
        apply(win.body, Edit{2, 0, "EUR", 2});
        win.body->cancelButton->click();
        QCOMPARE(win.body->result, 0);
        QCOMPARE(d.doc.dateFormat.currencyPosition, before.position);
        QCOMPARE(d.doc.dateFormat.currencySymbol, before.symbol);
        QCOMPARE(d.doc.dateFormat.numberMode, before.mode);
        QCOMPARE(d.doc.dateFormat.dateFormat, before.date);
    }

    // What the choices do to a money value wherever it is shown.
    void moneyTexts_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected");
        // Position 0 drops the symbol although "$" is typed, and mode 1 pads 12.3 to 12.30.
        QTest::newRow("hidden") << Edit{0, 1, "$", -1} << "12.30";
        QTest::newRow("left, fixed") << Edit{1, 1, "$", -1} << "$12.30";
        // Mode 0 leaves 12.3 without padding, and position 2 puts the symbol behind the number.
        QTest::newRow("right, general") << Edit{2, 0, "EUR", -1} << "12.3EUR";
    }

    void moneyTexts()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, expected);

        D d(nullptr, nullptr);
        D::sheaderdata h;
        // The field is a number that also carries the currency flag, the kind of value the
        // position and symbol choices apply to.
        h.type = D::FT_NUMBER;
        h.key = QStringLiteral("price");
        h.flags |= D::sheaderdata::FLAG_CURRENCY;
        d.doc.docHeader = {h};
        d.updateDocumentState();
        // The record is set up after the header is in place, because its fields follow the header;
        // index 0 below is the one field defined above.
        D::slinedata record;
        d.initRecordFields(&record);
        record.setNumberValue(0, 12.3);

        CCurSettingsDlgWin win(&d, settings, nullptr);
        apply(win.body, edit);
        win.body->okButton->click();
        QCOMPARE(d.fieldText(&record, 0, true, false), expected);
        d.deleteRecordFields(&record);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCurSettingsDlg)
#include "tst_cursettingsdlg.moc"
