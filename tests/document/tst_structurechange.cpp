/*
 * Checks what applyStructure does to a document when its field list is edited, and what
 * convertedFieldNode makes of a single value when a field changes type. The conversion tests work
 * on loose nodes: makeNode builds one, the conversion returns a second, nodeValue reads it into a
 * QVariant and freeNode deletes both. The document tests mostly start from fixture(), copy its
 * header, edit the copy, hand it to applyStructure and then read the records by position. Qt Test
 * runs init() and cleanup() around each test function and each data row, so no document state
 * passes from one to the next.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "DocumentFixture.h"
#include "StructureChange.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QPointF>

#include <climits>
#include <memory>

using D = CDataFile;


namespace {

// Equals -65536 - 256 - 1, that is -1 in each of the three places that 14:30 fills as 14 * 65536 +
// 30 * 256 + 0 = 925184. The conversion rows expect it wherever the source gives no readable time.
// A Time field newly added to a document holds 0 instead, see removeAndAddKeepPositionsRight.
constexpr int kNoTime = -65793;

// A node of `type` holding `value`: a double, an int, a text or a QPointF (a location).
D::sfielddata *makeNode(int type, const QVariant &value, const QString &key = QStringLiteral("k"))
{
    D::sfielddata *n = D::createField(type, key);
    // An invalid QVariant asks for the node just as createField made it. The null check has to
    // come first, since the casts below write through the pointer.
    if (!n || !value.isValid())
        return n;
    switch (type) {
    case D::FT_NUMBER:
        static_cast<D::sfieldNumber *>(n)->value = value.toDouble();
        break;
    case D::FT_FORMULA:
        static_cast<D::sfieldFormula *>(n)->value = value.toDouble();
        break;
    // These four types are all read and written through sfieldInteger, dates and times as packed
    // ints: 31.12.2020 is 2020 * 65536 + 12 * 256 + 31 = 132385823.
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME:
        static_cast<D::sfieldInteger *>(n)->value = value.toInt();
        break;
    // Value and search copy start out equal, so a test that must tell them apart has to overwrite
    // searchText itself, as searchCopies does.
    case D::FT_STRING:
    case D::FT_TEXT:
        static_cast<D::sfieldString *>(n)->value = value.toString();
        static_cast<D::sfieldString *>(n)->searchText = value.toString();
        break;
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        static_cast<D::sfieldCategory *>(n)->value = value.toString();
        break;
    // The int becomes the single entry of the tag list, so QVariant(3) gives the list {3}.
    case D::FT_TAGS:
        static_cast<D::sfieldTags *>(n)->value = {value.toInt()};
        break;
    case D::FT_LOCATION:
        static_cast<D::sfieldLocation *>(n)->latitude = value.toPointF().x();
        static_cast<D::sfieldLocation *>(n)->longitude = value.toPointF().y();
        break;
    // Types without a case keep the value createField gave them; whatever was passed in is
    // ignored.
    default:
        break;
    }
    return n;
}

// What a node holds, in the form makeNode takes; "default" for a node equal to a fresh one of
// its type where the type's value has no plain form.
QVariant nodeValue(const D::sfielddata *n)
{
    // Gives a missing node a value that no expected result uses, so a conversion returning null
    // fails its comparison instead of crashing here.
    if (!n)
        return QStringLiteral("null");
    switch (n->type) {
    case D::FT_NUMBER:
        return static_cast<const D::sfieldNumber *>(n)->value;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME:
        return static_cast<const D::sfieldInteger *>(n)->value;
    case D::FT_STRING:
    case D::FT_TEXT:
        return static_cast<const D::sfieldString *>(n)->value;
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        return static_cast<const D::sfieldCategory *>(n)->value;
    case D::FT_LOCATION: {
        const auto *l = static_cast<const D::sfieldLocation *>(n);
        return QPointF(l->latitude, l->longitude);
    }
    // Only empty and filled are told apart here: a node made from 3 reads as "tags", not as 3.
    case D::FT_TAGS:
        return static_cast<const D::sfieldTags *>(n)->value.isEmpty() ? QStringLiteral("default") : QStringLiteral("tags");
    case D::FT_IMAGELIST:
        return static_cast<const D::sfieldImageList *>(n)->value.isEmpty() ? QStringLiteral("default")
                                                                           : QStringLiteral("images");
    // A Formula goes into makeNode as a number but comes back as a word. Result and script must
    // both be blank to count as "default", so a conversion that carried over either one would show
    // up as "formula".
    case D::FT_FORMULA: {
        const auto *f = static_cast<const D::sfieldFormula *>(n);
        return f->value == 0.0 && f->script.isEmpty() ? QStringLiteral("default") : QStringLiteral("formula");
    }
    default:
        return QStringLiteral("other");
    }
}

// For nodes that belong to no record and so have to be deleted by the test that made them. The
// node's own type is passed on, which is why the null check comes first.
void freeNode(D::sfielddata *n)
{
    if (n)
        D::deleteFieldNode(n, n->type, QString());
}

// Runs one value through a conversion and returns plain data, so callers have no node to free.
// Both nodes are freed at the end, which requires convertedFieldNode to return a node of its own:
// if it handed back `old`, that node would be deleted twice.
QVariant converted(int from, const QVariant &value, int to, bool keepSearchCopy = false, QString *search = nullptr)
{
    D::sfielddata *old = makeNode(from, value);
    D::sfielddata *out = convertedFieldNode(old, from, to, QStringLiteral("k"), keepSearchCopy);
    // Has to be read before freeNode(out), because the result is a copy taken from the node.
    const QVariant v = nodeValue(out);
    if (search && out && (out->type == D::FT_STRING || out->type == D::FT_TEXT))
        *search = static_cast<D::sfieldString *>(out)->searchText;
    freeNode(old);
    freeNode(out);
    return v;
}

} // namespace

// Each private slot is a test, and a slot named with _data feeds rows to the one it is named
// after. Env, fixture() and verifyAligned() stand outside the slots section, so Qt Test does not
// run them as tests.
class TestStructureChange : public QObject
{
    Q_OBJECT

    struct Env
    {
        // The order of these members matters: `doc` receives pointers to the other two, so it must
        // be built after them, and as the last member it is destroyed first.
        CAppSettings settings;
        CStorage store{nullptr, CStorage::sImageSettings()};
        CDataFile doc{&store, &settings};
    };
    // Filled by init() and emptied by cleanup(), so references taken from it, such as the one
    // fixture() returns, are good only within one test.
    std::unique_ptr<Env> env;

    // Every type with a value, and two records with distinct values in each.
    D &fixture()
    {
        D &d = env->doc;
        // Tests address fields by their position in this list: 0 Number, 3 String, 4 Text, 6
        // Category, 8 Tags, 13 Location, 14 Time. Their keys are "f" plus that position, so "f6"
        // still names the Category after it has moved. Inserting a type in the middle would shift
        // the indices used throughout the tests.
        d.doc.docHeader = makeHeader({D::FT_NUMBER, D::FT_INTEGER, D::FT_DATE, D::FT_STRING, D::FT_TEXT,
                                      D::FT_IMAGELIST, D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS,
                                      D::FT_RATING, D::FT_ICON, D::FT_AUTHORS, D::FT_FORMULA, D::FT_LOCATION,
                                      D::FT_TIME});
        d.doc.docHeader[8].values = QStringList{QStringLiteral("red"), QStringLiteral("blue")};
        d.doc.docHeader[6].values = QStringList{QStringLiteral("one")};
        // The header has to be complete before this call, as the record is to get one node per
        // header field.
        d.initRecordFields(d.doc.templateRecord);
        for (int r = 0; r < 2; ++r) {
            auto *rec = new D::slinedata;
            d.initRecordFields(rec);
            // Adding `r` makes the two records differ, so a value that ended up in the wrong
            // record is noticed. Slots 5, 10, 11 and 12 stay as initRecordFields left them.
            rec->setNumberValue(0, 1234567 + r);
            rec->setIntValue(1, 42 + r, D::FT_INTEGER);
            rec->setDateValue(2, D::sfieldDate::pack(2020, 12, 30 + r));
            // Record 0 holds a text that can become a Date and record 1 one that cannot, so a
            // single type change covers both outcomes.
            rec->setStringValue(3, r ? QStringLiteral("2.5") : QStringLiteral("31.12.2020"), D::FT_STRING);
            rec->setStringValue(4, QStringLiteral("text %1").arg(r), D::FT_TEXT);
            rec->setCategoryValue(6, QStringLiteral("cat %1").arg(r));
            rec->setFixedCategoryValue(7, QStringLiteral("fix %1").arg(r));
            rec->setTags(8, {r + 1});
            rec->setRatingValue(9, 3 + r);
            rec->setLocation(13, 1.5 + r, 2.25);
            rec->setTimeValue(14, D::sfieldTime::pack(14, 30 + r, 0));
            d.doc.records.append(rec);
        }
        return d;
    }

    // Every record and the template record has one node per field, of its type and key.
    void verifyAligned(const D &d)
    {
        // A copy of the list of pointers: appending the template record here leaves the document's
        // own list as it was.
        QList<D::slinedata *> all = d.doc.records;
        all.append(d.doc.templateRecord);
        for (const D::slinedata *rec : all) {
            QCOMPARE(rec->fieldCount(), d.doc.docHeader.size());
            for (int i = 0; i < rec->fieldCount(); ++i) {
                // A failed check returns from this helper, so keyAt and fieldTypeAt are reached
                // only for a slot that does hold a node.
                QVERIFY2(rec->hasFieldAt(i), qPrintable(QStringLiteral("slot %1").arg(i)));
                QCOMPARE(rec->keyAt(i), d.doc.docHeader.at(i).key);
                QCOMPARE(rec->fieldTypeAt(i), d.doc.docHeader.at(i).type);
            }
        }
    }

private slots:
    void init() { env = std::make_unique<Env>(); }
    void cleanup() { env.reset(); }

    // Types are wrapped in int() and values in QVariant() because Qt Test requires the streamed
    // type to be exactly that of the column.
    void conversions_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("to");
        QTest::addColumn<QVariant>("expected");
        const QVariant def = QStringLiteral("default");
        // Left invalid on purpose: conversions() takes it as the sign to pass no node at all.
        const QVariant none;

        QTest::newRow("String date to Date") << int(D::FT_STRING) << QVariant("31.12.2020") << int(D::FT_DATE)
                                             << QVariant(132385823);
        // Only the day.month.year form is read as a date. Other text gives 0, and the "zero Date
        // to String" row shows that 0 turns into an empty text.
        QTest::newRow("String ISO date to Date") << int(D::FT_STRING) << QVariant("2020-12-31") << int(D::FT_DATE)
                                                 << QVariant(0);
        QTest::newRow("Date to String") << int(D::FT_DATE) << QVariant(132385823) << int(D::FT_STRING)
                                        << QVariant("31.12.2020");
        QTest::newRow("zero Date to String") << int(D::FT_DATE) << QVariant(0) << int(D::FT_STRING) << QVariant("");
        // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2, as floor(v + 0.5)
        // would. Rounding away from zero would give -3 in the next row.
        QTest::newRow("2.5 to Integer") << int(D::FT_NUMBER) << QVariant(2.5) << int(D::FT_INTEGER) << QVariant(3);
        QTest::newRow("-2.5 to Integer") << int(D::FT_NUMBER) << QVariant(-2.5) << int(D::FT_INTEGER)
                                         << QVariant(-2);
        QTest::newRow("2.4999 to Integer") << int(D::FT_NUMBER) << QVariant(2.4999) << int(D::FT_INTEGER)
                                           << QVariant(2);
        // 1e12 lies far outside the range of int, and C++ leaves a plain cast of such a double
        // undefined, so the limit itself is expected.
        QTest::newRow("huge Number clamps") << int(D::FT_NUMBER) << QVariant(1e12) << int(D::FT_INTEGER)
                                            << QVariant(INT_MAX);
        QTest::newRow("huge negative clamps") << int(D::FT_NUMBER) << QVariant(-1e12) << int(D::FT_INTEGER)
                                              << QVariant(INT_MIN);
        QTest::newRow("Integer to String") << int(D::FT_INTEGER) << QVariant(42) << int(D::FT_STRING)
                                           << QVariant("42");
        // The text is not read up to the comma either: the result is 0, not 12.
        QTest::newRow("comma decimal to Number") << int(D::FT_STRING) << QVariant("12,5") << int(D::FT_NUMBER)
                                                 << QVariant(0.0);
        // Seven digits are one more than a six-digit format keeps; that would give "1.23457e+06".
        QTest::newRow("Number to String exact") << int(D::FT_NUMBER) << QVariant(1234567.0) << int(D::FT_STRING)
                                                << QVariant("1234567");
        QTest::newRow("long String to Number") << int(D::FT_STRING) << QVariant("1234567") << int(D::FT_NUMBER)
                                               << QVariant(1234567.0);
        // Guards the other side of exactness: printing a fixed 17 digits would give
        // "0.10000000000000001".
        QTest::newRow("fraction to String") << int(D::FT_NUMBER) << QVariant(0.1) << int(D::FT_STRING)
                                            << QVariant("0.1");
        QTest::newRow("Location to String") << int(D::FT_LOCATION) << QVariant(QPointF(1.5, 2.25))
                                            << int(D::FT_STRING) << QVariant("1.5 2.25");
        QTest::newRow("precise Location to String")
            << int(D::FT_LOCATION) << QVariant(QPointF(48.8566137, 2.3522219)) << int(D::FT_STRING)
            << QVariant("48.8566137 2.3522219");
        // Two blanks between the parts still count as one separator. Latitude comes first, in this
        // direction and in the one above.
        QTest::newRow("String to Location") << int(D::FT_STRING) << QVariant("48.8566137  2.3522219")
                                            << int(D::FT_LOCATION) << QVariant(QPointF(48.8566137, 2.3522219));
        QTest::newRow("one part to Location") << int(D::FT_STRING) << QVariant("1.5") << int(D::FT_LOCATION)
                                              << QVariant(QPointF(0, 0));
        QTest::newRow("Time to String") << int(D::FT_TIME) << QVariant(925184) << int(D::FT_STRING)
                                        << QVariant("14:30");
        // "9:5" is not completed to 09:05; it counts as no time.
        QTest::newRow("loose time to Time") << int(D::FT_STRING) << QVariant("9:5") << int(D::FT_TIME)
                                            << QVariant(kNoTime);
        QTest::newRow("String to Time") << int(D::FT_STRING) << QVariant("14:30") << int(D::FT_TIME)
                                        << QVariant(925184);
        // Both types store a packed int, yet the number must not be carried across: 132385823 read
        // as a time would have 2020 as its hour. The next row covers the opposite direction.
        QTest::newRow("Date to Time") << int(D::FT_DATE) << QVariant(132385823) << int(D::FT_TIME)
                                      << QVariant(kNoTime);
        QTest::newRow("Time to Date") << int(D::FT_TIME) << QVariant(925184) << int(D::FT_DATE) << QVariant(0);
        QTest::newRow("Tags to String") << int(D::FT_TAGS) << QVariant(3) << int(D::FT_STRING) << QVariant("");
        // Rating and Integer are both ints too, but the 4 is dropped. A text "4" likewise gives a
        // Rating of 1, the value a new Rating field has in newFieldsWithoutRecords.
        QTest::newRow("Rating to Integer") << int(D::FT_RATING) << QVariant(4) << int(D::FT_INTEGER)
                                           << QVariant(0);
        QTest::newRow("String to Tags") << int(D::FT_STRING) << QVariant("x") << int(D::FT_TAGS) << def;
        QTest::newRow("String to Rating") << int(D::FT_STRING) << QVariant("4") << int(D::FT_RATING)
                                          << QVariant(1);
        QTest::newRow("String to Image List") << int(D::FT_STRING) << QVariant("x") << int(D::FT_IMAGELIST)
                                              << def;
        // A Formula takes nothing over from a text, but serves as a source through its computed
        // result, as the next two rows show.
        QTest::newRow("String to Formula") << int(D::FT_STRING) << QVariant("3") << int(D::FT_FORMULA) << def;
        QTest::newRow("Formula result to String") << int(D::FT_FORMULA) << QVariant(1234567.5)
                                                  << int(D::FT_STRING) << QVariant("1234567.5");
        QTest::newRow("Formula result to Integer") << int(D::FT_FORMULA) << QVariant(2.5) << int(D::FT_INTEGER)
                                                   << QVariant(3);
        QTest::newRow("Category to Number") << int(D::FT_CATEGORY) << QVariant("7.25") << int(D::FT_NUMBER)
                                            << QVariant(7.25);
        QTest::newRow("Text to Fixed Category") << int(D::FT_TEXT) << QVariant("blue")
                                                << int(D::FT_FIXEDCATEGORY) << QVariant("blue");
        QTest::newRow("no node to Time") << int(D::FT_STRING) << none << int(D::FT_TIME) << QVariant(kNoTime);
    }

    void conversions()
    {
        QFETCH(int, from);
        QFETCH(QVariant, value);
        QFETCH(int, to);
        QFETCH(QVariant, expected);
        // makeNode would answer an invalid value with a fresh node, not with null, so this case
        // has to bypass converted().
        if (!value.isValid()) {
            // A record without a node for the field reads as no value.
            D::sfielddata *out = convertedFieldNode(nullptr, from, to, QStringLiteral("k"), false);
            QCOMPARE(nodeValue(out), expected);
            freeNode(out);
            return;
        }
        QCOMPARE(converted(from, value, to), expected);
    }

    // Text to number and back loses nothing where six significant digits did.
    void numberRoundTripThroughText()
    {
        // Chosen to strain the text form: 1e20 exceeds a 64-bit integer, 123456789012 a 32-bit
        // one, and -98765.4321 has nine significant digits. QCOMPARE on doubles allows a relative
        // difference of about 1e-12, far finer than the loss at six digits, where 1234567 would
        // come back as 1234570.
        for (double v : {1234567.0, 0.1, 1e20, -98765.4321, 123456789012.0}) {
            const QVariant text = converted(D::FT_NUMBER, v, D::FT_STRING);
            QCOMPARE(converted(D::FT_STRING, text, D::FT_NUMBER).toDouble(), v);
        }
    }

    void searchCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("keepSearchCopy");
        QTest::addColumn<QString>("expected");
        // With the flag set, a String's existing search copy moves over; without it, the copy is
        // the value itself. A Category brings no such copy, so even with the flag set the new
        // String's stays empty.
        QTest::newRow("String to Text, folding") << int(D::FT_STRING) << true << "folded";
        QTest::newRow("String to Text, plain") << int(D::FT_STRING) << false << "Äbc";
        QTest::newRow("Category to String") << int(D::FT_CATEGORY) << true << "";
    }

    void searchCopies()
    {
        QFETCH(int, from);
        QFETCH(bool, keepSearchCopy);
        QFETCH(QString, expected);
        D::sfielddata *old = makeNode(from, QStringLiteral("Äbc"));
        // Gives the copy a text that differs from the value; otherwise a copy carried over and one
        // made anew from "Äbc" would look the same.
        if (from == D::FT_STRING)
            static_cast<D::sfieldString *>(old)->searchText = QStringLiteral("folded");
        D::sfielddata *out = convertedFieldNode(old, from, from == D::FT_STRING ? D::FT_TEXT : D::FT_STRING,
                                                QStringLiteral("k"), keepSearchCopy);
        QCOMPARE(static_cast<D::sfieldString *>(out)->value, QStringLiteral("Äbc"));
        QCOMPARE(static_cast<D::sfieldString *>(out)->searchText, expected);
        freeNode(old);
        freeNode(out);
    }

    // Removing two neighbouring fields and adding one: before any save or reload, every read
    // by position gives the field's own value, and every record and the template record has
    // exactly one node per field.
    void removeAndAddKeepPositionsRight()
    {
        D &d = fixture();
        QList<D::sheaderdata> edited = d.doc.docHeader;
        // Both calls use 4 because Image List slides from 5 to 4 once Text is gone.
        edited.removeAt(4); // Text
        edited.removeAt(4); // Image List
        D::sheaderdata added;
        added.type = D::FT_TIME;
        added.key = QStringLiteral("new");
        added.caption = QStringLiteral("New");
        edited.append(added);
        applyStructure(d, edited, d.doc.forms);

        // 15 fields less two plus one. The fields behind the gap move down by two, so Category
        // goes from 6 to 4 and Time from 14 to 12, while the new field lands at 13.
        QCOMPARE(d.doc.docHeader.size(), 14);
        QCOMPARE(d.doc.docHeader.last().key, QStringLiteral("new"));
        QCOMPARE(d.headerIndexByKey(QStringLiteral("f6")), 4);
        verifyAligned(d);
        for (int r = 0; r < 2; ++r) {
            const D::slinedata *rec = d.doc.records.at(r);
            QCOMPARE(rec->numberValue(0), 1234567.0 + r);
            QCOMPARE(rec->stringValue(4, D::FT_CATEGORY), QStringLiteral("cat %1").arg(r));
            QCOMPARE(rec->stringValue(5, D::FT_FIXEDCATEGORY), QStringLiteral("fix %1").arg(r));
            QCOMPARE(rec->intList(6), QList<int>{r + 1});
            QCOMPARE(rec->intValue(7, D::FT_RATING), 3 + r);
            QCOMPARE(rec->locationField(11).latitude, 1.5 + r);
            QCOMPARE(rec->intValue(12, D::FT_TIME), D::sfieldTime::pack(14, 30 + r, 0));
            // The added field is a Time as well, so a node wrongly taken over from the old Time
            // field would show 14:30 or 14:31 here.
            QCOMPARE(rec->intValue(13, D::FT_TIME), 0);
        }
        QVERIFY(d.modified);
    }

    // Type changes convert every record; the template record takes a fresh default; a field
    // whose type stayed keeps its node and value whatever else changed about it.
    void typeChangesConvertRecords()
    {
        D &d = fixture();
        // Kept to compare addresses later: field 4 changes in caption, page and title position but
        // not in type, so its very node must survive, not just an equal one.
        const D::sfielddata *stringNode = d.doc.records.at(0)->fieldAt(4);
        QList<D::sheaderdata> edited = d.doc.docHeader;
        edited[0].type = D::FT_STRING;  // 1234567 -> "1234567"
        edited[3].type = D::FT_DATE;    // "31.12.2020" / "2.5"
        edited[2].type = D::FT_STRING;  // the dates as text
        edited[14].type = D::FT_STRING; // the times as text
        edited[4].caption = QStringLiteral("Renamed");
        edited[4].page = 3;
        edited[4].titlePos = 0x0504;
        applyStructure(d, edited, d.doc.forms);

        verifyAligned(d);
        const QList<D::slinedata *> &recs = d.doc.records;
        QCOMPARE(recs.at(0)->stringValue(0, D::FT_STRING), QStringLiteral("1234567"));
        QCOMPARE(recs.at(1)->stringValue(0, D::FT_STRING), QStringLiteral("1234568"));
        // Record 0's "31.12.2020" becomes the packed date, while record 1's "2.5" is no date and
        // gives 0.
        QCOMPARE(recs.at(0)->intValue(3, D::FT_DATE), 132385823);
        QCOMPARE(recs.at(1)->intValue(3, D::FT_DATE), 0);
        QCOMPARE(recs.at(1)->stringValue(2, D::FT_STRING), QStringLiteral("31.12.2020"));
        QCOMPARE(recs.at(0)->stringValue(14, D::FT_STRING), QStringLiteral("14:30"));
        QCOMPARE(recs.at(0)->fieldAt(4), stringNode);
        QCOMPARE(recs.at(0)->stringValue(4, D::FT_TEXT), QStringLiteral("text 0"));
        QCOMPARE(d.doc.docHeader.at(4).caption, QStringLiteral("Renamed"));
        QCOMPARE(d.doc.docHeader.at(4).page, 3);
        QCOMPARE(d.doc.docHeader.at(4).titlePos, 0x0504);
        QCOMPARE(d.doc.templateRecord->stringValue(0, D::FT_STRING), QString());
        QCOMPARE(d.doc.templateRecord->intValue(3, D::FT_DATE), D::sfieldDate::kDefault);
    }

    // The definition takes the editor's caption, places, page, flags, texts and style, and
    // its value list, except a Tags field's, whose names belong to the document.
    void keptDefinitionMembers()
    {
        D &d = fixture();
        // Set on the document before the header is copied, so `edited` starts with the same values
        // and the loop then changes them. Label, grid position and grid width must come out as set
        // here, not as edited.
        d.doc.docHeader[6].label = QStringLiteral("preset");
        d.doc.docHeader[6].gridPosition = 7;
        d.doc.docHeader[6].gridWidth = 120;
        QList<D::sheaderdata> edited = d.doc.docHeader;
        // Category and Tags get identical edits, so their different outcome for `values` can only
        // come from the field type.
        for (int i : {6, 8}) {
            edited[i].values = QStringList{QStringLiteral("edited")};
            edited[i].label = QStringLiteral("changed");
            edited[i].gridPosition = 99;
            edited[i].gridWidth = 10;
            edited[i].flags = 1;
            edited[i].extraText = QStringLiteral("x");
            edited[i].props.insert(QStringLiteral("Title/Align"), QStringLiteral("right"));
            edited[i].editSize = 0x0310;
        }
        applyStructure(d, edited, d.doc.forms);
        const D::sheaderdata &category = d.doc.docHeader.at(6);
        QCOMPARE(category.values, QStringList{QStringLiteral("edited")});
        QCOMPARE(category.label, QStringLiteral("preset"));
        QCOMPARE(category.gridPosition, 7);
        QCOMPARE(category.gridWidth, 120);
        QCOMPARE(category.flags, 1);
        QCOMPARE(category.extraText, QStringLiteral("x"));
        QCOMPARE(category.editSize, 0x0310);
        QCOMPARE(category.props.value(QStringLiteral("Title/Align")), QStringLiteral("right"));
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro's argument at the comma between the two names.
        QCOMPARE(d.doc.docHeader.at(8).values, (QStringList{QStringLiteral("red"), QStringLiteral("blue")}));
        QCOMPARE(d.doc.records.at(1)->intList(8), QList<int>{2});
    }

    void newFieldsWithoutRecords()
    {
        D &d = env->doc;
        d.doc.docHeader = makeHeader({D::FT_STRING});
        d.initRecordFields(d.doc.templateRecord);
        // The Number is there only to push the Rating to position 1 and is then cut off by mid(1).
        // A Rating made alone would get the key "f0", which the String already has.
        QList<D::sheaderdata> edited = d.doc.docHeader + makeHeader({D::FT_NUMBER, D::FT_RATING}).mid(1);
        edited.last().key = QStringLiteral("stars");
        D::sForm page;
        page.name = QStringLiteral("Main");
        // The form list passed in replaces the document's, which is why tests that don't deal with
        // forms hand back d.doc.forms.
        applyStructure(d, edited, {page});
        QCOMPARE(d.doc.docHeader.size(), 2);
        QCOMPARE(d.doc.templateRecord->fieldCount(), 2);
        QCOMPARE(d.doc.templateRecord->intValue(1, D::FT_RATING, QStringLiteral("stars")), 1);
        QCOMPARE(d.doc.forms.size(), 1);
        QCOMPARE(d.doc.forms.first().name, QStringLiteral("Main"));
    }

    // Saved filters and the title field follow their fields; a condition on a removed field
    // matches nothing instead of testing the field that took its place.
    void filtersAndTitleFollowTheirFields()
    {
        D &d = fixture();
        d.doc.titleField = 4;
        D::sFilter f;
        f.conditions = {filterCondition(D::FL_AND, 4, D::FO_EQUAL, QStringLiteral("text 1")),
                        filterCondition(D::FL_OR, 1, D::FO_EQUAL, QStringLiteral("42"))};
        // Nested below the condition whose field is about to be removed, to show that the index is
        // still adjusted at this depth: 6 becomes 5 although its parent becomes -1.
        f.conditions[1].subConditions = {filterCondition(D::FL_AND, 6, D::FO_EQUAL, QStringLiteral("cat 0"))};
        d.doc.filters = {f};
        QList<D::sheaderdata> edited = d.doc.docHeader;
        // Field 1 goes, so indices above it drop by one: the title field and the first condition
        // move from 4 to 3.
        edited.removeAt(1);
        applyStructure(d, edited, d.doc.forms);
        const D::sFilter &after = d.doc.filters.first();
        QCOMPARE(after.conditions.at(0).fieldIndex, 3);
        QCOMPARE(after.conditions.at(1).fieldIndex, -1);
        QCOMPARE(after.conditions.at(1).subConditions.at(0).fieldIndex, 5);
        QCOMPARE(d.doc.titleField, 3);
        QVERIFY(d.matchesCondition(&after.conditions.at(0), d.doc.records.at(1)));
        // Record 0 had 42 in the removed field and still has "cat 0", so it fits both the old
        // condition and its nested one. It must fail now because the outer condition has lost its
        // field.
        QVERIFY(!d.matchesCondition(&after.conditions.at(1), d.doc.records.at(0)));
    }

    // A record whose node lies in another slot still keeps its value; a node is never given
    // to two fields.
    void strayNodeFoundByKey()
    {
        D &d = env->doc;
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_STRING});
        d.initRecordFields(d.doc.templateRecord);
        auto *rec = new D::slinedata;
        d.initRecordFields(rec);
        rec->setStringValue(0, QStringLiteral("zero"), D::FT_STRING);
        rec->setStringValue(1, QStringLiteral("one"), D::FT_STRING);
        // Swaps the nodes behind the record's back: slot 0 now holds the node with key "f1" and
        // slot 1 the one with "f0". The header is then applied unchanged, so putting the nodes
        // back by key is the only work left.
        rec->fields.swapItemsAt(0, 1);
        d.doc.records.append(rec);
        applyStructure(d, d.doc.docHeader, d.doc.forms);
        QCOMPARE(rec->stringValue(0, D::FT_STRING, QStringLiteral("f0")), QStringLiteral("zero"));
        QCOMPARE(rec->keyAt(0), QStringLiteral("f0"));
        QCOMPARE(rec->keyAt(1), QStringLiteral("f1"));
    }

    // What is saved right after the change reads back with every value in its field.
    void savedAfterChangeReadsBack()
    {
        D &d = fixture();
        d.setCurrentFolder(QDir::tempPath() + QLatin1Char('/'));
        d.setCurrentFileName(QStringLiteral("coll"));
        QList<D::sheaderdata> edited = d.doc.docHeader;
        edited.removeAt(1);
        edited[0].type = D::FT_INTEGER;
        applyStructure(d, edited, d.doc.forms);

        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QDataStream out(&buffer);
        // Writer and reader must use the same stream version, as QDataStream encodes some types
        // differently from one version to another.
        out.setVersion(QDataStream::Qt_4_6);
        QVERIFY(d.save(out, d.currentFolder(), d.currentFolder() + "coll.znt", false, true));
        // Closing keeps the bytes, and opening again for reading starts at the beginning; without
        // this the reader would start behind the data.
        buffer.close();

        // A second, separate environment, so the values checked below can only come from the saved
        // bytes.
        Env other;
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(other.doc.load(in, d.currentFolder(), d.currentFolder() + "coll.znt"), int(D::LOAD_OK));
        const D::slinedata *back = other.doc.doc.records.at(1);
        QCOMPARE(other.doc.doc.docHeader.size(), 14);
        // Field 1 was removed, so String is now at 2 and Time at 13. Record 1 is read because its
        // values, such as 1234568 and 14:31, differ from those of record 0.
        QCOMPARE(back->intValue(0, D::FT_INTEGER), 1234568);
        QCOMPARE(back->stringValue(2, D::FT_STRING), QStringLiteral("2.5"));
        QCOMPARE(back->intValue(13, D::FT_TIME), D::sfieldTime::pack(14, 31, 0));
    }
};

ZT_TEST_WIDGETS_MAIN(TestStructureChange)
#include "tst_structurechange.moc"
