/*
 * Drives the field dialog through its real widgets and checks what ends up in the field record it
 * edits. Each test builds a record with makeField, passes it to open, changes widgets or picks a
 * type or preset, clicks Ok or Cancel, then reads body->field and body->result. Message boxes and
 * sub-dialogs would block a test, so Seam installs a ModalSeam handler that answers them at once
 * and records what was asked. The document environment and the handler are rebuilt for every test
 * row, and the handler has to be in place before a click opens anything.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "CColorDialog.h"
#include "CFormulaDlg.h"
#include "CFormulaDlgWin.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using F = CDataFile;

// Every type the form editor offers for a field, in its order.
const QList<int> kTypes{F::FT_NUMBER,   F::FT_INTEGER, F::FT_DATE,   F::FT_STRING,  F::FT_TEXT,
                        F::FT_IMAGELIST, F::FT_CATEGORY, F::FT_FIXEDCATEGORY, F::FT_TAGS, F::FT_RATING,
                        F::FT_AUTHORS,  F::FT_FORMULA, F::FT_LOCATION, F::FT_TIME};

// Builds the smallest record the tests need. Values, flags, props and page keep whatever
// sheaderdata starts with, so a test that depends on one of them sets it on the returned copy
// before calling open.
CDataFile::sheaderdata makeField(int type, const QString &key, const QString &caption = QStringLiteral("Field"))
{
    CDataFile::sheaderdata f;
    f.type = type;
    f.key = key;
    f.caption = caption;
    return f;
}

// Answers every dialog the field dialog opens: boxes are recorded and closed, the sub-dialogs
// are handed to `act` (when set) and answered with `result`.
struct Seam
{
    // One entry per box in the form "title|text", for example "Error|Wrong name!", so one
    // comparison covers the wording, the title and the number of boxes.
    QStringList messages;
    std::function<void(QDialog *)> act;
    // Kind of the last request that was not an "info" box; it stays empty until a sub-dialog is
    // asked for.
    QString actedKind;
    // Handler that was installed before this one. The destructor puts it back, so nested or
    // successive seams do not leave a dangling lambda behind.
    ModalSeam::Handler previous;

    Seam()
    {
        // The lambda captures this, so the object must stay at one address for as long as the
        // handler is installed. The test class keeps it behind a unique_ptr and never copies it.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind == QLatin1String("info")) {
                messages << r.title + QLatin1Char('|') + r.text;
                a.result = 0;
            } else {
                actedKind = r.kind;
                // Runs while the field dialog is still waiting inside its own click handler, so
                // act has to finish the sub-dialog itself, by calling its Ok or cancel slot.
                if (act)
                    act(r.dialog);
                // The answer is 0 whether act accepted or cancelled. The outcome therefore reaches
                // the field dialog through the state act left in the sub-dialog, not through this
                // number.
                a.result = 0;
            }
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot named with the suffix _data fills a table
// first, and its partner then runs once per row, reading the columns with QFETCH by their exact
// names and types.
class TestTEFieldDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;
    // Declared after env so that it is also destroyed before it, the same order cleanup uses.
    std::unique_ptr<Seam> seam;

    // The editor's steps: wrapper, fields, load, and for a new field the used keys, the
    // enabled key line and the first applyPreset.
    std::unique_ptr<CTEFieldDlgWin> open(const CDataFile::sheaderdata &field, bool newField = false,
                                         const QStringList &used = {}, const QList<int> &types = kTypes)
    {
        // The wrapper window owns the dialog body; b is a plain pointer into it and is valid for
        // as long as the returned unique_ptr lives.
        auto win = std::make_unique<CTEFieldDlgWin>(&env->doc, &env->settings, nullptr);
        CTEFieldDlg *b = win->body;
        // Types and field have to be set before loadField, which fills the widgets from them. A
        // row of the Type list and a position in fieldTypes are the same index, and chooseType
        // relies on that.
        b->fieldTypes = types;
        b->field = field;
        if (newField)
            b->usedKeys = used;
        b->loadField();
        if (newField) {
            // The ID box starts disabled and stays so for an existing field. Enabling it is what
            // makes a new field's key editable and subject to the checks at Ok.
            b->idEdit->setEnabled(true);
            // Row 0, "Custom", is current at this point, so this call keeps the field but may
            // number its key: "custom" becomes "custom2" when "custom" is already used.
            b->applyPreset();
        }
        // Several tests ask isVisible of child widgets or of the window, which is false until the
        // window itself has been shown.
        win->show();
        return win;
    }

    // Changes the type as a user would, through the list's change signal. Qt sends no signal when
    // the row is already current, so choosing the loaded type again does nothing. A type missing
    // from fieldTypes gives index -1, which clears the selection.
    static void chooseType(CTEFieldDlg *b, int type) { b->typeCombo->setCurrentIndex(b->fieldTypes.indexOf(type)); }

    static void choosePreset(CTEFieldDlg *b, const QString &label)
    {
        // The exact match matters because "Custom" and "Custom Field" are both rows of the list.
        const QList<QListWidgetItem *> rows = b->presetList->findItems(label, Qt::MatchExactly);
        // On failure QVERIFY returns from this helper alone: the test is marked failed, but the
        // caller still goes on to its next statement.
        QVERIFY(!rows.isEmpty());
        b->presetList->setCurrentItem(rows.first());
    }

private slots:
    // Runs before every test function and before every data row, so messages and actedKind start
    // empty each time.
    void init()
    {
        env = std::make_unique<DocumentEnv>();
        seam = std::make_unique<Seam>();
    }
    // Runs after failed rows as well. The handler goes first, so the previous one is back before
    // the document is torn down.
    void cleanup()
    {
        seam.reset();
        env.reset();
    }

    void layout()
    {
        CTEFieldDlgWin win(&env->doc, &env->settings, nullptr);
        CTEFieldDlg *b = win.body;
        QCOMPARE(win.windowTitle(), QStringLiteral("Edit"));
        QCOMPARE(win.size(), QSize(440, 525));
        // Minimum and maximum equal to the size mean that the window cannot be resized, which the
        // absolute child positions checked below depend on.
        QCOMPARE(win.minimumSize(), QSize(440, 525));
        QCOMPARE(win.maximumSize(), QSize(440, 525));
        QVERIFY(!(win.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(b->size(), QSize(440, 525));
        // -1 stands for "not accepted": it is the starting value and also what Cancel leaves. A
        // successful Ok sets 0.
        QCOMPARE(b->result, -1);
        QVERIFY(!b->idEdit->isEnabled());
        QCOMPARE(b->captionEdit->geometry(), QRect(10, 30, 190, 28));
        QCOMPARE(b->idEdit->geometry(), QRect(10, 80, 190, 28));
        QCOMPARE(b->editColorButton->geometry(), QRect(156, 135, 44, 20));
        QCOMPARE(b->editAlignCombo->geometry(), QRect(107, 175, 92, 23));
        QCOMPARE(b->valuesEdit->geometry(), QRect(10, 222, 190, 255));
        // This button lies inside the rectangle of the Values box: x 40 to 160 within 10 to 200, y
        // 275 to 305 within 222 to 477. It can share the space because a Formula field has the box
        // disabled.
        QCOMPARE(b->editFormulaButton->geometry(), QRect(40, 275, 120, 30));
        QCOMPARE(b->typeCombo->geometry(), QRect(215, 30, 212, 28));
        QCOMPARE(b->currencyCheck->geometry(), QRect(215, 58, 190, 25));
        QCOMPARE(b->previewPicture->geometry(), QRect(215, 105, 212, 150));
        QCOMPARE(b->presetList->geometry(), QRect(215, 280, 212, 195));
        QCOMPARE(b->okButton->geometry(), QRect(130, 495, 80, 20));
        QCOMPARE(b->cancelButton->geometry(), QRect(230, 495, 80, 20));
        QCOMPARE(b->valuesLabel->text(), QStringLiteral("Values:"));
        // The row order carries meaning for the alignment tests: row 0 writes "none", row 2
        // "right" and row 3 "center".
        QCOMPARE(b->titleAlignCombo->count(), 4);
        QCOMPARE(b->titleAlignCombo->itemData(3).toString(), QStringLiteral("center"));

        // One row more than the 27 presets, because row 0 is "Custom" and has no preset behind it.
        // Row n therefore belongs to presets.at(n - 1), so "Custom Field" in row 27 is
        // presets.at(26).
        QCOMPARE(b->presetList->count(), 28);
        QCOMPARE(b->presetList->item(0)->text(), QStringLiteral("Custom"));
        QCOMPARE(b->presetList->item(27)->text(), QStringLiteral("Custom Field"));
        QCOMPARE(b->presetList->currentRow(), 0);
        QCOMPARE(b->presetList->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // Captions are trimmed, runs of inner blanks shrink to one, and the result is cut at 128
    // characters. Blanks alone shrink to nothing and so count as empty.
    void captionAtOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("inner and outer blanks") << QStringLiteral("  Big   Stamp ") << QStringLiteral("Big Stamp");
        QTest::newRow("200 characters") << QString(200, QLatin1Char('x')) << QString(128, QLatin1Char('x'));
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void captionAtOk()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        auto win = open(makeField(F::FT_STRING, QStringLiteral("s"), QStringLiteral("Old")));
        CTEFieldDlg *b = win->body;
        b->captionEdit->setText(typed);
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        // A refused caption must leave the dialog as it was: one box, result still -1, window
        // open, and the focus back in the caption box so that the user can correct it.
        if (stored.isEmpty()) {
            QCOMPARE(seam->messages, QStringList{QStringLiteral("Error|Wrong name!")});
            QCOMPARE(b->result, -1);
            QVERIFY(win->isVisible());
            // QCOMPARE needs both sides to have the same type, hence the cast. The window's own
            // focusWidget is asked because it is known even when the window is not the active one.
            QCOMPARE(win->focusWidget(), static_cast<QWidget *>(b->captionEdit));
        } else {
            QVERIFY2(seam->messages.isEmpty(), qPrintable(seam->messages.join(';')));
            QCOMPARE(b->result, 0);
            QVERIFY(!win->isVisible());
            QCOMPARE(b->field.caption, stored);
        }
    }

    // An accepted key is lower-cased, stripped to letters and digits and cut at 32 characters:
    // "my-field_1" gives "myfield1". Keys that are numbers, that filter down to nothing, or that
    // are already used are refused, each with its own message.
    void newKeyAtOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message"); // empty when accepted
        const QString number = QStringLiteral("ID should not be a number!");
        QTest::newRow("upper case") << QStringLiteral("Price") << QStringLiteral("price") << QString();
        QTest::newRow("number") << QStringLiteral("12") << QString() << number;
        QTest::newRow("negative number") << QStringLiteral("-3") << QString() << number;
        // Both would be stored as "12" after filtering.
        QTest::newRow("digits split by a blank") << QStringLiteral("1 2") << QString() << number;
        QTest::newRow("digits split by a dash") << QStringLiteral("1-2") << QString() << number;
        // Forty digits fit no built-in integer type, so the number check must not depend on a
        // conversion that fails on overflow.
        QTest::newRow("40 digits") << QString(40, QLatin1Char('7')) << QString() << number;
        QTest::newRow("dash and underscore") << QStringLiteral("my-field_1") << QStringLiteral("myfield1") << QString();
        QTest::newRow("digits and a letter") << QStringLiteral("1x2") << QStringLiteral("1x2") << QString();
        QTest::newRow("40 letters") << QString(40, QLatin1Char('k')) << QString(32, QLatin1Char('k')) << QString();
        QTest::newRow("punctuation") << QStringLiteral("!?.,") << QString() << QStringLiteral("Wrong ID!");
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("Wrong ID!");
        // The used key is "notes". The typed "Notes" still collides, because the comparison is
        // made with the lower-cased form.
        QTest::newRow("used") << QStringLiteral("Notes") << QString() << QStringLiteral("ID already exists!");
    }

    void newKeyAtOk()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        auto win = open(makeField(F::FT_STRING, QStringLiteral("custom")), true, {QStringLiteral("notes")});
        CTEFieldDlg *b = win->body;
        // Replaces the key that applyPreset put into the box, so the typed text alone decides the
        // outcome.
        b->idEdit->setText(typed);
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY2(seam->messages.isEmpty(), qPrintable(seam->messages.join(';')));
            QCOMPARE(b->result, 0);
            QCOMPARE(b->field.key, stored);
        } else {
            QCOMPARE(seam->messages, QStringList{QStringLiteral("Error|") + message});
            QCOMPARE(b->result, -1);
            QCOMPARE(win->focusWidget(), static_cast<QWidget *>(b->idEdit));
            // After a refusal the box keeps the raw text, not the filtered form, so the user sees
            // what was typed.
            QCOMPARE(b->idEdit->text(), typed);
        }
    }

    // Stored items refer to a field by its key, so an existing key must survive Ok. setText works
    // on a disabled box, and "12" would be refused for a new field; the absence of a message shows
    // that the check is skipped as well.
    void editedFieldKeyIsNeitherTestedNorChanged()
    {
        auto win = open(makeField(F::FT_STRING, QStringLiteral("notes")));
        CTEFieldDlg *b = win->body;
        QVERIFY(!b->idEdit->isEnabled());
        b->idEdit->setText(QStringLiteral("12"));
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QVERIFY(seam->messages.isEmpty());
        QCOMPARE(b->result, 0);
        QCOMPARE(b->field.key, QStringLiteral("notes"));
    }

    // A free key is taken as it is. For a used one the digits are dropped and the numbers from 2
    // upwards are tried until one is free: with "custom" and "custom2" taken, "custom3" is the
    // result.
    void keyFromPresetOrCustom_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<bool>("newField");
        QTest::addColumn<QString>("preset"); // empty: only the editor's first call
        QTest::addColumn<QString>("expected");
        const QString price = QStringLiteral("Price");
        QTest::newRow("custom free") << "custom" << QStringList{"notes"} << true << QString() << "custom";
        QTest::newRow("custom used") << "custom" << QStringList{"custom"} << true << QString() << "custom2";
        QTest::newRow("custom and custom2 used")
            << "custom" << QStringList{"custom", "custom2"} << true << QString() << "custom3";
        // Dropping the digits from "f12" leaves "f", and the first candidate "f2" is free, so the
        // result is "f2" and not "f122".
        QTest::newRow("digits dropped") << "f12" << QStringList{"f12"} << true << QString() << "f2";
        // Here the used list is compared as it stands, so "Custom" does not block "custom".
        QTest::newRow("case counts") << "custom" << QStringList{"Custom"} << true << QString() << "custom";
        // Holds "x" and "x2" to "x999", 999 keys in all, so that every candidate is taken. The
        // search then gives up and leaves the plain "x" instead of looping on.
        QStringList all{"x"};
        for (int n = 2; n <= 999; ++n)
            all << QStringLiteral("x%1").arg(n);
        QTest::newRow("every number taken") << "x" << all << true << QString() << "x";
        QTest::newRow("preset key free") << "custom" << QStringList{"notes"} << true << price << "price";
        QTest::newRow("preset key used") << "custom" << QStringList{"price"} << true << price << "price2";
        QTest::newRow("edited field keeps its key") << "cost" << QStringList() << false << price << "cost";
    }

    void keyFromPresetOrCustom()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, used);
        QFETCH(bool, newField);
        QFETCH(QString, preset);
        QFETCH(QString, expected);
        auto win = open(makeField(F::FT_STRING, key), newField, used);
        CTEFieldDlg *b = win->body;
        if (!preset.isEmpty())
            choosePreset(b, preset);
        // Record and ID box must agree, because Ok reads the box of a new field and would
        // otherwise store a different key from the one just chosen.
        QCOMPARE(b->field.key, expected);
        QCOMPARE(b->idEdit->text(), expected);
    }

    void valueLinesAtOk()
    {
        CDataFile::sheaderdata f = makeField(F::FT_CATEGORY, QStringLiteral("c"));
        f.values = QStringList{QStringLiteral("old")};
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        QVERIFY(b->valuesEdit->isEnabled());
        // Trimmed because this test is about the entries and not about whether the box text ends
        // in a line break.
        QCOMPARE(b->valuesEdit->toPlainText().trimmed(), QStringLiteral("old"));
        // Four lines: "a", an empty one, one of blanks, and " c ". Entries are trimmed, and the
        // two blank lines leave a single empty entry, so three values are stored.
        b->valuesEdit->setPlainText(QStringLiteral("a\n\n  \n c "));
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->field.values, QStringList({QStringLiteral("a"), QString(), QStringLiteral("c")}));
    }

    // The tag names of a Tags field live in its values, which the dialog shows no box for: Ok
    // keeps them (they were wiped, and every item's ticks pointed at nothing).
    void tagsFieldKeepsItsTagsAtOk()
    {
        CDataFile::sheaderdata f = makeField(F::FT_TAGS, QStringLiteral("walks"));
        f.values = QStringList{QStringLiteral("Forest"), QStringLiteral("Coast")};
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        QVERIFY(!b->valuesEdit->isEnabled());
        b->captionEdit->setText(QStringLiteral("Walks"));
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->field.type, int(F::FT_TAGS));
        QCOMPARE(b->field.values, QStringList({QStringLiteral("Forest"), QStringLiteral("Coast")}));
    }

    // Typing after a click on the greyed Values box lands in no box: it once went on into the
    // ID the user had been in.
    void typingIntoGreyedValuesLandsNowhere()
    {
        auto win = open(makeField(F::FT_TAGS, QStringLiteral("custom")), true);
        CTEFieldDlg *b = win->body;
        chooseType(b, F::FT_TAGS);
        win->activateWindow();
        // hasFocus is true only in the active window, so the focus check below would be unreliable
        // before activation.
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QVERIFY(!b->valuesEdit->isEnabled());
        QVERIFY(b->idEdit->isEnabled());
        b->idEdit->setFocus();
        QTRY_VERIFY2_WITH_TIMEOUT(b->idEdit->hasFocus(), "the ID box did not take the focus", 5000);
        const QString idBefore = b->idEdit->text();
        const QString captionBefore = b->captionEdit->text();
        // The viewport is clicked because in a scrolling text widget that is the child which
        // receives the mouse. The point (20, 20) is well inside the 190 by 255 box.
        QTest::mouseClick(b->valuesEdit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // Keys go to whatever holds the focus after the click, as they would from a keyboard, and
        // to the window when nothing does. Sending them straight to the Values box would prove
        // nothing about where typing lands.
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : win.get(), "forest");
        QCOMPARE(b->idEdit->text(), idBefore);
        QCOMPARE(b->captionEdit->text(), captionBefore);
        QVERIFY(b->valuesEdit->toPlainText().isEmpty());
    }

    void categoryTurnedStringLosesValues()
    {
        CDataFile::sheaderdata f = makeField(F::FT_CATEGORY, QStringLiteral("c"));
        f.values = QStringList{QStringLiteral("Red"), QStringLiteral("Blue")};
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        const QPixmap before = b->previewPicture->pixmap(Qt::ReturnByValue);
        chooseType(b, F::FT_STRING);
        QVERIFY(!b->valuesEdit->isEnabled());
        QVERIFY(b->valuesEdit->toPlainText().isEmpty());
        // Compared as images because QPixmap has no comparison of its pixels. A String and a
        // Category preview are the same size, so the content has to differ.
        QVERIFY(b->previewPicture->pixmap(Qt::ReturnByValue).toImage() != before.toImage());
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->field.type, int(F::FT_STRING));
        QCOMPARE(b->field.values, QStringList());
    }

    // A formula is kept in the same values list that holds a category's choices, as its single
    // entry. A change of type therefore has to tell the two apart.
    void formulaAtOk_data()
    {
        QTest::addColumn<int>("loadedType");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("formula kept") << int(F::FT_FORMULA) << QStringList{"f_a * 2"} << QStringList{"f_a * 2"};
        // Choices are no formula: a field turned into a Formula starts without one.
        QTest::newRow("category turned formula") << int(F::FT_CATEGORY) << QStringList{"Red", "Blue"} << QStringList();
    }

    void formulaAtOk()
    {
        QFETCH(int, loadedType);
        QFETCH(QStringList, values);
        QFETCH(QStringList, stored);
        CDataFile::sheaderdata f = makeField(loadedType, QStringLiteral("f"));
        f.values = values;
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        // For the row that is already a Formula this changes nothing and sends no signal, so the
        // formula must come through loading and Ok alone.
        chooseType(b, F::FT_FORMULA);
        QVERIFY(b->editFormulaButton->isVisible());
        // The formula is not shown in the Values box, so Ok must not take the empty box for an
        // empty formula.
        QVERIFY(b->valuesEdit->toPlainText().isEmpty());
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->result, 0);
        QCOMPARE(b->field.values, stored);
    }

    void editFormula_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("accepted") << true << QStringList{"f_b + 1"};
        QTest::newRow("cancelled") << false << QStringList{"f_a * 2"};
    }

    void editFormula()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, stored);
        CDataFile::sheaderdata f = makeField(F::FT_FORMULA, QStringLiteral("f"));
        f.values = QStringList{QStringLiteral("f_a * 2")};
        // The form's fields as the formula dialog sees them. Key "a" is offered there as "f_a",
        // the name used inside formulas.
        QList<CDataFile::sheaderdata> working{makeField(F::FT_NUMBER, QStringLiteral("a"), QStringLiteral("Alpha")), f};
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        // The dialog keeps a pointer, not a copy. The list is declared before win and so is
        // destroyed after it.
        b->header = &working;
        QString shown;
        bool buttonsHidden = false;
        QStringList fieldData;
        // Captures locals by reference, which is fine here because it runs inside the mouseClick
        // below, while they are alive. A failing QVERIFY in it leaves the lambda, not the test
        // function.
        seam->act = [&](QDialog *d) {
            auto *dlg = qobject_cast<CFormulaDlgWin *>(d);
            QVERIFY(dlg);
            CFormulaDlg *fb = dlg->body;
            shown = fb->editor->toPlainText();
            // isHidden reports the button's own state, whereas isVisible would also be false
            // whenever the dialog around it is not shown.
            buttonsHidden = fb->setDefaultButton->isHidden() && fb->defaultButton->isHidden();
            for (int i = 0; i < fb->fieldList->count(); ++i)
                fieldData << fb->fieldList->item(i)->data(Qt::UserRole).toString();
            QCOMPARE(fb->fieldIndex, -1);
            // The outer blanks and the line break must be gone from the stored "f_b + 1". In the
            // cancelled row this text has to be dropped and "f_a * 2" kept.
            fb->editor->setPlainText(QStringLiteral("  f_b + 1 \n"));
            if (accept)
                fb->OnOk();
            else
                fb->OnExit();
        };
        QTest::mouseClick(b->editFormulaButton, Qt::LeftButton);
        QCOMPARE(seam->actedKind, QStringLiteral("formula"));
        QCOMPARE(shown, QStringLiteral("f_a * 2"));
        QVERIFY(buttonsHidden);
        QVERIFY(fieldData.contains(QStringLiteral("f_a")));
        // The value is checked before and after Ok: the sub-dialog writes the field at once, and
        // Ok must not overwrite it from the disabled Values box.
        QCOMPARE(b->field.values, stored);
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->field.values, stored);
    }

    // One row per type in kTypes. A new type needs a row here, a place in kTypes, and a decision
    // for each control: Rating, for instance, has a colour but no font, and Image List has
    // neither.
    void controlsFollowType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("values");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<bool>("editAlign");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<bool>("editFont");
        QTest::addColumn<bool>("editColor");
        QTest::addColumn<int>("previewHeight"); // 0: no picture
        QTest::newRow("Number") << int(F::FT_NUMBER) << false << false << true << true << true << true << 24;
        QTest::newRow("Integer") << int(F::FT_INTEGER) << false << false << true << true << true << true << 24;
        QTest::newRow("Date") << int(F::FT_DATE) << false << false << true << false << true << true << 24;
        QTest::newRow("String") << int(F::FT_STRING) << false << false << true << false << true << true << 24;
        QTest::newRow("Text") << int(F::FT_TEXT) << false << false << false << false << true << true << 145;
        QTest::newRow("Image List") << int(F::FT_IMAGELIST) << false << false << false << false << false << false
                                    << 145;
        QTest::newRow("Category") << int(F::FT_CATEGORY) << true << false << true << false << true << true << 24;
        QTest::newRow("Fixed Category") << int(F::FT_FIXEDCATEGORY) << true << false << true << false << true << true
                                        << 24;
        QTest::newRow("Tags") << int(F::FT_TAGS) << false << false << false << false << true << true << 145;
        QTest::newRow("Rating") << int(F::FT_RATING) << false << false << false << false << false << true << 24;
        QTest::newRow("Authors") << int(F::FT_AUTHORS) << false << false << false << false << true << true << 0;
        QTest::newRow("Formula") << int(F::FT_FORMULA) << false << true << true << true << true << true << 24;
        QTest::newRow("Location") << int(F::FT_LOCATION) << false << false << false << false << true << true << 24;
        QTest::newRow("Time") << int(F::FT_TIME) << false << false << true << false << true << true << 24;
    }

    void controlsFollowType()
    {
        QFETCH(int, type);
        QFETCH(bool, values);
        QFETCH(bool, formula);
        QFETCH(bool, editAlign);
        QFETCH(bool, currency);
        QFETCH(bool, editFont);
        QFETCH(bool, editColor);
        QFETCH(int, previewHeight);
        // Reached by changing the Type list, from a field that enables everything it can.
        CDataFile::sheaderdata f = makeField(F::FT_NUMBER, QStringLiteral("n"));
        f.flags = CDataFile::sheaderdata::FLAG_CURRENCY;
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        // Confirms the starting point: loading ticked the box from the flag, so an unticked box
        // later is the effect of the type change.
        QVERIFY(b->currencyCheck->isChecked());
        chooseType(b, type);
        QCOMPARE(b->valuesEdit->isEnabled(), values);
        // A Values box that takes no typing does not show the white face of one that does:
        // clicked, it would seem to take the keys that go to the field holding the focus.
        const QImage face = b->valuesEdit->grab().toImage();
        // The field has no values, so the centre pixel shows background and not text. It must be
        // white exactly when the box accepts typing.
        QCOMPARE(face.pixelColor(face.rect().center()) == QColor(Qt::white), values);
        QCOMPARE(b->editFormulaButton->isVisible(), formula);
        QCOMPARE(b->editAlignCombo->isEnabled(), editAlign);
        QCOMPARE(b->currencyCheck->isEnabled(), currency);
        // The tick survives a change to Integer or Formula, which offer currency too, and is
        // cleared for types that do not.
        QCOMPARE(b->currencyCheck->isChecked(), currency);
        QCOMPARE(b->editFontButton->isEnabled(), editFont);
        QCOMPARE(b->editColorButton->isEnabled(), editColor);
        QVERIFY(b->titleFontButton->isEnabled() && b->titleColorButton->isEnabled() && b->titleAlignCombo->isEnabled());
        const QPixmap picture = b->previewPicture->pixmap(Qt::ReturnByValue);
        // A type without a preview must clear the picture, or the one of the Number field would
        // stay behind. The others are 210 wide and at most 145 high, which fits the 212 by 150
        // label.
        if (previewHeight == 0)
            QVERIFY(picture.isNull());
        else
            QCOMPARE(picture.size(), QSize(210, previewHeight));
    }

    void lockedTypeAndPresets_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("locked");
        // This row and the last one have the same type, so it is the key "title" that locks the
        // first.
        QTest::newRow("title key") << int(F::FT_STRING) << "title" << true;
        QTest::newRow("Image List") << int(F::FT_IMAGELIST) << "images" << true;
        QTest::newRow("Authors") << int(F::FT_AUTHORS) << "authors" << true;
        QTest::newRow("plain String") << int(F::FT_STRING) << "name" << false;
    }

    void lockedTypeAndPresets()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(bool, locked);
        auto win = open(makeField(type, key));
        CTEFieldDlg *b = win->body;
        QCOMPARE(b->typeCombo->isEnabled(), !locked);
        QCOMPARE(b->presetList->isEnabled(), !locked);
    }

    void alignmentStyleKeys()
    {
        CDataFile::sheaderdata f = makeField(F::FT_STRING, QStringLiteral("s"));
        f.props[QStringLiteral("Edit/Align")] = QStringLiteral("center");
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        // Title/Align is missing from the record, and a missing style selects row 0 just as an
        // empty one does.
        QCOMPARE(b->titleAlignCombo->currentIndex(), 0);
        QCOMPARE(b->editAlignCombo->currentIndex(), 3);
        // Loading wrote nothing through the lists' slots.
        QCOMPARE(b->field.props.value(QStringLiteral("Edit/Align")), QStringLiteral("center"));

        b->titleAlignCombo->setCurrentIndex(2);
        QCOMPARE(b->field.props.value(QStringLiteral("Title/Align")), QStringLiteral("right"));
        QCOMPARE(b->previewLabel->alignment(), Qt::Alignment(Qt::AlignRight));
        // Choosing row 0 by hand stores the word "none", whereas a style that was never touched
        // stays an empty string.
        b->editAlignCombo->setCurrentIndex(0);
        QCOMPARE(b->field.props.value(QStringLiteral("Edit/Align")), QStringLiteral("none"));
    }

    void untouchedFieldCarriesAllStyleKeys()
    {
        auto win = open(makeField(F::FT_STRING, QStringLiteral("s")));
        CTEFieldDlg *b = win->body;
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        const QStringList keys{"Edit/Align", "Edit/Color", "Edit/Font", "Title/Align", "Title/Color", "Title/Font"};
        // The record starts without any of these, so the dialog has to add all six. The comparison
        // is of whole lists, so the names above must stay in sorted order and an extra key would
        // fail too.
        QCOMPARE(b->field.props.keys(), keys);
        for (const QString &k : keys)
            QVERIFY2(b->field.props.value(k).isEmpty(), qPrintable(k));
    }

    // Every row starts from flags 3, the currency bit of value 1 plus one other bit of value 2.
    // Unticking must therefore give 2, not 0.
    void currencyBit_data()
    {
        QTest::addColumn<int>("newType");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("flags");
        // Bit 1 stands for the other flags, which nothing here may touch.
        QTest::newRow("number ticked") << int(F::FT_NUMBER) << true << 3;
        QTest::newRow("number unticked") << int(F::FT_NUMBER) << false << 2;
        QTest::newRow("integer unticked") << int(F::FT_INTEGER) << false << 2;
        // The box is unticked and disabled, but only Number, Integer and Formula write the bit.
        QTest::newRow("turned string") << int(F::FT_STRING) << false << 3;
    }

    void currencyBit()
    {
        QFETCH(int, newType);
        QFETCH(bool, tick);
        QFETCH(int, flags);
        CDataFile::sheaderdata f = makeField(F::FT_NUMBER, QStringLiteral("n"));
        f.flags = 3;
        auto win = open(f);
        CTEFieldDlg *b = win->body;
        chooseType(b, newType);
        // For the String row the box is disabled and is left alone, so the comparison below checks
        // that the type change itself unticked it.
        if (b->currencyCheck->isEnabled())
            b->currencyCheck->setChecked(tick);
        QCOMPARE(b->currencyCheck->isChecked(), tick);
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->field.flags, flags);
    }

    void typeNotOffered()
    {
        // An Icon field is never offered by the Type list; it keeps its type and is previewed.
        const QList<int> types{F::FT_STRING, F::FT_NUMBER};
        auto win = open(makeField(F::FT_ICON, QStringLiteral("icon")), false, {}, types);
        CTEFieldDlg *b = win->body;
        // -1 is Qt's index for no selection. Ok then has no row to look up in fieldTypes and must
        // keep the loaded type.
        QCOMPARE(b->typeCombo->currentIndex(), -1);
        QVERIFY(!b->currencyCheck->isEnabled());
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->result, 0);
        QCOMPARE(b->field.type, int(F::FT_ICON));
    }

    void stylesThroughSubDialogs()
    {
        auto win = open(makeField(F::FT_STRING, QStringLiteral("s")));
        CTEFieldDlg *b = win->body;

        // act is replaced before each click, so every sub-dialog gets its own script while the
        // same window stays open.
        seam->act = [](QDialog *d) {
            auto *dlg = qobject_cast<CColorDialog *>(d);
            QVERIFY(dlg);
            dlg->slotSetColor(QColor(QStringLiteral("#123456")));
            dlg->slotOk();
        };
        QTest::mouseClick(b->titleColorButton, Qt::LeftButton);
        QCOMPARE(seam->actedKind, QStringLiteral("color"));
        QCOMPARE(b->field.props.value(QStringLiteral("Title/Color")), QStringLiteral("#123456"));
        // The colour has to reach the preview label at once, without waiting for Ok.
        QVERIFY(b->previewLabel->styleSheet().contains(QStringLiteral("#123456")));

        seam->act = [](QDialog *d) { static_cast<CColorDialog *>(d)->slotCancel(); };
        QTest::mouseClick(b->editColorButton, Qt::LeftButton);
        // Cancelling must leave the style empty and not store the colour the dialog happened to
        // open with.
        QVERIFY(b->field.props.value(QStringLiteral("Edit/Color")).isEmpty());

        QString sample;
        QString chosen;
        seam->act = [&](QDialog *d) {
            auto *dlg = qobject_cast<CTextDlgWin *>(d);
            QVERIFY(dlg);
            sample = dlg->body->text;
            dlg->body->boldButton->click();
            // Read before OnOk, while the dialog still stands open. The text form is what the
            // field stores, and fromString below proves that it can be turned back into a font.
            chosen = dlg->body->textFont().toString();
            dlg->body->OnOk();
        };
        QTest::mouseClick(b->editFontButton, Qt::LeftButton);
        QCOMPARE(sample, QStringLiteral("Example Text"));
        QCOMPARE(b->field.props.value(QStringLiteral("Edit/Font")), chosen);
        QFont stored;
        QVERIFY(stored.fromString(chosen));
        QVERIFY(stored.bold());
    }

    void presetsFillTheField_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("currency");
        // The values are the years from 1840 to 2019 inclusive: 2019 - 1840 + 1 = 180.
        QTest::newRow("Production date") << "Production date" << int(F::FT_CATEGORY) << "Date" << "date" << 180
                                         << "1840" << "2019" << false;
        QTest::newRow("Status") << "Status" << int(F::FT_FIXEDCATEGORY) << "Status" << "stat" << 7 << "In collection"
                                << "Sold" << false;
        QTest::newRow("Country") << "Country" << int(F::FT_CATEGORY) << "Country" << "country" << 257 << "Afghanistan"
                                 << "Zimbabwe" << false;
        QTest::newRow("Category") << "Category" << int(F::FT_CATEGORY) << "Category" << "categ" << 30 << "Animals"
                                  << "World Errors" << false;
        // Presets without choices have count 0 and empty first and last entries, which is what
        // value() returns for an index outside the list.
        QTest::newRow("Price") << "Price" << int(F::FT_NUMBER) << "Price" << "price" << 0 << "" << "" << true;
        QTest::newRow("Est.Value") << "Est.Value" << int(F::FT_NUMBER) << "Est.Value" << "value" << 0 << "" << ""
                                   << true;
        QTest::newRow("Quantity") << "Quantity" << int(F::FT_INTEGER) << "Quantity" << "quantity" << 0 << "" << ""
                                  << false;
        QTest::newRow("Custom Field") << "Custom Field" << int(F::FT_STRING) << "Custom field" << "custom" << 0 << ""
                                      << "" << false;
    }

    void presetsFillTheField()
    {
        QFETCH(QString, preset);
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, currency);
        // Starts as a styled currency Number, so that every preset must set or clear it all.
        CDataFile::sheaderdata f = makeField(F::FT_NUMBER, QStringLiteral("new"));
        f.flags = CDataFile::sheaderdata::FLAG_CURRENCY;
        f.props[QStringLiteral("Title/Align")] = QStringLiteral("right");
        // The page is not part of a preset, so it must come through the choice unchanged.
        f.page = 2;
        // The one used key, "notes", collides with none of the presets in the table, so the keys
        // appear without a number.
        auto win = open(f, true, {QStringLiteral("notes")});
        CTEFieldDlg *b = win->body;
        choosePreset(b, preset);
        QCOMPARE(b->field.type, type);
        QCOMPARE(b->field.caption, caption);
        QCOMPARE(b->captionEdit->text(), caption);
        QCOMPARE(b->field.key, key);
        QCOMPARE(b->field.values.size(), count);
        QCOMPARE(b->field.values.value(0), first);
        // For an empty list the index is -1, and value() returns an empty string where at() would
        // assert.
        QCOMPARE(b->field.values.value(count - 1), last);
        QCOMPARE(bool(b->field.flags & CDataFile::sheaderdata::FLAG_CURRENCY), currency);
        QCOMPARE(b->currencyCheck->isChecked(), currency);
        QCOMPARE(b->field.page, 2);
        // The preset's empty style shows in the lists too.
        QCOMPARE(b->titleAlignCombo->currentIndex(), 0);
        // Ok reads the widgets back into the record, so checking again shows that the preset
        // reached the widgets and not just the record.
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->result, 0);
        QCOMPARE(b->field.values.size(), count);
        QCOMPARE(bool(b->field.flags & CDataFile::sheaderdata::FLAG_CURRENCY), currency);
        QVERIFY(b->field.props.value(QStringLiteral("Title/Align")).isEmpty());
    }

    void presetValueLists()
    {
        CTEFieldDlgWin win(&env->doc, &env->settings, nullptr);
        const QList<CDataFile::sheaderdata> &presets = win.body->presets;
        QCOMPARE(presets.size(), 27);
        // Returns the values of the first preset with this key. An unknown key gives an empty
        // list, which makes the comparisons below fail and not pass by accident.
        auto values = [&presets](const QString &key) {
            for (const CDataFile::sheaderdata &p : presets)
                if (p.key == key)
                    return p.values;
            return QStringList();
        };
        const QStringList countries = values(QStringLiteral("country"));
        QCOMPARE(countries.size(), 257);
        // A set drops duplicates, so an equal size proves that every country is listed once.
        QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 257);
        const int angola = countries.indexOf(QStringLiteral("Angola"));
        // The neighbours pin the position: "Angola" stands between "Andorra" and "Anguilla". Were
        // it missing, indexOf would give -1 and the lookup at -2 an empty string.
        QCOMPARE(countries.value(angola - 1), QStringLiteral("Andorra"));
        QCOMPARE(countries.value(angola + 1), QStringLiteral("Anguilla"));
        // Kept in their own order, never sorted.
        const QStringList themes = values(QStringLiteral("categ"));
        QVERIFY(themes.indexOf(QStringLiteral("Art")) < themes.indexOf(QStringLiteral("Architecture")));
        QCOMPARE(values(QStringLiteral("condition")).value(4), QStringLiteral("MNH-VG"));
        QCOMPARE(values(QStringLiteral("wtm")), QStringList({"Absent", "Present"}));
        // Choosing a preset and changing the field leaves the preset as it was.
        auto dlg = open(makeField(F::FT_STRING, QStringLiteral("x")), true);
        choosePreset(dlg->body, QStringLiteral("Status"));
        dlg->body->field.values.clear();
        // Index 15 is "Status", row 16 of the list because of the "Custom" row on top. Its seven
        // values must still be there after the field's own copy was cleared.
        QCOMPARE(dlg->body->presets.at(15).values.size(), 7);
    }

    void enterAndEscapeKeepItOpen()
    {
        auto win = open(makeField(F::FT_STRING, QStringLiteral("s")));
        // A plain QDialog closes on Escape and lets Return press its default button, so the window
        // has to hold these keys back or an edit could be lost or stored by mistake.
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(win.get(), Qt::Key(key));
        QVERIFY(win->isVisible());
        QTest::mouseClick(win->body->cancelButton, Qt::LeftButton);
        // Cancel keeps -1, the same value as before any click, so the hidden window is what shows
        // that the button worked.
        QCOMPARE(win->body->result, -1);
        QVERIFY(!win->isVisible());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it, or
// its meta-object would be missing at link time.
ZT_TEST_WIDGETS_MAIN(TestTEFieldDlg)
#include "tst_tefielddlg.moc"
