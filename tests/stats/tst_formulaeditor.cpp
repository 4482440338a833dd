/*
 * Drives the formula line widget and its dialog as live Qt widgets and checks text, markers,
 * geometry and document state. A modal dialog would block a test, so SeamGuard installs a
 * ModalSeam handler that answers the request while the triggering click is still running; the
 * checks after the click see the finished result. fillFixture fills a document from kFields, whose
 * order the index constants and expected lists depend on. The tests share one settings object and
 * a global translation table, which cleanup resets so that the rows stay independent of their
 * order.
 */
#include "ZtTestEnvironment.h"

#include "InsertListSupport.h"

#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CFormulaDlg.h"
#include "CFormulaDlgWin.h"
#include "CFormulaWidget.h"
#include "CLineEdit.h"
#include "ModalSeam.h"
#include "PlatformScreen.h"
#include "ScreenScale.h"
#include "Translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Name of the dynamic property that holds a widget's state as text. The values used here are
// "false", "true" and "true|edited".
const char kMarker[] = "isMassEdit";
// Formulas name a field as f_ plus its key, so this one reads the price field: price 2 gives 4.
const QString kDefault = QStringLiteral("f_price*2");

// One field of every type; the Formula field's default is kDefault.
struct FieldSpec
{
    int type;
    const char *key;
    const char *caption;
};
// Positions matter: setDefault writes the price at position 0, the two constants below point into
// the table, and fieldLists expects its rows in this order. Adding or moving an entry means
// updating them.
const FieldSpec kFields[] = {
    {CDataFile::FT_NUMBER, "price", "Price"},
    {CDataFile::FT_INTEGER, "qty", "Quantity"},
    {CDataFile::FT_DATE, "issued", "Issued"},
    {CDataFile::FT_STRING, "country", "Country"},
    {CDataFile::FT_TEXT, "notes", "Notes"},
    {CDataFile::FT_NONE5, "none", "None"},
    {CDataFile::FT_IMAGELIST, "images", "Images"},
    {CDataFile::FT_CATEGORY, "theme", "Theme"},
    {CDataFile::FT_FIXEDCATEGORY, "condition", "Condition"},
    {CDataFile::FT_TAGS, "tags", "Tags"},
    {CDataFile::FT_RATING, "rating", "Rating"},
    {CDataFile::FT_ICON, "thumb", "Thumbnail"},
    {CDataFile::FT_12, "f12", "Twelve"},
    {CDataFile::FT_AUTHORS, "designers", "Designers"},
    {CDataFile::FT_FORMULA, "value", "Value"},
    {CDataFile::FT_LOCATION, "place", "Place"},
    {CDataFile::FT_TIME, "time", "Time"},
};
// Zero-based positions in kFields, to be kept in step with the table.
constexpr int kCategoryIndex = 7;
constexpr int kFormulaIndex = 14;

CDataFile::sheaderdata field(int type, const QString &key, const QString &caption)
{
    CDataFile::sheaderdata h;
    h.type = type;
    h.key = key;
    h.caption = caption;
    return h;
}

// Appends the fields, so it must run once per document. It returns its argument so that
// FixtureDialog can fill the document inside a member initialiser, before the dialog reads it.
CDataFile &fillFixture(CDataFile &doc)
{
    for (const FieldSpec &f : kFields)
        doc.doc.docHeader.append(field(f.type, QString::fromLatin1(f.key), QString::fromLatin1(f.caption)));
    // withoutFormulaField types "Birds" because it is the first value here, in the slot where a
    // Formula field keeps its default.
    doc.doc.docHeader[kCategoryIndex].values = QStringList{"Birds", "Ships"};
    doc.doc.docHeader[kFormulaIndex].values = QStringList{kDefault};
    return doc;
}

// The fixture document with the dialog built on it for a field position.
struct FixtureDialog
{
    // Must be declared before win: members are built in this order, so the document exists when
    // the dialog is given its address, and it is destroyed after the dialog.
    CDataFile doc;
    CFormulaDlgWin win;
    // Shortcut to the body held by win; not owned here.
    CFormulaDlg *b;
    FixtureDialog(CAppSettings *settings, int position)
        : doc(nullptr, settings), win(&fillFixture(doc), settings, position), b(win.body)
    {
    }
};

// Installs a handler for the test's length and puts the previous one back.
struct SeamGuard
{
    // The handler that install() replaced, kept so that guards can follow one another or nest, as
    // long as they end in reverse order.
    ModalSeam::Handler previous;
    explicit SeamGuard(ModalSeam::Handler handler) : previous(ModalSeam::install(std::move(handler))) {}
    ~SeamGuard() { ModalSeam::install(previous); }
};

// Builds the reply to a modal request. For the formula dialog the result is a QDialog code; for a
// question the tests use -1 as No and 0 as Yes.
ModalSeam::Answer answered(int result)
{
    ModalSeam::Answer a;
    a.answered = true;
    a.result = result;
    return a;
}

// Answers the formula dialog by running act on its body, and every question with `question`.
ModalSeam::Handler formulaHandler(std::function<void(CFormulaDlgWin *)> act, int question = -1)
{
    // Captures by value because the handler is called long after formulaHandler has returned.
    // Whatever act itself captured by reference must still outlive the guard.
    return [act, question](const ModalSeam::Request &r) {
        if (r.kind == QLatin1String("formula")) {
            auto *win = qobject_cast<CFormulaDlgWin *>(r.dialog);
            if (win && act)
                act(win);
            // The reply follows what act did to the dialog: clicking Ok makes it Accepted, while
            // an act that only reads the text leaves the result at Rejected, the same as a cancel.
            return answered(win && win->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
        }
        return answered(question);
    };
}

// A widget that never had the property gives an empty string, which differs from "false".
QString marker(const QWidget *w)
{
    return w->property(kMarker).toString();
}

// Writes the text as UTF-16 with the low byte first, so "P" (U+0050) becomes the bytes 50 00.
// Returns false if the file cannot be opened or the write is short.
bool writeLanguageFile(const QString &path, const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2); // little-endian byte-order mark
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// QVERIFY ends only the function it stands in, so a window that is not exposed is recorded as a
// failure here but does not by itself stop the calling test.
void showAndWait(QWidget *w)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

} // namespace

// The gear line of a Formula field and the "Edit Formula" dialog it opens.
class TestFormulaEditor : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

private slots:
    // Runs once before the first test. The test object is the parent and so frees the settings.
    void initTestCase() { settings = new CAppSettings(this); }

    // Qt Test calls this after each data row, including a failed one, so a changed scale or
    // language does not reach the next row.
    void cleanup()
    {
        PlatformScreen::setPhysicalScreenWidth(0);
        settings->uiScale = CAppSettings::defaultUiScale;
        // fieldLists is the one test that loads a language; for the others the table is already
        // empty and the reload is skipped.
        if (!translationTable().isEmpty())
            loadLanguageFile(QStringLiteral("/nonexistent/none.lng"));
    }

    void gearFollowsScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("icon");
        QTest::addColumn<double>("circle");

        // Box and icon fit 25 and 50 times the scale with the fraction dropped: 1.5 gives 37 and
        // 75, so the icon is not simply twice the box. The circle depends on the desktop
        // percentage as well.
        QTest::newRow("normal") << 1.0 << 100 << 25 << 50 << 0.55;
        QTest::newRow("0.77 on a 75% desktop draws as large") << 0.77 << 75 << 19 << 38 << 0.4;
        // Expects the same numbers as the 0.77 row above, so a third decimal in the stored scale
        // must not select a different circle.
        QTest::newRow("0.774 rounds to 0.77") << 0.774 << 75 << 19 << 38 << 0.4;
        QTest::newRow("0.77 at 100%") << 0.77 << 100 << 19 << 38 << 0.8;
        QTest::newRow("large at 75%") << 1.5 << 75 << 37 << 75 << 0.4;
        QTest::newRow("large at 100%") << 1.5 << 100 << 37 << 75 << 0.7;
        QTest::newRow("large at 125%") << 1.5 << 125 << 37 << 75 << 0.7;
        QTest::newRow("large at 150% keeps the kit's circle") << 1.5 << 150 << 37 << 75 << 1.0;
        QTest::newRow("1.25") << 1.25 << 100 << 31 << 62 << 0.8;
    }

    void gearFollowsScale()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QFETCH(int, box);
        QFETCH(int, icon);
        QFETCH(double, circle);
        // Both scales have to be in place before the widget is built. It is never shown here, so
        // the sizes checked below must come from its constructor.
        QVERIFY(forceUiScalePercent(percent));
        settings->uiScale = scale;

        // The arguments are the Control flag, the document, the settings, the parent and the field
        // position; null and -1 mean there is none.
        CFormulaWidget w(nullptr, nullptr, settings, nullptr, -1);
        QCOMPARE(w.editButton->size(), QSize(box, box));
        QCOMPARE(w.editButton->iconSize().height(), icon);
        QCOMPARE(w.editButton->circleScale(), circle);
    }

    void gearAndLine()
    {
        bool ctrl = false;
        CFormulaWidget w(&ctrl, nullptr, settings, nullptr, 3);
        AweasomePushButton *gear = w.editButton;
        QCOMPARE(gear->glyph(), 0xF013);
        QCOMPARE(gear->iconScale(), 0.5);
        QCOMPARE(gear->toolTip(), QString("Edit Formula"));
        QCOMPARE(gear->property("CFormulaWidgetBtn_").toBool(), true);
        QCOMPARE(gear->circleColor(), QColor("#ECECEC"));
        QCOMPARE(gear->circleHoverColor(), QColor("white"));
        // The rules are matched as exact text, including the two spaces before the brace in the
        // second one, so even reformatting the style sheet fails this check.
        QVERIFY(gear->styleSheet().contains(
            "CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true] { padding-top: -2px; padding-left: 1px; }"));
        QVERIFY(gear->styleSheet().contains(
            "CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true]  { border: none; }"));
        QVERIFY(w.lineEdit->isReadOnly());
        QCOMPARE(w.ctrlHeld, &ctrl);
        QCOMPARE(w.fieldIndex, 3);

        // The expected split of the 200 pixels is 176 for the line and 24 for the gear, a square
        // of the widget's height.
        w.resize(200, 24);
        showAndWait(&w);
        QCOMPARE(w.lineEdit->geometry(), QRect(0, 0, 176, 24));
        QCOMPARE(gear->geometry(), QRect(176, 0, 24, 24));

        // The line marks the widget, not itself: a Control-click on it takes the field back.
        w.setProperty(kMarker, "true|edited");
        // The widget holds a pointer to this variable, so setting it after construction still
        // counts for the next click.
        ctrl = true;
        QTest::mouseClick(w.lineEdit, Qt::LeftButton);
        QCOMPARE(marker(&w), QString("true"));

        // Without a flag from the caller the widget points at its own, so ctrlHeld is not null in
        // either case.
        CFormulaWidget own(nullptr, nullptr, settings, nullptr, -1);
        QCOMPARE(own.ctrlHeld, &own.ownCtrlFlag);
        QCOMPARE(own.ownCtrlFlag, false);
    }

    // The dialog stays closed only when Control is held and the marker is something other than
    // "false"; then an edited mark is dropped and the flag stays set. In the rows where the dialog
    // opens, the flag ends up false.
    void gearClickAndMarker_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("ctrlAfter");

        QTest::newRow("single item") << "false" << false << "false" << true << false;
        // For a marker of "false" Control has no meaning, so the dialog opens anyway, but the flag
        // must still be cleared.
        QTest::newRow("single item with Control held clears the flag") << "false" << true << "false" << true << false;
        QTest::newRow("Control-click takes the field back") << "true" << true << "true" << false << true;
        QTest::newRow("plain click marks the field") << "true" << false << "true|edited" << true << false;
        QTest::newRow("Control-click on a changed field") << "true|edited" << true << "true" << false << true;
    }

    void gearClickAndMarker()
    {
        QFETCH(QString, before);
        QFETCH(bool, ctrl);
        QFETCH(QString, after);
        QFETCH(bool, opened);
        QFETCH(bool, ctrlAfter);

        CDataFile doc(nullptr, settings);
        fillFixture(doc);
        // A local copy, because the widget writes through the pointer; the final value is compared
        // with ctrlAfter.
        bool ctrlDown = ctrl;
        CFormulaWidget w(&ctrlDown, &doc, settings, nullptr, kFormulaIndex);
        w.setProperty(kMarker, before);
        int opens = 0;
        // Only counts the openings. No button is pressed, so the dialog counts as cancelled and
        // the marker change comes from the click alone.
        SeamGuard seam(formulaHandler([&](CFormulaDlgWin *) { ++opens; }));

        w.editButton->click();
        QCOMPARE(marker(&w), after);
        QCOMPARE(opens, opened ? 1 : 0);
        QCOMPARE(ctrlDown, ctrlAfter);
        // Painting hands the marker on to the line, whose style rules select on it.
        w.grab();
        QCOMPARE(marker(w.lineEdit), after);
    }

    // An empty "after" means the item has no formula of its own and follows the field's default.
    // "emitted" counts formulaUpdated, which is expected once for Ok and not at all for Cancel.
    void editing_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed"); // null: the text is left as shown
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("emitted");

        QTest::newRow("own formula accepted trimmed")
            << "f_qty+1" << " \t f_price * 3 \n" << true << "f_qty+1" << "f_price * 3" << 1;
        // The spaces are trimmed before the comparison, so " f_price*2 " equals the default and is
        // stored as empty.
        QTest::newRow("the default's text follows the default")
            << "f_qty+1" << (" " + kDefault + " ") << true << "f_qty+1" << "" << 1;
        // The formula is empty before and after, yet the signal is still expected: accepting is
        // what counts, not a difference in the text.
        QTest::newRow("no own formula opens on the default") << "" << QString() << true << kDefault << "" << 1;
        // The "" here becomes an empty but non-null string, so the test does clear the editor; a
        // null QString, as in the row above, would leave it untouched.
        QTest::newRow("cleared text is kept empty") << "f_qty+1" << "" << true << "f_qty+1" << "" << 1;
        QTest::newRow("cancel changes nothing") << "f_qty+1" << "f_rating" << false << "f_qty+1" << "f_qty+1" << 0;
    }

    void editing()
    {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        QFETCH(int, emitted);

        CDataFile doc(nullptr, settings);
        fillFixture(doc);
        CFormulaWidget w(nullptr, &doc, settings, nullptr, kFormulaIndex);
        w.formula = initial;
        // A stand-alone value that is no formula: the check further down proves that editing the
        // formula leaves the line's text alone.
        w.lineEdit->setText("42");
        QSignalSpy updated(&w, &CFormulaWidget::formulaUpdated);
        QString seen;
        {
            // Runs while the gear click below is still waiting. It records the text the dialog
            // opened with, types the new one if there is any, and presses the button that decides
            // the result.
            SeamGuard seam(formulaHandler([&](CFormulaDlgWin *win) {
                seen = win->body->editor->toPlainText();
                if (!typed.isNull())
                    win->body->editor->setPlainText(typed);
                (ok ? win->body->okButton : win->body->cancelButton)->click();
            }));
            w.editButton->click();
        }
        QCOMPARE(seen, shown);
        QCOMPARE(w.formula, after);
        QCOMPARE(updated.count(), emitted);
        QCOMPARE(w.lineEdit->text(), QString("42"));
        // Ok stores the formula in the widget only; the field's default in the document must be
        // the same as before.
        QCOMPARE(doc.doc.docHeader[kFormulaIndex].values, QStringList{kDefault});

        // Reopening shows what the item now follows.
        SeamGuard seam(formulaHandler([&](CFormulaDlgWin *win) { seen = win->body->editor->toPlainText(); }));
        // This handler presses no button, so the second opening is a cancel and must not raise the
        // signal count.
        w.editButton->click();
        QCOMPARE(seen, after.isEmpty() ? kDefault : after);
        QCOMPARE(updated.count(), emitted);
    }

    void sampleWithoutField()
    {
        // The template editor's sample has no field position: no default to show or compare.
        CDataFile doc(nullptr, settings);
        // The document does hold a Formula field with a default, which shows that the missing
        // position alone keeps the dialog from finding it.
        fillFixture(doc);
        CFormulaWidget w(nullptr, &doc, settings, nullptr, -1);
        QSignalSpy updated(&w, &CFormulaWidget::formulaUpdated);
        // A start value that differs from the expected empty text, so a handler that never ran
        // cannot pass.
        QString seen = "unset";
        SeamGuard seam(formulaHandler([&](CFormulaDlgWin *win) {
            seen = win->body->editor->toPlainText();
            // With a position this text would be stored as empty, as in the editing test; without
            // one there is nothing to compare it with and it is kept word for word.
            win->body->editor->setPlainText(kDefault);
            win->body->okButton->click();
        }));
        // Qt Test fails the test if an announced message does not arrive, so these lines also
        // assert that both paths ran. The first comes from opening without an own formula, the
        // second from Ok. The text must match exactly, two spaces included.
        QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnDefaultBut()  fidx < 0");
        QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnOk()  fidx < 0");
        w.editButton->click();
        QCOMPARE(seen, QString());
        QCOMPARE(w.formula, kDefault);
        QCOMPARE(updated.count(), 1);
    }

    void dialogOwner_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("owner"); // index into the chain from the top; -1 none

        // The owner is the fifth ancestor of the gear line's widget. With five levels the chain
        // runs from 4 down to 0, so the fifth is the top; with six it is index 1; with three there
        // is none and the dialog gets no parent.
        QTest::newRow("five levels: the top") << 5 << 0;
        QTest::newRow("six levels: the fifth ancestor") << 6 << 1;
        QTest::newRow("three levels: none") << 3 << -1;
    }

    void dialogOwner()
    {
        QFETCH(int, depth);
        QFETCH(int, owner);

        // Owns the whole chain: each further widget, and the formula widget itself, is deleted
        // through its parent.
        std::unique_ptr<QWidget> top(new QWidget);
        QList<QWidget *> chain{top.get()};
        while (chain.size() < depth)
            chain << new QWidget(chain.last());
        auto *w = new CFormulaWidget(nullptr, nullptr, settings, chain.last(), -1);
        // A marker address that is only compared, never dereferenced. It keeps "opened without a
        // parent" (null) apart from "the handler did not run".
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        SeamGuard seam(formulaHandler([&](CFormulaDlgWin *win) { parent = win->parentWidget(); }));
        QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnDefaultBut()  fidx < 0");
        w->editButton->click();
        QCOMPARE(parent, owner < 0 ? nullptr : chain.at(owner));
    }

    void fieldLists_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("moreShown");
        QTest::addColumn<QStringList>("moreInserted");

        // The first list holds six of the types, a separator and the item id; the second holds six
        // more. The None, Images, Thumbnail, Twelve and Value fields appear in neither. Captions
        // are translated where the language file has them, but the inserted names stay built from
        // the keys.
        QTest::newRow("every type")
            << "fixture" << QStringList{"Preis", "Quantity", "Issued", "Country", "Theme", "Rating", "", "Artikel-Nr."}
            << QStringList{"f_price", "f_qty", "f_issued", "f_country", "f_theme", "f_rating", "", "item_id"}
            << QStringList{"Notizen", "Condition", "Tags", "Designers", "Place", "Time"}
            << QStringList{"f_notes", "f_condition", "f_tags", "f_designers", "f_place", "f_time"};
        QTest::newRow("no fields") << "empty" << QStringList{"", "Artikel-Nr."} << QStringList{"", "item_id"}
                                   << QStringList() << QStringList();
        // Of the three fields passed in, "Total" is a Formula field and must be missing from both
        // lists.
        QTest::newRow("the structure being edited replaces the document's")
            << "separate" << QStringList{"Weight", "", "Artikel-Nr."} << QStringList{"f_weight", "", "item_id"}
            << QStringList{"Remarks"} << QStringList{"f_remarks"};
    }

    void fieldLists()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, moreShown);
        QFETCH(QStringList, moreInserted);

        QTemporaryDir dir;
        const QString lang = dir.filePath("de.lng");
        QVERIFY(writeLanguageFile(lang, "Price##Preis\r\nNotes##Notizen\r\nItem ID##Artikel-Nr.\r\n"));
        // Has to come before the dialog is built, because the lists are filled with translated
        // captions during construction.
        loadLanguageFile(lang);

        CDataFile doc(nullptr, settings);
        if (source != "empty")
            fillFixture(doc);
        CFormulaDlgWin win(&doc, settings, -1);
        CFormulaDlg *b = win.body;
        if (source == "separate") {
            // The document was filled with the fixture fields too, so the expected rows prove that
            // this call replaces the earlier ones instead of adding to them.
            b->fillFieldLists({field(CDataFile::FT_NUMBER, "weight", "Weight"),
                               field(CDataFile::FT_FORMULA, "total", "Total"),
                               field(CDataFile::FT_TEXT, "remarks", "Remarks")});
        }
        QCOMPARE(rowTexts(b->fieldList, Qt::DisplayRole), shown);
        QCOMPARE(rowTexts(b->fieldList, Qt::UserRole), inserted);
        QCOMPARE(rowTexts(b->moreFieldList, Qt::DisplayRole), moreShown);
        QCOMPARE(rowTexts(b->moreFieldList, Qt::UserRole), moreInserted);
        // isHidden() tells an explicitly hidden list from one that is merely not visible because
        // the dialog was never shown.
        QVERIFY(b->moreFieldList->isHidden());
    }

    // Row numbers refer to the lists checked in fieldLists and wrapper: field rows 0 to 5 are
    // fields, 6 is the separator and 7 the item id. Separators must insert nothing.
    void insertByDoubleClick_data()
    {
        QTest::addColumn<bool>("functions");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("inserted");

        QTest::newRow("a field") << false << 0 << "f_price";
        QTest::newRow("item id") << false << 7 << "item_id";
        QTest::newRow("field separator") << false << 6 << "";
        QTest::newRow("an operator") << true << 0 << "+";
        QTest::newRow("a function") << true << 14 << "Math.max(,)";
        QTest::newRow("a constant") << true << 25 << "Math.SQRT2";
        QTest::newRow("first function separator") << true << 5 << "";
        QTest::newRow("second function separator") << true << 8 << "";
        QTest::newRow("third function separator") << true << 22 << "";
    }

    void insertByDoubleClick()
    {
        QFETCH(bool, functions);
        QFETCH(int, row);
        QFETCH(QString, inserted);

        FixtureDialog f(settings, kFormulaIndex);
        // The click position is taken from the row's rectangle in the list, so the window is shown
        // first.
        showAndWait(&f.win);
        f.b->setFormulaText("ab");
        QListWidget *list = functions ? f.b->functionList : f.b->fieldList;
        // The cursor stands between "a" and "b", so a field gives "af_priceb". The helper sends a
        // single click before the double click; if that inserted something as well, the name would
        // appear twice.
        QVERIFY(doubleClickRowAt(f.b->editor, 1, list, row));
        QCOMPARE(f.b->editor->toPlainText(), "a" + inserted + "b");
    }

    void layout_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QRect>("geometry");

        // Pixels inside the 500 by 380 body. The two lists span 10 to 240 and 260 to 490, which
        // leaves a gap of 20 and a margin of 10.
        QTest::newRow("Ok") << "ok" << QRect(160, 350, 80, 20);
        QTest::newRow("Cancel") << "cancel" << QRect(260, 350, 80, 20);
        QTest::newRow("hint") << "hint" << QRect(10, 10, 480, 20);
        QTest::newRow("editor") << "editor" << QRect(10, 30, 480, 80);
        QTest::newRow("Clear") << "clear" << QRect(10, 115, 100, 25);
        QTest::newRow("Default") << "default" << QRect(120, 115, 100, 25);
        QTest::newRow("Set Default") << "setDefault" << QRect(340, 115, 150, 25);
        QTest::newRow("fields caption") << "fieldsLabel" << QRect(10, 150, 200, 20);
        QTest::newRow("fields") << "fields" << QRect(10, 170, 230, 170);
        QTest::newRow("functions caption") << "functionsLabel" << QRect(260, 150, 200, 20);
        QTest::newRow("functions") << "functions" << QRect(260, 170, 230, 170);
    }

    void layout()
    {
        QFETCH(QString, part);
        QFETCH(QRect, geometry);

        // Built without a document, which the dialog has to accept: it then has no fields to list.
        CFormulaDlgWin win(nullptr, settings, -1);
        CFormulaDlg *b = win.body;
        const QMap<QString, QWidget *> parts{
            {"ok", b->okButton},          {"cancel", b->cancelButton},
            {"hint", b->hintLabel},       {"editor", b->editor},
            {"clear", b->clearButton},    {"default", b->defaultButton},
            {"setDefault", b->setDefaultButton}, {"fieldsLabel", b->fieldsLabel},
            {"fields", b->fieldList},     {"functionsLabel", b->functionsLabel},
            {"functions", b->functionList}};
        showAndWait(&win);
        // A name that is not in the map gives a null pointer here, so each data row must use one
        // of its keys.
        QCOMPARE(parts.value(part)->geometry(), geometry);
    }

    void wrapper()
    {
        CFormulaDlgWin win(nullptr, settings, -1);
        CFormulaDlg *b = win.body;
        QCOMPARE(b->parentWidget(), &win);
        QCOMPARE(win.windowTitle(), QString("Edit Formula"));
        QCOMPARE(win.size(), QSize(500, 380));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(win.minimumSize(), QSize(500, 380));
        QCOMPARE(win.maximumSize(), QSize(500, 380));
        QCOMPARE(b->size(), QSize(500, 380));
        const Qt::WindowFlags flags = win.windowFlags();
        QCOMPARE(win.windowType(), Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!win.dynamicPropertyNames().contains("CFormulaDlgWin_"));
        QCOMPARE(b->accepted, 0);
        QCOMPARE(b->hintLabel->text(), QString("Type formula (double click on lists to insert fields/functions):"));
        QCOMPARE(b->setDefaultButton->toolTip(), QString("Set current formula as Default for this DB field"));
        QCOMPARE(b->defaultButton->toolTip(), QString("Use default DB formula"));
        QCOMPARE(b->editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(b->functionList->movement(), QListView::Static);
        // insertByDoubleClick addresses these rows by number, for example 14 for Math.max(,) and
        // 25 for Math.SQRT2, so a change of order affects both tests.
        QCOMPARE(rowTexts(b->functionList, Qt::DisplayRole),
                 (QStringList{"+", "-", "*", "/", "%", "", "(", ")", "", "Math.abs()", "Math.ceil()", "Math.floor()",
                              "Math.round()", "Math.sqrt()", "Math.max(,)", "Math.min(,)", "Math.pow(,)", "Math.log()",
                              "Math.exp()", "Math.cos()", "Math.sin()", "Math.tan()", "", "Math.E", "Math.PI",
                              "Math.SQRT2"}));
    }

    void centring_data()
    {
        QTest::addColumn<QString>("owner"); // "window": the opener sits in one; "bare": a parent alone; "none"
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected"); // (-1, -1): centred on the screen's free area

        // Centred on the window: 100 + (900 - 500) / 2 = 300 and 50 + (700 - 380) / 2 = 210.
        QTest::newRow("over the opener's window") << "window" << QRect(100, 50, 900, 700) << QPoint(300, 210);
        // Centring would give -600 + (300 - 500) / 2 = -700 and -490, and both are raised to 0.
        QTest::newRow("never left of or above the origin") << "window" << QRect(-600, -400, 300, 200) << QPoint(0, 0);
        QTest::newRow("a parent without a window over it") << "bare" << QRect() << QPoint(-1, -1);
        QTest::newRow("no parent") << "none" << QRect() << QPoint(-1, -1);
    }

    void centring()
    {
        QFETCH(QString, owner);
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);

        std::unique_ptr<QWidget> top(new QWidget);
        top->setGeometry(window);
        QWidget *opener = nullptr;
        if (owner == "window")
            opener = new QWidget(top.get());
        else if (owner == "bare")
            opener = top.get();
        // The screen differs from machine to machine, so this position is worked out at run time,
        // with the same lower bound of 0 for an area smaller than the dialog.
        if (expected == QPoint(-1, -1)) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            expected = QPoint(qMax(0, area.x() + (area.width() - 500) / 2),
                              qMax(0, area.y() + (area.height() - 380) / 2));
        }
        CFormulaDlgWin win(nullptr, settings, -1, opener);
        // The window is never shown, so its constructor must already have placed it.
        QCOMPARE(win.pos(), expected);
    }

    void keysLeaveItOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    // A plain QDialog closes on Escape and lets Enter press its default button; this dialog must
    // do neither, so a stray key cannot end the editing.
    void keysLeaveItOpen()
    {
        QFETCH(int, key);
        CFormulaDlgWin win(nullptr, settings, -1);
        showAndWait(&win);
        QTest::keyClick(&win, Qt::Key(key));
        QVERIFY(win.isVisible());
        QCOMPARE(win.body->accepted, 0);
    }

    void setDefault_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("changed");

        QTest::newRow("No") << -1 << QStringList{kDefault} << false;
        // The new default is kept although the dialog is cancelled afterwards: Cancel drops only
        // the item's own formula.
        QTest::newRow("Yes, then Cancel") << 0 << QStringList{"f_price+3"} << true;
    }

    void setDefault()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, values);
        QFETCH(bool, changed);

        FixtureDialog f(settings, kFormulaIndex);
        // An item that runs the default: price 2, so 4 to begin with.
        auto *item = new CDataFile::slinedata;
        // The record needs its fields created before a value can be set. The formulas are then
        // computed once, so that the later check can tell an old result (4) from a new one (5).
        f.doc.initRecordFields(item);
        item->setNumberValue(0, 2.0);
        f.doc.doc.records.append(item);
        f.doc.updateDocumentState();
        f.doc.calcAllFormulas();
        QCOMPARE(item->formulaField(kFormulaIndex).value, 4.0);
        CFormulaDlg *b = f.b;
        showAndWait(&f.win);
        b->editor->setPlainText("  f_price+3 \n");
        ModalSeam::Request asked;
        // Starts as true so that the check fails if the question was never asked. The handler then
        // clears it and sets it again for a check box that is not hidden.
        bool offersDoNotAsk = true;
        SeamGuard seam([&](const ModalSeam::Request &r) {
            // Keeps a copy for the checks after the click; only its texts are read there, not the
            // dialog pointer.
            asked = r;
            offersDoNotAsk = false;
            for (QCheckBox *box : r.dialog->findChildren<QCheckBox *>())
                offersDoNotAsk = offersDoNotAsk || !box->isHidden();
            return answered(answer);
        });

        b->setDefaultButton->click();
        QCOMPARE(asked.kind, QString("question"));
        QCOMPARE(asked.title, QString("Warning"));
        QCOMPARE(asked.text, QString("Set this formula as Default?"));
        QVERIFY(!offersDoNotAsk);
        // Set Default must not close the dialog, whatever the answer was.
        QVERIFY(f.win.isVisible());

        b->cancelButton->click();
        QVERIFY(!f.win.isVisible());
        QCOMPARE(b->accepted, 0);
        QCOMPARE(f.doc.doc.docHeader[kFormulaIndex].values, values);
        // Saving a default only flags the formulas as outdated; the item keeps its old value until
        // the recalculation below.
        QCOMPARE(f.doc.recalcAllFormulas, changed);
        // A kept default is a change of the document: closing it must offer to save.
        QCOMPARE(f.doc.modified, changed);
        // The entry form cancelled, the next refill of the views or save computes the item's
        // formula with the default kept.
        f.doc.recalcOutdatedFormulas();
        // The price is 2, so the new default f_price+3 gives 5; with the answer No, f_price*2
        // still gives 4.
        QCOMPARE(item->formulaField(kFormulaIndex).value, changed ? 5.0 : 4.0);
    }

    void withoutFormulaField_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("debugLines");

        QTest::newRow("no position") << -1 << true;
        QTest::newRow("a Category field") << kCategoryIndex << false;
        // The table has 17 entries, so this is position 17, the first one that is out of range.
        QTest::newRow("just past the fields") << int(sizeof(kFields) / sizeof(kFields[0])) << false;
        QTest::newRow("far past the fields") << 99 << false;
    }

    void withoutFormulaField()
    {
        QFETCH(int, position);
        QFETCH(bool, debugLines);

        FixtureDialog f(settings, position);
        CDataFile &doc = f.doc;
        // A copy taken before the buttons are pressed, to compare each field's values with
        // afterwards.
        const QList<CDataFile::sheaderdata> header = doc.doc.docHeader;
        CFormulaDlg *b = f.b;
        b->editor->setPlainText("Birds");
        // Answers Yes to whatever is asked, so the document can stay unchanged only because the
        // position itself is turned down.
        SeamGuard seam([](const ModalSeam::Request &) { return answered(0); });

        if (debugLines)
            QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnDefaultBut()  fidx < 0");
        b->defaultButton->click();
        QCOMPARE(b->editor->toPlainText(), QString("Birds"));

        if (debugLines)
            QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnApplyToDB()  fidx < 0");
        b->setDefaultButton->click();
        for (int i = 0; i < header.size(); ++i)
            QCOMPARE(doc.doc.docHeader.at(i).values, header.at(i).values);
        QVERIFY(!doc.modified);
        QVERIFY(!doc.recalcAllFormulas);

        // "Birds" is the Category field's first choice, which is no default formula.
        if (debugLines)
            QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnOk()  fidx < 0");
        b->okButton->click();
        // Ok still accepts the dialog; the missing default only means that the text is kept as
        // typed.
        QCOMPARE(b->accepted, 1);
        QCOMPARE(b->editor->toPlainText(), QString("Birds"));
    }

    void lengthLimit_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("length");

        QTest::newRow("typing up to the limit") << kFormulaIndex << 1999 << "type" << 2000;
        QTest::newRow("the 2001st character is refused") << kFormulaIndex << 2000 << "type" << 2000;
        // 1990 + 20 would be 2010. The paste is refused as a whole, not cut down to the 10
        // characters that would fit.
        QTest::newRow("a paste across the limit is refused") << kFormulaIndex << 1990 << "paste" << 1990;
        // The text is still over 2000 afterwards, but a change that shortens it must pass, or such
        // a formula could never be repaired.
        QTest::newRow("a longer stored formula can be shortened") << kFormulaIndex << 2100 << "erase" << 2099;
        // The limit applies only with a field position; with -1 the 2001st character goes in.
        QTest::newRow("no limit without an item") << -1 << 2000 << "type" << 2001;
    }

    void lengthLimit()
    {
        QFETCH(int, position);
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, length);

        FixtureDialog f(settings, position);
        AweasomePlainTextEdit *editor = f.b->editor;
        const QString before(start, QLatin1Char('a'));
        // Text set by the program may exceed the limit, which the row starting at 2100 depends on.
        f.b->setFormulaText(before);
        // At the start there is a character for Delete to remove, and a cursor that moved during a
        // refused edit would show up as a position other than 0.
        editor->moveCursor(QTextCursor::Start);

        if (action == "type")
            QTest::keyClick(editor, Qt::Key_X);
        else if (action == "paste")
            editor->insertPlainText(QString(20, QLatin1Char('b')));
        else
            QTest::keyClick(editor, Qt::Key_Delete);
        const QString text = editor->toPlainText();
        QCOMPARE(text.size(), length);
        // An equal length alone could hide a replaced character or a moved cursor, so a refused
        // edit is also compared in full.
        if (length == start) {
            QCOMPARE(text, before);
            QCOMPARE(editor->textCursor().position(), 0);
        }
        // At 2099 one more deletion still leaves no room under the limit, so the step below does
        // not apply to this row.
        if (action == "erase")
            return;
        // The editor goes on from the text it kept: making room lets the next character in.
        QTest::keyClick(editor, Qt::Key_Delete);
        // The deletion takes one character away and this key puts one back: at the limit the text
        // goes from 2000 to 1999 and back to 2000.
        QTest::keyClick(editor, Qt::Key_Y);
        QCOMPARE(editor->toPlainText().size(), text.size());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
ZT_TEST_WIDGETS_MAIN(TestFormulaEditor)
#include "tst_formulaeditor.moc"
