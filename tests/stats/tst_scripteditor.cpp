/*
 * Drives the script editor window through its widgets and compares what it shows, inserts, prints
 * to the console and stores on the tile. Each test builds its own Editor, which fills a document
 * in memory from kStructure and kPrices, sets up a tile and then makes the window on both. A
 * function ending in _data supplies the rows, and Qt Test runs the function of the same name once
 * per row. The operator and function lists serve twice: modes() compares them with the list
 * widget, and the row numbers in insertByDoubleClick_data() count along them. The settings object
 * and the loaded language file outlive a single row, so cleanup() runs in between.
 */
#include "ZtTestEnvironment.h"

#include "InsertListSupport.h"

#include "../widgets/LanguageFileWriter.h"

#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CInterfaceScriptDB.h"
#include "CSDLItem.h"
#include "CScriptDlg.h"
#include "CScriptDlgWin.h"
#include "Translation.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using D = CDataFile;

constexpr int kScript = CSDLItem::scriptKind;
constexpr int kFormula = CSDLItem::formulaKind;

// The structure the editor lists from: captions differ from keys, and "Total" is also a
// caption, so that a translated caption would show.
struct Field
{
    int type;
    // Scripts see the field under this key with "f_" in front, so "price" is carried by the list
    // as f_price, while DB.getItemNumber() takes the bare key.
    const char *key;
    // The text the field list shows, which must come through untranslated.
    const char *caption;
};
// Notes, Images, Value, Time and Tags stand here to be left out: no kind of tile lists them. Grade
// is listed for a script only. The price has to stay first, because Editor writes the prices to
// column 0.
const Field kStructure[] = {
    {D::FT_NUMBER, "price", "Price"},          {D::FT_INTEGER, "qty", "Quantity"},
    {D::FT_DATE, "issued", "Issued"},          {D::FT_STRING, "country", "Country"},
    {D::FT_TEXT, "notes", "Notes"},            {D::FT_CATEGORY, "theme", "Theme"},
    {D::FT_FIXEDCATEGORY, "grade", "Grade"},   {D::FT_RATING, "stars", "Total"},
    {D::FT_IMAGELIST, "images", "Images"},     {D::FT_FORMULA, "value", "Value"},
    {D::FT_TIME, "time", "Time"},              {D::FT_TAGS, "tags", "Tags"},
};
// The prices of the three items, which add up to 45.
const double kPrices[] = {10, 15, 20};

// A document of kStructure with one item per price, and a tile of the given kind on it.
struct Editor
{
    D doc{nullptr, nullptr};
    CSDLItem tile{nullptr};
    // Declared after doc and tile, so it is destroyed before them; the window holds on to neither
    // once they are gone.
    std::unique_ptr<CScriptDlgWin> win;
    // Points to the body that belongs to win, so it is valid only as long as win is.
    CScriptDlg *b = nullptr;

    Editor(CAppSettings *settings, int kind, const QString &script = QString(), QWidget *parent = nullptr)
    {
        // The header is filled before the records are made, so that initRecordFields() finds the
        // complete set of columns.
        for (const Field &f : kStructure) {
            D::sheaderdata h;
            h.type = f.type;
            h.key = QString::fromLatin1(f.key);
            h.caption = QString::fromLatin1(f.caption);
            doc.doc.docHeader.append(h);
        }
        for (double price : kPrices) {
            auto *r = new D::slinedata;
            doc.initRecordFields(r);
            // Column 0 is the price, the first entry of kStructure. The other columns keep what
            // initRecordFields() gave them.
            r->setNumberValue(0, price);
            doc.doc.records.append(r);
        }
        doc.updateDocumentState();
        // Kind and script must be on the tile before the window is made: the editor's text and the
        // choice of parts are already checked straight after construction.
        tile.kind = kind;
        tile.script = script;
        win = std::make_unique<CScriptDlgWin>(&doc, settings, &tile, parent);
        b = win->body;
    }

    void show()
    {
        win->show();
        // Positions and mouse input are only meaningful once the windowing system has put the
        // window on screen.
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    }

    QString lastConsoleLine() const
    {
        // Needs a tile of kind kScript, since the other kinds have no console. With an empty
        // console split() still gives one empty string, so last() has an element to return.
        return b->console->toPlainText().split(QLatin1Char('\n')).last();
    }
};

// An empty text is a separator and takes up a row of its own, so it counts in row numbers. A
// script lists these 6 rows, then the 4 of kScriptObject, then kFunctions; a formula goes straight
// from the 6 operators to kFunctions.
const QStringList kOperators{"+", "-", "*", "/", "%", ""};
const QStringList kScriptObject{"DB.getItemNumber(,)", "DB.getItemString(,)", "DB.outRes()", ""};
const QStringList kFunctions{"(",           ")",          "",           "Math.abs()", "Math.ceil()",
                             "Math.floor()", "Math.round()", "Math.sqrt()", "Math.max(,)", "Math.min(,)",
                             "Math.pow(,)", "Math.log()", "Math.exp()",  "Math.cos()", "Math.sin()",
                             "Math.tan()",  "",           "Math.E",     "Math.PI",    "Math.SQRT2"};

} // namespace

// The script editor: its two modes, inserting, running a script into the console, Ok and
// Cancel, the keys it ignores and dragging it by its body.
class TestScriptEditor : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;
    // Holds the language file that modes() writes and is removed along with the test object.
    QTemporaryDir m_dir;

private slots:
    // Made once, before the first test, and passed to every Editor.
    void initTestCase() { settings = new CAppSettings(this); }

    // Qt Test calls this after each row, so it comes between a row of modes(), which loads
    // translated texts, and whatever runs next. Nothing here writes a file of this name.
    void cleanup() { loadLanguageFile(m_dir.filePath(QStringLiteral("missing.lng"))); }

    void modes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        // The columns shown and carried run in parallel: entry n of the one is the text on row n,
        // entry n of the other is what that row inserts. A separator is empty in both.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("carried");
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<QPoint>("position");

        // The fields that all kinds have in common; each row below adds what differs.
        const QStringList captions{"Price", "Quantity", "Issued", "Country", "Theme"};
        const QStringList keys{"f_price", "f_qty", "f_issued", "f_country", "f_theme"};
        QTest::newRow("Script") << kScript << "Skript bearbeiten" << 580
                                << captions + QStringList{"Grade", "Total", "", "Summe"}
                                << keys + QStringList{"f_grade", "f_stars", "", "db_total"}
                                << kOperators + kScriptObject + kFunctions << QPoint(300, 110);
        // A formula has no Grade but ends with the item's ID, which a script does not offer.
        QTest::newRow("Formula") << kFormula << "Formel bearbeiten" << 380
                                 << captions + QStringList{"Total", "", "Summe", "Artikel-Nr."}
                                 << keys + QStringList{"f_stars", "", "db_total", "item_id"}
                                 << kOperators + kFunctions << QPoint(300, 210);
        // A kind that is neither of the two gets the script title, but the low window and the
        // function list of a formula, and neither Grade nor the item's ID.
        QTest::newRow("a new tile") << -1 << "Skript bearbeiten" << 380
                                    << captions + QStringList{"Total", "", "Summe"}
                                    << keys + QStringList{"f_stars", "", "db_total"} << kOperators + kFunctions
                                    << QPoint(300, 210);
    }

    // What each kind offers, with a language file loaded: the collection's captions and the
    // console's texts stay as they are, the program's own words are translated.
    void modes()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, height);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, carried);
        QFETCH(QStringList, functions);
        QFETCH(QPoint, position);

        // Price, Run and Console out are given translations on purpose: finding them unchanged
        // later shows that they are not looked up. Total is both a field caption and the program's
        // own word, so the same list must show "Total" for the field and "Summe" for the count.
        QVERIFY(LanguageFileWriter::loadPairs(m_dir.filePath("de.lng"),
                                              "Edit Script##Skript bearbeiten\r\nEdit Formula##Formel bearbeiten\r\n"
                                              "Total##Summe\r\nItem ID##Artikel-Nr.\r\nPrice##Preis\r\n"
                                              "Console out##Konsole\r\nRun##Los\r\nClear##Leeren\r\n"));
        std::unique_ptr<QWidget> top(new QWidget);
        // The centre is at (100 + 450, 50 + 350) = (550, 400). A window of 500 x 580 centred there
        // starts at (300, 110), one of 500 x 380 at (300, 210).
        top->setGeometry(100, 50, 900, 700);
        // The opener is a child, not the window itself, so centring has to go by its top-level
        // window. Because top is declared before e, it outlives the editor made on it.
        auto *opener = new QWidget(top.get());
        Editor e(settings, kind, "f_price", opener);
        CScriptDlg *b = e.b;
        CScriptDlgWin &win = *e.win;

        QCOMPARE(win.windowTitle(), title);
        QCOMPARE(b->title, title);
        QCOMPARE(rowTexts(b->fieldList, Qt::DisplayRole), shown);
        QCOMPARE(rowTexts(b->fieldList, Qt::UserRole), carried);
        QCOMPARE(rowTexts(b->functionList, Qt::DisplayRole), functions);
        QCOMPARE(b->editor->toPlainText(), QString("f_price"));
        QCOMPARE(b->clearButton->text(), QString("Leeren"));

        const bool script = kind == kScript;
        // Without a script these three pointers are null, so code that uses them has to check the
        // kind first.
        QCOMPARE(bool(b->console), script);
        QCOMPARE(bool(b->runButton), script);
        QCOMPARE(bool(b->consoleLabel), script);
        if (script) {
            QCOMPARE(b->runButton->text(), QString("Run"));
            QCOMPARE(b->consoleLabel->text(), QString("Console out"));
            QCOMPARE(b->console->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }

        QCOMPARE(b->parentWidget(), &win);
        QCOMPARE(win.size(), QSize(500, height));
        // Equal minimum and maximum sizes keep the user from resizing the window, whose parts have
        // fixed places.
        QCOMPARE(win.minimumSize(), QSize(500, height));
        QCOMPARE(win.maximumSize(), QSize(500, height));
        QCOMPARE(b->size(), QSize(500, height));
        QCOMPARE(win.windowType(), Qt::Dialog);
        const Qt::WindowFlags flags = win.windowFlags();
        // With CustomizeWindowHint the default decorations are off, so the title and the close
        // button have to be asked for one by one.
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(win.dynamicPropertyNames().isEmpty());
        // Centred over the window its opener sits in.
        QCOMPARE(win.pos(), position);
    }

    void geometry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QRect>("geometry");

        const struct
        {
            const char *part;
            // The buttons keep 30 pixels from their top to the lower edge in both kinds: 580 - 30
            // = 550 for a script and 380 - 30 = 350 for a formula.
            QRect script;
            // A null rectangle means that a formula has no such part.
            QRect formula;
        } rows[] = {
            {"Ok", QRect(160, 550, 80, 20), QRect(160, 350, 80, 20)},
            {"Cancel", QRect(260, 550, 80, 20), QRect(260, 350, 80, 20)},
            {"hint", QRect(10, 5, 480, 20), QRect(10, 5, 480, 20)},
            {"editor", QRect(10, 25, 480, 200), QRect(10, 25, 480, 80)},
            {"Run", QRect(10, 250, 50, 25), QRect()},
            {"Clear", QRect(10, 285, 50, 25), QRect(10, 110, 100, 25)},
            {"console", QRect(70, 250, 420, 90), QRect()},
            {"fields caption", QRect(10, 340, 200, 20), QRect(10, 145, 200, 20)},
            {"fields", QRect(10, 360, 230, 150), QRect(10, 165, 230, 150)},
            {"functions caption", QRect(260, 340, 200, 20), QRect(260, 145, 200, 20)},
            {"functions", QRect(260, 360, 230, 150), QRect(260, 165, 230, 150)},
        };
        for (const auto &r : rows) {
            QTest::addRow("Script: %s", r.part) << kScript << r.part << r.script;
            // Without this check, geometry() would look for Run or the console in a formula, where
            // the pointer is null, and fail.
            if (!r.formula.isNull())
                QTest::addRow("Formula: %s", r.part) << kFormula << r.part << r.formula;
        }
        // Here the null rectangle has another meaning: the part exists, but only its position is
        // fixed, and geometry() compares just that.
        QTest::newRow("Script: console caption") << kScript << "console caption" << QRect();
    }

    void geometry()
    {
        QFETCH(int, kind);
        QFETCH(QString, part);
        QFETCH(QRect, geometry);

        Editor e(settings, kind);
        e.show();
        CScriptDlg *b = e.b;
        // Filled after the window is shown, from the pointers of the body. A part name that is not
        // in the map gives null and fails the next check instead of crashing.
        const QMap<QString, QWidget *> parts{
            {"Ok", b->okButton},          {"Cancel", b->cancelButton},          {"hint", b->hintLabel},
            {"editor", b->editor},        {"Run", b->runButton},                {"Clear", b->clearButton},
            {"console", b->console},      {"console caption", b->consoleLabel}, {"fields caption", b->fieldsLabel},
            {"fields", b->fieldList},     {"functions caption", b->functionsLabel}, {"functions", b->functionList}};
        QWidget *w = parts.value(part);
        QVERIFY(w);
        if (geometry.isNull()) // placed, sized by its text
            QCOMPARE(w->pos(), QPoint(240, 230));
        else
            QCOMPARE(w->geometry(), geometry);
    }

    void insertByDoubleClick_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("functions");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("inserted");

        QTest::newRow("a field") << kScript << false << 0 << "f_price";
        QTest::newRow("Fixed Category") << kScript << false << 5 << "f_grade";
        // Double-clicking a separator must insert nothing, so "ab" stays "ab".
        QTest::newRow("field separator") << kScript << false << 7 << "";
        QTest::newRow("Total") << kScript << false << 8 << "db_total";
        // The same row number means another field for each kind: without Grade every later row
        // moves up by one, so row 8 is the item's ID here and the total in a script.
        QTest::newRow("Item ID") << kFormula << false << 8 << "item_id";
        QTest::newRow("an operator") << kScript << true << 4 << "%";
        QTest::newRow("operator separator") << kScript << true << 5 << "";
        QTest::newRow("DB operation") << kScript << true << 6 << "DB.getItemNumber(,)";
        QTest::newRow("DB separator") << kScript << true << 9 << "";
        // 6 operator rows and 4 DB rows come first, and Math.sqrt() is entry 7 of kFunctions: 6 +
        // 4 + 7 = 17.
        QTest::newRow("a function") << kScript << true << 17 << "Math.sqrt()";
        // A formula has no DB rows, so entry 19 of kFunctions is at 6 + 19 = 25.
        QTest::newRow("a constant") << kFormula << true << 25 << "Math.SQRT2";
        QTest::newRow("function separator") << kFormula << true << 22 << "";
    }

    void insertByDoubleClick()
    {
        QFETCH(int, kind);
        QFETCH(bool, functions);
        QFETCH(int, row);
        QFETCH(QString, inserted);

        Editor e(settings, kind, "ab");
        e.show();
        QListWidget *list = functions ? e.b->functionList : e.b->fieldList;
        // The 1 is the cursor position between "a" and "b", which shows that the text goes in at
        // the cursor and not at the end.
        QVERIFY(doubleClickRowAt(e.b->editor, 1, list, row));
        QCOMPARE(e.b->editor->toPlainText(), "a" + inserted + "b");
        // Inserting changes only the text in the editor; the tile keeps its script until Ok.
        QCOMPARE(e.tile.script, QString("ab"));
    }

    void run_data()
    {
        QTest::addColumn<QString>("script");
        // Becomes the end of a regular expression in run(), so a closing $ rules out any further
        // text on the line.
        QTest::addColumn<QString>("line"); // after the time

        // db_total is the number of items, 3 here, so the loop adds 10 + 15 + 20 = 45.
        QTest::newRow("the value passed to DB.outRes")
            << "var s = 0; for (var i = 0; i < db_total; i++) s += DB.getItemNumber('price', i); DB.outRes(s);"
            << " -> out value: 45$";
        QTest::newRow("eleven significant digits") << "DB.outRes(1 / 3)" << " -> out value: 0.33333333333$";
        // The value of the last expression is not the result when it is a number; without
        // DB.outRes the result stays 0.
        QTest::newRow("no DB.outRes gives 0") << "f_price + 1" << " -> out value: 0$";
        // A text as the last value wins over the number given to DB.outRes, and so does an error
        // in the rows below.
        QTest::newRow("a text result") << "DB.outRes(4); 'four'" << " -> out value: four$";
        QTest::newRow("an undefined name")
            << "DB.outRes(3); nosuch + 1" << " -> out value: ReferenceError: nosuch is not defined$";
        // Only the kind of error is fixed; the wording after it is left to the script engine.
        QTest::newRow("a syntax error") << "DB.outRes(" << " -> out value: SyntaxError: .+$";
        QTest::newRow("a thrown text is no error") << "throw 'stop here'" << " -> out value: stop here$";
        // With name and message both empty, the error's text is empty too. Such a line has no "out
        // value:" label, and with a message of '7' only the 7 follows the arrow.
        QTest::newRow("an error object without text")
            << "var e = new Error(''); e.name = ''; throw e;" << " -> $";
        QTest::newRow("an error object whose text is a number")
            << "var e = new Error('7'); e.name = ''; throw e;" << " -> 7$";
        // Its text is read once, by the run; reading it again would show the second answer.
        QTest::newRow("an error object's text is read once")
            << "var n = 0; var e = new Error('x');"
               " e.toString = function () { ++n; return n == 1 ? '' : 'read again'; }; throw e;"
            << " -> $";
    }

    void run()
    {
        QFETCH(QString, script);
        QFETCH(QString, line);

        Editor e(settings, kScript, "DB.outRes(1)");
        e.show();
        // Differs from the tile's script, so the output shows that the text in the editor is run
        // and not the stored one.
        e.b->editor->setPlainText(script);
        e.b->runButton->click();
        const QRegularExpression pattern("^\\d\\d:\\d\\d:\\d\\d" + line);
        QVERIFY2(pattern.match(e.lastConsoleLine()).hasMatch(), qPrintable(e.lastConsoleLine()));
        // Every run adds a line; none changes the tile.
        e.b->runButton->click();
        // An empty console already has one block. Two runs giving exactly two blocks means that
        // the first line fills that block and no blank line is added.
        QCOMPARE(e.b->console->blockCount(), 2);
        QVERIFY2(pattern.match(e.lastConsoleLine()).hasMatch(), qPrintable(e.lastConsoleLine()));
        QCOMPARE(e.tile.script, QString("DB.outRes(1)"));
        QVERIFY(e.win->isVisible());
    }

    // Every caption shows whole in the font its style gives it.
    void captionsShowWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Script") << kScript;
        QTest::newRow("Formula") << kFormula;
    }
    void captionsShowWhole()
    {
        QFETCH(int, kind);
        // The captions' style sheets give them a font of their own; sized in a smaller one (the
        // program's default font is smaller than the test's), a caption would be cut.
        const QFont before = QApplication::font();
        QFont small = before;
        small.setPixelSize(8);
        // Set before the editor is made, so that its widgets are created and sized under the small
        // font.
        QApplication::setFont(small);
        // A failing check returns from the function early; the guard puts the font back on that
        // path too, so later tests are not affected.
        const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
        Editor e(settings, kind);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(e.win.get()));
        const QList<QLabel *> labels = e.b->findChildren<QLabel *>();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!labels.isEmpty());
        for (const QLabel *label : labels) {
            // The captions with a width of their own are laid out for the dialog's own font.
            if (!label->isVisible() || label->text().isEmpty() || label->text().size() > 20)
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->contentsRect().width() >= needed,
                     qPrintable(QString("\"%1\": %2 of %3 pixels").arg(label->text()).arg(label->contentsRect().width()).arg(needed)));
        }
    }

    // An endless script, or a built-in that would hold or crash the program, is stopped by the
    // script object's time limit, and the editor goes on.
    void endlessScript_data()
    {
        QTest::addColumn<QString>("script");
        // DB.outRes(5) comes first to show that a stopped script reports the stop and not the
        // value it had already set.
        QTest::newRow("endless loop") << "DB.outRes(5); for (;;) {}";
        QTest::newRow("includes over 1e15") << "DB.outRes(5); Array.prototype.includes.call({length: 1e15}, 1)";
        QTest::newRow("copyWithin over 1e6") << "DB.outRes(5); Array.prototype.copyWithin.call({length: 1e6}, 1, 0)";
    }
    void endlessScript()
    {
        QFETCH(QString, script);
        Editor e(settings, kScript);
        e.show();
        e.b->editor->setPlainText(script);
        e.b->runButton->click();
        // Read right after the click, so the run has to be over and its line written by the time
        // click() returns.
        QVERIFY2(e.lastConsoleLine().endsWith(" -> out value: " + CInterfaceScriptDB::stoppedText()),
                 qPrintable(e.lastConsoleLine()));

        // The same editor runs again, which fails if the earlier stop still holds for the next
        // script.
        e.b->editor->setPlainText("DB.outRes(2)");
        e.b->runButton->click();
        QVERIFY2(e.lastConsoleLine().endsWith(" -> out value: 2"), qPrintable(e.lastConsoleLine()));
        QVERIFY(e.win->isVisible());
    }

    void closing_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");

        QTest::newRow("Ok keeps white space as typed") << true << "  x \n" << "  x \n";
        QTest::newRow("Ok with an empty text") << true << "" << "";
        QTest::newRow("Cancel after editing") << false << "f_qty" << "f_price";
    }

    // Both buttons close the editor with the same result; only the tile tells them apart.
    void closing()
    {
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(QString, after);

        Editor e(settings, kFormula, "f_price");
        // exec() does not return until the window closes, so the click has to be queued
        // beforehand; the timer fires inside the event loop of exec(). The references it captures
        // stay valid because exec() ends before this function does.
        QTimer::singleShot(0, e.win.get(), [&] {
            e.b->editor->setPlainText(typed);
            (ok ? e.b->okButton : e.b->cancelButton)->click();
        });
        QCOMPARE(e.win->exec(), 0);
        QVERIFY(!e.win->isVisible());
        QCOMPARE(e.tile.script, after);
    }

    void clear()
    {
        Editor e(settings, kScript, "DB.outRes(1)");
        e.b->clearButton->click();
        QCOMPARE(e.b->editor->toPlainText(), QString());
        // Clear empties the editor only, so Cancel can still leave the tile with its old script.
        QCOMPARE(e.tile.script, QString("DB.outRes(1)"));
    }

    // A plain QDialog closes on Escape and presses its default button on Enter or Return, which
    // would lose or store the text by accident.
    void keysLeaveItOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void keysLeaveItOpen()
    {
        QFETCH(int, key);
        Editor e(settings, kScript, "f_price");
        e.show();
        // Sent to the window itself, so that the text editor does not take the key first.
        QTest::keyClick(e.win.get(), Qt::Key(key));
        QVERIFY(e.win->isVisible());
        QCOMPARE(e.tile.script, QString("f_price"));
    }

    // A press on the body takes the dialog along until the button is let go.
    void dragByBody()
    {
        Editor e(settings, kScript);
        e.show();
        QWidget *win = e.win.get();
        CScriptDlg *b = e.b;
        win->move(200, 100);
        const QPoint start = win->pos();
        // Left of Clear, on the body itself; every point the mouse goes to stays inside the
        // dialog, where the windowing system delivers it.
        const QPoint pressed(5, 300);
        // On a child widget the press would not reach the body and no drag would start. The parts
        // begin at x = 10, so x = 5 is free.
        QCOMPARE(b->childAt(pressed), nullptr);

        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, pressed);
        QVERIFY(b->dragging);
        QCOMPARE(QWidget::mouseGrabber(), b);
        QTest::mouseMove(b, pressed + QPoint(30, -12));
        // The window may move a little later than the event, so the position is polled and not
        // compared at once.
        QTRY_COMPARE(win->pos(), start + QPoint(30, -12));
        // The window has followed by (30, -12), so the pointer is over the pressed point of the
        // body again and the release adds no movement.
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, pressed);
        QVERIFY(!b->dragging);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);

        // Let go, moves no longer take it along.
        QTest::mouseMove(b, pressed + QPoint(40, 25));
        // Gives a move that is wrongly still followed the time to take effect; compared at once,
        // the position could look right too early.
        QTest::qWait(50);
        QCOMPARE(win->pos(), start + QPoint(30, -12));
    }
};

// Supplies the program's main function for this test class. The moc file is included below it
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same unit.
ZT_TEST_WIDGETS_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"
