/*
 * Runs the controller's CSV export commands from start to end and checks the written bytes, the
 * boxes shown and what is left in the target folder. Most tests build an Exporter, fill its
 * collection, set its answers and then call a command; its modal handler answers the options
 * dialog, the file chooser and the boxes, and records what was asked. The grid must be refilled
 * after the last item is set, because the visible and selected exports read its rows. Tests that
 * act during a running export queue a zero timer first, which fires when the export lets events
 * through.
 */
#include <QtTest>

#include "AweasomeAction.h"
#include "AweasomeComboBox.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "CTab.h"
#include "CollectionFile.h"
#include "ControllerTestSetup.h"
#include "CsvCollection.h"
#include "CsvExportWriter.h"
#include "FileSizeLimit.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "HandOffPayload.h"
#include "ModalSeam.h"
#include "RefusingDisk.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <functional>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

using D = CDataFile;

namespace {

// Written as Exporter::boxes stores a box, title, bar and text; unwritableTarget appends the
// file's path and the system's reason on lines of their own.
const QString kCantCreate = QStringLiteral("Error|Can't create file!");

// A file that cannot be opened reads as empty bytes, just as an empty file does. A test that
// compares two files must therefore know that one of them holds something.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so an older file of that name is replaced whole. A missing folder gives
// false, which callers check before they rely on the file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One flat colour fills the picture, so pictures made with different colours differ in content and
// can be told apart once they are stored.
QImage picture(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Every field type, in type order; the name of the String field holds quotes.
const Field kEveryType[] = {
    {D::FT_NUMBER, "num", "Number"},
    {D::FT_INTEGER, "int", "Integer"},
    {D::FT_DATE, "date", "Date"},
    {D::FT_STRING, "title", "Title \"main\""},
    {D::FT_TEXT, "notes", "Notes"},
    {D::FT_NONE5, "none5", "Five"},
    {D::FT_IMAGELIST, "images", "Images"},
    {D::FT_CATEGORY, "country", "Country"},
    {D::FT_FIXEDCATEGORY, "cond", "Condition"},
    {D::FT_TAGS, "tags", "Tags"},
    {D::FT_RATING, "stars", "Rating"},
    {D::FT_ICON, "icon", "Icon"},
    {D::FT_12, "twelve", "Twelve"},
    {D::FT_AUTHORS, "authors", "Authors"},
    {D::FT_FORMULA, "calc", "Formula"},
    {D::FT_LOCATION, "place", "Location"},
    {D::FT_TIME, "time", "Time"},
};

// A controller with an open collection whose images live in <dir>/coll/; the CSV options,
// the file chooser and the boxes are answered here.
struct Exporter
{
    // Declared before the controller and so destroyed after it: the folder is removed once nothing
    // of the controller works in it any more.
    QTemporaryDir dir;
    // Built before the constructor's body installs the handler, so whatever the controller asks
    // while it is being made goes to the handler that was there before.
    std::unique_ptr<CCollector> c = std::make_unique<CCollector>(nullptr);
    // The handler that install() replaced; the destructor puts it back.
    ModalSeam::Handler previous;

    // The answers.
    QString codec = QStringLiteral("UTF-8");
    // Looked up among the combo's item data, not its labels, so the tab is given as "\t" and not
    // as "Tab". A value the list lacks gives index -1 and leaves nothing chosen.
    QString delimiter = QStringLiteral(",");
    // False leaves the options dialog through OnExit(), as a user who cancels it would.
    bool confirm = true;
    // The chooser's answer. A null string stands for a chooser closed without a name.
    QString path;
    // What was asked.
    QStringList kinds;
    QStringList boxes; // title + "|" + text
    // The result given to a question box: 0 answers Yes, as cancelAfterFirstItem needs it, and the
    // default -1 declines.
    int questionAnswer = -1;
    QString caption;
    QString filter;
    QString startFolder;

    // The handler holds `this`, so an Exporter must stay where it was built, and one nested in
    // another has to go first for the handlers to be put back in the right order.
    Exporter()
    {
        // Requests are sorted by what they carry: first the CSV options window, known by its type,
        // then the file chooser, known by its kind, and the rest as boxes.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            // qobject_cast gives null for a null pointer too, so a request that brings no dialog
            // falls through to the next branches.
            if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
                CCSVTransferDlg *body = win->body;
                body->delimiterCombo->setCurrentIndex(body->delimiterCombo->findData(delimiter));
                body->encodingCombo->setCurrentIndex(body->encodingCombo->findData(codec));
                // The combos are set before the dialog is ended, so that the export finds the
                // test's choices in them.
                if (confirm)
                    body->OnOk();
                else
                    body->OnExit();
            } else if (r.kind == QLatin1String("saveFile")) {
                // Kept so that a test can tell which command opened the chooser: the full export
                // and the grid's exports use different titles and filters.
                caption = r.title;
                filter = r.filter;
                startFolder = r.directory;
                a.path = path;
            } else {
                // Anything that is neither the options dialog nor the chooser lands here, so an
                // empty `boxes` also proves that no unexpected dialog came up.
                boxes << r.title + QLatin1Char('|') + r.text;
                if (r.kind == QLatin1String("question"))
                    a.result = questionAnswer;
            }
            return a;
        });
        // The store's pictures and the export's target get separate folders. A picture found in
        // out/ was put there by the export or by the test itself, never by the store.
        QDir().mkpath(dir.filePath("coll"));
        QDir().mkpath(dir.filePath("out"));
        c->m_pStorage->imageSettings.setImagesPath(dir.filePath("coll") + QLatin1Char('/'));
        path = dir.filePath("out/items.csv");
    }
    // The destructor's body runs before the members are destroyed, so the controller already ends
    // under the previous handler and cannot call into a half-destroyed Exporter.
    ~Exporter() { ModalSeam::install(previous); }

    D *d() const { return c->datafile; }
    CDataGrid *grid() const { return c->listWidget->dataGrid; }
    // With an empty name this is the out/ folder itself, which is how the tests list what an
    // export left there.
    QString out(const QString &name) const { return dir.filePath("out/" + name); }

    // The collection of the given fields; the template record is built, no items yet.
    void makeCollection(const QList<Field> &fields) { makeCsvCollection(*d(), dir.path(), fields); }
    // The setters address a field by its position in the list given to makeCollection(), so the
    // order of that list and the column numbers in the tests belong together.
    D::slinedata *addItem() { return appendRecord(*d()); }
    // The grid shows the items, sorted by the first column.
    void refill()
    {
        // Call this once the items hold their values. The grid's exports read the shown rows, and
        // a row built earlier would show the older values.
        d()->updateDocumentState();
        // Ascending order by the first column gives a known row order whatever order the items
        // were added in: "b", "d", "a", "c" shows as a, b, c, d.
        c->gridHeader->setSortIndicator(0, Qt::AscendingOrder);
        c->refillViews(true, false, QString());
        // Cleared last, because building the items and views may set it. A flag found set after an
        // export was then set by the export.
        d()->modified = false;
    }

    // Every field type and two items (see the golden files in data/csv/).
    void makeEveryTypeCollection()
    {
        // A field's column is its index in kEveryType: Images is 6, Authors 13, Time 16. Columns
        // 5, 11 and 12 are set by neither item, so the golden files hold their cells as the
        // template record leaves them.
        makeCollection(QList<Field>(std::begin(kEveryType), std::end(kEveryType)));
        D::slinedata *a = addItem();
        // Nine significant digits, more than the six a default number format keeps.
        a->setNumberValue(0, 1234567.89);
        a->setIntValue(1, -42, D::FT_INTEGER);
        a->setDateValue(2, D::sfieldDate::pack(2020, 3, 15));
        // Quotes inside a value have to be doubled in the cell, next to the quotes that enclose
        // it.
        a->setStringValue(3, QStringLiteral("He said \"hi\""), D::FT_STRING);
        // A line break and a tab inside one cell test the quoting. The euro sign, like the umlaut
        // in the category below, exists in Windows-1252; a character missing there would make that
        // golden row end in an error box.
        a->setStringValue(4, QString::fromUtf8("line one\nline two\twith \u20ac tab"), D::FT_TEXT);
        // The order of the two addImage calls matters: in this fresh store they get the numbers 1
        // and 2, and goldenBytes looks for img00000001.jpg and img00000002.jpg.
        a->appendImage(6, c->m_pStorage->addImage(picture(qRgb(200, 20, 20)), QStringLiteral("front")));
        a->appendImage(6, c->m_pStorage->addImage(picture(qRgb(20, 20, 200)), QStringLiteral("back")));
        a->setCategoryValue(7, QString::fromUtf8("\u00d6sterreich"));
        a->setFixedCategoryValue(8, QStringLiteral("Mint"));
        a->setTags(9, {0, 2, 7}); // 7 lies past the list
        a->setRatingValue(10, 3);
        a->setAuthors(13, {QStringLiteral("Ann Lee")});
        // This is a copy of the field, so the change counts only once setFormulaField() stores it.
        // The first item has a value without a result text and the second has both, so the golden
        // files cover the two cases.
        D::sfieldFormula fa = a->formulaField(14);
        fa.value = 0.1;
        fa.resultText.clear();
        a->setFormulaField(14, fa);
        a->setLocation(15, 48.8566, -2.3522);
        a->setTimeValue(16, D::sfieldTime::pack(13, 5, 0));

        // The second item takes the edge values: a zero integer, a date with only a year, no
        // stars, a location at 0, 0. Its text, picture, category and tag fields stay unset.
        D::slinedata *b = addItem();
        // Large enough to be written with an exponent, "1e+21", where 1000000 is still written out
        // in full.
        b->setNumberValue(0, 1e21);
        b->setIntValue(1, 0, D::FT_INTEGER);
        // Day and month 0 mean unknown. Such a date is written with dashes, as cellTexts shows for
        // 1999: "-/-/1999".
        b->setDateValue(2, D::sfieldDate::pack(2020, 0, 0));
        b->setRatingValue(10, 0);
        D::sfieldFormula fb = b->formulaField(14);
        fb.value = 7;
        fb.resultText = QStringLiteral("n/a");
        b->setFormulaField(14, fb);
        b->setLocation(15, 0, 0);
        b->setTimeValue(16, 0);
        refill();
    }

    // Items named by `names` in a String field "name" and a Rating field "stars".
    void makeNamedCollection(const QStringList &names, int stars = 0)
    {
        // Two columns make short expected lines: with no stars, the item "a" is written as "a",""
        // and nothing else.
        makeCollection({{D::FT_STRING, "name", "Name"}, {D::FT_RATING, "stars", "Stars"}});
        for (const QString &name : names) {
            D::slinedata *r = addItem();
            r->setStringValue(0, name, D::FT_STRING);
            r->setRatingValue(1, stars);
        }
        refill();
    }

    // Selects the grid rows (as shown) whose first cell holds one of `names`.
    void select(const QStringList &names)
    {
        // Cleared first, so that afterwards the selection holds exactly the named rows and nothing
        // from an earlier call or from the refill.
        grid()->clearSelection();
        // Rows are matched by the text they show, so the result does not depend on the sort order,
        // and several rows with the same text are all selected. The Rows flag widens the one index
        // to the whole row.
        QItemSelectionModel *selection = grid()->selectionModel();
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (names.contains(grid()->item(row, 0)->text()))
                selection->select(grid()->model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Decodes as UTF-8, and itemLines() builds on it. A test that exports in another encoding has
    // to decode the file itself, as ratingStars does.
    QString exported() const { return QString::fromUtf8(readFile(path)); }
    // The item lines of a file of one-line items, without the two heading lines.
    QStringList itemLines() const
    {
        // A file ends with a line break, so the split leaves an empty last piece. Two headings and
        // one item give four pieces; the empty one is dropped, and mid(2) leaves the item. A cell
        // with line breaks of its own is spread over several entries, which the picture tests join
        // again with "\r\n".
        QStringList lines = exported().split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.mid(2);
    }
};

// Clicks the export's own Cancel button the first time the export lets events through; with
// `close`, closes the program's window then instead.
void cancelAtFirstRefresh(CCollector *c, bool *clicked, bool close = false)
{
    // A zero timer fires the next time events are processed, so this has to be called right before
    // the export. It fires once: if no progress window is visible then, *clicked stays false and
    // the test can report it. `clicked` must outlive the export.
    QTimer::singleShot(0, c, [c, clicked, close] {
        for (CProgressDialog *progress : c->findChildren<CProgressDialog *>()) {
            if (!progress->isVisible())
                continue;
            // OnExit() returns false when it does not close at once, which is what a running
            // export should lead to; so a true *clicked means that the close was held back.
            if (close) {
                *clicked = !c->OnExit();
                return;
            }
            // The window may carry further buttons that are hidden, so both the visibility and the
            // label are checked before the click.
            for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->text() == QLatin1String("Cancel")) {
                    // click() runs the connected slots before it returns, so the stop request is
                    // in place when the export gets control back.
                    button->click();
                    *clicked = true;
                    return;
                }
            }
        }
    });
}

} // namespace

// The class holds no data. The export tests build an Exporter of their own, with its own folder,
// controller and handler, so a test can run alone or in any order.
class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the tests. The message prints the home folder in use.
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    // ---- The options dialog -------------------------------------------------------------

    void dialogEntries_data()
    {
        // Mode 0 is the export and 1 the import, which alone offers "Auto". The label "Tab" stands
        // for the data "\t", so labels and data are compared as separate lists.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("delimiters");
        QTest::newRow("export") << 0 << "Export" << QStringList{",", ";", "Tab"} << QStringList{",", ";", "\t"};
        QTest::newRow("import") << 1 << "Import" << QStringList{"Auto", ",", ";", "Tab"}
                                << QStringList{"Auto", ",", ";", "\t"};
    }
    void dialogEntries()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, delimiters);
        CAppSettings settings;
        CCSVTransferDlgWin win(nullptr, &settings, nullptr, mode);
        CCSVTransferDlg *body = win.body;
        QCOMPARE(win.windowTitle(), title);
        // Equal minimum, maximum and actual size together mean that the window cannot be resized.
        QCOMPARE(win.size(), QSize(400, 120));
        QCOMPARE(win.minimumSize(), QSize(400, 120));
        QCOMPARE(win.maximumSize(), QSize(400, 120));
        QVERIFY(win.property("CCSVTransferDlgWin_").toBool());
        QCOMPARE(body->accepted, 0);

        QStringList texts, data;
        // The labels are what the user sees; the UserRole data are what delimiter() and
        // codecName() are expected to return.
        for (int i = 0; i < body->delimiterCombo->count(); ++i) {
            texts << body->delimiterCombo->itemText(i);
            data << body->delimiterCombo->itemData(i, Qt::UserRole).toString();
        }
        QCOMPARE(texts, shown);
        QCOMPARE(data, delimiters);
        QCOMPARE(body->delimiterCombo->currentIndex(), 0);
        // "Tab" is exactly one tab character.
        body->delimiterCombo->setCurrentIndex(body->delimiterCombo->findText("Tab"));
        QCOMPARE(body->delimiter(), QString(QChar(9)));

        QStringList encodings, codecs;
        for (int i = 0; i < body->encodingCombo->count(); ++i) {
            encodings << body->encodingCombo->itemText(i);
            codecs << body->encodingCombo->itemData(i, Qt::UserRole).toString();
        }
        QStringList expectedShown{"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE"};
        QStringList expectedCodecs = expectedShown;
        // Eight code pages, 1251 to 1258, follow the four Unicode entries, so the list has twelve.
        // The label and the codec name differ for these: "ANSI(Windows-1251)" against
        // "Windows-1251".
        for (int n = 1251; n <= 1258; ++n) {
            expectedShown << QStringLiteral("ANSI(Windows-%1)").arg(n);
            expectedCodecs << QStringLiteral("Windows-%1").arg(n);
        }
        QCOMPARE(encodings, expectedShown);
        QCOMPARE(codecs, expectedCodecs);
        QCOMPARE(body->codecName(), QString("UTF-8"));
        // codecForName() returns null for a name Qt does not know, so this proves that every entry
        // offered can really be used to encode a file.
        for (const QString &codec : qAsConst(codecs))
            QVERIFY2(QTextCodec::codecForName(codec.toLatin1()), qPrintable(codec));
    }

    // Only Ok accepts; Cancel and the window's close button leave `accepted` 0.
    void closingTheDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("accepted");
        QTest::newRow("Ok") << "ok" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("close button") << "close" << 0;
    }
    void closingTheDialog()
    {
        QFETCH(QString, how);
        QFETCH(int, accepted);
        CAppSettings settings;
        CCSVTransferDlgWin win(nullptr, &settings, nullptr, 0);
        win.show();
        // The window is shown without a modal loop, so the test itself waits until it is on screen
        // before it clicks or closes.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        if (how == "ok")
            win.body->okButton->click();
        else if (how == "cancel")
            win.body->cancelButton->click();
        else
            win.close();
        // `win` lives on the stack and outlasts its own closing, so `accepted` can still be read
        // here. Closing must not delete the window.
        QVERIFY(!win.isVisible());
        QCOMPARE(win.body->accepted, accepted);
    }

    // ---- The written bytes --------------------------------------------------------------

    void goldenBytes_data()
    {
        // Five encodings are tried with the comma and three delimiters with UTF-8. Encoding and
        // delimiter are covered separately, not in every combination.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("golden");
        QTest::newRow("UTF-8 ,") << "UTF-8"
                                 << ","
                                 << "full-utf8-comma.csv";
        QTest::newRow("UTF-16 ,") << "UTF-16"
                                  << ","
                                  << "full-utf16-comma.csv";
        QTest::newRow("UTF-16BE ,") << "UTF-16BE"
                                    << ","
                                    << "full-utf16be-comma.csv";
        QTest::newRow("UTF-16LE ,") << "UTF-16LE"
                                    << ","
                                    << "full-utf16le-comma.csv";
        QTest::newRow("Windows-1252 ,") << "Windows-1252"
                                        << ","
                                        << "full-cp1252-comma.csv";
        QTest::newRow("UTF-8 ;") << "UTF-8"
                                 << ";"
                                 << "full-utf8-semicolon.csv";
        QTest::newRow("UTF-8 tab") << "UTF-8"
                                   << "\t"
                                   << "full-utf8-tab.csv";
    }
    void goldenBytes()
    {
        QFETCH(QString, codec);
        QFETCH(QString, delimiter);
        QFETCH(QString, golden);
        Exporter e;
        e.makeEveryTypeCollection();
        e.codec = codec;
        e.delimiter = delimiter;
        e.c->OnExportCSV();
        // Checked before the bytes, so that a failed export is reported with its box's text and
        // not as a difference in the data.
        QCOMPARE(e.boxes, QStringList());
        const QByteArray expected = readFile(QStringLiteral(ZT_TEST_DATA "/csv/") + golden);
        // readFile() gives empty bytes for a missing file. Without this check, a missing golden
        // file and an export that wrote nothing would compare equal.
        QVERIFY(!expected.isEmpty());
        const QByteArray written = readFile(e.path);
        // Both sides are printed as hex, because byte order, line ends and control characters
        // cannot be seen in plain text.
        if (written != expected)
            qWarning().noquote() << "written:" << written.toHex() << "\nexpected:" << expected.toHex();
        QCOMPARE(written, expected);
        QCOMPARE(e.caption, QString("Export to file"));
        QCOMPARE(e.filter, QString("CSV Files (*.csv);;Text files(*.txt)"));
        QCOMPARE(e.startFolder, e.c->settings->documentsFolder());
        // Both pictures lie beside the file, as the store has them.
        for (const char *name : {"img00000001.jpg", "img00000002.jpg"})
            QCOMPARE(readFile(e.out(name)), readFile(e.dir.filePath(QStringLiteral("coll/") + name)));
        // Exporting must not mark the collection as changed; refill() had cleared the flag.
        QVERIFY(!e.d()->modified);
    }

    // Numbers come back as the very same double, also where 6 significant digits would lose them,
    // and an amount is written out as a spreadsheet shows it: a million is "1000000", not "1e+06".
    void numbersReadBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("1234567.89") << 1234567.89 << "1234567.89";
        QTest::newRow("1000000") << 1000000.0 << "1000000";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("-5") << -5.0 << "-5";
        // From here on the exponent form is right. The row 1e-7 also fixes its shape: "1e-7",
        // without a padding zero in the exponent.
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("3.14159265358979") << 3.14159265358979 << "3.14159265358979";
        QTest::newRow("1e-7") << 1e-7 << "1e-7";
    }
    void numbersReadBack()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        Exporter e;
        // The same number goes through three kinds of field, so a format that differs between them
        // shows up in one run.
        e.makeCollection({{D::FT_NUMBER, "n", "N"}, {D::FT_FORMULA, "f", "F"}, {D::FT_LOCATION, "l", "L"}});
        D::slinedata *r = e.addItem();
        r->setNumberValue(0, value);
        D::sfieldFormula f = r->formulaField(1);
        f.value = value;
        f.resultText.clear();
        r->setFormulaField(1, f);
        r->setLocation(2, value, -value);
        e.refill();
        e.c->OnExportCSV();
        const QStringList lines = e.itemLines();
        QCOMPARE(lines.size(), 1);
        // Splitting at the plain comma works because none of these cells contains one: numbers use
        // a point, and the two halves of a location are parted by "; ".
        QStringList cells = lines.first().split(QLatin1Char(','));
        QCOMPARE(cells.size(), 3);
        for (QString &cell : cells) {
            // Every cell must be quoted, numbers as well. The quotes are taken off before the text
            // is read as a number.
            QVERIFY2(cell.startsWith('"') && cell.endsWith('"'), qPrintable(cell));
            cell = cell.mid(1, cell.size() - 2);
        }
        QCOMPARE(cells.at(0), written);
        QCOMPARE(cells.at(1), written);
        bool ok = false;
        QCOMPARE(cells.at(0).toDouble(&ok), value);
        QVERIFY(ok);
        QCOMPARE(cells.at(1).toDouble(&ok), value);
        QVERIFY(ok);
        const QStringList place = cells.at(2).split(QStringLiteral("; "));
        QCOMPARE(place.size(), 2);
        // The location takes the value and its negative, so both signs pass through the same
        // format.
        QCOMPARE(place.at(0).toDouble(), value);
        QCOMPARE(place.at(1).toDouble(), -value);
    }

    // Single cells by their value: quotes doubled, empty cells quoted, tags past the list left
    // out, ratings as stars up to the views' cap, times as "HH:mm".
    void cellTexts_data()
    {
        // `value` holds whatever the setter for that type takes: a text, a list of tag numbers, or
        // an integer, which for dates and times is the packed form. cellTexts() picks the setter
        // by type.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("quote") << int(D::FT_STRING) << QVariant("a\"b") << "\"a\"\"b\"";
        // One quote becomes four: it is doubled to two, and two more enclose the cell.
        QTest::newRow("only a quote") << int(D::FT_STRING) << QVariant("\"") << "\"\"\"\"";
        QTest::newRow("empty") << int(D::FT_STRING) << QVariant("") << "\"\"";
        QTest::newRow("tags") << int(D::FT_TAGS) << QVariant(QVariantList{0, 2}) << "\"red; blue; \"";
        // Of the numbers 5, 1 and -1 only 1 names a tag, "green". Those outside the list at either
        // end are dropped without leaving an empty entry, and each written tag is followed by ";
        // ", the last one too.
        QTest::newRow("tag past the list") << int(D::FT_TAGS) << QVariant(QVariantList{5, 1, -1}) << "\"green; \"";
        QTest::newRow("rating 3") << int(D::FT_RATING) << QVariant(3) << "\"***\"";
        QTest::newRow("rating 0") << int(D::FT_RATING) << QVariant(0) << "\"\"";
        QTest::newRow("rating -2") << int(D::FT_RATING) << QVariant(-2) << "\"\"";
        // The cell stops at 100 stars. Without the cap a damaged rating would ask for a text of
        // two thousand million characters.
        QTest::newRow("rating 2,000,000,000")
            << int(D::FT_RATING) << QVariant(2000000000) << "\"" + QString(100, '*') + "\"";
        // The seconds are cut off, not rounded: 7:03:59 is written as 07:03.
        QTest::newRow("time") << int(D::FT_TIME) << QVariant(D::sfieldTime::pack(7, 3, 59)) << "\"07:03\"";
        QTest::newRow("time not set") << int(D::FT_TIME) << QVariant(-65793) << "\"\"";
        QTest::newRow("date, day and month unknown")
            << int(D::FT_DATE) << QVariant(D::sfieldDate::pack(1999, 0, 0)) << "\"-/-/1999\"";
    }
    void cellTexts()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        Exporter e;
        // With a single field the item's line is the cell itself, so the expected text can be
        // compared directly.
        e.makeCollection({{type, "k", "K"}});
        D::slinedata *r = e.addItem();
        // Tags and strings need setters of their own. The other types in the table, rating, time
        // and date, are stored through the integer setter with their type passed along.
        if (type == D::FT_TAGS) {
            QList<int> ids;
            for (const QVariant &v : value.toList())
                ids << v.toInt();
            r->setTags(0, ids);
        } else if (type == D::FT_STRING) {
            r->setStringValue(0, value.toString(), type);
        } else {
            r->setIntValue(0, value.toInt(), type);
        }
        e.refill();
        e.c->OnExportCSV();
        QCOMPARE(e.itemLines(), QStringList{cell});
    }

    // Without items only the two heading lines are written, by every command.
    void noItems_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("all") << "all";
        QTest::newRow("visible") << "visible";
        QTest::newRow("selected") << "selected";
        // Here the collection has two items but no selection. It still yields the bare headings,
        // so an empty selection does not fall back to all rows.
        QTest::newRow("selected, nothing selected") << "nothing selected";
    }
    void noItems()
    {
        QFETCH(QString, command);
        Exporter e;
        e.makeNamedCollection(command == "nothing selected" ? QStringList{"a", "b"} : QStringList());
        e.grid()->clearSelection();
        if (command == "all")
            e.c->OnExportCSV();
        else if (command == "visible")
            e.c->OnExportCSVVisible();
        else
            e.c->OnExportCSVSel();
        // The first line holds the field keys and the second their captions, which is why
        // itemLines() skips two.
        QCOMPARE(e.exported(), QString("\"name\",\"stars\"\r\n\"Name\",\"Stars\"\r\n"));
        QCOMPARE(e.boxes, QStringList());
    }

    // Three empty cells with the tab delimiter.
    void tabBetweenEmptyCells()
    {
        Exporter e;
        // With empty values nothing but quotes and delimiters is left, so a lost cell or a missing
        // quote shows at once: three cells give three pairs of quotes with two tabs between them.
        e.makeCollection({{D::FT_STRING, "a", "A"}, {D::FT_TEXT, "b", "B"}, {D::FT_CATEGORY, "c", "C"}});
        e.addItem();
        e.refill();
        e.delimiter = "\t";
        e.c->OnExportCSV();
        QCOMPARE(e.itemLines(), QStringList{"\"\"\t\"\"\t\"\""});
    }

    // A name without a suffix gets ".csv"; any other suffix stays.
    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "items"
                                   << "items.csv";
        QTest::newRow("txt") << "items.txt"
                             << "items.txt";
        QTest::newRow("csv") << "items.csv"
                             << "items.csv";
        // Only the part after the last slash may count for the suffix. Taking ".b/items" as one
        // would leave the file without ".csv".
        QTest::newRow("dot in the folder only") << "a.b/items"
                                                << "a.b/items.csv";
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Exporter e;
        e.makeNamedCollection({"x"});
        // The folder must be there beforehand: a missing folder ends the export with an error, as
        // unwritableTarget shows.
        QDir().mkpath(e.out("a.b"));
        e.path = e.out(chosen);
        e.c->OnExportCSVVisible();
        QVERIFY2(QFile::exists(e.out(written)), qPrintable(written));
        // Counts the files directly in out/, so one written under both "items" and "items.csv"
        // would give 2. For the name in a.b/ the count is 0, because that file lies one level
        // down.
        QCOMPARE(QDir(e.out(QString())).entryList(QStringList{"items*"}, QDir::Files).size(),
                 chosen.startsWith("a.b") ? 0 : 1);
    }

    // Closing the options dialog, or the file chooser without a name, writes nothing.
    void dismissed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("path");
        QTest::newRow("options closed") << false << "items.csv";
        QTest::newRow("no file chosen") << true << "";
    }
    void dismissed()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, path);
        Exporter e;
        e.makeNamedCollection({"x"});
        e.confirm = confirm;
        // A null path answers the chooser as if it had been closed.
        e.path = path.isEmpty() ? QString() : e.out(path);
        e.c->OnExportCSV();
        QCOMPARE(QDir(e.out(QString())).entryList(QDir::Files), QStringList());
        QCOMPARE(e.boxes, QStringList());
        // The chooser comes after the options: it is asked for when those were confirmed and not
        // at all when they were closed.
        QCOMPARE(e.kinds.contains("saveFile"), confirm);
    }

    // ---- Encodings ----------------------------------------------------------------------

    // Text the chosen encoding cannot hold stops the export with a box naming the item by its
    // title and its line in the file (or the heading line), and the field; an older file of
    // that name stays as it was.
    void unencodableText_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("field");
        QTest::newRow("key") << "key" << "Line 1 of the file (the field keys)" << "Second";
        QTest::newRow("name") << "name" << "Line 2 of the file (the field names)" << "Second";
        QTest::newRow("second item") << "item" << QString::fromUtf8("Item \"Caf\u00e9 1\" (line 4 of the file)")
                                     << "Second";
    }
    void unencodableText()
    {
        QFETCH(QString, where);
        QFETCH(QString, place);
        QFETCH(QString, field);
        // Windows-1252 has no Cyrillic letters but does have the accented "e" in the titles. So
        // exactly one text per row of the table is refused, and the box can name only that one.
        const QString cyrillic = QString::fromUtf8("\u041c\u0430\u0440\u043a\u0430");
        Exporter e;
        e.makeCollection({{D::FT_STRING, "first", "First"}, {D::FT_TEXT, "second", "Second"}});
        if (where == "key")
            e.d()->doc.docHeader[1].key = cyrillic;
        else if (where == "name")
            e.d()->doc.docHeader[1].caption = cyrillic;
        for (int i = 0; i < 3; ++i) {
            D::slinedata *r = e.addItem();
            r->setStringValue(0, QString::fromUtf8("Caf\u00e9 %1").arg(i), D::FT_STRING);
            r->setStringValue(1, where == "item" && i == 1 ? cyrillic : QStringLiteral("plain"), D::FT_TEXT);
        }
        e.refill();
        // The box names a field by its caption. In this row the caption is the Cyrillic text
        // itself, so the expected name changes with it.
        if (where == "name")
            field = cyrillic;
        // Stands for an export from an earlier day, which a refused one must not touch.
        QVERIFY(writeFile(e.path, "older export\r\n"));
        e.codec = "Windows-1252";
        e.c->OnExportCSV();
        QCOMPARE(e.boxes.size(), 1);
        QVERIFY2(e.boxes.first().startsWith("Error|"), qPrintable(e.boxes.first()));
        QCOMPARE(e.boxes.first(), "Error|" + place + ", field \"" + field
                                      + "\": the text cannot be written in Windows-1252. The file was not written.");
        // The old bytes survive, so the target is not truncated before the whole text has been
        // encoded and written.
        QCOMPARE(readFile(e.path), QByteArray("older export\r\n"));
        // Nothing of the failed export is left in the folder.
        QCOMPARE(QDir(e.out(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"items.csv"});

        // The same in UTF-8 is written whole.
        e.boxes.clear();
        // The boxes were cleared because the handler only ever adds to them; the first export's
        // error would otherwise fail the check below.
        e.codec = "UTF-8";
        e.c->OnExportCSV();
        QCOMPARE(e.boxes, QStringList());
        QVERIFY(e.exported().contains(cyrillic));
    }

    // The grid's exports write the black star where the encoding has it and "*" where it does
    // not; the full export always writes "*".
    void ratingStars_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("star");
        // The black star exists in the Unicode encodings but not in the Windows code pages, where
        // the grid's exports have to use the asterisk instead.
        const QString black = QString(QChar(0x2605));
        QTest::newRow("visible, UTF-8") << "visible"
                                        << "UTF-8" << black;
        QTest::newRow("visible, UTF-16BE") << "visible"
                                           << "UTF-16BE" << black;
        QTest::newRow("selected, UTF-8") << "selected"
                                         << "UTF-8" << black;
        QTest::newRow("visible, Windows-1252") << "visible"
                                               << "Windows-1252"
                                               << "*";
        QTest::newRow("selected, Windows-1251") << "selected"
                                                << "Windows-1251"
                                                << "*";
        QTest::newRow("all, UTF-8") << "all"
                                    << "UTF-8"
                                    << "*";
    }
    void ratingStars()
    {
        QFETCH(QString, command);
        QFETCH(QString, codec);
        QFETCH(QString, star);
        Exporter e;
        e.makeNamedCollection({"x"}, 2);
        // The one item is selected in each row of the table, so the three commands all write it
        // and can share one expected text.
        e.select({"x"});
        e.codec = codec;
        if (command == "all")
            e.c->OnExportCSV();
        else if (command == "visible")
            e.c->OnExportCSVVisible();
        else
            e.c->OnExportCSVSel();
        QCOMPARE(e.boxes, QStringList());
        // Decoded with the codec under test, since exported() reads UTF-8 only.
        const QString text = QTextCodec::codecForName(codec.toLatin1())->toUnicode(readFile(e.path));
        QCOMPARE(text, QString("\"name\",\"stars\"\r\n\"Name\",\"Stars\"\r\n\"x\",\"") + star + star + "\"\r\n");
    }

    // ---- Pictures beside the file -------------------------------------------------------

    // A file already there under a picture's name is never replaced: the same picture is taken
    // as it is, another one gets the next free name, which the cell names.
    void pictureNameClash()
    {
        Exporter e;
        e.makeCollection({{D::FT_IMAGELIST, "images", "Images"}});
        D::slinedata *r = e.addItem();
        const idNameImg first = e.c->m_pStorage->addImage(picture(qRgb(250, 0, 0)), "first");
        const idNameImg second = e.c->m_pStorage->addImage(picture(qRgb(0, 250, 0)), "second");
        r->appendImage(0, first);
        r->appendImage(0, second);
        e.refill();
        // The names come from the store's own rule, so the test does not depend on the numbers the
        // pictures were given.
        const QString firstName = CStorage::imageFileName(first.id);
        const QString secondName = CStorage::imageFileName(second.id);
        const QString secondBase = QFileInfo(secondName).completeBaseName();
        // An exact copy under the first picture's name may be reused, while foreign bytes under
        // the second's must be kept. So the first needs no new file and the second goes to "-1".
        QVERIFY(QFile::copy(e.c->m_pStorage->imageFilePath(first.id), e.out(firstName)));
        QVERIFY(writeFile(e.out(secondName), "someone else's picture"));

        e.c->OnExportCSV();
        QCOMPARE(e.boxes, QStringList());
        // In the cell a line break follows each picture's name, the last one too, so the closing
        // quote stands on a line of its own. itemLines() splits there, and the join puts the cell
        // together again.
        QCOMPARE(e.itemLines().join("\r\n"), "\"" + firstName + "\r\n" + secondBase + "-1.jpg\r\n\"");
        QCOMPARE(readFile(e.out(secondName)), QByteArray("someone else's picture"));
        QCOMPARE(readFile(e.out(secondBase + "-1.jpg")), readFile(e.c->m_pStorage->imageFilePath(second.id)));
        QVERIFY(!QFile::exists(e.out(QFileInfo(firstName).completeBaseName() + "-1.jpg")));

        // Exported again into the same folder, both copies are found and reused.
        e.c->OnExportCSV();
        // The second run finds the name taken by foreign bytes, then finds its own picture under
        // "-1" and uses that. Comparing only with the plain name would add "-2", "-3" and so on
        // with each export.
        QCOMPARE(e.itemLines().join("\r\n"), "\"" + firstName + "\r\n" + secondBase + "-1.jpg\r\n\"");
        QVERIFY(!QFile::exists(e.out(secondBase + "-2.jpg")));
    }

    // An export killed while it copies the pictures beside the file (the process itself, so
    // that nothing after the kill runs) leaves under each picture's name nothing or the whole
    // picture, never a cut one, and no file under the export's name. The next export into the
    // folder removes what the killed one left beside those names and puts every picture there
    // whole. Each picture takes four writes.
    void killedWhileCopyingPictures_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("killAt"); // the picture's step of this kind at which the process dies
        // Steps are counted through all pictures. With four writes each, 3 lies inside the first,
        // 5 begins the second and 12 ends the third; sync and rename happen once per picture, so 2
        // and 3 there are the picture's number.
        const int write = int(CheckedFileWriter::StepWrite);
        QTest::newRow("first write of the first picture") << write << 1;
        QTest::newRow("inside the first picture") << write << 3;
        QTest::newRow("first write of the second picture") << write << 5;
        QTest::newRow("last write of the last picture") << write << 12;
        QTest::newRow("the second picture's sync") << int(CheckedFileWriter::StepSync) << 2;
        QTest::newRow("the last picture's rename") << int(CheckedFileWriter::StepRename) << 3;
    }
    void killedWhileCopyingPictures()
    {
        QFETCH(int, step);
        QFETCH(int, killAt);
        Exporter e;
        e.makeCollection({{D::FT_STRING, "name", "Name"}, {D::FT_IMAGELIST, "images", "Images"}});
        QList<idNameImg> pictures;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            pictures << e.c->m_pStorage->addImage(picture(qRgb(60 * i, 0, 0)), "p");
            names << CStorage::imageFileName(pictures.last().id);
            // Larger than the writer's three chunks of copy, each byte telling where it lies.
            QByteArray bytes(3 * 64 * 1024 + 100, Qt::Uninitialized);
            // Adding `i` makes the three contents differ: they start with 0, 1 and 2. A piece that
            // is lost, doubled or taken from another picture therefore fails the comparison.
            for (int b = 0; b < bytes.size(); ++b)
                bytes[b] = char((b * 7 + i) & 0xff);
            // Overwrites the stored picture with 196708 bytes, three chunks of 65536 and 100 more,
            // which gives the four writes. They are no valid picture, which does not matter as
            // long as the export copies bytes without decoding them.
            QVERIFY(writeFile(e.c->m_pStorage->imageFilePath(pictures.last().id), bytes));
            D::slinedata *r = e.addItem();
            r->setStringValue(0, QString::number(i), D::FT_STRING);
            r->appendImage(1, pictures.last());
        }
        e.refill();

        // The child gets its own copy of the collection and the store but shares the folder on
        // disk. It drives the writer directly instead of the controller's command, and leaves by
        // _exit() so that no destructor runs there; the temporary folder's would delete the files
        // the parent is about to check.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int seen = 0;
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                // The order of the conditions matters: `seen` goes up only for the wanted step on
                // a picture, so the steps of the CSV file itself are not counted. Returning 0 lets
                // the writer go on.
                if (int(s) == step && target.endsWith(QLatin1String(".jpg")) && ++seen == killAt)
                    ::kill(::getpid(), SIGKILL);
                return 0;
            });
            CsvExportWriter writer(e.d(), e.c->m_pStorage, CsvExportWriter::Options());
            // The same order as a real export: open, headings, records, commit. Once something
            // fails, the && chain skips the rest.
            bool written = writer.open(e.path) && writer.writeHeadings();
            for (D::slinedata *record : e.d()->doc.records)
                written = written && writer.writeRecord(record);
            ::_exit(written && writer.commit() ? 3 : 4);
        }
        const int boundMs = int(ztScaledMs(60000));
        int status = 0;
        QDeadlineTimer deadline(boundMs);
        // WNOHANG makes waitpid() return 0 while the child still runs, so the loop can watch the
        // deadline. A child that hangs is killed and reaped, so that it does not outlive the test.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                QFAIL(qPrintable(ZtWait::missing("the end of the exporting child", boundMs)));
            }
            QThread::msleep(10);
        }
        // A child that was never killed ends with 3 after a whole export or with 4 after a failed
        // one. The message prints the raw wait status, where these appear as 768 and 1024.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 qPrintable(QString("the export was not killed at that step (exit status %1)").arg(status)));

        // The text goes to a part file until commit(), which the child did not reach.
        QVERIFY(!QFileInfo::exists(e.path));
        QStringList left;
        // `left` collects the pictures that have their final name. One that is there must be
        // whole; one that is missing is allowed.
        for (int i = 0; i < names.size(); ++i) {
            if (!QFileInfo::exists(e.out(names.at(i))))
                continue;
            left << names.at(i);
            QCOMPARE(readFile(e.out(names.at(i))), readFile(e.c->m_pStorage->imageFilePath(pictures.at(i).id)));
        }
        const QDir out(e.out(QString()));
        // The CSV file's own part file is lying there too and is taken out of the list, so that
        // what remains belongs to pictures.
        QStringList pictureParts = out.entryList({"*.part"}, QDir::Files | QDir::Hidden);
        pictureParts.erase(std::remove_if(pictureParts.begin(), pictureParts.end(),
                                          [](const QString &name) { return CheckedFileWriter::isPartName(name, "items.csv"); }),
                           pictureParts.end());
        // The picture in hand when the process died lies beside its name, not under it.
        QCOMPARE(pictureParts.size(), 1);
        // Pictures are copied in item order, so the one in hand follows those already finished.
        // Killed at write 5, `left` holds the first picture and the part file must belong to
        // names.at(1).
        QVERIFY2(CheckedFileWriter::isPartName(pictureParts.first(), names.at(left.size())), qPrintable(pictureParts.first()));

        // This time the controller's command runs, in the folder with the killed run's remains.
        e.c->OnExportCSV();
        QCOMPARE(e.boxes, QStringList());
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(e.exported().contains(QString("\"%1\",\"%2\r\n\"").arg(i).arg(names.at(i))), qPrintable(e.exported()));
            QCOMPARE(readFile(e.out(names.at(i))), readFile(e.c->m_pStorage->imageFilePath(pictures.at(i).id)));
        }
        // The listing includes hidden entries, so it also proves that the part files of the killed
        // run are gone: three pictures and the CSV file, nothing else.
        QStringList expected = names;
        expected << "items.csv";
        expected.sort();
        QCOMPARE(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    }

    // An export refused for a text the encoding cannot hold leaves the folder as it found it:
    // the pictures of the items before that text are not left behind, and the files that were
    // there (one under a picture's own name) stay as they were.
    void refusedExportLeavesTheFolder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("all") << "all";
        QTest::newRow("visible") << "visible";
    }
    void refusedExportLeavesTheFolder()
    {
        QFETCH(QString, command);
        Exporter e;
        e.makeCollection({{D::FT_STRING, "name", "Name"}, {D::FT_IMAGELIST, "images", "Images"}});
        QList<idNameImg> pictures;
        // Three different pictures, so that none can be taken for a copy of another.
        for (QRgb colour : {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250)})
            pictures << e.c->m_pStorage->addImage(picture(colour), "p");
        D::slinedata *first = e.addItem();
        first->setStringValue(0, "a", D::FT_STRING);
        first->appendImage(1, pictures.at(0));
        first->appendImage(1, pictures.at(1));
        D::slinedata *second = e.addItem();
        // The refused text comes in the second item, after the first item's two pictures have been
        // dealt with. An export that failed earlier would have nothing to take back.
        second->setStringValue(0, QString::fromUtf8("b \u041c\u0430\u0440\u043a\u0430"), D::FT_STRING);
        second->appendImage(1, pictures.at(2));
        e.refill();
        QVERIFY(writeFile(e.path, "older export\r\n"));
        QVERIFY(writeFile(e.out("notes.txt"), "mine"));
        // The first item's second picture meets a foreign file under its name. Its copy would get
        // another name, and removing that copy must not remove this file.
        QVERIFY(writeFile(e.out(CStorage::imageFileName(pictures.at(1).id)), "someone else's picture"));
        // Each entry carries its content as hex, so a file that keeps its name but changes its
        // bytes is noticed as well.
        const auto listing = [&e] {
            QStringList entries;
            const QDir folder(e.out(QString()));
            for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                entries << name + "=" + QString::fromLatin1(readFile(folder.filePath(name)).toHex());
            return entries;
        };
        const QStringList before = listing();

        e.codec = "Windows-1252";
        if (command == "all")
            e.c->OnExportCSV();
        else
            e.c->OnExportCSVVisible();
        QCOMPARE(e.boxes.size(), 1);
        QVERIFY2(e.boxes.first().endsWith("The file was not written."), qPrintable(e.boxes.first()));
        QCOMPARE(listing(), before);

        // Written whole, the pictures are there.
        e.boxes.clear();
        e.codec = "UTF-8";
        e.c->OnExportCSV();
        QCOMPARE(e.boxes, QStringList());
        // The second picture is not looked for under its own name, because the foreign file still
        // holds it.
        QVERIFY(QFile::exists(e.out(CStorage::imageFileName(pictures.at(0).id))));
        QVERIFY(QFile::exists(e.out(CStorage::imageFileName(pictures.at(2).id))));
    }

    // A picture missing from the store is still named; nothing is copied for it.
    void missingPicture()
    {
        Exporter e;
        e.makeCollection({{D::FT_IMAGELIST, "images", "Images"}});
        // The number is written as eight hexadecimal digits in lower case: 0x2a gives
        // img0000002a.jpg.
        e.addItem()->appendImage(0, idNameImg(0x2a, "gone"));
        e.refill();
        e.c->OnExportCSV();
        QCOMPARE(e.itemLines().join("\r\n"), QString("\"img0000002a.jpg\r\n\""));
        QVERIFY(!QFile::exists(e.out("img0000002a.jpg")));
    }

    // ---- The run ------------------------------------------------------------------------

    // Cancel after the first item, or a close of the program's window answered Yes to stopping
    // the export: the file holds the headings and that item's whole line; the close then goes on.
    // A file already under the name is not given up for a cut-short one: it stays as it was.
    void cancelAfterFirstItem_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("older"); // a file of that name is there before the export
        QTest::newRow("all") << "all" << false << false;
        QTest::newRow("visible") << "visible" << false << false;
        QTest::newRow("all, closed") << "all" << true << false;
        QTest::newRow("all, over an older file") << "all" << false << true;
        QTest::newRow("all, closed, over an older file") << "all" << true << true;
    }
    void cancelAfterFirstItem()
    {
        QFETCH(QString, command);
        QFETCH(bool, close);
        QFETCH(bool, older);
        Exporter e;
        e.makeNamedCollection({"a", "b", "c", "d"});
        const QByteArray olderExport = "\"older\",\"export\"\r\n";
        if (older) {
            QVERIFY(QDir().mkpath(QFileInfo(e.path).absolutePath()));
            QFile file(e.path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(olderExport) == olderExport.size());
        }
        // Taken after the older file is written, so it lists that file. An equal listing
        // afterwards means that no part file stayed behind.
        const QStringList before = QDir(QFileInfo(e.path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Made before the export starts, so that a signal sent as the command ends is not missed.
        QSignalSpy exit(e.c.get(), &CCollector::exitAfterJob);
        // 0 is Yes to stopping the job; it matters in the rows that close the window.
        e.questionAnswer = 0;
        bool clicked = false;
        cancelAtFirstRefresh(e.c.get(), &clicked, close);
        if (command == "all")
            e.c->OnExportCSV();
        else
            e.c->OnExportCSVVisible();
        QVERIFY2(clicked, "the export never let the Cancel button be clicked");
        // The request stays set after the command has ended, and clearing it is left to the next
        // run, as progressWindow checks.
        QVERIFY(e.c->stopRequested);
        if (older) {
            QCOMPARE(readFile(e.path), olderExport);
            QCOMPARE(QDir(QFileInfo(e.path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     before);
        } else {
            // "a" comes first both in the document and in the sorted grid, so one expected line
            // serves both commands.
            QCOMPARE(e.itemLines(), QStringList{"\"a\",\"\""});
            QVERIFY(e.exported().endsWith("\r\n"));
        }
        QCOMPARE(e.boxes, close ? QStringList{"Question|A job is still running. Stop it and close the program?"}
                                : QStringList());
        // The progress window is gone with the command.
        for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>())
            QVERIFY(!progress->isVisible());
        // The close goes on after the command has returned, so the signal is waited for. In the
        // rows without a close the count is 0 at once and nothing is waited for.
        QTRY_VERIFY2_WITH_TIMEOUT(exit.size() == (close ? 1 : 0),
                                  "the close asked during the export did not go on once it ended", 5000);
    }

    // The progress window as the export shows it: a title bar without buttons, 250 x 80, its own
    // Cancel at (160, 55) reaching onStopReport.
    void progressWindow()
    {
        Exporter e;
        e.makeNamedCollection({"a", "b"});
        QSize size;
        QRect cancel;
        QString label;
        // The window is there only while the export runs, so its measures are taken from inside
        // the run and compared afterwards. If it never appeared, `size` stays invalid and the
        // comparison fails.
        QTimer::singleShot(0, e.c.get(), [&] {
            for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>()) {
                if (!progress->isVisible())
                    continue;
                size = progress->size();
                label = progress->label->text();
                for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                    if (button->isVisible())
                        cancel = button->geometry();
                }
            }
        });
        // Set on purpose before the run: both items must still be written, so the export has to
        // clear the request when it starts.
        e.c->stopRequested = true;
        e.c->OnExportCSV();
        // A stop left over from an earlier run does not stop this one.
        QCOMPARE(e.itemLines().size(), 2);
        QCOMPARE(size, QSize(250, 80));
        QCOMPARE(label, QString("Export..."));
        QCOMPARE(cancel, QRect(160, 55, 80, 20));
        // Cleared by hand so that the next check can only pass through onStopReport().
        e.c->stopRequested = false;
        e.c->onStopReport();
        QVERIFY(e.c->stopRequested);
    }

    // The grid's rows as shown, sorted descending; all of them or only the selected ones.
    void gridOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("lines");
        // One row is selected here as well, and all four must still be written: the selection has
        // no say in the visible export.
        QTest::newRow("visible") << "visible" << QStringList{"b"}
                                 << QStringList{"\"d\",\"\"", "\"c\",\"\"", "\"b\",\"\"", "\"a\",\"\""};
        QTest::newRow("selected") << "selected" << QStringList{"a", "c"} << QStringList{"\"c\",\"\"", "\"a\",\"\""};
    }
    void gridOrder()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, lines);
        Exporter e;
        e.makeNamedCollection({"b", "d", "a", "c"});
        // Sorted after the refill, which had set the ascending order. The expected lines match
        // neither that order nor the one the items were added in.
        e.grid()->sortItems(0, Qt::DescendingOrder);
        e.select(selected);
        if (command == "visible")
            e.c->OnExportCSVVisible();
        else
            e.c->OnExportCSVSel();
        QCOMPARE(e.itemLines(), lines);
        QCOMPARE(e.caption, QString("Export to .CSV"));
        QCOMPARE(e.filter, QString("CSV Files (*.csv)"));
    }

    // A row whose item id names no record is left out.
    void unresolvedRow()
    {
        Exporter e;
        e.makeNamedCollection({"a", "b", "c"});
        // Row 1 is "b" in the ascending order. The row itself stays in the grid and loses only its
        // link to the record; the rows around it must still be written.
        e.grid()->item(1, 0)->setData(GridRoles::ItemId, 999999);
        e.c->OnExportCSVVisible();
        QCOMPARE(e.itemLines(), (QStringList{"\"a\",\"\"", "\"c\",\"\""}));
    }

    // A target that cannot be written: the box names the file and the system's reason, and no
    // file is made.
    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error");
        QTest::newRow("missing folder") << "missing/items.csv" << int(ENOENT);
        QTest::newRow("a folder") << "folder.csv" << int(EISDIR);
        QTest::newRow("read-only folder") << "readonly/items.csv" << int(EROFS);
    }
    void unwritableTarget()
    {
        QFETCH(QString, target);
        QFETCH(int, error);
        Exporter e;
        e.makeNamedCollection({"a"});
        // A folder under the chosen file's own name; opening it for writing fails with EISDIR.
        QDir().mkpath(e.out("folder.csv"));
        // Declared after the Exporter and so destroyed before it, which ends the refusal before
        // the temporary folder is removed.
        std::unique_ptr<RefusingDisk> readOnly;
        if (target.startsWith("readonly")) {
            readOnly = std::make_unique<RefusingDisk>(e.out("readonly"), RefusingDisk::ReadOnly);
            QVERIFY(readOnly->refuse());
        }
        e.path = e.out(target);
        e.c->OnExportCSV();
        QCOMPARE(e.boxes, QStringList{kCantCreate + "\n" + e.path + "\n" + qt_error_string(error)});
        // isFile() and not exists(), because in the second row a folder of that name is really
        // there.
        QVERIFY(!QFileInfo(e.out(target)).isFile());
    }

    // A disk that fills while the file is written (a file size limit cuts it off as one would):
    // the box names the file and the system's reason, and an older file there stays as it was.
    void fullDiskSaysWhy()
    {
        // Two hundred names of at least 32 characters come to over 6400 bytes, well past the limit
        // of 1024, so the write is certain to be cut off.
        Exporter e;
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names << QString("item number %1 with a longer name").arg(i);
        e.makeNamedCollection(names);
        QVERIFY(writeFile(e.path, "older export\r\n"));
        {
            // The limit holds for this block only. It has to be lifted before the test goes on,
            // and the older file is written before it is set.
            FileSizeLimit limit(1024);
            QVERIFY(limit.ok());
            e.c->OnExportCSV();
        }
        // A size limit reports EFBIG where a full disk would report its own reason; the box passes
        // on whatever the system gave.
        QCOMPARE(e.boxes, QStringList{"Error|Can't write file!\n" + e.path + "\n" + qt_error_string(EFBIG)});
        QCOMPARE(readFile(e.path), QByteArray("older export\r\n"));
        QCOMPARE(QDir(e.out(QString())).entryList(QDir::Files | QDir::Hidden).filter(".csv"),
                 QStringList{QFileInfo(e.path).fileName()});
    }

    // A collection handed over by a later start while the export writes is opened only once the
    // export has ended: the file holds this collection's items, all of them.
    void handOffWaitsForTheExport()
    {
        Exporter e;
        e.makeNamedCollection({"a", "b", "c"});
        // Five items against three, so a file that mixed the two collections would also differ in
        // its number of lines.
        const QString other = writeStringCollection(e.dir.filePath("other"), "other", 5);
        QVERIFY(!other.isEmpty());
        // Delivers the hand-off from inside the export, the first time it lets events through.
        QTimer::singleShot(0, e.c.get(), [&] {
            e.c->listenUPDParam(HandOffPayload::encode({CCollector::programPath(), other}));
        });
        e.c->OnExportCSV();
        QCOMPARE(e.itemLines(), (QStringList{"\"a\",\"\"", "\"b\",\"\"", "\"c\",\"\""}));
        // Still the old collection right after the command returns: the hand-off is kept and
        // carried out later, from the event loop.
        QCOMPARE(e.d()->currentFileName(), QString("coll.znt"));
        // Then the handed collection is opened.
        QTRY_COMPARE_WITH_TIMEOUT(e.d()->currentFileName(), QString("other.znt"), 10000);
        // The autosave that is held during the work must be released again once the handed
        // collection is open.
        QVERIFY(!e.c->isAutoSaveSuspended());
    }

    // The ribbon's two exports and the item menu's two entries reach their commands.
    void commandsAreWired_data()
    {
        // `lines` tells the selected export from the others: with "b" selected it writes one item
        // and the others three. `caption` tells the full export from the grid's.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("lines");
        QTest::newRow("ribbon: all") << "ribbon all"
                                     << "Export to file" << 3;
        QTest::newRow("ribbon: visible") << "ribbon visible"
                                         << "Export to .CSV" << 3;
        QTest::newRow("item menu: selected") << "Export Selected Items to .CSV"
                                             << "Export to .CSV" << 1;
        QTest::newRow("item menu: visible") << "Export Visible Items to .CSV"
                                            << "Export to .CSV" << 3;
    }
    void commandsAreWired()
    {
        QFETCH(QString, source);
        QFETCH(QString, caption);
        QFETCH(int, lines);
        Exporter e;
        e.makeNamedCollection({"a", "b", "c"});
        e.select({"b"});
        if (source == "ribbon all") {
            e.c->ribbon->exportAllCsvAction()->trigger();
        } else if (source == "ribbon visible") {
            e.c->ribbon->exportVisibleCsvAction()->trigger();
        } else {
            QAction *entry = nullptr;
            // The item menu's entries are found by their text, so renaming one there means
            // changing the table here.
            for (QAction *a : e.c->itemMenu->actions()) {
                if (a->text() == source)
                    entry = a;
            }
            QVERIFY(entry);
            entry->trigger();
        }
        // One options dialog for one trigger; an action connected twice would ask twice.
        QCOMPARE(e.kinds.count("csvTransfer"), 1);
        QCOMPARE(e.caption, caption);
        QCOMPARE(e.itemLines().size(), lines);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it;
// without that the signal and slot tables are missing at link time.
ZT_TEST_WIDGETS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
