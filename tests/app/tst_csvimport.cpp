/*
 * Drives the CSV import through the real collector and dialogs and checks what is left behind: the
 * boxes shown, the records, ids, stored pictures, grid rows, stage signals and the saved file.
 * Importer is the fixture: it owns a temporary folder and a collector, and installs a modal
 * handler that answers the option dialog, the file choosers and the message boxes from its fields
 * while noting what was asked. A test builds a collection, fills the template and any items, calls
 * refill, sets the answers, runs the import and then compares. The order matters, because refill
 * clears the modified flag that later checks rely on.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "CollectionFile.h"
#include "CsvCollection.h"
#include "GridCollection.h"
#include "ControllerTestSetup.h"
#include "CsvImportReader.h"
#include "HandOffPayload.h"
#include "ModalSeam.h"
#include "NamedPipe.h"
#include "SearchFolding.h"
#include "ZtTestEnvironment.h"

#include <QImage>
#include <QImageWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cerrno>
#include <memory>

using D = CDataFile;

namespace {

// A file that cannot be opened and an empty file both give an empty array, so callers check that
// their reference bytes are not empty before comparing against them.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file, and needs the folder to exist already. An empty array counts as
// success, since write then returns 0, which equals its size; the empty-file case depends on that.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The codec name must be one Qt knows, because the looked-up codec is used without a check.
QByteArray encoded(const QString &text, const char *codec)
{
    // IgnoreHeader keeps the codec from writing a byte order mark. The rows put a mark in front by
    // hand where they want one, so a file has exactly the mark its row names, or none.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

// The format is given outright, so the file's suffix does not choose it: names such as
// "sub/a.b.jpeg" or "x.gif" hold PNG data here.
bool writePicture(const QString &path, QRgb colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

QString numberText(double v)
{
    // The shortest text that reads back to the same double: 0.1 + 0.2 becomes
    // "0.30000000000000004", while 2.5 stays "2.5". Two texts are therefore equal exactly when the
    // finite numbers are.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A field's value in one comparable text: numbers in their shortest exact form, lists joined
// by ",", a location as "latitude;longitude".
QString valueText(const D::slinedata *r, int index, int type)
{
    // A type without a case gives an empty text, so two of its values would compare as equal
    // whatever they hold. Add a case here before a new field type is used in cellValues or
    // roundTrip.
    switch (type) {
    case D::FT_NUMBER:
        return numberText(r->numberValue(index));
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME:
    case D::FT_12:
        return QString::number(r->intValue(index, type));
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        return r->stringValue(index, type);
    case D::FT_TAGS: {
        QStringList ids;
        for (int id : r->intList(index))
            ids << QString::number(id);
        return ids.join(',');
    }
    case D::FT_LOCATION: {
        const D::sfieldLocation l = r->locationField(index);
        return numberText(l.latitude) + ';' + numberText(l.longitude);
    }
    case D::FT_IMAGELIST: {
        QStringList names;
        for (const idNameImg &image : r->imageList(index))
            names << image.name;
        return names.join(',');
    }
    case D::FT_AUTHORS:
        // Joined by a bar because a name can hold a comma itself: "Berg, Hans" and "Brown, Ingrid"
        // must stay two entries.
        return r->authors(index).join('|');
    default:
        return QString();
    }
}

// A controller with an open collection "<dir>/coll.znt" whose images live in <dir>/coll/; CSV
// files are written to <dir>/in/. The options, the file choosers and the boxes are answered here.
struct Importer
{
    // Declared before the collector, so it is destroyed after it: members go in reverse order, and
    // the folder is removed only once nothing of the collector is left to use its files.
    QTemporaryDir dir;
    std::unique_ptr<CCollector> c = std::make_unique<CCollector>(nullptr);
    // The handler that was in place before this one. Several importers can be alive at once, and
    // the one made last answers; they must go in reverse order of creation so that each puts back
    // the right handler.
    ModalSeam::Handler previous;

    // The answers.
    QString codec = QStringLiteral("UTF-8");
    // Looked up among the data of the combo box's entries, so it is either "Auto" or the delimiter
    // character itself, not the label the user sees.
    QString delimiter = QStringLiteral("Auto");
    bool confirm = true;
    int questionAnswer = -1; // Yes 0, No -1
    QString path;       // the file to import
    QString exportPath; // the file an export writes
    // What was asked.
    QStringList kinds;
    QStringList boxes; // title + "|" + text
    QString title, caption, filter, startFolder;
    // Runs as each box comes up, before it is answered.
    std::function<void()> onBox;

    Importer()
    {
        // The handler captures this, so an Importer has to stay where it was built; a test that
        // needs several in an array holds them by pointer.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            // Set ahead of the branches, so that a plain info box, which sets nothing else, counts
            // as answered as well.
            a.answered = true;
            if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
                title = win->windowTitle();
                CCSVTransferDlg *body = win->body;
                // findData gives -1 for a value the combo box does not hold, and that clears the
                // selection, so a misspelt codec or delimiter in a test row would leave the dialog
                // without a choice.
                body->delimiterCombo->setCurrentIndex(body->delimiterCombo->findData(delimiter));
                body->encodingCombo->setCurrentIndex(body->encodingCombo->findData(codec));
                // The dialog's own handlers are run, so the options are taken over by the same
                // code as when a user presses the button.
                if (confirm)
                    body->OnOk();
                else
                    body->OnExit();
            } else if (r.kind == QLatin1String("openFile")) {
                caption = r.title;
                filter = r.filter;
                startFolder = r.directory;
                // An empty path stands for a file chooser closed without a choice.
                a.path = path;
            } else if (r.kind == QLatin1String("saveFile")) {
                a.path = exportPath;
            } else {
                boxes << r.title + QLatin1Char('|') + r.text;
                // Just the question gets a chosen result; other boxes keep the default one of the
                // answer.
                if (r.kind == QLatin1String("question"))
                    a.result = questionAnswer;
                // Runs after the box's text is noted and before the answer goes back, so a test
                // sees the state of the program at the moment the box would be on screen.
                if (onBox)
                    onBox();
            }
            return a;
        });
        QDir().mkpath(dir.filePath("coll"));
        QDir().mkpath(dir.filePath("in"));
        // The trailing slash is part of the path, and it shows in the message that the picture
        // folder cannot be written: "%F/coll/".
        c->m_pStorage->imageSettings.setImagesPath(dir.filePath("coll") + QLatin1Char('/'));
        path = in("items.csv");
        exportPath = dir.filePath("out.csv");
    }
    ~Importer() { ModalSeam::install(previous); }

    D *d() const { return c->datafile; }
    D::slinedata *templ() const { return d()->doc.templateRecord; }
    QString in(const QString &name) const { return dir.filePath("in/" + name); }
    // A copy of the list, taken at each call, but the records it points to are the collection's
    // own. Call it again after an import, since an earlier copy lacks the new items.
    QList<D::slinedata *> records() const { return d()->doc.records; }

    // The collection of the given fields; the template record is built, no items yet.
    void makeCollection(const QList<Field> &fields) { makeCsvCollection(*d(), dir.path(), fields); }
    // The title and price collection most cases use.
    void makeTitlePrice() { makeCollection({{D::FT_STRING, "title", "Title"}, {D::FT_NUMBER, "price", "Price"}}); }
    D::slinedata *addItem() { return appendRecord(*d()); }
    // Brings the document state and the views in line with fields, template and items that were
    // set directly. The modified flag is cleared last, so whatever sets it afterwards is the
    // action under test.
    void refill()
    {
        d()->updateDocumentState();
        c->refillViews(true, false, QString());
        d()->modified = false;
    }
    // The return value tells only whether the file was written; how the import went is read from
    // the boxes and records. Tests where the file is missing, special or already in place call
    // OnImportCSV themselves, as this would write over it.
    bool import(const QByteArray &bytes)
    {
        if (!writeFile(path, bytes))
            return false;
        c->OnImportCSV();
        return true;
    }
    // "title|price" of each record from position `from` on.
    QStringList titlesAndPrices(int from) const
    {
        // Reads field 0 as a string and field 1 as a number, which fits the collection of
        // makeTitlePrice. With a picture list as field 1, stoppedWhileBuilding expects 0 for the
        // number. A start position past the end gives an empty list.
        QStringList list;
        for (int i = from; i < records().size(); ++i)
            list << records().at(i)->stringValue(0, D::FT_STRING) + '|' + numberText(records().at(i)->numberValue(1));
        return list;
    }
};

// The closing box in the form the handler notes it, title, bar, text. One item takes the singular
// wording, so the number and the noun have to change together.
QString imported(int n)
{
    return n == 1 ? QStringLiteral("Import|1 item successfully imported")
                  : QStringLiteral("Import|%1 items successfully imported").arg(n);
}

QString noItems()
{
    return QStringLiteral("Import|The file holds no items.");
}

} // namespace

// Qt Test runs a test once for each row its _data function adds. The class has no fields: each
// test makes its own Importer, so rows and tests do not depend on one another's order.
class TestCsvImport : public QObject
{
    Q_OBJECT

private slots:
    // Runs ahead of the tests, and when it fails Qt Test skips them. The home folder is printed
    // because the preparation is judged by it.
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    // ---- Cell values by field type ------------------------------------------------------

    // One file per case: the key "k", the name line, one data line holding `cell` exactly as
    // written. The template gives every field a value of its own, which stays where the cell
    // sets nothing.
    void cellValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value");
        const int N = D::FT_NUMBER, I = D::FT_INTEGER, Dt = D::FT_DATE, S = D::FT_STRING, T = D::FT_TEXT,
                  C = D::FT_CATEGORY, F = D::FT_FIXEDCATEGORY, G = D::FT_TAGS, R = D::FT_RATING, Tw = D::FT_12,
                  A = D::FT_AUTHORS, L = D::FT_LOCATION, Tm = D::FT_TIME;
        QTest::newRow("number") << N << "\"1234567.89\"" << "1234567.89";
        QTest::newRow("number, minus") << N << "\"-5\"" << "-5";
        QTest::newRow("number, exponent") << N << "\"1e+21\"" << "1e+21";
        QTest::newRow("number, exact digits") << N << "\"0.30000000000000004\"" << "0.30000000000000004";
        // With both separators present the later one is the decimal point: "1.234,56" and the next
        // row's "1,234.56" both mean 1234.56. A comma alone is a decimal comma, so "12,345" gives
        // 12.345 and not twelve thousand.
        QTest::newRow("number, decimal comma") << N << "\"1.234,56\"" << "1234.56";
        QTest::newRow("number, digit groups") << N << "\"1,234.56\"" << "1234.56";
        QTest::newRow("number, comma only") << N << "\"12,345\"" << "12.345";
        // A minus counts when it stands before the digits, even after words; in the next row it
        // follows them and is ignored, so "12-" gives 12.
        QTest::newRow("number, minus in words") << N << "\"EUR -12,50\"" << "-12.5";
        QTest::newRow("number, minus after digits") << N << "\"12-\"" << "12";
        // Text without a usable number sets 0 and does not keep the template's 7. That holds for
        // "nan" and "inf" too, which a plain conversion to double would accept. Only the empty
        // cell leaves the 7.
        QTest::newRow("number, nan") << N << "nan" << "0";
        QTest::newRow("number, inf") << N << "inf" << "0";
        QTest::newRow("number, no digits") << N << "\"n/a\"" << "0";
        QTest::newRow("number, empty") << N << "\"\"" << "7";
        QTest::newRow("integer") << I << "\"-42\"" << "-42";
        QTest::newRow("integer, truncated") << I << "\"12.7\"" << "12";
        // Unlike a number field, an integer field stops at the comma: "1,234" gives 1. A fraction
        // is cut off, not rounded, as the row before shows with 12.7 and 12.
        QTest::newRow("integer, comma") << I << "\"1,234\"" << "1";
        // Too large for an int, so the value is held at the largest one, 2147483647, and does not
        // wrap round.
        QTest::newRow("integer, too large") << I << "\"1e+21\"" << "2147483647";
        QTest::newRow("integer, empty") << I << "\"\"" << "7";
        // The order is month, day, year, with slashes or dots between them. A dash stands for an
        // unknown part and is stored as 0.
        QTest::newRow("date") << Dt << "\"03/15/2020\"" << QString::number(D::sfieldDate::pack(2020, 3, 15));
        QTest::newRow("date, dots") << Dt << "\"3.15.2020\"" << QString::number(D::sfieldDate::pack(2020, 3, 15));
        QTest::newRow("date, year only") << Dt << "\"-/-/2020\"" << QString::number(D::sfieldDate::pack(2020, 0, 0));
        // A single part is not taken as a year: the cell sets nothing, and the template's
        // 2001-02-03 stays.
        QTest::newRow("date, one part") << Dt << "\"2020\"" << QString::number(D::sfieldDate::pack(2001, 2, 3));
        QTest::newRow("string, quotes") << S << "\"He said \"\"hi\"\"\"" << "He said \"hi\"";
        // Of the four quotes the outer two enclose the cell and the inner two are one escaped
        // quote. The next row has six, which leave two.
        QTest::newRow("string, one quote") << S << "\"\"\"\"" << "\"";
        QTest::newRow("string, two quotes") << S << "\"\"\"\"\"\"" << "\"\"";
        // A cell that does not open with a quote keeps every quote as written.
        QTest::newRow("string, unquoted pair") << S << "ab\"\"" << "ab\"\"";
        QTest::newRow("string, quote inside an unquoted cell")
            << S << QString::fromUtf8("37\u00b036'37.8\"N") << QString::fromUtf8("37\u00b036'37.8\"N");
        QTest::newRow("string, empty") << S << "\"\"" << "tmpl";
        // Both kinds of line break are kept as written inside a quoted cell; they are not brought
        // to one form.
        QTest::newRow("text, line breaks") << T << "\"one\r\ntwo\nthree\"" << "one\r\ntwo\nthree";
        QTest::newRow("category") << C << QString::fromUtf8("\"\u00d6sterreich\"") << QString::fromUtf8("\u00d6sterreich");
        QTest::newRow("fixed category, not in its list") << F << "\"Mint\"" << "Mint";
        // Tags are added to the template's, so its id 2 stays in front. Red then adds 0 and green
        // adds 1; the empty name between the semicolons and the last name add no further id. Case,
        // blanks and tabs around a name do not matter, as "  GREEN   ;\tred " shows with 2,1,0.
        QTest::newRow("tags") << G << "\"Red; green;; yellow\"" << "2,0,1";
        QTest::newRow("tags, as exported") << G << "\"green; blue; \"" << "2,1";
        QTest::newRow("tags, blanks") << G << "\"  GREEN   ;\tred \"" << "2,1,0";
        QTest::newRow("tags, empty") << G << "\"\"" << "2";
        // Stars are counted, plain or black, with blanks between them passed over; a cell holding
        // a number gives that number, a negative one included.
        QTest::newRow("rating, stars") << R << "\"***\"" << "3";
        QTest::newRow("rating, black stars and blanks") << R << QString::fromUtf8("\"\u2605 \u2605\"") << "2";
        QTest::newRow("rating, number") << R << "\"4\"" << "4";
        QTest::newRow("rating, negative") << R << "\"-1\"" << "-1";
        // This type takes nothing from the cell and nothing from the template, which holds 7: with
        // text or without, the result is -1.
        QTest::newRow("type 12") << Tw << "\"whatever\"" << "-1";
        QTest::newRow("type 12, empty") << Tw << "\"\"" << "-1";
        QTest::newRow("authors") << A << "\"Ann Lee\"" << "Ann Lee";
        // Semicolons part the names, so the comma inside "Berg, Hans" belongs to the name. Blanks
        // around a name are cut and empty names dropped.
        QTest::newRow("authors, as exported") << A << "\"Berg, Hans; Brown, Ingrid\"" << "Berg, Hans|Brown, Ingrid";
        QTest::newRow("authors, blanks and empty names") << A << "\" Ann Lee ;; Bo Ek;\"" << "Ann Lee|Bo Ek";
        QTest::newRow("authors, empty") << A << "\"\"" << "";
        QTest::newRow("location") << L << "\"48.8566; -2.3522\"" << "48.8566;-2.3522";
        // The longer digits read to the same double as -33.86882, so the shortest text is what
        // comes out.
        QTest::newRow("location, exact digits") << L << "\"-33.868820000000001; 151.20929\""
                                                << "-33.86882;151.20929";
        QTest::newRow("location, comma") << L << "\"-33.86, -151.2\"" << "-33.86;-151.2";
        // Letters are passed over and give no sign: the S for south does not make 33.9 negative.
        QTest::newRow("location, letters") << L << "\"S 33.9 E 18.4\"" << "33.9;18.4";
        // A location needs two numbers. With one, or with "nan" in place of one, the cell sets
        // nothing and the template's 1;2 stays.
        QTest::newRow("location, one number") << L << "\"12\"" << "1;2";
        QTest::newRow("location, nan") << L << "\"nan; 5\"" << "1;2";
        QTest::newRow("time") << Tm << "\"13:05\"" << QString::number(D::sfieldTime::pack(13, 5, 0));
        QTest::newRow("time, not a time") << Tm << "\"25:00\"" << "-65793";
        QTest::newRow("time, empty") << Tm << "\"\"" << QString::number(D::sfieldTime::pack(1, 2, 0));
    }
    void cellValues()
    {
        QFETCH(int, type);
        QFETCH(QString, cell);
        QFETCH(QString, value);
        Importer e;
        e.makeCollection({{type, "k", "K"}});
        D::slinedata *t = e.templ();
        // The setters are called whatever the type, so the one that fits the field fills it. The
        // values, 7, "tmpl", tag 2 and location 1;2, are the ones the rows expect back where a
        // cell sets nothing.
        t->setNumberValue(0, 7);
        // Dates and times are stored packed, so the plain 7 would not be a proper value for them;
        // each gets a real one that the rows build again with the same pack call.
        t->setIntValue(0, type == D::FT_DATE ? D::sfieldDate::pack(2001, 2, 3)
                          : type == D::FT_TIME ? D::sfieldTime::pack(1, 2, 0)
                                               : 7,
                       type);
        t->setStringValue(0, "tmpl", type);
        t->setTags(0, {2});
        t->setLocation(0, 1, 2);
        e.refill();
        // A fixed delimiter keeps the split independent of the commas and semicolons in the cells.
        // The one cell with a tab in it is quoted.
        e.delimiter = "\t";
        QVERIFY(e.import("\"k\"\r\n\"K\"\r\n" + cell.toUtf8() + "\r\n"));
        // The whole list is compared, so an extra box before the closing one fails the test as
        // well.
        QCOMPARE(e.boxes, QStringList{imported(1)});
        QCOMPARE(e.records().size(), 1);
        QCOMPARE(valueText(e.records().first(), 0, type), value);
    }

    // The search copy of a text is folded only when the collection ignores diaeresis.
    void searchCopy_data()
    {
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::newRow("plain") << false;
        QTest::newRow("ignore diaeresis") << true;
    }
    void searchCopy()
    {
        QFETCH(bool, ignoreDiaeresis);
        Importer e;
        e.makeCollection({{D::FT_STRING, "s", "S"}, {D::FT_TEXT, "t", "T"}});
        if (ignoreDiaeresis)
            e.d()->doc.props.insert("Ignore diaeresis", "1");
        e.refill();
        const QString text = QString::fromUtf8("Caf\u00e9 Z\u00fcrich");
        QString folded = text;
        foldSearchText(folded);
        // Guards the test itself: were folding to leave this text unchanged, both rows would pass
        // without telling the two settings apart.
        QVERIFY(folded != text);
        QVERIFY(e.import(("s,t\r\nS,T\r\n" + text + "," + text + "\r\n").toUtf8()));
        for (int i : {0, 1}) {
            const int type = i == 0 ? D::FT_STRING : D::FT_TEXT;
            // The stored text keeps its accents in both rows; the setting changes the search copy
            // alone.
            QCOMPARE(e.records().first()->stringValue(i, type), text);
            QCOMPARE(e.records().first()->searchText(i, type), ignoreDiaeresis ? folded : text);
        }
    }

    // ---- Pictures ---------------------------------------------------------------------------

    // Cells naming pictures beside the CSV file ("%F" stands for the test's folder). Pictures
    // (real ones) and other files are made first; the template may hold pictures of its own.
    // The collection's picture folder is there, missing (made with the first picture), or
    // blocked by a file of its name (nothing can be stored). Pictures left out are told once,
    // in the closing message, after the items count.
    void pictures_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("otherFiles");
        QTest::addColumn<int>("templatePictures");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("leftOut");
        const QString there = QStringLiteral("there");
        QTest::newRow("photo.PNG") << "photo.PNG" << QStringList{"photo.PNG"} << QStringList() << 0 << there
                                   << QStringList{"photo"} << QString();
        // A name that is not a picture's is passed over in silence. It is not counted among the
        // pictures left out, unlike bad.jpg below, which has a picture's suffix but cannot be
        // read.
        QTest::newRow("notes.txt ignored") << "notes.txt\r\nphoto.PNG\r\n" << QStringList{"photo.PNG"}
                                           << QStringList{"notes.txt"} << 0 << there << QStringList{"photo"}
                                           << QString();
        // The picture's name drops the folder and everything from the first dot on, so
        // "sub/a.b.jpeg" becomes "a".
        QTest::newRow("name up to the first dot") << "sub/a.b.jpeg" << QStringList{"sub/a.b.jpeg"} << QStringList()
                                                  << 0 << there << QStringList{"a"} << QString();
        // The backslash belongs to the file name and is not an escape. A reader that took "\\r"
        // for a line end and dropped it would look for scanaw.jpg, which is therefore put there
        // without picture data.
        QTest::newRow("backslash and r") << "scan\\raw.jpg" << QStringList{"scan\\raw.jpg"} << QStringList{"scanaw.jpg"}
                                         << 0 << there << QStringList{"scan\\raw"} << QString();
        // The picture is made through "../elsewhere", seen from the folder of the CSV file, while
        // the cell names the same place by its full path.
        QTest::newRow("absolute path") << "%F/elsewhere/x.gif" << QStringList{"../elsewhere/x.gif"} << QStringList()
                                       << 0 << there << QStringList{"x"} << QString();
        QTest::newRow("after the template's") << "a.png\nb.png" << QStringList{"a.png", "b.png"} << QStringList() << 1
                                              << there << QStringList{"0", "a", "b"} << QString();
        // The template's 48 pictures and three from the cell would make 51. The list stops at 50,
        // so c.png is dropped, and the closing box says nothing about it.
        QTest::newRow("at most 50") << "a.png\nb.png\nc.png" << QStringList{"a.png", "b.png", "c.png"}
                                    << QStringList() << 48 << there << QStringList{"a", "b"} << QString();
        // bad.jpg exists but holds no picture and missing.png does not exist; both count under the
        // same reason, giving 2, and photo.png after them still comes in.
        QTest::newRow("refused, the import goes on")
            << "bad.jpg\r\nmissing.png\r\nphoto.png\r\n" << QStringList{"photo.png"} << QStringList{"bad.jpg"} << 0
            << there << QStringList{"photo"} << "2 pictures were left out: they cannot be read or are too large.";
        QTest::newRow("no picture folder: made") << "a.png\nb.png" << QStringList{"a.png", "b.png"} << QStringList()
                                                 << 0 << "missing" << QStringList{"a", "b"} << QString();
        // The two reasons are counted apart and told on lines of their own, the folder first. The
        // readable a.png and b.png fail on the folder, bad.jpg on its content, and a count of one
        // has its own wording.
        QTest::newRow("picture folder cannot be made")
            << "a.png\nb.png\nbad.jpg" << QStringList{"a.png", "b.png"} << QStringList{"bad.jpg"} << 0 << "blocked"
            << QStringList()
            << "2 pictures were left out: the picture folder %F/coll/ cannot be written.\n"
               "1 picture was left out: it cannot be read or is too large.";
    }
    void pictures()
    {
        QFETCH(QString, cell);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, otherFiles);
        QFETCH(int, templatePictures);
        QFETCH(QString, folder);
        QFETCH(QStringList, names);
        QFETCH(QString, leftOut);
        Importer e;
        e.makeCollection({{D::FT_IMAGELIST, "images", "Images"}});
        for (int i = 0; i < templatePictures; ++i) {
            QImage image(8, 8, QImage::Format_RGB32);
            // The red value follows the number, so the template's pictures differ from one
            // another.
            image.fill(qRgb(i, 0, 0));
            e.templ()->appendImage(0, e.c->m_pStorage->addImage(image, QString::number(i)));
        }
        e.refill();
        const QString pictureFolder = e.dir.filePath("coll");
        // Both "missing" and "blocked" need the folder gone; "blocked" then puts a plain file in
        // its place, which keeps a folder of that name from being made.
        if (folder != QLatin1String("there"))
            QVERIFY(QDir(pictureFolder).removeRecursively());
        if (folder == QLatin1String("blocked"))
            QVERIFY(writeFile(pictureFolder, "a file where the folder belongs"));
        int colour = 0;
        for (const QString &name : pictures) {
            QDir().mkpath(QFileInfo(e.in(name)).absolutePath());
            // The green value rises by 20 with each picture, so no two files of a row hold the
            // same image.
            QVERIFY2(writePicture(e.in(name), qRgb(200, colour += 20, 0)), qPrintable(name));
        }
        for (const QString &name : otherFiles)
            QVERIFY(writeFile(e.in(name), "not a picture"));
        const QString root = e.dir.path();
        QString quoted = cell;
        // The folder is filled in before the quotes are doubled, so a quote in either is escaped.
        // The cell is written in quotes below, which is what lets its line breaks part the picture
        // names and not the rows.
        quoted.replace("%F", root).replace("\"", "\"\"");
        QVERIFY(e.import(("images\r\nImages\r\n\"" + quoted + "\"\r\n").toUtf8()));

        QString closing = imported(1);
        // The message shows the folder with the platform's own separators, while the CSV cell is
        // given the path with slashes.
        if (!leftOut.isEmpty())
            closing += '\n' + QString(leftOut).replace("%F", QDir::toNativeSeparators(root));
        QCOMPARE(e.boxes, QStringList{closing});
        QCOMPARE(QFileInfo(pictureFolder).isDir(), folder != QLatin1String("blocked"));
        const D::slinedata *r = e.records().first();
        const QList<idNameImg> images = r->imageList(0);
        QStringList got;
        for (const idNameImg &image : images)
            got << image.name;
        const QStringList expected = templatePictures > 2 ? QStringList() : names;
        // With many template pictures only the names after them are listed in the row: 48 are
        // skipped, and the remaining two must be a and b.
        if (templatePictures > 2) {
            QCOMPARE(images.size(), 50);
            QCOMPARE(got.mid(templatePictures), names);
        } else {
            QCOMPARE(got, expected);
        }
        // Every picture is a file of the store's own, the template's copied for the item.
        const QList<idNameImg> templates = e.templ()->imageList(0);
        for (const idNameImg &image : images) {
            QVERIFY(QFile::exists(e.c->m_pStorage->imageFilePath(image.id)));
            for (const idNameImg &t : templates)
                QVERIFY(image.id != t.id);
        }
    }

    // A JPEG the store keeps as it is comes in byte for byte, so an export and an import again
    // give back the very file: exported and imported twice, no loss of quality.
    void jpegKeptThroughRoundTrips()
    {
        const QList<Field> fields{{D::FT_STRING, "title", "Title"}, {D::FT_IMAGELIST, "images", "Images"}};
        QImage picture(120, 80, QImage::Format_RGB32);
        // Colours that change from pixel to pixel make a second JPEG compression very likely to
        // show in the bytes, which one flat colour might not. The red and green values end at 238
        // and 237, within a byte.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
        QTemporaryDir source;
        QImageWriter writer(source.filePath("scan.jpg"), "jpeg");
        writer.setQuality(70);
        QVERIFY(writer.write(picture));
        const QByteArray original = readFile(source.filePath("scan.jpg"));
        QVERIFY(!original.isEmpty());
        QVERIFY(writeFile(source.filePath("items.csv"), "title,images\r\nT,I\r\none,scan.jpg\r\n"));

        // Each collection imports the previous one's file, then exports; the boxes answer the
        // collection made last.
        std::unique_ptr<Importer> rounds[3];
        // Starts at the handmade file and is moved on to each round's export. All rounds stay
        // alive until the end, because a round reads from the temporary folder of the one before.
        QString from = source.filePath("items.csv");
        for (std::unique_ptr<Importer> &round : rounds) {
            round = std::make_unique<Importer>();
            Importer &e = *round;
            e.makeCollection(fields);
            e.refill();
            // The path is set and the command called directly, since import() would write over the
            // exported file that is to be read.
            e.path = from;
            e.c->OnImportCSV();
            QCOMPARE(e.boxes, QStringList{imported(1)});
            const QList<idNameImg> images = e.records().value(0)->imageList(1);
            QCOMPARE(images.size(), 1);
            QVERIFY2(readFile(e.c->m_pStorage->imageFilePath(images.first().id)) == original,
                     "the picture changed on its way in");
            // The export gets a folder of its own, so a JPEG found there can only have come from
            // the export and not from the collection's picture folder.
            e.exportPath = e.dir.filePath("out/items.csv");
            e.delimiter = ",";
            QVERIFY(QDir().mkpath(e.dir.filePath("out")));
            e.c->OnExportCSV();
            const QStringList exported = QDir(e.dir.filePath("out")).entryList({"*.jpg"});
            QCOMPARE(exported.size(), 1);
            QVERIFY2(readFile(e.dir.filePath("out/" + exported.first())) == original,
                     "the picture changed on its way out");
            from = e.exportPath;
        }
    }

    // ---- Reading the file -------------------------------------------------------------------

    // Delimiters, encodings, line ends and quoting, into the title and price collection.
    void reading_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("items");
        const QString zurich = QString::fromUtf8("Z\u00fcrich \u20ac");
        const QString text = "title,price\r\nTitle,Price\r\n\"" + zurich + "\",\"2.5\"\r\n";
        QTest::newRow("auto: semicolon") << "UTF-8"
                                         << "Auto" << QByteArray("title;price\r\nT;P\r\n\"a\";\"1.5\"\r\n")
                                         << QStringList{"a|1.5"};
        QTest::newRow("auto: comma") << "UTF-8"
                                     << "Auto" << QByteArray("\"title\",\"price\"\r\nT,P\r\na,\"1,5\"\r\n")
                                     << QStringList{"a|1.5"};
        // The item proves which delimiter was taken: split at the tab, the second key is
        // "price,x", which names no field, so the price stays 0 instead of 3. The next row does
        // the same for semicolon against comma.
        QTest::newRow("auto: tab before comma") << "UTF-8"
                                                << "Auto" << QByteArray("title\tprice,x\r\nT\tP\r\na\t3\r\n")
                                                << QStringList{"a|0"};
        QTest::newRow("auto: semicolon before comma") << "UTF-8"
                                                      << "Auto" << QByteArray("title;price,x\r\nT;P\r\na;3\r\n")
                                                      << QStringList{"a|0"};
        // With no delimiter in the key line the file has one column, so "a,b;c" stays whole in the
        // title.
        QTest::newRow("auto: none gives tab") << "UTF-8"
                                              << "Auto" << QByteArray("title\r\nT\r\na,b;c\r\n")
                                              << QStringList{"a,b;c|0"};
        // The delimiter is sought in the key line alone. By commas the name line here is a single
        // cell against two keys, and the import still goes through: the name line is not held to
        // the cell count that the item lines must keep.
        QTest::newRow("auto: second line not counted")
            << "UTF-8"
            << "Auto" << QByteArray("title,price\r\nT;P;Q;R\r\na,4\r\n") << QStringList{"a|4"};
        QTest::newRow("chosen semicolon") << "UTF-8"
                                          << ";" << QByteArray("title;price\r\nT;P\r\na,b;4\r\n")
                                          << QStringList{"a,b|4"};
        QTest::newRow("chosen tab") << "UTF-8"
                                    << "\t" << QByteArray("title\tprice\r\nT\tP\r\na;b\t4\r\n")
                                    << QStringList{"a;b|4"};
        // A byte order mark outweighs the encoding chosen in the dialog; this row and the next
        // three choose a wrong one on purpose.
        QTest::newRow("UTF-8 mark over Windows-1252")
            << "Windows-1252"
            << "," << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QStringList{zurich + "|2.5"};
        QTest::newRow("UTF-16LE mark over UTF-8")
            << "UTF-8"
            << "," << QByteArray("\xFF\xFE") + encoded(text, "UTF-16LE") << QStringList{zurich + "|2.5"};
        QTest::newRow("UTF-16BE mark over Windows-1251")
            << "Windows-1251"
            << "," << QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE") << QStringList{zurich + "|2.5"};
        QTest::newRow("UTF-16BE mark over UTF-16LE")
            << "UTF-16LE"
            << "," << QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE") << QStringList{zurich + "|2.5"};
        QTest::newRow("UTF-16, no mark: little-endian")
            << "UTF-16"
            << "Auto" << encoded(text, "UTF-16LE") << QStringList{zurich + "|2.5"};
        QTest::newRow("UTF-16BE, no mark") << "UTF-16BE"
                                           << "," << encoded(text, "UTF-16BE") << QStringList{zurich + "|2.5"};
        QTest::newRow("Windows-1252") << "Windows-1252"
                                      << "," << encoded(text, "Windows-1252") << QStringList{zurich + "|2.5"};
        // The file has no price column, so the price stays at 0 in this row and the next two.
        QTest::newRow("LF") << "UTF-8"
                            << "," << QByteArray("title\nT\na\nb\n") << QStringList{"a|0", "b|0"};
        QTest::newRow("CR") << "UTF-8"
                            << "," << QByteArray("title\rT\ra\rb\r") << QStringList{"a|0", "b|0"};
        // Blank lines are skipped wherever they stand, also between the two heading lines and with
        // mixed line ends, and do not become empty items.
        QTest::newRow("CR LF and blank lines")
            << "UTF-8"
            << "," << QByteArray("title\r\n\r\nT\r\n\r\na\r\n\r\n\n\rb\r\n\r\n") << QStringList{"a|0", "b|0"};
        QTest::newRow("no line break at the end")
            << "UTF-8"
            << "," << QByteArray("title,price\r\nT,P\r\na,1\r\nb,2") << QStringList{"a|1", "b|2"};
        // A quote that does not open the cell is plain text. The literals are split after \xb0
        // because a hex escape takes in all hex digits that follow, and would otherwise swallow
        // the 36 and the 22.
        QTest::newRow("quotes inside unquoted cells") << "UTF-8"
                                                      << ","
                                                      << QByteArray("title,price\r\nT,P\r\n37\xc2\xb0" "36'37.8\"N "
                                                                    "122\xc2\xb0" "22'30.6\"W,3\r\n12\" vinyl,\"1,5\"\r\n")
                                                      << QStringList{QString::fromUtf8("37\u00b036'37.8\"N 122\u00b022'30.6\"W|3"),
                                                                     "12\" vinyl|1.5"};
        // Blanks before the quote do not keep it from opening a quoted cell: the comma stays
        // inside, and the blank itself is kept in front of the text.
        QTest::newRow("blanks before a quoted cell") << "UTF-8"
                                                     << "," << QByteArray("title,price\r\nT,P\r\n \"a, b\",2\r\n")
                                                     << QStringList{" a, b|2"};
        QTest::newRow("quoted delimiter and line breaks")
            << "UTF-8"
            << "," << QByteArray("title,price\r\nT,P\r\n\"a,b\r\n\r\nc\",2\r\n") << QStringList{"a,b\r\n\r\nc|2"};
        // The second line is taken as the field names whatever it holds, so a file without that
        // line loses "a,1".
        QTest::newRow("no name line: first data line lost")
            << "UTF-8"
            << "," << QByteArray("title,price\r\na,1\r\nb,2\r\n") << QStringList{"b|2"};
        // "Title" does not match the key "title", so the title stays empty. The column is ignored
        // and the price is still read, because one matching key is enough.
        QTest::newRow("keys are case-sensitive") << "UTF-8"
                                                 << "," << QByteArray("Title,price\r\nT,P\r\nx,3\r\n")
                                                 << QStringList{"|3"};
        QTest::newRow("unknown key ignored") << "UTF-8"
                                             << "," << QByteArray("title,colour,price\r\nT,C,P\r\nx,red,3\r\n")
                                             << QStringList{"x|3"};
        QTest::newRow("only the heading lines") << "UTF-8"
                                                << "," << QByteArray("title,price\r\nT,P\r\n") << QStringList();
        QTest::newRow("only the key line") << "UTF-8"
                                           << "," << QByteArray("title,price\r\n") << QStringList();
        QTest::newRow("key line without line break") << "UTF-8"
                                                     << "," << QByteArray("title,price") << QStringList();
    }
    void reading()
    {
        QFETCH(QString, codec);
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, items);
        Importer e;
        e.makeTitlePrice();
        e.refill();
        e.codec = codec;
        e.delimiter = delimiter;
        QVERIFY(e.import(bytes));
        // No expected items means the box for an empty file; otherwise the number in the box must
        // match the row's list.
        QCOMPARE(e.boxes, QStringList{items.isEmpty() ? noItems() : imported(items.size())});
        QCOMPARE(e.titlesAndPrices(0), items);
        QCOMPARE(e.c->listWidget->dataGrid->rowCount(), items.size());
    }

    // ---- A file that does not read whole ----------------------------------------------------

    // The box names the file line; the collection, its item counter and its pictures are as
    // they were, and saved again it is the very same file.
    void malformed_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray head("title,price\r\nT,P\r\n");
        // The line named is the one where the quote opens, not the end of the file, where it is
        // found to be missing.
        QTest::newRow("unclosed quote") << "UTF-8" << head + "a,1\r\n\"b,2\r\nc,3\r\n"
                                        << "line 4: a quoted cell is never closed.";
        QTest::newRow("unclosed quote, CR line ends") << "UTF-8" << QByteArray("title\rT\ra\r\r\"b\rc\r")
                                                      << "line 5: a quoted cell is never closed.";
        QTest::newRow("short row at line 7") << "UTF-8" << head + "a,1\r\nb,2\r\n\r\nc,3\r\nd\r\ne,5\r\n"
                                             << "line 7: the number of cells (1) differs from the first line's (2).";
        QTest::newRow("long row") << "UTF-8" << head + "a,1,x\r\n"
                                  << "line 3: the number of cells (3) differs from the first line's (2).";
        QTest::newRow("short last row without line break")
            << "UTF-8" << head + "a,1\r\nb" << "line 4: the number of cells (1) differs from the first line's (2).";
        QTest::newRow("short row after a quoted line break")
            << "UTF-8" << head + "\"a\r\nb\",1\r\nc\r\n" << "line 5: the number of cells (1) differs from the first line's (2).";
        QTest::newRow("bad UTF-8 byte") << "UTF-8" << head + "a,1\r\nb\xff,2\r\nc,3\r\n"
                                        << "line 4: the text cannot be read as UTF-8.";
        QTest::newRow("bad UTF-8 byte after a quoted line break")
            << "UTF-8" << head + "\"a\nb\",1\nc,2\n\xc3(,3\n" << "line 6: the text cannot be read as UTF-8.";
        QTest::newRow("cut UTF-8 character at the end")
            << "UTF-8" << head + "a,1\r\nb,\xc3" << "line 4: the text cannot be read as UTF-8.";
        QTest::newRow("odd UTF-16 byte at the end")
            << "UTF-8" << QByteArray("\xFF\xFE") + encoded("title,price\r\nT,P\r\na,1\r\n", "UTF-16LE") + "x"
            << "line 4: the text cannot be read as UTF-16LE.";
        QTest::newRow("byte Windows-1253 has no letter for")
            << "Windows-1253" << head + "a,1\r\n\xff,2\r\n" << "line 4: the text cannot be read as Windows-1253.";
    }
    void malformed()
    {
        QFETCH(QString, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Importer e;
        e.makeCollection({{D::FT_STRING, "title", "Title"},
                          {D::FT_NUMBER, "price", "Price"},
                          {D::FT_IMAGELIST, "images", "Images"}});
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The template holds a picture that new items would get a copy of. An import that built
        // items before finding the fault would therefore show in the image counter and in the
        // folder's files.
        e.templ()->appendImage(2, e.c->m_pStorage->addImage(image, "front"));
        for (const char *title : {"one", "two"}) {
            D::slinedata *r = e.addItem();
            r->setStringValue(0, title, D::FT_STRING);
            r->setNumberValue(1, 1.5);
        }
        e.refill();
        e.c->OnChectDBToUStaticID();
        // The saved file is the reference for the comparison at the end, so it is written once all
        // items and pictures are in place.
        QVERIFY(e.c->saveDocument(false));
        const QString file = e.dir.filePath("coll.znt");
        const QByteArray before = readFile(file);
        QVERIFY(!before.isEmpty());
        const QStringList pictures = QDir(e.dir.filePath("coll")).entryList(QDir::Files);
        const int nextItemId = e.d()->doc.nextItemId;
        const int nextImageId = e.c->m_pStorage->nextImageId;
        QVERIFY(!e.d()->modified);
        // Made after the setup, so it counts the import's stages alone.
        QSignalSpy stages(e.c.get(), &CCollector::csvImportStageEnded);

        e.codec = codec;
        e.delimiter = ",";
        QVERIFY(e.import(bytes));
        QCOMPARE(e.boxes, QStringList{"Error|" + message + "\nNothing was imported."});
        QCOMPARE(e.records().size(), 2);
        QCOMPARE(e.d()->doc.nextItemId, nextItemId);
        QCOMPARE(e.c->m_pStorage->nextImageId, nextImageId);
        QCOMPARE(QDir(e.dir.filePath("coll")).entryList(QDir::Files), pictures);
        QVERIFY(!e.d()->modified);
        // One stage only: the file was chosen but never reported as parsed, so the faults are
        // found before any item is built.
        QCOMPARE(stages.size(), 1);
        QCOMPARE(stages.first().first().toInt(), int(CCollector::CsvFileChosen));
        // Automatic saving must be on again after a failed import too, not just after a complete
        // one.
        QVERIFY(!e.c->isAutoSaveSuspended());
        // Every save writes its number; counted from where the first one was, the bytes of the
        // second are the first's when the import changed nothing.
        e.d()->doc.props.remove(QStringLiteral("SaveNumber"));
        QVERIFY(e.c->saveDocument(false));
        QCOMPARE(readFile(file), before);
    }

    // ---- The command ------------------------------------------------------------------------

    // The new items come after the others with the next item ids, fresh static ids, the time
    // of the import, new icon keys, and the grid shows them.
    void newItems()
    {
        Importer e;
        e.makeCollection({{D::FT_STRING, "title", "Title"}, {D::FT_ICON, "icon", "Icon"}});
        for (const char *title : {"one", "two", "three"})
            e.addItem()->setStringValue(0, title, D::FT_STRING);
        e.refill();
        // Run before the ids are noted, so the list holds the ids the three old items are to keep
        // through the import.
        e.c->OnChectDBToUStaticID();
        QList<quint64> uids;
        for (const D::slinedata *r : e.records())
            uids << r->uid;
        const int nextItemId = e.d()->doc.nextItemId;
        QSignalSpy stages(e.c.get(), &CCollector::csvImportStageEnded);
        QSignalSpy icons(e.c.get(), &CCollector::thumbnailsRebuilt);
        const auto progressShown = [&e] {
            // Visibility is tested and not mere existence, since a progress window may still be a
            // child of the collector after it was hidden.
            for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>()) {
                if (progress->isVisible())
                    return true;
            }
            return false;
        };
        // The views are filled under the progress window, and the box comes over a filled grid.
        bool progressWhileFilling = false;
        connect(e.c.get(), &CCollector::csvImportStageEnded, this, [&](int stage) {
            if (stage == CCollector::CsvViewsRefreshed)
                progressWhileFilling = progressShown();
        });
        // Both start values are the wrong answer, so the checks below fail if the box never comes
        // up.
        int rowsAtTheBox = -1;
        bool progressAtTheBox = true;
        e.onBox = [&] {
            rowsAtTheBox = e.c->listWidget->dataGrid->rowCount();
            progressAtTheBox = progressShown();
        };
        // A second of room on either side keeps the check of the items' time from failing on
        // rounding or a small clock step.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);

        QVERIFY(e.import("title,icon\r\nTitle,Icon\r\na,x\r\nb,y\r\nc,z\r\nd,w\r\n"));
        const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(1);

        // The order of the requests: the options first, then the file, then the closing box.
        QCOMPARE(e.kinds, (QStringList{"csvTransfer", "openFile", "info"}));
        QCOMPARE(e.title, QString("Import"));
        QCOMPARE(e.caption, QString("Import from file"));
        QCOMPARE(e.filter, QString("CSV Files (*.csv);;Text files(*.txt)"));
        QCOMPARE(e.startFolder, e.c->settings->documentsFolder());
        QCOMPARE(e.boxes, QStringList{imported(4)});
        QVERIFY(progressWhileFilling);
        QCOMPARE(rowsAtTheBox, 7);
        QVERIFY(!progressAtTheBox);
        QCOMPARE(e.titlesAndPrices(0).size(), 7);
        QCOMPARE(e.d()->doc.nextItemId, nextItemId + 4);
        QSet<quint64> seen;
        for (int i = 0; i < 7; ++i) {
            const D::slinedata *r = e.records().at(i);
            // The first three are the old items and keep their ids; from position 3 on come the
            // new ones, so position 3 has the title "a" and the id that was next before the
            // import.
            if (i < 3) {
                QCOMPARE(r->uid, uids.at(i));
            } else {
                QCOMPARE(r->stringValue(0, D::FT_STRING), QString(QChar('a' + i - 3)));
                QCOMPARE(r->id, nextItemId + i - 3);
                QVERIFY(r->uid != 0);
                QVERIFY(r->dateTime >= start && r->dateTime <= end);
                QCOMPARE(r->dateTime.timeSpec(), Qt::UTC);
            }
            // Old and new ids go into one set, so a new item may not repeat an old item's id
            // either.
            QVERIFY(!seen.contains(r->uid));
            seen.insert(r->uid);
            QVERIFY(r->iconField(1).uid != 0);
        }
        QVERIFY(e.d()->modified);
        QCOMPARE(e.c->listWidget->dataGrid->rowCount(), 7);
        // The icons are rebuilt once for the whole import, not once for each item.
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first().first().toBool(), true);
        QList<int> order;
        for (const QList<QVariant> &s : stages)
            order << s.first().toInt();
        // The whole list is compared, so a stage that is left out, repeated or moved fails here.
        // The views come before the icons.
        QCOMPARE(order, (QList<int>{CCollector::CsvFileChosen, CCollector::CsvFileParsed, CCollector::CsvItemsBuilt,
                                    CCollector::CsvViewsRefreshed, CCollector::CsvIconsRebuilt}));
        QVERIFY(!e.c->isAutoSaveSuspended());
        for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>())
            QVERIFY(!progress->isVisible());
    }

    // A formula the template gives is worked out for each new item's own values.
    void formulasOfNewItems()
    {
        Importer e;
        e.makeCollection({{D::FT_NUMBER, "price", "Price"}, {D::FT_FORMULA, "calc", "Calc"}});
        e.templ()->setFormulaField(1, D::sfieldFormula(0, "", "", "f_price * 2", 0, "", "calc"));
        e.refill();
        // The 99 in the formula's column must have no effect: the results are 1.5 * 2 = 3 and -4 *
        // 2 = -8.
        QVERIFY(e.import("price,calc\r\nP,C\r\n1.5,99\r\n-4,99\r\n"));
        QCOMPARE(e.boxes, QStringList{imported(2)});
        QCOMPARE(e.records().at(0)->formulaField(1).value, 3.0);
        QCOMPARE(e.records().at(1)->formulaField(1).value, -8.0);
    }

    // A spreadsheet's own file, with one line of column titles over the items, names no field
    // in its first line: it is refused with the way to get the heading lines, and nothing is
    // added. One column that names a field is enough to import.
    void spreadsheetHeadingRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("added"); // -1: refused
        // The titles differ from the keys "title" and "price" by their capital letter, and that is
        // enough for no column to match. The mark at the start must not hide this by becoming part
        // of the first cell.
        QTest::newRow("BOM, semicolons") << QByteArray("\xEF\xBB\xBFTitle;Code;Price;Year\r\n"
                                                       "Penny Black;GB-1;5000;1840\r\n"
                                                       "Penny Red;GB-2;40;1841\r\n"
                                                       "Basel Dove;CH-1;9000;1845\r\n")
                                         << -1;
        QTest::newRow("commas") << QByteArray("Title,Price\nPenny Black,5000\nPenny Red,40\nBasel Dove,9000\n") << -1;
        QTest::newRow("one line of items") << QByteArray("Title,Price\nPenny Black,5000\n") << -1;
        // "price" matches and "Title" does not, so the item comes in without a title, as "|5000".
        QTest::newRow("one key of the collection") << QByteArray("Title,price\nT,P\nPenny Black,5000\n") << 1;
    }
    void spreadsheetHeadingRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, added);
        Importer e;
        e.makeTitlePrice();
        e.addItem()->setStringValue(0, "Mauritius", D::FT_STRING);
        e.refill();
        const int nextItemId = e.d()->doc.nextItemId;
        QVERIFY(e.import(bytes));
        if (added > 0) {
            QCOMPARE(e.boxes, QStringList{imported(added)});
            // Read from position 1, because the item that was there before stands at 0.
            QCOMPARE(e.titlesAndPrices(1), QStringList{"|5000"});
            return;
        }
        QCOMPARE(e.boxes,
                 QStringList{"Error|No column of the file's first line names a field of this collection.\n"
                             "The first line must hold the field keys and the second line the field names: export "
                             "the collection to CSV to get both, then put the items under them.\n"
                             "Nothing was imported."});
        QCOMPARE(e.titlesAndPrices(0), QStringList{"Mauritius|0"});
        QCOMPARE(e.d()->doc.nextItemId, nextItemId);
        QVERIFY(!e.d()->modified);
    }

    // A collection without items and a file without rows: the user is told, nothing changes.
    void noRowsIntoNoItems()
    {
        Importer e;
        e.makeTitlePrice();
        e.refill();
        QVERIFY(e.import("title,price\r\nT,P\r\n"));
        QCOMPARE(e.boxes, QStringList{noItems()});
        QVERIFY(e.records().isEmpty());
        QVERIFY(!e.d()->modified);
    }

    // Nothing is read when the options or the file chooser are closed; an empty file and a
    // file that cannot be opened say so.
    void dismissed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("options closed") << false << "items.csv" << QStringList{"csvTransfer"} << QStringList();
        QTest::newRow("no file chosen") << true << "" << QStringList{"csvTransfer", "openFile"} << QStringList();
        QTest::newRow("empty file") << true << "empty.csv" << QStringList{"csvTransfer", "openFile", "info"}
                                    << QStringList{noItems()};
        // The text for a missing file is taken from the system at run time, so the test does not
        // depend on its wording or language. @PATH@ is filled in by the test, as the folder does
        // not exist yet when the rows are made.
        QTest::newRow("missing file") << true << "missing.csv" << QStringList{"csvTransfer", "openFile", "info"}
                                      << QStringList{"Error|Can't open file!\n@PATH@\n" + qt_error_string(ENOENT)};
    }
    void dismissed()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, file);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, boxes);
        Importer e;
        e.makeTitlePrice();
        e.refill();
        // A readable file with one item is there in each row, so the rows that close a dialog show
        // that it is left unread, not that there was nothing to read.
        QVERIFY(writeFile(e.in("items.csv"), "title\r\nT\r\na\r\n"));
        QVERIFY(writeFile(e.in("empty.csv"), QByteArray()));
        e.confirm = confirm;
        e.path = file.isEmpty() ? QString() : e.in(file);
        e.c->OnImportCSV();
        QCOMPARE(e.kinds, kinds);
        // replaceInStrings changes the fetched list in place and returns it, so the path is in
        // before the comparison.
        QCOMPARE(e.boxes, boxes.replaceInStrings("@PATH@", e.path));
        QVERIFY(e.records().isEmpty());
        QVERIFY(!e.d()->modified);
    }

    // A file that is not a regular one, or larger than the import can hold, is refused before
    // a byte of it is read, and the collection stays as it was. Sizes as the file system has
    // them: the large files hold no data.
    void refusedBeforeReading_data()
    {
        QTest::addColumn<qint64>("size"); // -1: a named pipe
        QTest::addColumn<QString>("box");
        const QString tooLarge = "Error|This file is too large to import: %1 (at most 256Mb).\n@PATH@\nNothing was imported.";
        QTest::newRow("named pipe") << qint64(-1) << "Error|Can't open file!\n@PATH@\nThis is not a regular file.";
        // One byte over the bound is shown as 257Mb: the size is rounded up, so the message does
        // not claim that 256Mb is more than 256Mb.
        QTest::newRow("just over the limit") << CsvImportReader::kMaxFileBytes + 1 << tooLarge.arg("257Mb");
        // 3 * 2^29 is 1610612736 bytes, one and a half times 2^30, shown as 1.50Gb.
        QTest::newRow("more than one text holds") << (qint64(3) << 29) << tooLarge.arg("1.50Gb");
    }
    void refusedBeforeReading()
    {
        QFETCH(qint64, size);
        QFETCH(QString, box);
        Importer e;
        e.makeTitlePrice();
        e.addItem()->setStringValue(0, "kept", D::FT_STRING);
        e.refill();
        std::unique_ptr<NamedPipe> pipe;
        if (size < 0) {
            pipe = std::make_unique<NamedPipe>(e.path);
            QVERIFY(pipe->made());
        } else {
            // The file starts as a proper CSV and is then stretched, so its size is the reason for
            // the refusal.
            QVERIFY(writeFile(e.path, "title\r\nT\r\na\r\n"));
            QVERIFY(QFile::resize(e.path, size));
        }
        // Called directly: import() would write to the path first, and opening a pipe for writing
        // waits until someone reads.
        e.c->OnImportCSV();
        QCOMPARE(e.kinds, (QStringList{"csvTransfer", "openFile", "info"}));
        QCOMPARE(e.boxes, QStringList{QString(box).replace("@PATH@", e.path)});
        // Opening a pipe for reading blocks as long as nobody writes to it, so its kind has to be
        // found out before it is opened, or the program would hang.
        if (pipe)
            QVERIFY2(!pipe->released(), "the import waited on the pipe for a writer");
        QCOMPARE(e.titlesAndPrices(0), QStringList{"kept|0"});
        QVERIFY(!e.d()->modified);
    }

    // The bound holds for what is read, not only for the size the file claims: a link to one
    // of the system's files, which says 0 and never ends, is refused with the same words once
    // the bound is passed, and the collection stays as it was.
    void refusedWhileReading()
    {
        Importer e;
        e.makeTitlePrice();
        e.addItem()->setStringValue(0, "kept", D::FT_STRING);
        e.refill();
        QVERIFY(QFile::link("/proc/self/pagemap", e.path));
        // Makes sure the case is the intended one: with a size of 0 the check made before reading
        // lets the file through, and only the count of the bytes read can stop it.
        QCOMPARE(QFileInfo(e.path).size(), qint64(0));
        e.c->OnImportCSV();
        QCOMPARE(e.kinds, (QStringList{"csvTransfer", "openFile", "info"}));
        // The size told is that of the bytes read when the bound was passed, not the 0 the file
        // system gives, and the path is the link's own.
        QCOMPARE(e.boxes, QStringList{"Error|This file is too large to import: 257Mb (at most 256Mb).\n" + e.path
                                      + "\nNothing was imported."});
        QCOMPARE(e.titlesAndPrices(0), QStringList{"kept|0"});
        QVERIFY(!e.d()->modified);
    }

    // The ribbon's entry runs the import.
    void ribbonEntry()
    {
        Importer e;
        e.makeTitlePrice();
        e.refill();
        QVERIFY(writeFile(e.path, "title\r\nT\r\na\r\n"));
        // The import has run to its end when trigger returns, so the results can be compared
        // straight away.
        e.c->ribbon->importCsvAction()->trigger();
        QCOMPARE(e.boxes, QStringList{imported(1)});
        QCOMPARE(e.titlesAndPrices(0), QStringList{"a|0"});
    }

    // A collection handed over by a later start while the import runs is opened only once the
    // import has ended; the new items went into this collection.
    // While the items are built, the progress window's Cancel, or a close of the program's
    // window answered Yes to the question whether to stop the import, takes back every item
    // made so far with the pictures stored for it, and the close then goes on; a close answered
    // No lets the import finish and the program stay.
    void stoppedWhileBuilding_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("close, Yes") << "close" << false;
        QTest::newRow("close, No") << "close" << true;
    }
    void stoppedWhileBuilding()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        Importer e;
        e.makeCollection({{D::FT_STRING, "title", "Title"}, {D::FT_IMAGELIST, "images", "Images"}});
        e.addItem()->setStringValue(0, "before", D::FT_STRING);
        e.refill();
        // The answer to the question whether to stop: -1 is No and lets the import finish, 0 is
        // Yes.
        e.questionAnswer = kept ? -1 : 0;
        const int nextItemId = e.d()->doc.nextItemId;
        const int nextImageId = e.c->m_pStorage->nextImageId;
        const QStringList picturesBefore = QDir(e.dir.filePath("coll")).entryList(QDir::Files);
        QVERIFY(writePicture(e.in("p.png"), qRgb(200, 20, 0)));
        QByteArray csv = "title,images\r\nTitle,Images\r\n";
        // Enough rows, each with a picture to store, for the progress bar to move and events to be
        // handled well before the last item.
        const int rows = 3000;
        for (int i = 0; i < rows; ++i)
            csv += "item" + QByteArray::number(i) + ",p.png\r\n";
        QSignalSpy exit(e.c.get(), &CCollector::exitAfterJob);
        // -1 means not stopped yet. It later holds the number of items built at that moment, and
        // also keeps the stop from being tried twice.
        int stoppedAt = -1;
        // Once some items are built, from within the import's own event handling.
        QMetaObject::Connection hook = connect(e.c.get(), &CCollector::csvImportStageEnded, this, [&](int stage) {
            // The building starts after the file is parsed, so the other stages are of no use
            // here.
            if (stage != CCollector::CsvFileParsed)
                return;
            // Runs once the progress window is up.
            QTimer::singleShot(0, this, [&] {
            for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>())
                connect(progress->bar, &QProgressBar::valueChanged, this, [&, progress](int value) {
                    // A value below 1 is the bar being set up, before any progress.
                    if (value < 1 || stoppedAt >= 0)
                        return;
                    // Less the one item that was there before: 41 records mean 40 new ones.
                    stoppedAt = e.records().size() - 1;
                    if (how == "cancel") {
                        for (QPushButton *b : progress->findChildren<QPushButton *>())
                            if (b->isVisible() && b->text() == "Cancel")
                                b->click();
                    } else {
                        // The close is turned down for the moment with either answer. After a Yes
                        // it comes back through exitAfterJob, once the items are taken back.
                        QVERIFY(!e.c->OnExit());
                    }
                });
            });
        });
        QVERIFY(e.import(csv));
        // The hook works on this function's local variables and has done its part when the import
        // returns.
        disconnect(hook);
        QVERIFY2(stoppedAt > 0, "the import was not stopped while it built its items");
        // A stop after the last row would leave nothing of the building to interrupt, so the
        // taking back would not be put to the test.
        QVERIFY2(stoppedAt < rows, qPrintable(QString::number(stoppedAt)));
        if (how == "close") {
            QCOMPARE(e.boxes.first(), QString("Question|A job is still running. Stop it and close the program?"));
        }
        if (kept) {
            QCOMPARE(e.records().size(), rows + 1);
            QCOMPARE(e.boxes.last(), imported(rows));
            // Handles events for a moment, so that an exit signal sent late by mistake would still
            // be caught.
            QTest::qWait(50);
            QCOMPARE(exit.size(), 0);
            return;
        }
        QCOMPARE(e.titlesAndPrices(0), QStringList{"before|0"});
        QCOMPARE(e.d()->doc.nextItemId, nextItemId);
        QCOMPARE(QDir(e.dir.filePath("coll")).entryList(QDir::Files), picturesBefore);
        // The next import numbers its pictures from where this one started.
        QCOMPARE(e.c->m_pStorage->nextImageId, nextImageId);
        QCOMPARE(e.c->listWidget->dataGrid->rowCount(), 1);
        QVERIFY(!e.d()->modified);
        QVERIFY(!e.c->isAutoSaveSuspended());
        // A stopped import shows no closing box: after Cancel there is none at all, after a close
        // just the question.
        QCOMPARE(e.boxes.size(), how == "close" ? 1 : 0);
        // The signal may come after the import has returned, so it is waited for. After Cancel
        // none is expected, and the comparison holds at once.
        QTRY_COMPARE_WITH_TIMEOUT(exit.size(), how == "close" ? 1 : 0, 5000);
        // The close goes on with the usual question, no job in its way.
        QVERIFY(!e.c->runningJob);
        for (CProgressDialog *progress : e.c->findChildren<CProgressDialog *>())
            QVERIFY(!progress->isVisible());
    }

    // The hand-over arrives through a zero timer, which fires when the import first handles
    // events. The file name still being coll.znt right after the import shows that the request was
    // put off, and the wait at the end shows that it was not lost.
    void handOffWaitsForTheImport()
    {
        Importer e;
        e.makeTitlePrice();
        e.refill();
        const QString other = writeStringCollection(e.dir.filePath("other"), "other", 5);
        QVERIFY(!other.isEmpty());
        bool handed = false;
        QTimer::singleShot(0, e.c.get(), [&] {
            handed = true;
            // The same kind of payload a later start sends: the program's path first, then the
            // collection to open.
            e.c->listenUPDParam(HandOffPayload::encode({CCollector::programPath(), other}));
        });
        QVERIFY(e.import("title\r\nT\r\na\r\nb\r\n"));
        QVERIFY2(handed, "the import never let events through");
        QCOMPARE(e.d()->currentFileName(), QString("coll.znt"));
        QCOMPARE(e.titlesAndPrices(0), (QStringList{"a|0", "b|0"}));
        QTRY_COMPARE_WITH_TIMEOUT(e.d()->currentFileName(), QString("other.znt"), 10000);
    }

    // ---- Export, then import ----------------------------------------------------------------

    // Every field type's values come back from the export's file, numbers and coordinates
    // exactly, in every encoding and with every delimiter.
    void roundTrip_data()
    {
        // The same texts go through each encoding, so they must keep to characters Windows-1252
        // has too; the euro sign and the umlauts used below do.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("UTF-8 ,") << "UTF-8"
                                 << ",";
        QTest::newRow("UTF-16 ;") << "UTF-16"
                                  << ";";
        QTest::newRow("UTF-16BE tab") << "UTF-16BE"
                                      << "\t";
        QTest::newRow("Windows-1252 ,") << "Windows-1252"
                                        << ",";
    }
    void roundTrip()
    {
        QFETCH(QString, codec);
        QFETCH(QString, delimiter);
        // The setters below address the fields by their position in this list, so a field added in
        // the middle shifts them all. The quotes in one field's name make the name line need
        // escaping as well.
        const QList<Field> fields{{D::FT_NUMBER, "num", "Number"},       {D::FT_INTEGER, "int", "Integer"},
                                  {D::FT_DATE, "date", "Date"},          {D::FT_STRING, "title", "Title \"main\""},
                                  {D::FT_TEXT, "notes", "Notes"},        {D::FT_IMAGELIST, "images", "Images"},
                                  {D::FT_CATEGORY, "country", "Country"}, {D::FT_FIXEDCATEGORY, "cond", "Condition"},
                                  {D::FT_TAGS, "tags", "Tags"},          {D::FT_RATING, "stars", "Rating"},
                                  {D::FT_LOCATION, "place", "Location"}, {D::FT_TIME, "time", "Time"},
                                  {D::FT_AUTHORS, "designer", "Designer"}};
        Importer from;
        from.makeCollection(fields);
        // Ratings of 0 are written as empty cells, which keep the template's value.
        from.templ()->setRatingValue(9, 0);
        // The first text holds each of the delimiters, a pair of quotes and a line break at once;
        // the others are a lone quote, two quotes, nothing, and a character outside ASCII.
        const QStringList texts{"He said \"hi\", twice;\tthen\r\nleft", "\"", "\"\"", "", QString::fromUtf8("\u20ac 5")};
        // 0.1 + 0.2 needs all 17 digits to come back exactly, and the very large and very small
        // values are written with an exponent.
        const QList<double> numbers{1234567.89, -5, 1e21, 0.1 + 0.2, -1e-7};
        for (int n = 0; n < texts.size(); ++n) {
            D::slinedata *r = from.addItem();
            r->setNumberValue(0, numbers.at(n));
            r->setIntValue(1, n == 1 ? -42 : n * 1000, D::FT_INTEGER);
            r->setDateValue(2, n == 2 ? D::sfieldDate::pack(1999, 0, 0) : D::sfieldDate::pack(2020, 3, n + 1));
            r->setStringValue(3, texts.at(n), D::FT_STRING);
            // Shifted by one, so title and notes differ within an item and swapped columns would
            // show; the last item takes the first text.
            r->setStringValue(4, texts.at((n + 1) % texts.size()), D::FT_TEXT);
            if (n < 2) {
                QImage image(20, 10, QImage::Format_RGB32);
                image.fill(n ? Qt::blue : Qt::green);
                r->appendImage(5, from.c->m_pStorage->addImage(image, "p"));
            }
            r->setCategoryValue(6, QString::fromUtf8("\u00d6sterreich ") + QString::number(n));
            r->setFixedCategoryValue(7, n % 2 ? "Mint" : "Used");
            // The first item's ids are not in rising order, and the comparison keeps the order, so
            // the import has to restore it.
            r->setTags(8, n == 0 ? QList<int>{2, 0} : n == 1 ? QList<int>{1} : QList<int>());
            r->setRatingValue(9, n);
            // The differences are in general not short decimals, so they test that coordinates
            // keep their full digits.
            r->setLocation(10, -33.86882 - n, n % 2 ? -151.20929 : 2.35222);
            r->setTimeValue(11, D::sfieldTime::pack(n * 5, 59 - n, 0));
            r->setAuthors(12, n == 0   ? QStringList{"Berg, Hans", "Brown, Ingrid"}
                              : n == 1 ? QStringList{QString::fromUtf8("M\u00fcller, J\u00fcrgen")}
                                       : QStringList());
        }
        from.refill();
        from.codec = codec;
        from.delimiter = delimiter;
        from.exportPath = from.in("export.csv");
        from.c->OnExportCSV();
        // An export that succeeds shows no message box, so any text here is a failure.
        QCOMPARE(from.boxes, QStringList());

        // From here on the new importer's handler answers the dialogs; it is destroyed first and
        // gives the place back to the other one.
        Importer into;
        into.makeCollection(fields);
        // The first item's rating of 0 arrives as an empty cell, so this template has to hold 0 as
        // well for the two sides to agree.
        into.templ()->setRatingValue(9, 0);
        into.refill();
        into.codec = codec;
        into.delimiter = delimiter;
        into.path = from.exportPath;
        into.c->OnImportCSV();
        QCOMPARE(into.boxes, QStringList{imported(texts.size())});
        QCOMPARE(into.records().size(), from.records().size());
        for (int n = 0; n < texts.size(); ++n) {
            for (int i = 0; i < fields.size(); ++i) {
                const int type = fields.at(i).type;
                const D::slinedata *a = from.records().at(n);
                const D::slinedata *b = into.records().at(n);
                // Many values are compared within one row, so a failure has to name the item and
                // the field.
                const QString what = QStringLiteral("item %1, %2").arg(n).arg(fields.at(i).key);
                // For pictures the number alone is compared; that their bytes are kept is the
                // matter of jpegKeptThroughRoundTrips.
                if (type == D::FT_IMAGELIST)
                    QVERIFY2(a->imageCount(i) == b->imageCount(i), qPrintable(what));
                else
                    QVERIFY2(valueText(a, i, type) == valueText(b, i, type),
                             qPrintable(what + ": " + valueText(a, i, type) + " / " + valueText(b, i, type)));
            }
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it, or the program would not link.
ZT_TEST_WIDGETS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
