/*
 * Covers the records of a document: access to slots and values, the text used for grouping,
 * copying with its pictures, and removal. A record is a list of slots that follows the document's
 * header, each holding a typed node or null; getters on an absent or unfitting node give neutral
 * values and setters on one do nothing. Copying goes through copyRecordValues(), which stores
 * pictures at once or queues them for finishPictureCopies(). Tests with pictures work on a
 * temporary folder, and the one on writing errors steers CheckedFileWriter through a step hook.
 */
#include <QtTest>

#include "CDataFile.h"
#include "CheckedFileWriter.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "DocumentFixture.h"
#include "MapLink.h"
#include "ZtTestEnvironment.h"

#include <QProgressBar>
#include <QTemporaryDir>

using D = CDataFile;

// A store whose pictures go into a folder of the test's own.
struct PictureFolder
{
    // Members are built in the order they are declared: the path needs the folder and the store
    // needs the path, so the order must stay. On destruction the store goes before the folder is
    // removed.
    QTemporaryDir folder;
    QString images = folder.path() + "/images/";
    CStorage store{nullptr, settings(images)};

    static CStorage::sImageSettings settings(const QString &images)
    {
        // The folder is made before the store is built with this path.
        QDir().mkpath(images);
        CStorage::sImageSettings is;
        is.setImagesPath(images);
        return is;
    }
};

// ScopedRecord holds records that belong to a test; records made with new are either deleted by
// the test or given to a document's list.
class TestRecords : public QObject
{
    Q_OBJECT

    // A record whose slot 2 holds a Number node and slot 5 a String node keyed "title".
    static void fillOutOfStep(D::slinedata *r)
    {
        // All six slots start out null, which appendField() accepts.
        for (int i = 0; i < 6; ++i)
            r->appendField(nullptr, QString());
        // The nodes are written straight into the list, since setFieldAt() leaves an empty slot as
        // it is.
        r->fields[2] = D::createField(D::FT_NUMBER, "price");
        r->fields[5] = D::createField(D::FT_STRING, "title");
    }

private slots:
    void findFieldWrapsAround_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("foundSlot");
        // The search begins with the start slot itself and goes up: 2, 3, 4, then a hit in 5.
        QTest::newRow("from 2, any key") << 2 << int(D::FT_STRING) << QString() << 5;
        QTest::newRow("from 2, its key") << 2 << int(D::FT_STRING) << QString("title") << 5;
        // Keys are compared with their case, so "Title" does not find "title"; an empty key
        // matches any node of the type.
        QTest::newRow("from 2, other key") << 2 << int(D::FT_STRING) << QString("Title") << -1;
        // From 3 the order is 3, 4, 5, 0, 1, 2, so the start's lower neighbour is tried last.
        QTest::newRow("wraps to 2 from 3") << 3 << int(D::FT_NUMBER) << QString() << 2;
        QTest::newRow("start itself") << 5 << int(D::FT_STRING) << QString() << 5;
        // A start outside the slots finds nothing; it is not moved to the nearest valid slot,
        // although a String node exists.
        QTest::newRow("negative start") << -1 << int(D::FT_STRING) << QString() << -1;
        QTest::newRow("start at count") << 6 << int(D::FT_STRING) << QString() << -1;
        QTest::newRow("no such type") << 0 << int(D::FT_TEXT) << QString() << -1;
    }
    void findFieldWrapsAround()
    {
        QFETCH(int, start);
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(int, foundSlot);
        ScopedRecord r;
        fillOutOfStep(r.get());
        D::sfielddata *found = r->findField(start, type, key);
        // The pointers are compared, so the node must be the very one in the slot and not merely
        // an equal one.
        QCOMPARE(found, foundSlot < 0 ? nullptr : r->fields.at(foundSlot));
    }

    void slotAccessors()
    {
        ScopedRecord r;
        fillOutOfStep(r.get());
        QCOMPARE(r->fieldCount(), 6);
        QCOMPARE(r->fieldAt(-1), nullptr);
        QCOMPARE(r->fieldAt(6), nullptr);
        QVERIFY(r->isValidIndex(0) && !r->isValidIndex(6) && !r->isValidIndex(-1));
        QVERIFY(r->isFieldNull(0) && r->hasFieldAt(2));
        // An empty slot has type -1 and an empty key, the same key an index beyond the slots
        // gives.
        QCOMPARE(r->fieldTypeAt(0), -1);
        QCOMPARE(r->fieldTypeAt(2), int(D::FT_NUMBER));
        QCOMPARE(r->keyAt(5), QString("title"));
        QCOMPARE(r->keyAt(0), QString(""));
        QCOMPARE(r->keyAt(99), QString(""));

        // setFieldAt only replaces a slot that holds a node; the old node stays the caller's.
        D::sfielddata *replacement = D::createField(D::FT_INTEGER, "x");
        r->setFieldAt(0, replacement, "ignored");
        // The refused node was not taken over, so the test still owns it and can use it for slot
        // 2.
        QCOMPARE(r->fieldAt(0), nullptr);
        // Must be read before the next call, which overwrites the slot without freeing what was in
        // it.
        D::sfielddata *old = r->fieldAt(2);
        r->setFieldAt(2, replacement, "qty");
        QCOMPARE(r->fieldAt(2), replacement);
        // setFieldAt() also renames the node: it was created with key "x" and now carries the key
        // passed in.
        QCOMPARE(replacement->key(), QString("qty"));
        QVERIFY(D::deleteFieldNode(old, D::FT_NUMBER, QString()));

        // Empties the slot but keeps it, so the slots behind it do not move and the count stays 6.
        r->freeFieldAt(2);
        QVERIFY(r->isFieldNull(2));
        r->freeFieldAt(6); // beyond the slots: nothing
        QCOMPARE(r->fieldCount(), 6);
    }

    void deleteFieldChecksTypeAndKey_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("nodeLeft");
        QTest::newRow("other type") << 2 << int(D::FT_INTEGER) << QString() << false << true;
        QTest::newRow("other key") << 2 << int(D::FT_NUMBER) << QString("cost") << false << true;
        QTest::newRow("match") << 2 << int(D::FT_NUMBER) << QString() << true << false;
        QTest::newRow("match with key") << 2 << int(D::FT_NUMBER) << QString("price") << true << false;
        // An empty slot counts as success, because after the call there is no node, which is what
        // was asked for. An index beyond the slots is a failure.
        QTest::newRow("empty slot") << 1 << int(D::FT_NUMBER) << QString() << true << false;
        QTest::newRow("invalid index") << 9 << int(D::FT_NUMBER) << QString() << false << false;
    }
    void deleteFieldChecksTypeAndKey()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(bool, result);
        QFETCH(bool, nodeLeft);
        ScopedRecord r;
        fillOutOfStep(r.get());
        QCOMPARE(r->deleteField(index, type, key), result);
        // For index 9 this is false too, since hasFieldAt() answers for indexes outside the
        // record.
        QCOMPARE(r->hasFieldAt(index), nodeLeft);
    }

    void absentValuesAreNeutral()
    {
        ScopedRecord r;
        fillOutOfStep(r.get());
        // Slot 0 is empty and no node of these types exists anywhere.
        QCOMPARE(r->numberValue(0), 0.0);
        QCOMPARE(r->intValue(0, D::FT_INTEGER), 0);
        QCOMPARE(r->stringValue(0, D::FT_TEXT), QString(""));
        QCOMPARE(r->searchText(0, D::FT_TEXT), QString(""));
        QVERIFY(r->intList(0).isEmpty());
        QCOMPARE(r->tagsField(0).value.size(), 0);
        QCOMPARE(r->imageCount(0), 0);
        // The slot has no list at all, so an image index of 0 is already out of range and a
        // default image comes back.
        QCOMPARE(r->imageAt(0, 0).id, 0);
        QVERIFY(r->authors(0).isEmpty());
        QCOMPARE(r->authorAt(0, 0), QString(""));
        QVERIFY(r->iconImages(0).isEmpty());
        QCOMPARE(r->iconField(0).uid, qint64(0));
        QCOMPARE(r->timeField(0).value, 0);
        QCOMPARE(r->formulaField(0).auxInt, 0);
        QCOMPARE(r->formulaResultText(0), QString(""));
        QCOMPARE(r->formulaScript(0), QString(""));
        QCOMPARE(r->locationField(0).latitude, 0.0);

        // A type with another layout than asked for never reads through the wrong class.
        QCOMPARE(r->intValue(5, D::FT_STRING), 0);
        QCOMPARE(r->stringValue(2, D::FT_NUMBER), QString(""));
        QCOMPARE(r->numberValue(5, D::FT_STRING), 0.0);
        // The type passed in matches the node, but its class has no integer, so the write is
        // dropped; the next line does the same with a text for a Number node.
        r->setIntValue(5, 7, D::FT_STRING);
        r->setStringValue(2, "x", D::FT_NUMBER);
        QCOMPARE(r->stringValue(5, D::FT_STRING), QString(""));
        QCOMPARE(r->numberValue(2), 0.0);

        // Writes to absent nodes are dropped.
        r->setDateValue(0, 5);
        r->setLocation(0, 1.0, 2.0);
        QCOMPARE(r->fieldCount(), 6);
        QVERIFY(r->isFieldNull(0));

        // Starts as true so that the call must really write false for the empty slot.
        bool hasNode = true;
        r->formulaField(0, &hasNode);
        QVERIFY(!hasNode);
        r->formulaField(2, &hasNode);
        QVERIFY(hasNode); // a node, though not a Formula one
    }

    // Writes through every kind of setter first and reads afterwards, so a write that spilled into
    // another slot would be seen. The slot numbers are positions in everyFieldType().
    void gettersAndSettersRoundTrip()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader(everyFieldType());
        ScopedRecord r;
        d.initRecordFields(r.get());

        r->setNumberValue(0, 2.25);
        r->setIntValue(1, -17, D::FT_INTEGER);
        r->setDateValue(2, D::sfieldDate::pack(2021, 12, 31));
        r->setStringValue(3, "Penny Black", D::FT_STRING);
        // The folded setter strips the accent but keeps the case, giving "Penny"; the plain setter
        // used for slot 4 stores "Né" unchanged.
        r->setSearchTextFolded(3, QString::fromUtf8("Pénny"), D::FT_STRING);
        r->setStringValue(4, "notes", D::FT_TEXT);
        r->setSearchText(4, QString::fromUtf8("Né"), D::FT_TEXT);
        r->setImageList(6, {idNameImg(1, "a"), idNameImg(2, "b")});
        r->appendImage(6, idNameImg(3, "c"));
        // Replaces the first entry, so the list a, b, c reads z, b, c afterwards.
        r->setImageAt(6, 0, idNameImg(9, "z"));
        r->setCategoryValue(7, "Europe");
        r->setFixedCategoryValue(8, "Mint");
        r->setTags(9, {4, 5});
        // Appends, making 4, 5, 6. The next call turns the first tag into 1, and index 3 lies just
        // past the end and is ignored, leaving 1, 5, 6.
        r->addTag(9, 6);
        r->setTagAt(9, 0, 1);
        r->setTagAt(9, 3, 99); // outside the list
        r->setRatingValue(10, 4);
        r->setIconField(11, D::sfieldIcon(3, -1, {QImage(2, 2, QImage::Format_RGB32)}, "other"));
        r->setIntValue(12, 8, D::FT_12);
        r->setAuthors(13, {"Ann"});
        r->appendAuthor(13, "Bob");
        // The arguments are value, result text, text value, script, auxInt, auxText and key. The
        // script is then replaced alone, and the other members must keep what they got here.
        r->setFormulaField(14, D::sfieldFormula(1.5, "1.50", "t", "a+b", 7, "aux", "k"));
        r->setFormulaScript(14, "a*b");
        r->setLocationValue(15, D::sfieldLocation(48.8584, 2.2945, "k"));
        r->setTimeValue(16, D::sfieldTime::pack(13, 45, 10));

        QCOMPARE(r->numberValue(0), 2.25);
        QCOMPARE(r->intValue(1, D::FT_INTEGER), -17);
        // A packed date is year << 16 | month << 8 | day: 2021 * 65536 + 12 * 256 + 31 =
        // 132451359.
        QCOMPARE(r->intValue(2, D::FT_DATE), 132451359);
        QCOMPARE(r->stringValue(3, D::FT_STRING), QString("Penny Black"));
        QCOMPARE(r->searchText(3, D::FT_STRING), QString("Penny"));
        QCOMPARE(r->stringField(3).value, QString("Penny Black"));
        QCOMPARE(r->searchText(4, D::FT_TEXT), QString::fromUtf8("Né"));
        QCOMPARE(r->imageList(6), (QList<idNameImg>{idNameImg(9, "z"), idNameImg(2, "b"), idNameImg(3, "c")}));
        QCOMPARE(r->imageAt(6, 2), idNameImg(3, "c"));
        QCOMPARE(r->stringValue(7, D::FT_CATEGORY), QString("Europe"));
        QCOMPARE(r->stringValue(8, D::FT_FIXEDCATEGORY), QString("Mint"));
        QCOMPARE(r->intList(9), (QList<int>{1, 5, 6}));
        QCOMPARE(r->tagsField(9).key(), QString("f9"));
        QCOMPARE(r->intValue(10, D::FT_RATING), 4);
        const D::sfieldIcon icon = r->iconField(11);
        QCOMPARE(icon.value, 3);
        QCOMPARE(icon.uid, qint64(-1));
        QCOMPARE(icon.icons.size(), 1);
        QCOMPARE(icon.key(), QString("f11")); // the node keeps its own key
        // The number needs 33 bits, so a uid passed through a 32-bit int would come back changed.
        // The icon's images must survive this write.
        r->setIconUidValue(11, Q_INT64_C(0x123456789));
        QCOMPARE(r->iconField(11).uid, Q_INT64_C(0x123456789));
        QCOMPARE(r->iconImages(11).size(), 1);
        QCOMPARE(r->intValue(12, D::FT_12), 8);
        QCOMPARE(r->authors(13), (QStringList{"Ann", "Bob"}));
        QCOMPARE(r->authorAt(13, 1), QString("Bob"));
        QCOMPARE(r->authorAt(13, 2), QString(""));
        const D::sfieldFormula f = r->formulaField(14);
        QCOMPARE(f.value, 1.5);
        QCOMPARE(f.textValue, QString("t"));
        QCOMPARE(f.script, QString("a*b"));
        QCOMPARE(f.auxInt, 7);
        QCOMPARE(f.auxText, QString("aux"));
        QCOMPARE(r->formulaResultText(14), QString("1.50"));
        QCOMPARE(r->locationField(15).longitude, 2.2945);
        // The time is packed in the same way, hour << 16 | minute << 8 | second, so 13:45:10 is
        // held as 863498 and must unpack to the same time.
        QCOMPARE(r->timeField(16).time(), QTime(13, 45, 10));

        r->clearTags(9);
        r->clearImageList(6);
        QVERIFY(r->intList(9).isEmpty());
        QCOMPARE(r->imageCount(6), 0);
    }

    void imageAtListEnd()
    {
        ScopedRecord r;
        r->appendField(D::createField(D::FT_IMAGELIST, "img"), "img");
        r->setImageList(0, {idNameImg(1, "a"), idNameImg(2, "b")});
        // Index 2 is the size of the list. It does not append, so the list is the same after this
        // call and the one with -1.
        r->setImageAt(0, 2, idNameImg(7, "x"));
        r->setImageAt(0, -1, idNameImg(7, "x"));
        QCOMPARE(r->imageList(0), (QList<idNameImg>{idNameImg(1, "a"), idNameImg(2, "b")}));
        QCOMPARE(r->imageAt(0, 2), idNameImg());
        QCOMPARE(r->imageAt(0, -1), idNameImg());
    }

    void groupingText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number, every digit") << int(D::FT_NUMBER) << QString() << QString("3.14159265");
        QTest::newRow("integer") << int(D::FT_INTEGER) << QString() << QString("-42");
        // Month and day are 0 in the packed date and appear as dashes. With a month-first format
        // the year comes last; with the other format below it comes first, and slashes are used in
        // both.
        QTest::newRow("date mm/dd") << int(D::FT_DATE) << QString("MM/dd/yyyy") << QString("-/-/1999");
        QTest::newRow("date dd.mm") << int(D::FT_DATE) << QString("dd.MM.yyyy") << QString("1999/-/-");
        QTest::newRow("string") << int(D::FT_STRING) << QString() << QString("Blue Mauritius");
        QTest::newRow("text") << int(D::FT_TEXT) << QString() << QString("Blue Mauritius");
        QTest::newRow("category") << int(D::FT_CATEGORY) << QString() << QString("Africa");
        QTest::newRow("fixed category") << int(D::FT_FIXEDCATEGORY) << QString() << QString("Africa");
        // No setter in the test body fits this type, so the text is the value a new node starts
        // with: 1 for a rating and -1 for type 12.
        QTest::newRow("rating") << int(D::FT_RATING) << QString() << QString("1");
        QTest::newRow("type 12") << int(D::FT_12) << QString() << QString("-1");
        // Times are grouped by the packed number and not by a formatted time; 1:02:03 gives 66051.
        QTest::newRow("time packed") << int(D::FT_TIME) << QString() << QString::number((1 << 16) | (2 << 8) | 3);
        QTest::newRow("tags") << int(D::FT_TAGS) << QString() << QString("NO_VALUE");
        QTest::newRow("icon") << int(D::FT_ICON) << QString() << QString("NO_VALUE");
        QTest::newRow("authors") << int(D::FT_AUTHORS) << QString() << QString("NO_VALUE");
        QTest::newRow("empty image list") << int(D::FT_IMAGELIST) << QString() << QString("NO_VALUE");
        QTest::newRow("location") << int(D::FT_LOCATION) << QString()
                                  << locationMapUrl(48.8584, 2.2945);
        // The result text of this formula is empty, so the number itself is used. A formula with a
        // result text is grouped by that text instead.
        QTest::newRow("formula value") << int(D::FT_FORMULA) << QString() << QString("2.5");
    }
    void groupingText()
    {
        QFETCH(int, type);
        QFETCH(QString, dateFormat);
        QFETCH(QString, expected);
        D d(nullptr, nullptr);
        // Rows without a date format keep the one the document starts with.
        if (!dateFormat.isEmpty())
            d.doc.dateFormat.dateFormat = dateFormat;
        ScopedRecord r;
        r->appendField(D::createField(type, "k"), "k");
        // One node stands in the slot and every setter is tried on it. Those meant for another
        // type are dropped, so the text comes from the setter that fits.
        r->setNumberValue(0, 3.14159265);
        r->setIntValue(0, -42, D::FT_INTEGER);
        r->setDateValue(0, D::sfieldDate::pack(1999, 0, 0));
        r->setStringValue(0, "Blue Mauritius", type);
        // Overwrites the text just set, which leaves the category types with "Africa". The text
        // types get "Blue Mauritius" back below.
        r->setStringValue(0, "Africa", type);
        r->setTimeValue(0, D::sfieldTime::pack(1, 2, 3));
        r->setLocation(0, 48.8584, 2.2945);
        r->setFormulaField(0, D::sfieldFormula(2.5, "", "", "", 0, "", "k"));
        if (type == D::FT_STRING || type == D::FT_TEXT)
            r->setStringValue(0, "Blue Mauritius", type);
        QCOMPARE(r->fieldValueText(0, &d), expected);
    }

    void groupingTextOfImagesAndFormulaResult()
    {
        ScopedRecord r;
        r->appendField(D::createField(D::FT_IMAGELIST, "i"), "i");
        r->appendField(D::createField(D::FT_FORMULA, "f"), "f");
        r->setImageList(0, {idNameImg(1, "front"), idNameImg(2, "back")});
        r->setFormulaField(1, D::sfieldFormula(2.5, "2.50 EUR", "", "", 0, "", "f"));
        // The names of all images are joined with a comma and a space. Neither type here needs the
        // document, so null can be passed.
        QCOMPARE(r->fieldValueText(0, nullptr), QString("front, back"));
        QCOMPARE(r->fieldValueText(1, nullptr), QString("2.50 EUR"));
    }

    void groupingTextFallBack_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fallBack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beyond, no fallback") << 3 << 7 << false << QString("NO_VALUE");
        // With the fallback an index outside the slots is answered from slot 0. Without any slot
        // there is nothing to fall back on, and the text is NO_VALUE again.
        QTest::newRow("beyond, fallback") << 3 << 7 << true << QString("first");
        QTest::newRow("negative, no fallback") << 3 << -1 << false << QString("NO_VALUE");
        QTest::newRow("negative, fallback") << 3 << -1 << true << QString("first");
        QTest::newRow("no slots, fallback") << 0 << 7 << true << QString("NO_VALUE");
        QTest::newRow("negative, no slots, fallback") << 0 << -1 << true << QString("NO_VALUE");
        // The index is valid but the slot holds null, which gives NO_VALUE.
        QTest::newRow("empty slot") << 3 << 2 << false << QString("NO_VALUE");
    }
    void groupingTextFallBack()
    {
        QFETCH(int, slotCount);
        QFETCH(int, index);
        QFETCH(bool, fallBack);
        QFETCH(QString, expected);
        ScopedRecord r;
        // Slot 2 is left without a node for the row that reads it; the others get String nodes.
        for (int i = 0; i < slotCount; ++i)
            r->appendField(i == 2 ? nullptr : D::createField(D::FT_STRING, "s"), "s");
        if (slotCount)
            r->setStringValue(0, "first", D::FT_STRING);
        QCOMPARE(r->fieldValueText(index, nullptr, fallBack), expected);
    }

    void mapLink()
    {
        QVERIFY(locationMapUrl(48.8584, 2.2945).endsWith("/maps?f=q&q=48.8584,2.2945"));
        // Coordinates are written with six significant digits: 48.858412345 becomes 48.8584, while
        // -2.29451 has just six and stays whole.
        QVERIFY(locationMapUrl(48.858412345, -2.29451).endsWith("q=48.8584,-2.29451"));
        setMapServiceAddress("https://maps.example.org/");
        QCOMPARE(locationMapUrl(1, 2), QString("https://maps.example.org/maps?f=q&q=1,2"));
        // The address is shared by all callers of locationMapUrl(), so it is reset here; an empty
        // one brings back the built-in address.
        setMapServiceAddress(QString());
        QVERIFY(locationMapUrl(1, 2).startsWith("https://"));
        QVERIFY(!locationMapUrl(1, 2).contains("example.org"));
    }

    void buildAndEmptyRecords()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader(everyFieldType());
        // Made with new because the second record is later handed to the document, which deletes
        // what its list holds.
        auto *a = new D::slinedata;
        auto *b = new D::slinedata;
        d.initRecordFields(a);
        d.initRecordFields(b);
        // The ids come from the document, one after the other, in the order the records are
        // initialised.
        QCOMPARE(b->id, a->id + 1);
        QCOMPARE(a->uid, quint64(0));
        QVERIFY(a->dateTime.isValid());
        QCOMPARE(a->dateTime.timeSpec(), Qt::UTC);
        QCOMPARE(a->fieldCount(), everyFieldType().size());
        QVERIFY(a->isFieldNull(5)); // the node-less type keeps an empty slot
        for (int i = 0; i < a->fieldCount(); ++i)
            QCOMPARE(a->keyAt(i), i == 5 ? QString("") : QString("f%1").arg(i));

        // Frees the nodes and removes the slots but not the record itself, which therefore needs
        // its own delete.
        d.deleteRecordFields(a);
        QCOMPARE(a->fieldCount(), 0);
        delete a;
        d.doc.records.append(b); // the document frees it
    }

    // Nodes that disagree with their definition, or lie beyond the structure, are freed too.
    void emptyingFreesStrayNodes()
    {
        // The header has two definitions while the record gets three nodes, so freeing by the
        // header alone would miss the last one, and freeing by the defined type would treat the
        // first as a Number.
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_NUMBER, D::FT_STRING});
        auto *r = new D::slinedata;
        r->appendField(D::createField(D::FT_AUTHORS, "f0"), "f0");  // wrong type for its definition
        r->appendField(D::createField(D::FT_STRING, "f1"), "f1");
        r->appendField(D::createField(D::FT_IMAGELIST, "x"), "x");  // beyond the structure
        d.deleteRecordFields(r);
        QCOMPARE(r->fieldCount(), 0);
        delete r;
    }

    void copyValuesMovesBarByShares()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_NUMBER, D::FT_STRING, D::FT_TAGS, D::FT_FORMULA, D::FT_LOCATION,
                                      D::FT_ICON, D::FT_AUTHORS});
        ScopedRecord src, dst;
        d.initRecordFields(src.get());
        d.initRecordFields(dst.get());
        src->setNumberValue(0, 9.5);
        src->setStringValue(1, "Inverted Jenny", D::FT_STRING);
        src->setSearchText(1, "inverted jenny", D::FT_STRING);
        // Gives the target a search text of its own, to show below that copying the value leaves
        // it alone.
        dst->setSearchText(1, "kept", D::FT_STRING);
        src->setTags(2, {3});
        src->setFormulaField(3, D::sfieldFormula(1, "r", "t", "s", 2, "a", "f3"));
        src->setLocation(4, 1.5, -2.5);
        src->setIconUid(5, 77);
        src->setAuthors(6, {"Ann"});

        CProgressDialog progress;
        auto *bar = progress.findChild<QProgressBar *>();
        QVERIFY(bar);
        // QProgressBar emits valueChanged only when the value differs, so the spy lists the
        // distinct steps of the bar.
        QSignalSpy moves(bar, &QProgressBar::valueChanged);
        d.copyRecordValues(src.get(), dst.get(), &progress);

        QList<int> values;
        for (const QList<QVariant> &m : moves)
            values.append(m.at(0).toInt());
        // Seven fields get 100 / 7 = 14 steps each in whole numbers. The bar starts at 1 and rises
        // by 14 per field: 1 + 7 * 14 = 99.
        QCOMPARE(values, (QList<int>{1, 15, 29, 43, 57, 71, 85, 99}));

        QCOMPARE(dst->numberValue(0), 9.5);
        QCOMPARE(dst->stringValue(1, D::FT_STRING), QString("Inverted Jenny"));
        QCOMPARE(dst->searchText(1, D::FT_STRING), QString("kept"));
        QCOMPARE(dst->intList(2), QList<int>{3});
        QCOMPARE(dst->formulaField(3).auxText, QString("a"));
        QCOMPARE(dst->locationField(4).longitude, -2.5);
        QCOMPARE(dst->iconField(5).uid, qint64(77));
        QCOMPARE(dst->authors(6), QStringList{"Ann"});

        // Without fields nothing happens, not even the first bar step.
        D empty(nullptr, nullptr);
        moves.clear();
        // This document has no header, so there is no field to copy although both records hold
        // nodes.
        empty.copyRecordValues(src.get(), dst.get(), &progress);
        QVERIFY(moves.isEmpty());
    }

    void imagesAreStoredAgain()
    {
        PictureFolder pictures;
        QTemporaryDir &folder = pictures.folder;
        const QString &images = pictures.images;
        CStorage &store = pictures.store;
        D d(&store, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_IMAGELIST, D::FT_ICON, D::FT_RATING, D::FT_TEXT});
        // The template record holds the default values that a record made from images starts with.
        d.initRecordFields(d.doc.templateRecord);
        d.doc.templateRecord->setStringValue(0, "Default title", D::FT_STRING);
        d.doc.templateRecord->setSearchText(0, "default title", D::FT_STRING);
        d.doc.templateRecord->setRatingValue(3, 3);
        d.doc.templateRecord->setIconUid(2, 5);

        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(folder.path() + "/front side.png"));
        QVERIFY(img.save(folder.path() + "/back.jpeg"));
        // The name ends in .jpg but the content is no image, so the file has to be recognised by
        // reading it.
        QFile junk(folder.path() + "/junk.jpg");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an image");
        junk.close();

        ScopedRecord made;
        d.createRecordFromImage(made.get(), {folder.path() + "/front side.png", folder.path() + "/junk.jpg",
                                             folder.path() + "/back.jpeg"});
        QCOMPARE(made->fieldCount(), 5);
        // The unreadable file in the middle is skipped without using up an id, so the ids are 1
        // and 2. The names are the file names without folder and ending.
        QCOMPARE(made->imageList(1), (QList<idNameImg>{idNameImg(1, "front side"), idNameImg(2, "back")}));
        // The stored name is the id padded to eight digits, and a picture that came as PNG is also
        // kept under .jpg.
        QVERIFY(QFile::exists(images + "img00000001.jpg"));
        QCOMPARE(made->stringValue(0, D::FT_STRING), QString("Default title"));
        QCOMPARE(made->searchText(0, D::FT_STRING), QString("default title"));
        QCOMPARE(made->intValue(3, D::FT_RATING), 3);
        QCOMPARE(made->iconField(2).uid, qint64(0)); // icons are not taken from the defaults
        QCOMPARE(made->id + 0, d.doc.nextItemId - 1);

        ScopedRecord copy;
        d.initRecordFields(copy.get());
        d.copyRecordValues(made.get(), copy.get(), nullptr);
        // The copy gets files of its own under the ids 3 and 4, so deleting one record's pictures
        // cannot take the other's.
        QCOMPARE(copy->imageList(1), (QList<idNameImg>{idNameImg(3, "front side"), idNameImg(4, "back")}));
        QVERIFY(QFile::exists(images + "img00000004.jpg"));

        // An image whose file has gone is left out of the copy rather than pointing nowhere.
        QVERIFY(QFile::remove(images + "img00000001.jpg"));
        ScopedRecord second;
        d.initRecordFields(second.get());
        d.copyRecordValues(made.get(), second.get(), nullptr);
        // Only the picture that could be stored got an id: 5 goes to "back", and no id was spent
        // on the missing one.
        QCOMPARE(second->imageList(1), (QList<idNameImg>{idNameImg(5, "back")}));
    }

    // The pictures of many copied items are stored together: whatever a step of their writing
    // does, each copy names only pictures whose files are whole under their names (the same
    // bytes as the original's), a name another program took meanwhile is left to it and the
    // copy takes the next free one, and every picture left out is counted with the reason.
    void picturesCopiedTogether_data()
    {
        QTest::addColumn<int>("step");     // the writer's step acted on; -1 for none
        QTest::addColumn<int>("action");   // an errno, kStop, or EEXIST: another program takes the name then
        QTest::addColumn<int>("failed");   // pictures left out
        QTest::newRow("all stored") << -1 << 0 << 0;
        // The error strikes at a step before any file has its final name, so all three pictures
        // are lost, not just one.
        QTest::newRow("disk full at the sync") << int(CheckedFileWriter::StepSync) << ENOSPC << 3;
        QTest::newRow("killed at the sync") << int(CheckedFileWriter::StepSync) << CheckedFileWriter::kStop << 3;
        QTest::newRow("killed at the second rename") << int(CheckedFileWriter::StepRename) << CheckedFileWriter::kStop << 3;
        // A refused rename concerns a single file, and the other two pictures are still stored and
        // named.
        QTest::newRow("second rename refused") << int(CheckedFileWriter::StepRename) << EACCES << 1;
        QTest::newRow("second name taken at its rename") << int(CheckedFileWriter::StepRename) << EEXIST << 0;
        // The renames have been made by then, yet no picture counts as stored, and the count of
        // names further down allows only the three originals to remain.
        QTest::newRow("folder's sync fails") << int(CheckedFileWriter::StepSyncFolder) << EIO << 3;
    }

    void picturesCopiedTogether()
    {
        QFETCH(int, step);
        QFETCH(int, action);
        QFETCH(int, failed);
        PictureFolder pictures;
        QTemporaryDir &folder = pictures.folder;
        const QString &images = pictures.images;
        CStorage &store = pictures.store;
        D d(&store, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_IMAGELIST});
        QImage picture(40, 30, QImage::Format_RGB32);
        QList<QByteArray> originals;
        ScopedRecord sources[3];
        for (int i = 0; i < 3; ++i) {
            // The hues 0, 100 and 200 give three files with different bytes, so a copy naming
            // another record's picture is noticed.
            picture.fill(QColor::fromHsv(i * 100, 200, 200));
            QVERIFY(picture.save(folder.path() + QString("/%1.jpg").arg(i)));
            d.createRecordFromImage(sources[i].get(), {folder.path() + QString("/%1.jpg").arg(i)});
            const int id = sources[i]->imageAt(1, 0).id;
            QFile file(store.imageFilePath(id));
            QVERIFY(file.open(QIODevice::ReadOnly));
            originals.append(file.readAll());
        }
        // Hidden files are listed too, so a part file left over by the normal way of storing would
        // raise the count above 3.
        const QStringList before = QDir(images).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(before.size(), 3);

        int renames = 0;
        // The hook runs at each step of a write: 0 lets the step go on, and another value acts as
        // its outcome. It refers to locals of this test, so the previous hook is put back after
        // the copies are finished.
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step now, const QString &target) {
                if (int(now) != step)
                    return 0;
                // Counts rename steps only, and acts on the second. The first gives 1 and a third
                // gives 3, so both pass, which also lets a retry under the next name succeed.
                if (now == CheckedFileWriter::StepRename && ++renames != 2)
                    return 0;
                if (action == EEXIST) {
                    // The file is created under the target name just before the rename and 0 is
                    // returned, so the writer itself has to notice that the name is taken.
                    QFile taken(target);
                    if (taken.open(QIODevice::WriteOnly))
                        taken.write("another program's");
                    return 0;
                }
                return action;
            });
        D::PictureCopies queued;
        ScopedRecord copies[3];
        for (int i = 0; i < 3; ++i) {
            d.initRecordFields(copies[i].get());
            // With a queue the pictures are only noted, so nothing can have failed yet and 0 comes
            // back.
            QCOMPARE(d.copyRecordValues(sources[i].get(), copies[i].get(), nullptr, &queued), 0);
            // Nothing is named before it is stored.
            QVERIFY(copies[i]->imageList(1).isEmpty());
        }
        // Writes all queued pictures and then enters the stored ones in their copies. The records
        // must therefore still exist when this is called.
        QCOMPARE(d.finishPictureCopies(&queued), failed);
        CheckedFileWriter::setStepHook(previous);

        QCOMPARE(queued.failed, failed);
        QCOMPARE(queued.failure.isEmpty(), failed == 0);
        // Rows with an errno that lose pictures must carry the system's message for it in the
        // reason.
        if (action > 0 && failed > 0)
            QVERIFY2(queued.failure.contains(qt_error_string(action)), qPrintable(queued.failure));
        QSet<int> ids;
        int named = 0;
        for (int i = 0; i < 3; ++i) {
            for (const idNameImg &copy : copies[i]->imageList(1)) {
                ++named;
                // The ids 1 to 3 belong to the originals. A copy must have a higher id, and no two
                // copies may share one.
                QVERIFY(!ids.contains(copy.id) && copy.id > 3);
                ids.insert(copy.id);
                QFile file(store.imageFilePath(copy.id));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), originals.at(i));
            }
        }
        QCOMPARE(named, 3 - failed);
        // Under the store's names: the originals, the copies named, and another program's file.
        int underNames = 0;
        for (const QString &name : QDir(images).entryList(QDir::Files | QDir::Hidden)) {
            // Part files may remain only where the writing was stopped as if killed, since nothing
            // could tidy up then; they are not counted as stored pictures.
            if (CheckedFileWriter::isPartName(name)) {
                QVERIFY2(action == CheckedFileWriter::kStop, qPrintable(name));
                continue;
            }
            ++underNames;
        }
        // Names expected below, for example: 3 + 0 + 0 + 1 = 4 after the kill at the second
        // rename, and 3 + 3 + 1 + 0 = 7 when another program took a name.
        const bool killedAfterRenames = action == CheckedFileWriter::kStop && step == int(CheckedFileWriter::StepRename);
        // A kill after the first rename leaves that file whole under its name, named by no copy.
        QCOMPARE(underNames, 3 + named + (action == EEXIST ? 1 : 0) + (killedAfterRenames ? 1 : 0));
        // The next pictures stored go on after every id taken.
        QVERIFY(store.nextImageId > (ids.isEmpty() ? 3 : *std::max_element(ids.begin(), ids.end())));
    }

    // Removing several records at once keeps the others in order, and item ids looked up
    // afterwards name their new positions, also once the list has its old length again. With a
    // progress window the freeing lets events through, and what runs then finds the document
    // listing the kept records alone.
    void removeRecords_data()
    {
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("turning");
        for (const bool turning : {false, true}) {
            const char *how = turning ? " with progress" : "";
            // The indexes are given in falling order, so the result must not depend on their
            // order: d and a go.
            QTest::addRow("two apart%s", how) << QList<int>{3, 0} << QStringList{"b", "c", "e"} << turning;
            // Index 1 is given twice and removes b once; -2 and 5 lie outside the list of five and
            // are ignored.
            QTest::addRow("repeats and strays%s", how)
                << QList<int>{1, 1, -2, 5} << QStringList{"a", "c", "d", "e"} << turning;
            QTest::addRow("all%s", how) << QList<int>{0, 1, 2, 3, 4} << QStringList() << turning;
            QTest::addRow("none%s", how) << QList<int>() << QStringList{"a", "b", "c", "d", "e"} << turning;
        }
    }
    void removeRecords()
    {
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, kept);
        QFETCH(bool, turning);
        D d(nullptr, nullptr);
        D::sheaderdata h;
        h.type = D::FT_STRING;
        h.key = "title";
        d.doc.docHeader.append(h);
        for (const char *title : {"a", "b", "c", "d", "e"}) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            r->setStringValue(0, QString::fromLatin1(title), D::FT_STRING);
            d.doc.records.append(r);
        }
        d.updateDocumentState();

        // Reads the list at the moment it is called, so the same function serves during the
        // removal and after it.
        const auto titlesListed = [&d] {
            QStringList titles;
            for (const D::slinedata *r : qAsConst(d.doc.records))
                titles << r->stringValue(0, D::FT_STRING);
            return titles;
        };
        CProgressDialog progress;
        bool ran = false;
        QStringList listedAtTheTurn;
        // Declared after the variables the queued call writes to, so it is destroyed before them.
        // Qt then drops a call that has not run yet, as can happen in the rows without a progress
        // window.
        QObject receiver;
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                ran = true;
                listedAtTheTurn = titlesListed();
            },
            Qt::QueuedConnection);
        d.removeRecords(removed, turning ? &progress : nullptr);
        // The row that removes nothing has no records to free, so it is not required to let events
        // through.
        if (turning && kept.size() < 5) {
            QVERIFY2(ran, "no event ran while the records were freed");
            // The queued call ran in the middle of the freeing and must already have seen the
            // shortened list, without the records being freed.
            QCOMPARE(listedAtTheTurn, kept);
            QCOMPARE(progress.value(), 100);
        }
        QCOMPARE(titlesListed(), kept);
        // Brings the list back to five entries. A lookup that judged its stored positions by the
        // length of the list alone would now give old positions.
        while (d.doc.records.size() < 5) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            d.doc.records.append(r);
        }
        // Checks kept and newly added records alike: each id must lead to the index where its
        // record stands now.
        for (int i = 0; i < d.doc.records.size(); ++i)
            QCOMPARE(d.recordIndexById(d.doc.records.at(i)->id), i);
    }
};

// The cases build CProgressDialog and look for a QProgressBar in it, so they need an application
// that can hold widgets.
ZT_TEST_WIDGETS_MAIN(TestRecords)
#include "tst_records.moc"
