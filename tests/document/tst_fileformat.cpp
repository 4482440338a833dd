/*
 * Saves whole collections to memory, loads them into a second document and compares both as text.
 * buildRichCollection fills a document with all field types, documentText flattens it for
 * comparison, and ZntTestWriter lays down streams that the program's own writer does not produce:
 * older versions, wrong counts, foreign headers. Tests of failed loads share one pattern: take the
 * text before, load, and expect the same text after, since a refused file must not change the open
 * document. The field structure has to be set before records are initialised from it.
 * ParallelReading changes a static threshold, so it affects all documents while it lives.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "DocumentEnv.h"
#include "DocumentFixture.h"
#include "SearchFolding.h"
#include "StreamFixture.h"
#include "ZntTestWriter.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <climits>

using D = CDataFile;

namespace {

// One document with its folder and image store. Tests use two side by side, one as writer and one
// as reader. Loading passes the reader's own folder and path, so a test that needs the writer's
// image files has to call doc.load itself with the writer's paths.
struct Env : DocumentEnv
{

    // Saving does more than give bytes: it also sets the store's folders and, with keepThumbnails
    // false, prunes the thumbnail cache. With headOnly the records are left out, while the
    // template record and the filters are still written.
    QByteArray save(bool headOnly = false, bool keepThumbnails = true)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        doc.save(s, folder(), filePath(), headOnly, keepThumbnails);
        return bytes;
    }
    // Each call opens a new buffer at position 0, so the same bytes can be loaded again and again.
    // The LOAD_ code is passed on as it is, for the caller to compare.
    int load(const QByteArray &bytes, CProgressDialog *progress = nullptr)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        return doc.load(s, folder(), filePath(), progress);
    }
};

// foldSearchText changes its argument in place, so the text is taken by value and the caller's
// string stays as it was.
QString folded(QString text)
{
    foldSearchText(text);
    return text;
}

QImage solidImage(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Writes a condition and, by recursion, its group members in brackets, so a group never reads like
// a flat list. A plain condition with logic 0, op 2, field 0 and value 1.5 gives
// "0/2/0/0/1.5/1.5[]". The two texts go into one arg call, so a percent sign in the first is not
// taken for a place marker.
QString conditionText(const D::sFormulaElement &c)
{
    QString t = QString("%1/%2/%3/%4/%5/%6[").arg(c.logic).arg(c.op).arg(c.fieldIndex).arg(c.caseSensitive).arg(c.value, c.foldedValue);
    for (const D::sFormulaElement &s : c.subConditions)
        t += conditionText(s) + ";";
    return t + "]";
}

// Every stored value of a record, written out by type (item ids and thumbnails left out).
QString recordText(const D &d, const D::slinedata *r, bool searchCopies)
{
    // Values are fetched by index, type and key, as the structure names them, so a node that does
    // not fit its column would show up as a different text.
    QString t = r->dateTime.toString(Qt::ISODateWithMs) + "|" + QString::number(r->uid);
    for (int i = 0; i < d.doc.docHeader.size(); ++i) {
        const QString key = d.doc.docHeader.at(i).key;
        const int type = d.doc.docHeader.at(i).type;
        t += "|";
        switch (type) {
        // 17 significant digits tell any two different doubles apart; the default of 6 would hide
        // a small loss in the stored value.
        case D::FT_NUMBER: t += QString::number(r->numberValue(i, type, key), 'g', 17); break;
        case D::FT_STRING:
        case D::FT_TEXT: t += r->stringValue(i, type, key) + (searchCopies ? "~" + r->searchText(i, type, key) : QString()); break;
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY: t += r->stringValue(i, type, key); break;
        case D::FT_IMAGELIST:
            for (const idNameImg &img : r->imageList(i, key))
                t += QString("%1:%2,").arg(img.id).arg(img.name);
            break;
        case D::FT_TAGS:
            // The comma after each id keeps lists apart: 1 and 2 give "1,2,", while a single 12
            // gives "12,".
            for (int id : r->intList(i, type, key))
                t += QString::number(id) + ",";
            break;
        case D::FT_ICON: t += QString("%1:%2").arg(r->intValue(i, type, key)).arg(r->iconField(i, key).uid); break;
        case D::FT_AUTHORS: t += r->authors(i, key).join(","); break;
        case D::FT_FORMULA: {
            // The formula's resultText is left out on purpose of comparison: it is not among the
            // values a record stores, but comes from evaluating the script.
            const D::sfieldFormula f = r->formulaField(i, nullptr, key);
            t += QString("%1:%2:%3:%4:%5").arg(f.value).arg(f.textValue, f.script).arg(f.auxInt).arg(f.auxText);
            break;
        }
        case D::FT_LOCATION: {
            const D::sfieldLocation p = r->locationField(i, key);
            t += QString("%1,%2").arg(p.latitude, 0, 'g', 17).arg(p.longitude, 0, 'g', 17);
            break;
        }
        // Takes the types whose value is a plain int: Integer, Date, Rating, Time and type 12.
        // Type 5, which has no node, lands here as well.
        default: t += QString::number(r->intValue(i, type, key)); break;
        }
    }
    return t;
}

// Everything a file stores, as text, for comparing documents; search copies (never
// stored) only when asked for.
QString documentText(const D &d, bool searchCopies = true)
{
    const D::sdocdata &x = d.doc;
    QString t;
    // QDebug puts quotes around strings, so neighbouring values cannot run together. Each
    // temporary QDebug hands its text to t when its statement ends, which keeps the later appends
    // in order. The picture counts by its size only, not by its pixels.
    QDebug(&t) << x.docName << x.cfuid << x.accessMode << x.password << x.docType << x.picture.size()
               << x.statSettings << x.cardSettings << x.cardTemplates << x.props << x.layouts << x.currentLayout
               << int(x.thumbSize) << x.statVersion << x.imageSize << d.headerFlag << x.rowHeight << x.curTempl
               << x.dateFormat.numberMode << x.dateFormat.currencyPosition << x.dateFormat.currencySymbol
               << x.dateFormat.dateFormat << x.sortState << x.viewAction << int(x.previewQuality) << x.titleField;
    for (const D::sheaderdata &h : x.docHeader) {
        QDebug(&t) << h.type << h.caption << h.key << h.label << h.values << h.extraText << h.align << h.props;
        // intSlot gives a pointer to the integer of that slot number, so one loop covers them all
        // without naming the members. buildRichCollection fills them through the same loop.
        for (int s = D::sheaderdata::FIRST_INT_SLOT; s <= D::sheaderdata::LAST_INT_SLOT; ++s)
            t += QString::number(*h.intSlot(s)) + ",";
    }
    for (const D::sForm &f : x.forms)
        QDebug(&t) << f.name << f.icon.isNull() << f.icon.availableSizes();
    if (x.templateRecord)
        t += "\nT " + recordText(d, x.templateRecord, searchCopies);
    for (const D::slinedata *r : x.records)
        t += "\nR " + recordText(d, r, searchCopies);
    for (const D::sFilter &f : x.filters) {
        t += "\nF " + f.name;
        for (const D::sFormulaElement &c : f.conditions)
            t += conditionText(c);
    }
    return t;
}

// initRecordFields builds the nodes from the document's current structure and gives the record its
// id, so docHeader must be complete by then. Once appended, the record belongs to the document;
// one that is not appended must be freed by the test.
D::slinedata *addRecord(D &d)
{
    auto *r = new D::slinedata;
    d.initRecordFields(r);
    d.doc.records.append(r);
    return r;
}

// Field order of everyFieldType(): the indexes used below.
enum { NUM, INT, DATE, STR, TEXT, NONE5, IMGS, CAT, FIXCAT, TAGS, RATING, ICON, T12, AUTH, FORM, LOC, TIME };

// Most values depend on n, so records that were swapped or read out of step give a different text.
// NONE5 is skipped because that type has no node to hold a value.
void fillRecord(D &d, D::slinedata *r, int n, const QList<idNameImg> &images)
{
    r->setNumberValue(NUM, 1.25 + n);
    r->setIntValue(INT, -7 * n, D::FT_INTEGER);
    r->setDateValue(DATE, D::sfieldDate::pack(1999 + n, 12, 31));
    r->setStringValue(STR, QString::fromUtf8("Österreich Nr. %1").arg(n), D::FT_STRING);
    r->setStringValue(TEXT, QString::fromUtf8("Zähnung %1\nline two").arg(n), D::FT_TEXT);
    r->setImageList(IMGS, images);
    r->setCategoryValue(CAT, "Europe");
    r->setFixedCategoryValue(FIXCAT, "Mint");
    r->setTags(TAGS, {n, 40 + n});
    r->setRatingValue(RATING, 4);
    r->setIntValue(ICON, 3, D::FT_ICON);
    // The id needs more than 32 bits, so a reader or writer that narrows it to an int would be
    // noticed. It is stored next to the icon's int value, which is set separately above.
    r->setIconUid(ICON, qint64(0x123456789aLL) + n);
    r->setIntValue(T12, 9, D::FT_12);
    r->setAuthors(AUTH, {"Kim, A.", "Lee, B."});
    // The stored value is what the formula gives, so that evaluating it on reading keeps it.
    r->setFormulaField(FORM, D::sfieldFormula((1.25 + n) * 2, "", "txt", "f_f0 * 2", n, "aux", ""));
    r->setLocation(LOC, 48.2082 + n, -16.3738);
    r->setTimeValue(TIME, D::sfieldTime::pack(13, 45, n));
    r->uid = 1000 + quint64(n);
    Q_UNUSED(d);
}

// foldedValue starts equal to value because that is what a load gives when folding is off. With it
// left empty, a saved and reloaded filter would not compare equal to its source.
D::sFormulaElement condition(int logic, int op, int field, bool cs, const QString &value)
{
    D::sFormulaElement c;
    c.logic = logic;
    c.op = op;
    c.fieldIndex = field;
    c.caseSensitive = cs;
    c.value = value;
    c.foldedValue = value;
    return c;
}

// Every field type, images, filters with a group, forms, layouts and properties.
void buildRichCollection(Env &e, int records = 3)
{
    // Fills the document in a fixed order: structure first, then the template record, the records,
    // and last the filters, whose conditions name fields by their index. Values differ from what a
    // new document would plausibly hold, so that a part lost on the way is noticed.
    D &d = e.doc;
    d.doc.docName = "Stamps of Europe";
    d.doc.cfuid = "a1b2-C3_d4";
    d.doc.accessMode = 1;
    d.doc.password = "scrambled";
    d.doc.docType = 7;
    d.doc.picture = solidImage(32, 24, Qt::red);
    d.doc.docHeader = makeHeader(everyFieldType());
    for (int i = 0; i < d.doc.docHeader.size(); ++i) {
        D::sheaderdata &h = d.doc.docHeader[i];
        // Gives each slot of each field its own number, as in 218 for slot 18 of field 2, so two
        // slots exchanged in the stream cannot go unnoticed.
        for (int s = D::sheaderdata::FIRST_INT_SLOT; s <= D::sheaderdata::LAST_INT_SLOT; ++s)
            *h.intSlot(s) = i * 100 + s;
        h.label = QString("label %1").arg(i);
        h.values = QStringList{"a", QString("v%1").arg(i)};
        h.extraText = QString("extra %1").arg(i);
        h.align = qint8(i % 3);
        h.props.insert("own", QString::number(i));
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::blue);
    d.doc.forms = {D::sForm{"Main", QIcon(pm)}, D::sForm{"Notes", QIcon()}};
    d.doc.statSettings = QStringList{"s1", "s2"};
    d.doc.cardSettings = QStringList{"0"};
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    d.doc.cardTemplates = {QByteArray("\0\1card", 6)};
    // "searchedString" alone does not switch on the folding of Text fields; that also takes
    // "Ignore diaeresis", which manyRecords and searchCopies add.
    d.doc.props = {{"k", "v"}, {"searchedString", "x"}};
    d.doc.layouts = QStringList{"Default|a", "Mine|b"};
    d.doc.currentLayout = 1;
    d.doc.thumbSize = 2;
    d.doc.statVersion = "3";
    d.doc.imageSize = QSize(1024, 768);
    d.headerFlag = true;
    d.doc.rowHeight = 30;
    d.doc.curTempl = "card";
    d.doc.dateFormat.numberMode = 1;
    d.doc.dateFormat.currencyPosition = 2;
    d.doc.dateFormat.currencySymbol = QString::fromUtf8("€");
    d.doc.dateFormat.dateFormat = "dd/MM/yyyy";
    // Uses a bit above the lower 16, so storing the state in a short integer would lose it.
    d.doc.sortState = 0x10003;
    d.doc.viewAction = 2;
    d.doc.previewQuality = 3;
    d.doc.titleField = 4;

    d.initRecordFields(d.doc.templateRecord);
    d.doc.templateRecord->setNumberValue(NUM, 0.5);
    d.doc.templateRecord->setStringValue(STR, "default", D::FT_STRING);
    // The template's stored value is 0.5 * 2 = 1.0, just what its script gives, so the evaluation
    // on loading leaves it unchanged.
    d.doc.templateRecord->setFormulaField(FORM, D::sfieldFormula(1.0, "", "", "f_f0 * 2", 0, "", ""));
    for (int n = 0; n < records; ++n) {
        QList<idNameImg> images;
        // Only the first three records get images, two each, so even a collection of 2500 records
        // puts no more than six into the store. One of each pair has an empty name, to carry that
        // case through the file as well.
        if (n < 3) {
            images.append(e.store.addImage(solidImage(40, 30, QColor(n * 60, 100, 50)), QString("front%1.jpg").arg(n)));
            images.append(e.store.addImage(solidImage(30, 40, Qt::green), QString()));
        }
        fillRecord(d, addRecord(d), n, images);
    }

    D::sFilter f1;
    f1.name = "Group";
    // A group is a condition with subConditions; its own op, field and value stay at 0 and empty.
    // The second filter has no conditions at all, so a count of 0 is stored and read back too.
    D::sFormulaElement group = condition(6, 0, 0, false, "");
    group.subConditions = {condition(0, 3, STR, true, "Öst"), condition(3, 1, CAT, false, "europe")};
    f1.conditions = {condition(0, 2, NUM, false, "1.5"), group};
    D::sFilter f2;
    f2.name = "Empty";
    d.doc.filters = {f1, f2};
}

QString localCacheRoot(CAppSettings &settings)
{
    return settings.localDataPath() + "/OrvaneZT/";
}

// A PNG whose header claims the given size (the pixel data is that of a 1 x 1 picture).
QByteArray pngClaiming(int w, int h)
{
    // A real 1 x 1 picture is encoded first and its header patched afterwards. The checksum has to
    // be renewed last, over the patched bytes, or a decoder could turn the file down for a wrong
    // checksum before it ever looks at the size.
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    solidImage(1, 1, Qt::white).save(&b, "PNG");
    // IHDR data starts at 16: width, height; its CRC follows the 13 data bytes at 29.
    auto put32 = [&png](int at, quint32 v) {
        // PNG numbers are big-endian, so the highest byte goes first: 200000 is 0x00030D40 and
        // becomes 00 03 0D 40.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, quint32(w));
    put32(20, quint32(h));
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) { // chunk type and data
        crc ^= quint8(png.at(i));
        // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    return png;
}

// Sets how many records a load needs before it reads them on several threads, for one scope.
struct ParallelReading
{
    // The member is initialised before the constructor's body runs, so it holds the old threshold
    // before the new one is set. A value of 1 makes even a single record take the threaded way,
    // and INT_MAX keeps loads on one thread.
    int saved = D::parallelReadMinRecords;
    explicit ParallelReading(int minRecords) { D::parallelReadMinRecords = minRecords; }
    ~ParallelReading() { D::parallelReadMinRecords = saved; }
};

// A collection of many records, large enough to be read in many batches; the texts repeat
// in some fields and not in others, as in a real catalogue.
QByteArray manyRecords(Env &e, int records, bool foldText)
{
    // Builds on the rich collection and then overwrites some values, so each record still has all
    // field types. Setting props here replaces the whole map, not just one entry.
    buildRichCollection(e, records);
    if (foldText)
        e.doc.doc.props = {{"Ignore diaeresis", "1"}, {"searchedString", "x"}};
    for (int n = 0; n < records; ++n) {
        D::slinedata *r = e.doc.doc.records.at(n);
        // Five categories repeat over all records, while the Text values below differ from each
        // other and grow from one to four repeats, which also makes record sizes uneven.
        r->setCategoryValue(CAT, QString::fromUtf8("Région %1").arg(n % 5));
        r->setStringValue(TEXT, QString::fromUtf8("Zähnung %1 ").arg(n).repeated(1 + n % 4), D::FT_TEXT);
        // Record 0 and each seventh after it get a null string. A null and an empty string have
        // different bytes, so the byte comparison after reloading would show if one became the
        // other.
        if (n % 7 == 0)
            r->setStringValue(STR, QString(), D::FT_STRING); // a null string
        r->dateTime = QDateTime::fromMSecsSinceEpoch(1600000000000LL + n * 1000LL, Qt::UTC);
    }
    return e.save();
}

} // namespace

class TestFileFormat : public QObject
{
    Q_OBJECT

private slots:
    void roundTripOfARichCollection()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save();
        QVERIFY(!bytes.isEmpty());
        // The writer's own structure is checked, not the loaded one: saving puts the document-wide
        // preview quality 3 and title field 4 into the properties of each field. Nothing in
        // buildRichCollection sets these keys.
        for (const D::sheaderdata &h : a.doc.doc.docHeader) {
            QCOMPARE(h.props.value("SUBVERSION"), QString("1"));
            QCOMPARE(h.props.value("PREVIEW_QUALITY"), QString("3"));
            QCOMPARE(h.props.value("TITLE_FIELD_NAME"), QString("4"));
        }

        Env b;
        QCOMPARE(b.load(bytes), int(D::LOAD_OK));
        // The writer's text is taken after saving, when its fields hold the added properties as
        // well; taken earlier it would differ. Search copies are left out because a load makes
        // them anew.
        QCOMPARE(documentText(b.doc, false), documentText(a.doc, false));
        QVERIFY(!b.doc.isOldVersion());
        QCOMPARE(b.doc.currentFileName(), QString("coll.znt"));
        QCOMPARE(b.doc.currentFolder(), b.dir.path());
        QCOMPARE(b.doc.doc.fileName, QString("coll"));
        // Ids are not stored but given on loading: 0 to the template record, then 1, 2, 3 in file
        // order.
        QCOMPARE(b.doc.doc.templateRecord->id, 0);
        for (int i = 0; i < b.doc.doc.records.size(); ++i)
            QCOMPARE(b.doc.doc.records.at(i)->id, i + 1);
        QVERIFY(!b.doc.isEmpty());
        QVERIFY(!b.doc.fieldSummaries.isEmpty());
        QCOMPARE(b.doc.doc.forms.at(0).icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));

        // The store follows the document.
        QCOMPARE(b.store.imageSettings.imagesPath(), b.folder() + "coll/");
        // The cache folder's name joins the collection id and the file's base name, so
        // "a1b2-C3_d4" and "coll" give "a1b2-C3_d4coll.cch/".
        QCOMPARE(b.store.imageSettings.cachePath(), localCacheRoot(b.settings) + "a1b2-C3_d4coll.cch/");
        QCOMPARE(b.store.imageSettings.maxImageSize, QSize(1024, 768));
        // The store's size class is not the document's number itself: thumbSize 2 arrives here as
        // 3.
        QCOMPARE(b.store.imageSettings.thumbSizeClass, 3);
    }

    void formulasAreEvaluatedOnReading()
    {
        Env a;
        buildRichCollection(a);
        // The stored value is made wrong while the script stays. If the load took the value from
        // the file, record 2 would show -1 instead of (1.25 + 2) * 2 = 6.5.
        D::slinedata *r = a.doc.doc.records.at(2);
        D::sfieldFormula stale = r->formulaField(FORM);
        stale.value = -1;
        r->setFormulaField(FORM, stale);
        Env b;
        QCOMPARE(b.load(a.save()), int(D::LOAD_OK));
        QCOMPARE(b.doc.doc.records.at(2)->formulaField(FORM).value, (1.25 + 2) * 2);
        QCOMPARE(b.doc.doc.records.at(2)->formulaField(FORM).script, QString("f_f0 * 2"));
    }

    void formulaValuesWithoutScriptOnReading_data()
    {
        QTest::addColumn<QString>("ownScript");
        QTest::addColumn<QString>("defaultScript");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("textValue");
        QTest::addColumn<QString>("resultText");
        // With neither an own script nor a default there is nothing to evaluate, so the number and
        // text from the file stay as they are.
        QTest::newRow("no script: stored value kept") << "" << "" << false << 7.5 << "stored" << "";
        QTest::newRow("no script, text result: stored text kept") << "" << "" << true << 7.5 << "stored" << "";
        // The default "1+1" stands in for the missing script and replaces the stored 7.5 by 2; the
        // stored text is not touched, since the result is a number.
        QTest::newRow("default formula evaluated") << "" << "1+1" << false << 2.0 << "stored" << "";
        QTest::newRow("own script evaluated") << "f_f0 * 2" << "" << false << 8.0 << "stored" << "";
        // With the text flag, the result goes to textValue only: 'n' + 4 gives "n4" and the number
        // 7.5 stays as stored.
        QTest::newRow("text result evaluated") << "'n' + f_f0" << "" << true << 7.5 << "n4" << "";
        // A script of one space is not empty, so it is evaluated. It yields no value, which gives
        // NaN and the text "undefined", so the check must not trim the script first.
        QTest::newRow("blank script is still evaluated") << " " << "" << false << qQNaN() << "stored"
                                                         << "undefined";
    }
    void formulaValuesWithoutScriptOnReading()
    {
        QFETCH(QString, ownScript);
        QFETCH(QString, defaultScript);
        QFETCH(bool, asText);
        QFETCH(double, value);
        QFETCH(QString, textValue);
        QFETCH(QString, resultText);
        Env a;
        D &d = a.doc;
        d.doc.docHeader = makeHeader({D::FT_NUMBER, D::FT_FORMULA});
        // The default script is the first entry of the field's values list.
        if (!defaultScript.isEmpty())
            d.doc.docHeader[1].values = QStringList{defaultScript};
        if (asText)
            d.doc.docHeader[1].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        d.initRecordFields(d.doc.templateRecord);
        D::slinedata *r = addRecord(d);
        // The template record and the ordinary record get the same content, because loading
        // evaluates formulas in both and has to treat them alike.
        for (D::slinedata *rec : {d.doc.templateRecord, r}) {
            rec->setNumberValue(0, 4.0);
            rec->setFormulaField(1, D::sfieldFormula(7.5, "", "stored", ownScript, 0, "", ""));
        }

        Env b;
        QCOMPARE(b.load(a.save()), int(D::LOAD_OK));
        for (const D::slinedata *rec : {b.doc.doc.templateRecord, b.doc.doc.records.at(0)}) {
            const D::sfieldFormula f = rec->formulaField(1);
            // NaN is not equal to itself, so an expected NaN needs its own test instead of a
            // comparison.
            if (std::isnan(value))
                QVERIFY(std::isnan(f.value));
            else
                QCOMPARE(f.value, value);
            QCOMPARE(f.textValue, textValue);
            QCOMPARE(f.resultText, resultText);
        }
        // Outside reading an absent script is evaluated as ever.
        if (ownScript.isEmpty() && defaultScript.isEmpty() && !asText) {
            // Keeping the stored value is a rule of loading alone. The same record evaluated again
            // through calcFormula loses its 7.5 and becomes NaN, because here a missing script
            // counts as one without a result.
            b.doc.calcFormula(b.doc.doc.records.at(0), b.doc.doc.records.at(0)->id);
            QVERIFY(std::isnan(b.doc.doc.records.at(0)->formulaField(1).value));
        }
    }

    void formulaDatesOnReading()
    {
        // Dates reach the scripts as local midnight, whether read from a file or not.
        Env a;
        D &d = a.doc;
        d.doc.docHeader = makeHeader({D::FT_DATE, D::FT_FORMULA});
        d.initRecordFields(d.doc.templateRecord);
        // 9 March 2021 comes twice with another date between, so a remembered conversion must give
        // the right result again. Month 0 makes no valid date, and its script has to end in NaN.
        const QList<int> dates{D::sfieldDate::pack(2021, 3, 9), D::sfieldDate::pack(1970, 1, 1),
                               D::sfieldDate::pack(2021, 3, 9), D::sfieldDate::pack(2021, 0, 9),
                               D::sfieldDate::pack(1999, 12, 31)};
        for (int packed : dates) {
            D::slinedata *r = addRecord(d);
            r->setDateValue(0, packed);
            r->setFormulaScript(1, "f_f0.getTime()");
        }
        Env b;
        QCOMPARE(b.load(a.save()), int(D::LOAD_OK));
        for (int i = 0; i < dates.size(); ++i) {
            // The expectation is worked out in the machine's own time zone, so the test does not
            // depend on where it runs. Where local time is one hour ahead of UTC, 1 January 1970
            // gives -3600000.
            const QDateTime local(D::sfieldDate::unpack(dates.at(i)), QTime(0, 0), Qt::LocalTime);
            const double got = b.doc.doc.records.at(i)->formulaField(1).value;
            if (local.isValid())
                QCOMPARE(got, double(local.toMSecsSinceEpoch()));
            else
                QVERIFY(std::isnan(got));
        }
    }

    void iconValuesAndThumbnails()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save();
        Env b;
        // Same image folder as the writer's, so the store finds the images.
        b.doc.doc.cfuid = "unused";
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        // The writer's folder and path are passed instead of the reader's, since the image files
        // lie with the writer.
        QCOMPARE(b.doc.load(s, a.folder(), a.filePath(), nullptr), int(D::LOAD_OK));
        const D::slinedata *r = b.doc.doc.records.at(1);
        QCOMPARE(r->intValue(ICON, D::FT_ICON), 3);
        QCOMPARE(r->iconField(ICON).uid, qint64(0x123456789aLL) + 1);
        // The image store makes the missing thumbnail files of the record's images in the
        // background.
        const QList<idNameImg> images = r->imageList(IMGS);
        QCOMPARE(images.size(), 2);
        // Waits up to ten seconds while the event loop keeps running. Looking for the file right
        // after loading could come too early, because the load only queues the thumbnail work.
        QVERIFY2(QTest::qWaitFor([&] { return b.store.pendingThumbnailCount() == 0; }, 10000),
                 "the thumbnails were never made");
        QVERIFY(QFileInfo::exists(b.store.thumbnailCacheFile(images.at(0).id)));
        QVERIFY(!b.store.thumbnailFiles(1).isEmpty());
    }

    void searchCopies_data()
    {
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("textFolded");
        // Folding of Text fields needs both properties. With "Ignore diaeresis" alone, the search
        // copy keeps the spelling and case of the value.
        QTest::newRow("both set") << "1" << "x" << true;
        QTest::newRow("only one") << "1" << "" << false;
        QTest::newRow("neither") << "" << "" << false;
    }
    void searchCopies()
    {
        QFETCH(QString, ignore);
        QFETCH(QString, searched);
        QFETCH(bool, textFolded);
        Env a;
        buildRichCollection(a);
        a.doc.doc.props = {{"Ignore diaeresis", ignore}, {"searchedString", searched}};
        Env b;
        QCOMPARE(b.load(a.save()), int(D::LOAD_OK));
        const D::slinedata *r = b.doc.doc.records.at(0);
        QCOMPARE(r->stringValue(STR, D::FT_STRING), QString::fromUtf8("Österreich Nr. 0"));
        // String fields get a folded copy in all three rows, unlike Text fields, so the two types
        // must not share one switch.
        QCOMPARE(r->searchText(STR, D::FT_STRING), folded(QString::fromUtf8("Österreich Nr. 0")));
        QVERIFY(r->searchText(STR, D::FT_STRING).startsWith("osterreich"));
        const QString text = QString::fromUtf8("Zähnung 0\nline two");
        QCOMPARE(r->searchText(TEXT, D::FT_TEXT), textFolded ? folded(text) : text);
        const D::sFormulaElement &sub = b.doc.doc.filters.at(0).conditions.at(1).subConditions.at(0);
        // The saved filter follows the Text setting, even though its condition is on a String
        // field. It is the first member of the group, hence the path through conditions 1 and
        // subConditions 0.
        QCOMPARE(sub.foldedValue, textFolded ? folded(QString::fromUtf8("Öst")) : QString::fromUtf8("Öst"));
    }

    void filterStream()
    {
        Env a;
        buildRichCollection(a);
        QByteArray bytes;
        {
            // The inner scope ends the writing stream before the bytes are read back.
            QDataStream s(&bytes, QIODevice::WriteOnly);
            a.doc.writeFilters(s);
        }
        // Count, name "Group", 2 conditions; the first one's case flag is clear: written 1.
        QDataStream in(bytes);
        // The variables follow the stream's order: filter count, then per filter its name and
        // condition count, then per condition the logic, operator, field and case flag.
        qint32 count, conditions, logic, op, field, caseInt;
        QString name;
        in >> count >> name >> conditions >> logic >> op >> field >> caseInt;
        QCOMPARE(count, 2);
        QCOMPARE(name, QString("Group"));
        QCOMPARE(conditions, 2);
        QCOMPARE(caseInt, 1);

        Env b;
        // Reading adds to the filters already there: "kept" stays at index 0, the two from the
        // stream follow, and "Group" is therefore looked up at index 1.
        b.doc.doc.filters.append(D::sFilter{{}, "kept"});
        QDataStream rs(bytes);
        QVERIFY(b.doc.readFilters(rs));
        QCOMPARE(b.doc.doc.filters.size(), 3);
        const D::sFormulaElement &g = b.doc.doc.filters.at(1).conditions.at(1);
        QCOMPARE(g.logic, 6);
        QCOMPARE(g.subConditions.size(), 2);
        QCOMPARE(g.subConditions.at(0).caseSensitive, true);
        QCOMPARE(g.subConditions.at(1).caseSensitive, false);
        QCOMPARE(g.subConditions.at(0).op, 3);
        QCOMPARE(g.subConditions.at(1).fieldIndex, int(CAT));
        QCOMPARE(g.subConditions.at(1).value, QString("europe"));

        // A condition with its case flag set is written as 0.
        D single(nullptr, nullptr);
        single.doc.filters = {D::sFilter{{condition(0, 1, 0, true, "x")}, "one"}};
        QByteArray one;
        QDataStream os(&one, QIODevice::WriteOnly);
        single.writeFilters(os);
        QDataStream is(one);
        is >> count >> name >> conditions >> logic >> op >> field >> caseInt;
        QCOMPARE(caseInt, 0);

        // A filter stream cut short appends nothing.
        Env c;
        QDataStream cut(bytes.left(bytes.size() - 3));
        // The cut falls into the last filter, so "Group" is still whole in the stream. It must not
        // be added either: filters are taken over all together or not at all.
        QVERIFY(!c.doc.readFilters(cut));
        QVERIFY(c.doc.doc.filters.isEmpty());
    }

    void headOnlyWrite()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save(true);
        CDocHeadInfo info;
        // readDocumentHeader takes the bytes through a pointer to non-const, so it is handed a
        // copy and the const array is left for the load below.
        QByteArray copy = bytes;
        QVERIFY(readDocumentHeader("x.znt", &info, QString(), &copy));
        QCOMPARE(info.recordCount, 0);
        Env b;
        QCOMPARE(b.load(bytes), int(D::LOAD_OK));
        QVERIFY(b.doc.doc.records.isEmpty());
        QCOMPARE(b.doc.doc.templateRecord->numberValue(NUM), 0.5);
        QCOMPARE(b.doc.doc.templateRecord->stringValue(STR, D::FT_STRING), QString("default"));
        QCOMPARE(b.doc.doc.filters.size(), 2);
        // viewAction stands near the end of the stream. Reading it rightly shows that the part for
        // records was left out cleanly and that the reader did not lose its place.
        QCOMPARE(b.doc.doc.viewAction, 2);
    }

    void lightInstanceReadsTheHead()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save();
        // The third argument makes a light document, created without services. It loads the values
        // of the head, but has no template record, so code working with such an instance must not
        // reach for one.
        D light(nullptr, nullptr, true);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        QCOMPARE(light.load(s, "", "", nullptr), int(D::LOAD_OK));
        QCOMPARE(light.doc.docName, QString("Stamps of Europe"));
        QCOMPARE(light.doc.layouts, a.doc.doc.layouts);
        QCOMPARE(light.doc.statVersion, QString("3"));
        QCOMPARE(int(light.doc.thumbSize), 2);
        QVERIFY(light.doc.docHeader.isEmpty());
        QVERIFY(light.doc.records.isEmpty());
        QVERIFY(!light.doc.templateRecord);
    }

    void refusedFilesLeaveTheDocument_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("result");
        // The magic has its usual length and differs in the last character only, so comparing a
        // shorter beginning would let it through.
        QTest::newRow("magic with another last character") << QByteArray("ZentariVellomanquistFile-X") << 535
                                                          << int(D::LOAD_BAD_MAGIC);
        QTest::newRow("short magic") << QByteArray("Zentari") << 535 << int(D::LOAD_BAD_MAGIC);
        // 535 is the newest version that can be read, so 536 is the nearest one that has to be
        // refused.
        QTest::newRow("version 536") << QByteArray("ZentariVellomanquistFile->") << 536 << int(D::LOAD_TOO_NEW);
    }
    void refusedFilesLeaveTheDocument()
    {
        QFETCH(QByteArray, magic);
        QFETCH(int, version);
        QFETCH(int, result);
        Env e;
        buildRichCollection(e);
        // Layouts and thumbnail size are set to values of their own, so the text comparison would
        // also notice if a refused load had put them back to defaults.
        e.doc.doc.layouts = QStringList{"kept"};
        e.doc.doc.thumbSize = 3;
        const QString before = documentText(e.doc);
        ZntTestWriter w(version);
        w.magic(magic);
        w.versionNumber();
        // These strings stand where the document's name and id would be. If the reader took them
        // over before judging magic and version, the comparison below would find "other".
        w.raw() << QString("other") << QString("cf");
        QCOMPARE(e.load(w.bytes()), result);
        QCOMPARE(documentText(e.doc), before);
        QCOMPARE(e.doc.doc.records.size(), 3);
    }

    // Each row is one version with the values expected after loading. Row height and template
    // count at 513 but not 512, the file's own date format at 530 but not 518, record heads at 533
    // but not 530, image names at 534 but not 533, and image size and alignment at 535 but not
    // 534.
    void oldVersions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QString>("curTempl");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<int>("priceOrder");   // [18] of "price"
        QTest::addColumn<int>("priceArea");    // [19]
        QTest::addColumn<int>("priceStyle");   // [20]
        QTest::addColumn<int>("priceFlags");   // [21]
        QTest::addColumn<int>("notesFlags");
        QTest::addColumn<bool>("hasRecordHead");
        QTest::addColumn<QString>("imageName");
        QTest::addColumn<QString>("statVersion");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("filters");
        // Written values: [18] 77, [19] 6, [20] 5, [21] 4, align 2, image size 2816 x 2000,
        // PREVIEW_QUALITY 3, no SUBVERSION.
        QTest::newRow("512") << 512 << 0 << "" << "MM/dd/yyyy" << 8 << 3 << 0 << 1 << 0 << false << "5" << "0"
                             << QSize() << 0 << 1 << 1;
        QTest::newRow("513") << 513 << 22 << "tpl" << "MM/dd/yyyy" << 8 << 3 << 0 << 1 << 0 << false << "5" << "0"
                             << QSize() << 0 << 1 << 1;
        // From this row on the four numbers come from the file. In the two rows above, the load
        // sets order, area, style and flags itself, as 8, 3, 0 and 1 for "price".
        QTest::newRow("518") << 518 << 22 << "tpl" << "MM/dd/yyyy" << 77 << 6 << 5 << 4 << 4 << false << "5"
                             << "0" << QSize() << 0 << 1 << 1;
        QTest::newRow("530") << 530 << 22 << "tpl" << "yyyy/MM/dd" << 77 << 6 << 5 << 4 << 4 << false << "5"
                             << "0" << QSize() << 0 << 1 << 1;
        QTest::newRow("533") << 533 << 22 << "tpl" << "yyyy/MM/dd" << 77 << 6 << 5 << 4 << 4 << true << "5"
                             << "7" << QSize() << 0 << 1 << 1;
        QTest::newRow("534") << 534 << 22 << "tpl" << "yyyy/MM/dd" << 77 << 6 << 5 << 4 << 4 << true << "front"
                             << "7" << QSize() << 0 << 3 << 1;
        // The stored 2816 x 2000 comes back as 3072 x 3072, because the fields carry no SUBVERSION
        // and the size is then converted.
        QTest::newRow("535") << 535 << 22 << "tpl" << "yyyy/MM/dd" << 77 << 6 << 5 << 4 << 4 << true << "front"
                             << "7" << QSize(3072, 3072) << 2 << 3 << 1;
    }
    void oldVersions()
    {
        QFETCH(int, version);
        QFETCH(int, rowHeight);
        QFETCH(QString, curTempl);
        QFETCH(QString, dateFormat);
        QFETCH(int, priceOrder);
        QFETCH(int, priceArea);
        QFETCH(int, priceStyle);
        QFETCH(int, priceFlags);
        QFETCH(int, notesFlags);
        QFETCH(bool, hasRecordHead);
        QFETCH(QString, imageName);
        QFETCH(QString, statVersion);
        QFETCH(QSize, imageSize);
        QFETCH(int, align);
        QFETCH(int, quality);
        QFETCH(int, filters);

        // The same calls are made for each version; only the number given to the writer changes
        // what reaches the stream.
        ZntTestWriter w(version);
        ZntTestWriter::Head head;
        // The counts must agree with the calls that follow, four fields and one record, or the
        // reader would take the next values for something else.
        head.fieldCount = 4;
        head.recordCount = 1;
        head.props = {{"p", "q"}};
        head.layouts = QStringList{"Default|x"};
        head.currentLayout = 0;
        head.thumbSize = 2;
        head.statVersion = "7";
        head.imageSize = QSize(2816, 2000);
        head.flag = true;
        w.head(head);
        const QStringList keys = {"price", "notes", "custom3", "images"};
        const QList<int> types = {D::FT_NUMBER, D::FT_TEXT, D::FT_STRING, D::FT_IMAGELIST};
        for (int i = 0; i < 4; ++i) {
            ZntTestWriter::Field f;
            f.type = types.at(i);
            f.key = keys.at(i);
            f.caption = keys.at(i).toUpper();
            // The array starts five slots later than the numbering in the column comments:
            // ints[11] is slot 16 and ints[13] is slot 18.
            f.ints[11] = i == 0 ? 0 : 50; // [16]: 0 reads as 32
            f.ints[13] = 77;
            f.ints[14] = 6;
            f.ints[15] = 5;
            f.ints[16] = 4;
            f.extraText = "x";
            f.props = {{"PREVIEW_QUALITY", "3"}, {"TITLE_FIELD_NAME", "2"}};
            f.align = 2;
            w.field(f);
        }
        w.forms({{"Main", QIcon()}});
        w.recordCount(1, 4);
        // Template record, then the one record.
        w.recordHead(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC), 9);
        // Values follow the order and types of the four fields: number, text, string, images. The
        // template record always comes first and is not part of the record count of 1.
        w.number(0);
        w.text("");
        w.text("");
        w.images({});
        const QDateTime stored(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC);
        w.recordHead(stored, 77);
        w.number(12.5);
        w.text(QString::fromUtf8("Perforation 14"));
        w.text("c3");
        w.images({{5, "front"}, {12, "back"}});
        ZntTestWriter::Condition c;
        c.op = 1;
        c.value = "x";
        w.filters({{"f", {c}}});
        w.tail(22, "tpl", 1, 2, "$", "yyyy/MM/dd", 3, 4);

        Env e;
        // Files without record heads get the time of loading as change time. The mark is set one
        // second early, so rounding of the clock cannot make the record look older than the test.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QCOMPARE(e.load(w.bytes()), int(D::LOAD_OK));
        const D &d = e.doc;
        QCOMPARE(d.isOldVersion(), version < 535);
        QCOMPARE(d.doc.rowHeight, rowHeight);
        QCOMPARE(d.doc.curTempl, curTempl);
        QCOMPARE(d.doc.dateFormat.dateFormat, dateFormat);
        QCOMPARE(d.doc.dateFormat.numberMode, version >= 515 ? 1 : 0);
        QCOMPARE(d.doc.sortState, version >= 516 ? 3 : 0);
        QCOMPARE(d.doc.docHeader.size(), 4);
        const D::sheaderdata &price = d.doc.docHeader.at(0);
        QCOMPARE(price.previewOrder, priceOrder);
        QCOMPARE(price.previewArea, priceArea);
        QCOMPARE(price.previewStyle, priceStyle);
        QCOMPARE(price.flags, priceFlags);
        QCOMPARE(price.gridWidth, 32);
        QCOMPARE(d.doc.docHeader.at(1).flags, notesFlags);
        QCOMPARE(d.doc.docHeader.at(1).gridWidth, 50);
        QCOMPARE(price.extraText, QString(version >= 518 ? "x" : ""));
        // In these old files the order and area come from the field's key, not from the 77 and 6
        // written: "notes" gets 24, "images" gets 30 with area 1, and "custom3" gets 43 with area
        // 2.
        if (version <= 513) {
            QCOMPARE(d.doc.docHeader.at(1).previewOrder, 24); // "notes"
            QCOMPARE(d.doc.docHeader.at(2).previewOrder, 43); // "custom3"
            QCOMPARE(d.doc.docHeader.at(2).previewArea, 2);
            QCOMPARE(d.doc.docHeader.at(3).previewOrder, 30); // "images"
            QCOMPARE(d.doc.docHeader.at(3).previewArea, 1);
        }
        QCOMPARE(int(price.align), align);
        // The file has no SUBVERSION, so the load has added it. After that, a saved copy no longer
        // asks for the conversion of the image size.
        QCOMPARE(price.props.value("SUBVERSION"), QString("1"));
        QCOMPARE(int(d.doc.previewQuality), quality);
        QCOMPARE(d.doc.titleField, version >= 534 ? 2 : 0);
        QCOMPARE(d.doc.imageSize, imageSize);
        QCOMPARE(d.headerFlag, version >= 535);
        QCOMPARE(d.doc.statVersion, statVersion);
        QCOMPARE(d.doc.props.value("p"), QString(version >= 529 ? "q" : ""));
        QCOMPARE(d.doc.layouts.size(), version >= 530 ? 1 : 0);
        QCOMPARE(int(d.doc.thumbSize), version >= 531 ? 2 : 1);
        QCOMPARE(d.doc.filters.size(), filters);

        QCOMPARE(d.doc.records.size(), 1);
        const D::slinedata *r = d.doc.records.at(0);
        if (hasRecordHead) {
            QCOMPARE(r->uid, quint64(77));
            QCOMPARE(r->dateTime, stored);
        } else {
            QCOMPARE(r->uid, quint64(0));
            QVERIFY(r->dateTime >= before);
        }
        QCOMPARE(r->numberValue(0), 12.5);
        QCOMPARE(r->stringValue(2, D::FT_STRING), QString("c3"));
        const QList<idNameImg> images = r->imageList(3);
        QCOMPARE(images.size(), 2);
        QCOMPARE(images.at(0).id, 5);
        // Before version 534 an image had no name in the file, so its id serves as one: 5 becomes
        // "5" and, further down, 12 becomes "12".
        QCOMPARE(images.at(0).name, imageName);
        QCOMPARE(images.at(1).id, 12);
        QCOMPARE(images.at(1).name, QString(version >= 534 ? "back" : "12"));
    }

    void imageSizeOfDefinitionsWithoutSubversion_data()
    {
        QTest::addColumn<QString>("subversion");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("loaded");
        // Only the width decides: 2816 x 1000 becomes 3072 x 3072, whatever the height was.
        QTest::newRow("2816 squared up") << "" << QSize(2816, 1000) << QSize(3072, 3072);
        // A stored "0" counts like a missing SUBVERSION, and even a height of 10 gives the full
        // square of 4096.
        QTest::newRow("4000 squared up") << "0" << QSize(4000, 10) << QSize(4096, 4096);
        QTest::newRow("640 squared") << "" << QSize(640, 480) << QSize(640, 640);
        // A width outside the known steps is left alone, together with its height.
        QTest::newRow("other width kept") << "" << QSize(700, 500) << QSize(700, 500);
        QTest::newRow("with subversion kept") << "1" << QSize(2816, 1000) << QSize(2816, 1000);
    }
    void imageSizeOfDefinitionsWithoutSubversion()
    {
        QFETCH(QString, subversion);
        QFETCH(QSize, stored);
        QFETCH(QSize, loaded);
        ZntTestWriter w(535);
        ZntTestWriter::Head head;
        head.fieldCount = 1;
        head.imageSize = stored;
        w.head(head);
        ZntTestWriter::Field f;
        f.key = "title";
        if (!subversion.isEmpty())
            f.props.insert("SUBVERSION", subversion);
        w.field(f);
        w.forms({});
        // Even with no records the template record follows, so a head and one text value still
        // have to be written.
        w.recordCount(0, 0);
        w.recordHead(QDateTime::currentDateTimeUtc(), 0);
        w.text("");
        w.filters({});
        w.tail(0, "", 0, 0, "", "MM/dd/yyyy", 0, 0);
        Env e;
        QCOMPARE(e.load(w.bytes()), int(D::LOAD_OK));
        QCOMPARE(e.doc.doc.imageSize, loaded);
        // No quality stored: 1; no title field: 0.
        QCOMPARE(int(e.doc.doc.previewQuality), 1);
        QCOMPARE(e.doc.doc.titleField, 0);
    }

    void truncatedFilesFailCleanly()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save();
        Env e;
        buildRichCollection(e);
        e.doc.doc.docName = "before";
        // One reference text serves all cuts: as each load has to fail, the document must stay the
        // same through the whole loop.
        const QString before = documentText(e.doc);
        // Every offset of the head and of the first records, then a spread over the rest.
        QList<int> offsets;
        for (int i = 0; i < 120 && i < bytes.size(); ++i)
            offsets.append(i);
        for (int i = 120; i < bytes.size(); i += 23)
            offsets.append(i);
        offsets.append(bytes.size() - 1);
        for (int cut : qAsConst(offsets)) {
            const int result = e.load(bytes.left(cut));
            // Only the empty file counts as one with a wrong magic. A cut at 1, even though still
            // inside the magic, already counts as damaged.
            if (result != (cut == 0 ? int(D::LOAD_BAD_MAGIC) : int(D::LOAD_DAMAGED)))
                QFAIL(qPrintable(QString("cut at %1 of %2 gave %3").arg(cut).arg(bytes.size()).arg(result)));
            QCOMPARE(documentText(e.doc), before);
        }
        // After all the failed loads the same document must still take the whole file, so failures
        // may leave no state behind that blocks a later load.
        QCOMPARE(e.load(bytes), int(D::LOAD_OK));
    }

    void randomCorruptionsFailCleanly()
    {
        Env a;
        buildRichCollection(a);
        const QByteArray bytes = a.save();
        Env e;
        buildRichCollection(e);
        e.doc.doc.docName = "before";
        QString before = documentText(e.doc);
        // The fixed seed makes each run change the same bytes, so a failure can be repeated.
        QRandomGenerator rng(1234);
        int refused = 0;
        for (int round = 0; round < 200; ++round) {
            QByteArray bad = bytes;
            const int flips = 1 + int(rng.bounded(8));
            for (int k = 0; k < flips; ++k) {
                // Mostly after the magic, where damage is hardest to notice.
                const int at = 31 + int(rng.bounded(bad.size() - 31));
                // The first 31 bytes, a length of 4 and a magic of 27, stay untouched. bounded
                // leaves out its upper limit, so the highest place is the last byte of the file.
                bad[at] = char(rng.bounded(256));
            }
            const int result = e.load(bad);
            // LOAD_BAD_MAGIC is not accepted, because the magic is never changed here.
            // LOAD_TOO_NEW is, since the version number right behind it can be hit.
            QVERIFY(result == D::LOAD_OK || result == D::LOAD_DAMAGED || result == D::LOAD_TOO_NEW);
            if (result != D::LOAD_OK) {
                ++refused;
                QCOMPARE(documentText(e.doc), before);
            } else {
                // A corruption that still reads whole replaced the document.
                before = documentText(e.doc);
            }
        }
        // If no round was refused, the comparison after a failure would never have run and the
        // test would prove nothing about it.
        QVERIFY(refused > 0);
    }

    void impossibleCountsAndPictures_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Writes a head that promises the given number of fields and then stops, so the rows can
        // add their own continuation or none at all.
        auto start = [](ZntTestWriter &w, int fields) {
            ZntTestWriter::Head head;
            head.fieldCount = fields;
            w.head(head);
        };
        {
            ZntTestWriter w(535);
            start(w, 0x7fffffff);
            QTest::newRow("field count") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            start(w, -1);
            QTest::newRow("negative field count") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            start(w, 0);
            // The form count is written raw with nothing behind it. Making room for that many
            // forms before checking would ask for far more memory than the few bytes of the file
            // justify.
            w.raw() << qint32(0x7ffffff0);
            QTest::newRow("form count") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            start(w, 0);
            w.forms({});
            w.recordCount(0x7fffffff, 0);
            w.recordHead(QDateTime::currentDateTimeUtc(), 0);
            QTest::newRow("record count, no fields") << w.bytes();
        }
        {
            ZntTestWriter w(530); // records without a head: a record of type-5 fields stores nothing
            ZntTestWriter::Head head;
            // A type-5 field stores no value, and version 530 has no record heads, so a record
            // takes no bytes. Comparing the count with the bytes that remain cannot limit it here;
            // each record would still need 2000 fields.
            head.fieldCount = 2000;
            w.head(head);
            ZntTestWriter::Field f;
            f.type = D::FT_NONE5;
            for (int i = 0; i < 2000; ++i) {
                f.key = QString::number(i);
                w.field(f);
            }
            w.forms({});
            w.recordCount(0x7fffffff, 0);
            QTest::newRow("records that store nothing") << w.bytes();
        }
        {
            ZntTestWriter w(520);
            w.magic();
            w.versionNumber();
            // The head is written by hand, since the writer's head call would put down a proper
            // list. The values lead up to the list's count, which claims almost 2^32 entries.
            w.raw() << QString("n") << QString("c") << qint32(0) << QString() << qint32(0) << qint32(0)
                    << qint32(0) << qint32(0) << quint32(0xfffffff0);
            QTest::newRow("statistics list count") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            w.magic();
            w.versionNumber();
            // The closing 1 says that a picture follows, and the PNG bytes come straight after it.
            w.raw() << QString("n") << QString("c") << qint32(0) << QString() << qint32(0) << qint32(0) << qint32(1);
            // At 4 bytes a pixel, 200000 x 200000 would take 160 GB. The size has to be judged
            // from the PNG's header, before the pixels get memory.
            const QByteArray png = pngClaiming(200000, 200000);
            w.raw().writeRawData(png.constData(), png.size());
            QTest::newRow("picture claiming 200000 x 200000") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            w.magic();
            w.versionNumber();
            // A QString is stored with its length in bytes, two for each character. The number is
            // even, so only its size is wrong and not its form.
            w.raw() << quint32(0x7ffffffe);
            QTest::newRow("name length") << w.bytes();
        }
        {
            ZntTestWriter w(535);
            start(w, 1);
            ZntTestWriter::Field f;
            f.type = D::FT_TAGS;
            w.field(f);
            w.forms({});
            w.recordCount(1, 1);
            w.recordHead(QDateTime::currentDateTimeUtc(), 0);
            w.tags({});
            // The template record is complete, so the failure comes late, in the first real
            // record, when fields and forms are already read. The open document must be unchanged
            // even then.
            w.recordHead(QDateTime::currentDateTimeUtc(), 0);
            w.raw() << qint32(0x7fffffff);
            QTest::newRow("tag count") << w.bytes();
        }
    }
    void impossibleCountsAndPictures()
    {
        QFETCH(QByteArray, file);
        Env e;
        buildRichCollection(e);
        const QString before = documentText(e.doc);
        QCOMPARE(e.load(file), int(D::LOAD_DAMAGED));
        QCOMPARE(documentText(e.doc), before);
        CDocHeadInfo info;
        QByteArray copy = file;
        readDocumentHeader("x.znt", &info, QString(), &copy); // must simply return
    }

    void cacheFolderFromTheCollectionId_data()
    {
        QTest::addColumn<QString>("cfuid");
        QTest::addColumn<bool>("kept");
        // Letters, digits, "-" and "_" are kept, and the empty id too. One other character, even a
        // letter outside ASCII, replaces the whole id, not just that character.
        QTest::newRow("plain") << "Ab-12_cd" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("parent folders") << "../../../outside" << false;
        QTest::newRow("absolute") << "/tmp/x" << false;
        QTest::newRow("braces") << "{0a-1}" << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("ä") << false;
    }
    void cacheFolderFromTheCollectionId()
    {
        QFETCH(QString, cfuid);
        QFETCH(bool, kept);
        const QString id = D::cacheFolderId(cfuid);
        if (kept) {
            QCOMPARE(id, cfuid);
        } else {
            // The replacement is 40 lower-case hex digits and the same for the same id, so a
            // collection finds its cache folder again the next time.
            QCOMPARE(id.size(), 40);
            QVERIFY(QRegularExpression("^[0-9a-f]+$").match(id).hasMatch());
            QCOMPARE(D::cacheFolderId(cfuid), id);
        }
        Env a;
        a.doc.doc.cfuid = cfuid;
        a.doc.doc.docHeader = makeHeader({D::FT_STRING});
        a.doc.initRecordFields(a.doc.doc.templateRecord);
        Env b;
        QCOMPARE(b.load(a.save()), int(D::LOAD_OK));
        // The document keeps the id from the file unchanged; only the folder's name is replaced.
        // Saving it again therefore does not alter the id.
        QCOMPARE(b.doc.doc.cfuid, cfuid);
        const QString cache = b.store.imageSettings.cachePath();
        QCOMPARE(cache, localCacheRoot(b.settings) + id + "coll.cch/");
        QVERIFY(QDir(cache).exists());
        // cleanPath resolves ".." and doubled slashes, so an unchanged path means that nothing
        // like "../../../outside" from the id got into it.
        QCOMPARE(QDir::cleanPath(cache) + "/", cache);
    }

    void staleThumbnailsAfterSaving()
    {
        Env e;
        buildRichCollection(e);
        e.doc.doc.cfuid = "stale-thumbnails";
        e.save(); // sets the folders
        const QString cache = e.store.imageSettings.cachePath();
        QVERIFY(QDir(cache).exists());
        // The cache lies in the local data folder, apart from the collection's own. It is emptied
        // first, so the count of files after the next save includes only those made below.
        for (const QString &f : QDir(cache).entryList(QDir::Files))
            QFile::remove(cache + f);
        const int used = e.doc.doc.records.at(0)->imageAt(IMGS, 0).id;
        // Builds a 50-character name: a prefix of two, 32 fill letters and the image id as 16 hex
        // digits. The id 999 ends the name as 00000000000003e7.
        auto name = [](const char *prefix, quint64 id) {
            return QString(prefix) + QString(32, 'a') + QString("%1").arg(id, 16, 16, QLatin1Char('0'));
        };
        const QStringList files = {name("ij", quint64(used)), name("it", quint64(used)), name("ij", 999),
                                   name("ij", (quint64(7) << 32) | quint64(used)), "keep.txt", "ijshort"};
        for (const QString &f : files) {
            QFile file(cache + f);
            // Opening for writing creates an empty file. Its content does not matter, because the
            // clean-up decides by the name.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // With keepThumbnails true all six files must survive, also those that the next save, with
        // false, removes.
        e.save(false, true);
        QCOMPARE(QDir(cache).entryList(QDir::Files).size(), files.size());
        e.save(false, false);
        QVERIFY(QFileInfo::exists(cache + files.at(0)));
        QVERIFY(!QFileInfo::exists(cache + files.at(1))); // "it": always
        QVERIFY(!QFileInfo::exists(cache + files.at(2))); // no record holds 999
        QVERIFY(QFileInfo::exists(cache + files.at(3)));  // low 32 bits count
        QVERIFY(QFileInfo::exists(cache + "keep.txt"));   // not an "i" file
        QVERIFY(!QFileInfo::exists(cache + "ijshort"));   // no id: 0, not referenced
    }

    void loadProgress_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("value");
        QTest::newRow("first of 50") << 0 << 50 << 10;
        QTest::newRow("last of 50") << 49 << 50 << 97;
        QTest::newRow("half of 50") << 25 << 50 << 55;
        // The scale ends at 98 for the last record of a large collection; with 50 records the last
        // step reaches 97. It starts at 10, before the first record.
        QTest::newRow("last of 100000") << 99999 << 100000 << 98;
        // An index near 30 million times a range of about 88 steps is some 2.6 thousand million,
        // more than an int can hold. The row fails if the product is formed in 32 bits.
        QTest::newRow("last of many") << 29999999 << 30000000 << 98;
    }
    void loadProgress()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, value);
        QCOMPARE(D::loadProgressValue(index, count), value);
    }

    void loadWithProgressDialog()
    {
        Env a;
        buildRichCollection(a, 50);
        const QByteArray bytes = a.save();
        Env b;
        CProgressDialog progress;
        progress.setRange(0, 100);
        QCOMPARE(b.load(bytes, &progress), int(D::LOAD_OK));
        // 97 is the value for the last of 50 records, as in the table above, so the load itself
        // does not move the dialog to its end.
        QCOMPARE(progress.value(), 97);
        QCOMPARE(b.doc.doc.records.size(), 50);
    }

    void documentHeads()
    {
        Env a;
        buildRichCollection(a);
        QFile file(a.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            QDataStream s(&file);
            a.doc.save(s, a.folder(), a.filePath(), false, true);
        }
        // The file has to be closed before it is read by path; closing also writes out what QFile
        // still buffers, and the change time compared below is then final.
        file.close();

        CDocHeadInfo info;
        // The reader never sets this member. It is 1 before the call and has to be 1 after it.
        QCOMPARE(info.spare, 1);
        QVERIFY(readDocumentHeader(a.filePath(), &info, QString()));
        QCOMPARE(info.docName, QString("Stamps of Europe"));
        QCOMPARE(info.cfuid, QString("a1b2-C3_d4"));
        QCOMPARE(info.accessMode, 1);
        QCOMPARE(info.password, QString("scrambled"));
        QCOMPARE(info.docType, 7);
        QCOMPARE(info.recordCount, 3);
        QCOMPARE(info.picture.size(), QSize(32, 24));
        QCOMPARE(info.filePath, a.filePath());
        QCOMPARE(info.fileTime, QFileInfo(a.filePath()).lastModified());
        QCOMPARE(info.spare, 1);

        // No picture: the default one.
        a.doc.doc.picture = QImage();
        QByteArray bytes = a.save();
        const QString fallback = a.folder() + "default.png";
        QVERIFY(solidImage(5, 6, Qt::black).save(fallback));
        CDocHeadInfo second;
        // With bytes given, the path is only recorded, not opened: no file "elsewhere.znt" is made
        // here. The picture comes from the fallback file, hence 5 x 6.
        QVERIFY(readDocumentHeader("elsewhere.znt", &second, fallback, &bytes));
        QCOMPARE(second.picture.size(), QSize(5, 6));
        QCOMPARE(second.filePath, QString("elsewhere.znt"));

        CDocHeadInfo none;
        QVERIFY(!readDocumentHeader(a.folder() + "missing.znt", &none, QString()));
        // Magic and version take 35 bytes and the name's 36 bytes follow, so a cut at 60 falls
        // within the name: the file looks right at first and fails only later.
        QByteArray cut = bytes.left(60);
        QVERIFY(!readDocumentHeader("cut.znt", &none, QString(), &cut));
        ZntTestWriter newer(536);
        newer.head(ZntTestWriter::Head());
        QByteArray newerBytes = newer.bytes();
        QVERIFY(!readDocumentHeader("new.znt", &none, QString(), &newerBytes));
        ZntTestWriter foreign(535);
        // The foreign magic begins like the real one and differs in its end, so the header reader
        // has to compare it whole, as the loader does.
        foreign.magic("ZentariVellomanquistFile-?");
        foreign.versionNumber();
        QByteArray foreignBytes = foreign.bytes();
        QVERIFY(!readDocumentHeader("f.znt", &none, QString(), &foreignBytes));
    }

    void magicIsACString()
    {
        Env e;
        const QByteArray bytes = e.save();
        // The length 0x1b is 27: 26 characters and the closing zero, which is how QDataStream
        // writes a C string. A QByteArray would leave out the zero and give 26.
        QCOMPARE(bytes.left(4), QByteArray("\0\0\0\x1b", 4));
        QCOMPARE(bytes.mid(4, 27), QByteArray("ZentariVellomanquistFile->\0", 27));
        QCOMPARE(bytes.mid(31, 4), QByteArray("\0\0\x02\x17", 4)); // 535
    }

    void recordBytesFollowTheLayout()
    {
        // Each record as the layout spells it out, value by value through the record's own
        // getters, also where the record's nodes are out of step with the structure.
        Env e;
        buildRichCollection(e, 4);
        D::slinedata *swapped = e.doc.doc.records.at(1);
        // Two nodes change places, so each sits under a column of the other type. The writer must
        // then store what the getters answer for the column, not what the node happens to hold.
        std::swap(swapped->fields[NUM], swapped->fields[INT]);
        // A missing String node still puts a text into the stream, because the reader expects a
        // value for the column. A missing formula node is different and writes nothing.
        swapped->freeFieldAt(STR);
        swapped->setStringValue(CAT, QString(), D::FT_CATEGORY); // a null text
        e.doc.doc.records.at(2)->freeFieldAt(FORM);               // no node: nothing written
        // A record without a valid change time still needs its full head, or all that follows
        // would shift.
        e.doc.doc.records.at(3)->dateTime = QDateTime();
        QList<const D::slinedata *> records{e.doc.doc.templateRecord};
        for (const D::slinedata *r : e.doc.doc.records)
            records.append(r);
        for (const D::slinedata *r : records) {
            QByteArray actual;
            QDataStream s(&actual, QIODevice::WriteOnly);
            // writeRecord is called directly on a fresh stream, so the version has to be set here.
            // The layout of a QDateTime depends on it.
            s.setVersion(12);
            e.doc.writeRecord(s, r);

            ZntTestWriter w(535);
            w.recordHead(r->dateTime, r->uid);
            for (int i = 0; i < e.doc.doc.docHeader.size(); ++i) {
                const int type = e.doc.doc.docHeader.at(i).type;
                const QString key = e.doc.doc.docHeader.at(i).key;
                switch (type) {
                case D::FT_NUMBER: w.number(r->numberValue(i, type, key)); break;
                case D::FT_STRING:
                case D::FT_TEXT:
                case D::FT_CATEGORY:
                case D::FT_FIXEDCATEGORY: w.text(r->stringValue(i, type, key)); break;
                case D::FT_IMAGELIST: {
                    QList<QPair<int, QString>> images;
                    for (const idNameImg &img : r->imageList(i, key))
                        images.append({img.id, img.name});
                    w.images(images);
                    break;
                }
                case D::FT_TAGS: w.tags(r->intList(i, type, key)); break;
                case D::FT_ICON: w.icon(r->intValue(i, type, key), r->iconField(i, key).uid); break;
                case D::FT_AUTHORS: w.authors(r->authors(i, key)); break;
                case D::FT_FORMULA:
                    // The formula is the only type here whose bytes depend on whether a node
                    // exists; the others write their getter's answer in either case.
                    if (r->hasFieldAt(i)) {
                        const D::sfieldFormula f = r->formulaField(i, nullptr, key);
                        w.formula(f.value, f.textValue, f.script, f.auxInt, f.auxText);
                    }
                    break;
                case D::FT_LOCATION: {
                    const D::sfieldLocation p = r->locationField(i, key);
                    w.location(p.latitude, p.longitude);
                    break;
                }
                case D::FT_NONE5: break;
                default: w.integer(r->intValue(i, type, key)); break;
                }
            }
            QCOMPARE(actual, w.bytes());
        }
    }

    // ---- Reading many records: on several threads, from any device ----------------------

    void manyRecordsReadAlikeOnOneOrSeveralThreads_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("foldText");
        // With the threshold at 1, even this single record goes the threaded way, which tests
        // dividing the work when there is almost none.
        QTest::newRow("one record") << 1 << false;
        QTest::newRow("2500 records") << 2500 << false;
        QTest::newRow("2500 records, Text folded") << 2500 << true;
    }
    void manyRecordsReadAlikeOnOneOrSeveralThreads()
    {
        QFETCH(int, records);
        QFETCH(bool, foldText);
        Env a;
        const QByteArray bytes = manyRecords(a, records, foldText);
        Env one;
        {
            // The scope ends before the other document is made, so the old threshold is back
            // before the next one is set.
            ParallelReading never(INT_MAX);
            QCOMPARE(one.load(bytes), int(D::LOAD_OK));
        }
        Env several;
        {
            ParallelReading always(1);
            QCOMPARE(several.load(bytes), int(D::LOAD_OK));
        }
        QCOMPARE(several.doc.doc.records.size(), records);
        // Both documents were loaded, so their search copies must agree too and are compared here.
        // They were folded on different threads in one case and on one thread in the other.
        QCOMPARE(documentText(several.doc), documentText(one.doc));
        // (Folding gives the saved filters' conditions folded copies the original lacks.)
        if (!foldText)
            QCOMPARE(documentText(several.doc, false), documentText(a.doc, false));
        for (int i = 0; i < records; ++i) {
            QCOMPARE(several.doc.doc.records.at(i)->id, i + 1);
            QCOMPARE(several.doc.doc.records.at(i)->fieldCount(), everyFieldType().size());
        }
        // The index from id to position must also be right after batches were joined: id 2500 has
        // to lead to position 2499.
        QCOMPARE(several.doc.recordIndexById(records), records - 1);
        // Written again, the file is the same to the byte.
        QCOMPARE(several.save(), bytes);
        // New records number on from the last one read.
        auto *r = new D::slinedata;
        several.doc.initRecordFields(r);
        QCOMPARE(r->id, records + 1);
        // The record was never appended, so the document does not free it. Its fields go first,
        // then the record itself.
        several.doc.deleteRecordFields(r);
        delete r;
    }

    void readingFromASequentialDevice()
    {
        Env a;
        const QByteArray bytes = manyRecords(a, 1500, true);
        Env fromBuffer;
        // The expected text comes from an ordinary buffer with the usual threshold, so the device
        // is what differs in the loop below.
        QCOMPARE(fromBuffer.load(bytes), int(D::LOAD_OK));
        const QString expected = documentText(fromBuffer.doc);
        for (int minRecords : {1, INT_MAX}) {
            ParallelReading mode(minRecords);
            Env e;
            TrickleDevice device(bytes);
            QDataStream s(&device);
            QCOMPARE(e.doc.load(s, e.folder(), e.filePath()), int(D::LOAD_OK));
            QCOMPARE(documentText(e.doc), expected);
            // The picture of the head and of the form icons came through as well.
            QCOMPARE(e.doc.doc.picture.size(), QSize(32, 24));
            QVERIFY(!e.doc.doc.forms.at(0).icon.isNull());
            TrickleDevice cut(bytes.left(bytes.size() / 2));
            QDataStream t(&cut);
            // Reading half the file must fail and leave the document that the first load gave,
            // which is why the same Env is used for both.
            QCOMPARE(e.doc.load(t, e.folder(), e.filePath()), int(D::LOAD_DAMAGED));
            QCOMPARE(documentText(e.doc), expected);
        }
    }

    void streamEndsAfterTheDocument()
    {
        // Bytes after a collection belong to the caller: the reader reads ahead, but leaves
        // the device just after the collection's last byte.
        Env a;
        const QByteArray bytes = manyRecords(a, 1200, false) + QByteArray("after");
        for (int minRecords : {1, INT_MAX}) {
            ParallelReading mode(minRecords);
            Env e;
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QDataStream s(&buffer);
            QCOMPARE(e.doc.load(s, e.folder(), e.filePath()), int(D::LOAD_OK));
            // QDataStream keeps no read-ahead of its own, so what is left on the buffer shows just
            // where the load put the device. This has to hold for one thread and for several.
            QCOMPARE(buffer.readAll(), QByteArray("after"));
        }
    }

    void recordsOfSmallestSize()
    {
        // A record of one Integer field takes 21 bytes: change time (9), uid (8), the value.
        // The count check must not ask more of a record than that.
        Env a;
        a.doc.doc.docHeader = makeHeader({D::FT_INTEGER});
        a.doc.initRecordFields(a.doc.doc.templateRecord);
        // 3000 records of 9 + 8 + 4 = 21 bytes make 63000 bytes. A check that assumed even one
        // byte more per record would ask for more than the records take.
        for (int n = 0; n < 3000; ++n)
            addRecord(a.doc)->setIntValue(0, n, D::FT_INTEGER);
        const QByteArray bytes = a.save();
        for (int minRecords : {1, INT_MAX}) {
            ParallelReading mode(minRecords);
            Env e;
            QCOMPARE(e.load(bytes), int(D::LOAD_OK));
            QCOMPARE(e.doc.doc.records.size(), 3000);
            QCOMPARE(e.doc.doc.records.last()->intValue(0, D::FT_INTEGER), 2999);
            // One record fewer than the count says does not fit.
            QCOMPARE(e.load(bytes.left(bytes.size() - 21 - 40)), int(D::LOAD_DAMAGED));
        }
    }

    void damageInManyRecordsFailsCleanly()
    {
        Env a;
        const QByteArray bytes = manyRecords(a, 2500, false);
        ParallelReading always(1);
        Env e;
        buildRichCollection(e);
        e.doc.doc.docName = "before";
        QString before = documentText(e.doc);
        // Starts right behind the magic and moves by 997 bytes, so the cuts fall at changing
        // places within the records and in different batches. Each has to fail even if other
        // threads have read their own batches without trouble.
        for (int cut = 31; cut < bytes.size(); cut += 997) {
            if (e.load(bytes.left(cut)) != D::LOAD_DAMAGED)
                QFAIL(qPrintable(QString("cut at %1 of %2 read").arg(cut).arg(bytes.size())));
            QCOMPARE(documentText(e.doc), before);
        }
        QRandomGenerator rng(99);
        int refused = 0;
        for (int round = 0; round < 60; ++round) {
            QByteArray bad = bytes;
            // Four bytes at random places behind the magic are replaced. A new byte may equal the
            // old one, so a round can leave the file as it was, and LOAD_OK is a proper result.
            for (int k = 0; k < 4; ++k)
                bad[31 + int(rng.bounded(bad.size() - 31))] = char(rng.bounded(256));
            const int result = e.load(bad);
            QVERIFY(result == D::LOAD_OK || result == D::LOAD_DAMAGED || result == D::LOAD_TOO_NEW);
            if (result == D::LOAD_OK) {
                // A changed file that still reads whole becomes the open document, so later
                // failures are measured against it and no longer against "before".
                before = documentText(e.doc);
            } else {
                ++refused;
                QCOMPARE(documentText(e.doc), before);
            }
        }
        QVERIFY(refused > 0);
    }

};

// The tests use QPixmap, QIcon and a progress dialog, which need a running application with
// widgets; the guiless main would not do.
ZT_TEST_WIDGETS_MAIN(TestFileFormat)
#include "tst_fileformat.moc"
