/*
 * Exercises the in-memory document class CDataFile together with the field definitions, filter
 * conditions and field summaries nested in it. A test builds what it needs on the stack, usually a
 * document with a header from makeHeader, adds records through addRecord, and compares the state
 * it can read back. The recurring order is header first, then initRecordFields, then
 * updateDocumentState, which derives the summaries and the icon. Key and id lookups are checked
 * both straight after such an update and after later changes without one. Images on disk,
 * clearing, debug output and a collection of 200000 records are covered as well.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "DocumentFixture.h"
#include "MessageCollector.h"
#include "SearchFolding.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>

using D = CDataFile;

// Qt Test runs the private slots as tests and feeds a slot from its _data namesake, once per row.
// The class has no data members, so tests pass nothing to one another through it.
class TestDocument : public QObject
{
    Q_OBJECT

    static D::slinedata *addRecord(D &d)
    {
        // The document takes over the heap record once it is in doc.records. Whoever takes one out
        // again must free it, as lookupsFollowChanges does. Tests that store values fill docHeader
        // before calling this.
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        d.doc.records.append(r);
        return r;
    }

    // Creates an empty file, or truncates an existing one; QFile closes it on leaving the scope.
    static void touch(const QString &path)
    {
        QFile f(path);
        // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
        // caller carries on with the next line.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void construction()
    {
        CAppSettings settings;
        D d(nullptr, &settings);
        // A new document already has a template record, with no fields as long as there is no
        // header.
        QVERIFY(d.doc.templateRecord);
        QCOMPARE(d.doc.templateRecord->fieldCount(), 0);
        QCOMPARE(d.documentFolder, settings.documentsFolder());
        QVERIFY(d.documentFolder.endsWith("/Orvane Zentari Docs/"));
        QCOMPARE(d.currentFileName(), QString(""));
        QVERIFY(!d.modified && !d.headerFlag && !d.saveDue && !d.isOldVersion() && !d.light);
        // QCOMPARE wants both sides to have the same type, hence the casts to int here and in
        // later tests.
        QCOMPARE(int(d.doc.previewQuality), 2);
        QCOMPARE(d.doc.titleField, 0);
        QCOMPARE(int(d.doc.thumbSize), 1);
        QVERIFY(!d.doc.imageSize.isValid());
        QCOMPARE(d.doc.dateFormat.dateFormat, QString("MM/dd/yyyy"));
        QVERIFY(d.isEmpty());
        QVERIFY(d.hasNoRecords());
    }

    // A light instance drops the store and settings passed to it and has no template record. The
    // calls below therefore run with all three pointers null and must cope with that.
    void lightInstance()
    {
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        D d(&store, &settings, true);
        QVERIFY(d.light);
        QVERIFY(!d.storage && !d.settings && !d.doc.templateRecord);
        // With a name and a folder set, isEmpty has to be true for lack of fields, not for lack of
        // a file.
        d.setCurrentFileName("a.znt");
        d.setCurrentFolder("/x");
        QVERIFY(d.isEmpty());
        QVERIFY(d.unusedImageFiles().isEmpty());
        d.clear();
        d.updateDocumentState();
        QVERIFY(d.fieldSummaries.isEmpty());
    }

    // A document counts as non-empty only with a file name, a folder and at least one field; the
    // last three rows each take one of these away or leave the others in place.
    void isEmpty_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("empty");
        QTest::newRow("named, no fields") << "a.znt" << "/docs" << 0 << true;
        QTest::newRow("named, fields") << "a.znt" << "/docs" << 2 << false;
        QTest::newRow("no folder") << "a.znt" << "" << 2 << true;
        QTest::newRow("no file name") << "" << "/docs" << 2 << true;
    }
    void isEmpty()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QFETCH(int, fields);
        QFETCH(bool, empty);
        D d(nullptr, nullptr);
        d.setCurrentFileName(fileName);
        d.setCurrentFolder(folder);
        // Makes a list of as many string types as the row asks for; 0 gives an empty header.
        d.doc.docHeader = makeHeader(QList<int>(QVector<int>(fields, D::FT_STRING).toList()));
        // The constructor made the template without fields, so it is set up again now that the
        // header is known.
        d.initRecordFields(d.doc.templateRecord);
        QCOMPARE(d.isEmpty(), empty);
    }

    void fieldDefinitionDefaults()
    {
        D::sheaderdata h;
        QCOMPARE(h.type, -1);
        QCOMPARE(int(h.align), 0);
        // Slots missing from this map are expected to start at 0, through the fallback of
        // defaults.value.
        const QMap<int, int> defaults{{5, 100}, {16, 80}, {18, 100}};
        for (int slot = D::sheaderdata::FIRST_INT_SLOT; slot <= D::sheaderdata::LAST_INT_SLOT; ++slot) {
            QVERIFY(h.intSlot(slot));
            QCOMPARE(*h.intSlot(slot), defaults.value(slot, 0));
        }
        // The slots run from 5 to 21; the numbers just outside give a null pointer, so a caller
        // must check before dereferencing.
        QVERIFY(!h.intSlot(4) && !h.intSlot(22));
        *h.intSlot(17) = 1;
        *h.intSlot(21) = D::sheaderdata::FLAG_CURRENCY;
        // Writing through the slot pointer reaches the named member: slot 17 is listKind and slot
        // 21 is flags.
        QCOMPARE(h.listKind, 1);
        QCOMPARE(h.flags, 1);
        // Every slot is a distinct member.
        QSet<const int *> distinct;
        for (int slot = 5; slot <= 21; ++slot)
            distinct.insert(h.intSlot(slot));
        // From 5 to 21 there are 21 - 5 + 1 = 17 slots. Two slots sharing a member would give the
        // same address twice and make the set smaller.
        QCOMPARE(distinct.size(), 17);
    }

    // setValue stores only the folded form and leaves value alone, so the text "Čaj" assigned
    // directly must survive it.
    void conditionFolding()
    {
        D::sFormulaElement c;
        c.value = QString::fromUtf8("Čaj");
        c.setValue(QString::fromUtf8("Éire"));
        QCOMPARE(c.value, QString::fromUtf8("Čaj"));
        // foldSearchText changes its argument in place. The folded value must match its result
        // exactly, or searches folded one way would miss conditions folded another.
        QString folded = QString::fromUtf8("Éire");
        foldSearchText(folded);
        // Checks that the accent is gone without fixing the case that folding produces.
        QVERIFY(folded.startsWith(QLatin1Char('e'), Qt::CaseInsensitive));
        QCOMPARE(c.foldedValue, folded);
        QVERIFY(c.subConditions.isEmpty() && c.extraTexts.isEmpty());
        D::sFilter f;
        f.conditions.append(c);
        f.conditions[0].subConditions.append(c);
        // Copying a filter must carry the nested conditions along, down to the folded text of a
        // subcondition.
        D::sFilter copy = f;
        QCOMPARE(copy.conditions.at(0).subConditions.at(0).foldedValue, folded);
    }

    // Keys match case-sensitively, and the first match wins: "title" is the key of fields 0 and 2,
    // so the answer is 0. An unknown or empty key gives -1.
    void headerLookups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << "price" << 1;
        QTest::newRow("other case") << "Price" << -1;
        QTest::newRow("first of two") << "title" << 0;
        QTest::newRow("unknown") << "custom9" << -1;
        QTest::newRow("empty key") << "" << -1;
    }
    void headerLookups()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER, D::FT_STRING, D::FT_NUMBER});
        d.doc.docHeader[0].key = "title";
        d.doc.docHeader[1].key = "price";
        d.doc.docHeader[2].key = "title";
        d.doc.docHeader[3].key = "id";
        QCOMPARE(d.headerIndexByKey(key), index);
        QCOMPARE(headerIndexByKeyInList(d.doc.docHeader, key), index);
        // The same lookup is repeated after the update, since the answer may not depend on whether
        // one has taken place.
        d.updateDocumentState();
        QCOMPARE(d.headerIndexByKey(key), index);
    }

    void headerByTypeAndKeyAt()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER, D::FT_NUMBER});
        // Fields 1 and 2 are both numbers; the first one is returned.
        QCOMPARE(d.headerIndexByType(D::FT_NUMBER), 1);
        QCOMPARE(d.headerIndexByType(D::FT_ICON), -1);
        QCOMPARE(d.doc.headerKey(2), QString("f2"));
        // The header has indexes 0 to 2, so 3 and -1 are out of range and give an empty key
        // instead of failing.
        QCOMPARE(d.doc.headerKey(3), QString(""));
        QCOMPARE(d.doc.headerKey(-1), QString(""));
    }

    void recordLookups()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING});
        for (int i = 0; i < 4; ++i)
            addRecord(d);
        d.doc.records[3]->id = d.doc.records[1]->id; // two records with one id
        d.updateDocumentState();
        // Records 1 and 3 share the id, and the lower index has to win.
        QCOMPARE(d.recordIndexById(d.doc.records[1]->id), 1);
        QCOMPARE(d.recordIndexById(d.doc.records[2]->id), 2);
        QCOMPARE(d.recordIndexById(-5), -1);
        QCOMPARE(d.recordIndexById(1000), -1);
    }

    // The indexes stay right when records or fields change between two rebuilds.
    void lookupsFollowChanges()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER});
        for (int i = 0; i < 5; ++i)
            addRecord(d);
        d.updateDocumentState();
        const int firstId = d.doc.records.first()->id;
        const int lastId = d.doc.records.last()->id;

        // The five records hold indexes 0 to 4, so the new one must be found at 5 with no update
        // in between.
        D::slinedata *added = addRecord(d);
        QCOMPARE(d.recordIndexById(added->id), 5);

        // Only the order changes here, not the count, so a lookup can't rely on the list size to
        // notice that its index is out of date.
        d.doc.records.swapItemsAt(0, 4);
        QCOMPARE(d.recordIndexById(firstId), 4);
        QCOMPARE(d.recordIndexById(lastId), 0);

        // Taking out index 0 removes the former last record and moves the rest down by one, so the
        // former first goes from 4 to 3.
        D::slinedata *gone = d.doc.records.takeAt(0);
        QCOMPARE(d.recordIndexById(lastId), -1);
        QCOMPARE(d.recordIndexById(firstId), 3);
        // The record has left the list, so the document no longer frees it. Its fields go first,
        // while the record still exists.
        d.deleteRecordFields(gone);
        delete gone;

        // The key is edited in place: the old key must stop matching and the new one must match at
        // once.
        d.doc.docHeader[0].key = "title";
        QCOMPARE(d.headerIndexByKey("f0"), -1);
        QCOMPARE(d.headerIndexByKey("title"), 0);
        // makeHeader numbers its keys from f0, so the prepended field brings "f0" back at index 0
        // and pushes "title" to 1.
        d.doc.docHeader.prepend(makeHeader({D::FT_DATE}).first());
        QCOMPARE(d.headerIndexByKey("title"), 1);
        QCOMPARE(d.headerIndexByKey("f0"), 0);
    }

    // A collection without a picture has no icon, and says nothing about it: that is the usual
    // case, not a fault.
    void iconWithoutPicture()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING});
        d.initRecordFields(d.doc.templateRecord);
        // Name, folder and field make the document non-empty; an empty one would derive nothing
        // and the test would prove little.
        d.setCurrentFileName("stamps.znt");
        d.setCurrentFolder("/docs");
        const MessageCollector warnings;
        d.updateDocumentState();
        QVERIFY(d.icon16.isNull());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.text()));
    }

    void summaries()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER, D::FT_ICON, D::FT_DATE});
        d.doc.docHeader[2].caption = "Picture";
        d.doc.docHeader[2].gridWidth = 64;
        d.initRecordFields(d.doc.templateRecord);
        d.doc.picture = QImage(50, 20, QImage::Format_RGB32);
        // QImage leaves its pixels uninitialised when built from a size, so they are filled before
        // use.
        d.doc.picture.fill(Qt::blue);

        // Empty (no file): nothing is derived.
        d.updateDocumentState();
        QVERIFY(d.fieldSummaries.isEmpty());
        QVERIFY(d.icon16.isNull());

        d.setCurrentFileName("stamps.znt");
        d.setCurrentFolder("/docs");
        d.updateDocumentState();
        // Of the four fields only the icon field gets a summary at this point; the date field
        // joins after the list settings below.
        QCOMPARE(d.fieldSummaries.size(), 1);
        QCOMPARE(d.fieldSummaries.at(0).caption, QString("Picture"));
        QCOMPARE(d.fieldSummaries.at(0).headerIndex, 2);
        QCOMPARE(d.fieldSummaries.at(0).width, 64);
        QCOMPARE(d.fieldSummaries.at(0).type, int(D::FT_ICON));
        // The 50 x 20 picture still gives a square icon.
        QCOMPARE(d.icon16.size(), QSize(16, 16));

        d.doc.docHeader[3].listKind = 1;
        d.doc.docHeader[3].gridPosition = 4;
        d.doc.docHeader[3].values = QStringList{"v"};
        d.doc.docHeader[3].label = "L";
        d.updateDocumentState();
        // The update rebuilds the summaries instead of adding to them; otherwise the icon field
        // would appear twice and the size would be 3.
        QCOMPARE(d.fieldSummaries.size(), 2);
        const D::sFieldSummary &s = d.fieldSummaries.at(1);
        QCOMPARE(s.key, QString("f3"));
        QCOMPARE(s.label, QString("L"));
        QCOMPARE(s.values, QStringList{"v"});
        QCOMPARE(s.gridPosition, 4);
        QCOMPARE(s.listKind, 1);
    }

    // A position of 0 is never remembered as the previous one. Going 3, 0, 5 leaves 3 as the
    // previous position, because the value replaced by 5 was 0.
    void gridPositionHistory()
    {
        D::sFieldSummary s;
        s.setGridPosition(3);
        QCOMPARE(s.previousGridPosition, 0);
        s.setGridPosition(0);
        QCOMPARE(s.previousGridPosition, 3);
        s.setGridPosition(5);
        QCOMPARE(s.previousGridPosition, 3);
        QCOMPARE(s.gridPosition, 5);
    }

    // The name img0000000a.jpg belongs to id 10. The digits zzzzzzzz need base 36, where they make
    // 2821109907455, too large for an int; that file counts as id 0, so holding id 0 keeps it off
    // the list.
    void unusedImages_data()
    {
        QTest::addColumn<QList<int>>("heldIds");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none held") << QList<int>{} << QStringList{"img0000000a.jpg", "imgzzzzzzzz.jpg"};
        QTest::newRow("10 held") << QList<int>{10} << QStringList{"imgzzzzzzzz.jpg"};
        QTest::newRow("0 held") << QList<int>{0} << QStringList{"img0000000a.jpg"};
        QTest::newRow("both held") << QList<int>{0, 10} << QStringList{};
    }
    void unusedImages()
    {
        QFETCH(QList<int>, heldIds);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        const QString images = folder.path() + "/";
        touch(images + "img0000000a.jpg");
        touch(images + "imgzzzzzzzz.jpg");
        touch(images + "img00000005.jpg"); // held by the default values
        // None of the next three may be reported: a name without the img pattern, another
        // extension, and a symbolic link.
        touch(images + "photo.jpg");
        touch(images + "img0000000b.png");
        QVERIFY(QFile::link(images + "img0000000a.jpg", images + "img0000000c.jpg"));

        CStorage::sImageSettings is;
        is.setImagesPath(images);
        CStorage store(nullptr, is);
        D d(&store, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_IMAGELIST});
        d.initRecordFields(d.doc.templateRecord);
        // An image held only by the template record counts as used, so file 5 is missing from each
        // expected list.
        d.doc.templateRecord->appendImage(1, idNameImg(5, "default"));
        addRecord(d);
        for (int id : heldIds)
            addRecord(d)->appendImage(1, idNameImg(id, "x"));

        QStringList found = d.unusedImageFiles();
        // Sorted because the test doesn't rely on the order of the result; the expected rows are
        // written in sorted order.
        std::sort(found.begin(), found.end());
        QStringList want;
        for (const QString &n : expected)
            want.append(images + n);
        QCOMPARE(found, want);

        // A path that doesn't exist must do no harm. In the "both held" row it is the only one
        // passed.
        D::removeFiles(found + QStringList{images + "missing.jpg"});
        for (const QString &p : found)
            QVERIFY(!QFile::exists(p));
        QVERIFY(QFile::exists(images + "img00000005.jpg"));
    }

    // Gives the document values that differ from the defaults, so that anything clear forgets
    // shows up below.
    void clearResetsDocument()
    {
        D d(nullptr, nullptr);
        d.doc.docName = "Stamps";
        d.doc.picture = QImage(4, 4, QImage::Format_RGB32);
        d.doc.cfuid = "cf";
        d.doc.docHeader = makeHeader(everyFieldType());
        d.doc.forms.append({"Main", QIcon()});
        d.initRecordFields(d.doc.templateRecord);
        for (int i = 0; i < 3; ++i)
            addRecord(d);
        d.doc.filters.append(D::sFilter());
        d.doc.accessMode = 1;
        d.doc.password = "secret";
        d.doc.rowHeight = 40;
        d.doc.sortState = 0x10002;
        d.doc.viewAction = 2;
        d.doc.curTempl = "t";
        d.doc.dateFormat = {2, "EUR", 1, "dd/MM/yyyy"};
        d.doc.categorySelectionOn = true;
        d.doc.statSettings = QStringList{"s"};
        d.doc.cardSettings = QStringList{"0"};
        d.doc.cardTemplates.append("tmpl");
        d.doc.props.insert("searchedString", "x");
        d.doc.layouts = QStringList{"Default"};
        d.doc.currentLayout = 1;
        d.doc.thumbSize = 3;
        d.doc.previewQuality = 3;
        d.setCurrentFileName("a.znt");
        d.setCurrentFolder("/docs");
        d.modified = true;
        d.filterId = 3;
        d.lastFilterId = 2;
        // Fills the derived data first, so that clear has something stale to drop.
        d.updateDocumentState();

        d.clear();
        QVERIFY(d.hasNoRecords());
        QVERIFY(d.doc.templateRecord);
        QCOMPARE(d.doc.templateRecord->fieldCount(), 0);
        QVERIFY(d.doc.docHeader.isEmpty() && d.doc.forms.isEmpty() && d.doc.filters.isEmpty());
        QCOMPARE(d.doc.nextItemId, 0);
        QCOMPARE(d.doc.accessMode, 0);
        QCOMPARE(d.doc.password, QString());
        QCOMPARE(d.doc.rowHeight, 0);
        QCOMPARE(d.doc.sortState, 0);
        QCOMPARE(d.doc.viewAction, 0);
        QCOMPARE(d.doc.curTempl, QString());
        QCOMPARE(d.doc.dateFormat.currencyPosition, 0);
        QCOMPARE(d.doc.dateFormat.numberMode, 0);
        QCOMPARE(d.doc.dateFormat.currencySymbol, QString());
        // Unlike the currency settings, the date pattern reads as set above, not as the MM/dd/yyyy
        // of a new document.
        QCOMPARE(d.doc.dateFormat.dateFormat, QString("dd/MM/yyyy"));
        QVERIFY(!d.doc.categorySelectionOn);
        QVERIFY(d.doc.statSettings.isEmpty() && d.doc.cardSettings.isEmpty() && d.doc.cardTemplates.isEmpty());
        QVERIFY(d.doc.props.isEmpty() && d.doc.layouts.isEmpty());
        // The literal is unsigned to match the type of currentLayout.
        QCOMPARE(d.doc.currentLayout, 0u);
        QCOMPARE(int(d.doc.thumbSize), 1);
        QCOMPARE(d.currentFileName(), QString());
        QCOMPARE(d.currentFolder(), QString());
        QVERIFY(!d.modified);
        QCOMPARE(d.filterId, 0);
        QCOMPARE(d.lastFilterId, 0);
        // Kept until the next load sets them.
        QCOMPARE(d.doc.docName, QString("Stamps"));
        QCOMPARE(d.doc.picture.size(), QSize(4, 4));
        QCOMPARE(d.doc.cfuid, QString("cf"));
        QCOMPARE(int(d.doc.previewQuality), 3);
        // A record with id 1 existed before clear; the lookup must not answer from the old index.
        QCOMPARE(d.recordIndexById(1), -1);

        d.doc.docHeader = makeHeader({D::FT_STRING});
        // Numbering starts again at 0 after clear, in line with nextItemId.
        QCOMPARE(addRecord(d)->id, 0);
        QCOMPARE(addRecord(d)->id, 1);
    }

    void debugDump()
    {
        D::sdocdata doc;
        doc.accessMode = 1;
        // Set so that the exact comparison below would show an extra line if the password were
        // printed.
        doc.password = "hidden";
        doc.cfuid = "abc";
        doc.docName = "My Stamps";
        doc.docType = 3;
        doc.curTempl = "card";
        doc.statVersion = "1";
        // The message handler is a plain function pointer, so the lambda can't capture anything; a
        // static list can be used without a capture. It outlives the call and is cleared first.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { lines.append(msg); });
        doc.debugDump();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the handler installed.
        qInstallMessageHandler(previous);
        QCOMPARE(lines, (QStringList{"accessMode1", "cfuid: abc", "docName: My Stamps", "docType: 3",
                                     "curTempl: card", "statVersion: 1"}));
    }

    // A large collection is built, copied and freed (the destructor takes what clear left).
    void largeCollection()
    {
        const int count = 100000;
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER, D::FT_DATE, D::FT_TAGS, D::FT_TEXT,
                                      D::FT_CATEGORY, D::FT_RATING, D::FT_FORMULA, D::FT_LOCATION, D::FT_ICON});
        // Room for the originals and their copies, so that the list doesn't reallocate while it
        // grows.
        d.doc.records.reserve(2 * count);
        for (int i = 0; i < count; ++i) {
            D::slinedata *r = addRecord(d);
            r->setStringValue(0, QStringLiteral("Item %1").arg(i), D::FT_STRING);
            r->setNumberValue(1, i * 0.5);
            r->setTags(3, {i % 7});
        }
        for (int i = 0; i < count; ++i) {
            auto *copy = new D::slinedata;
            d.initRecordFields(copy);
            // The source is a heap record reached by pointer, so appending to the list during the
            // loop doesn't move it.
            d.copyRecordValues(d.doc.records.at(i), copy, nullptr);
            d.doc.records.append(copy);
        }
        d.updateDocumentState();
        QCOMPARE(d.doc.records.size(), 2 * count);
        QCOMPARE(d.doc.records.last()->stringValue(0, D::FT_STRING), QString("Item %1").arg(count - 1));
        // A copy takes the values but keeps its own id, so ids run on from 0 to 199999.
        QCOMPARE(d.doc.records.last()->id, 2 * count - 1);
        // Every record once: only an indexed lookup finishes this in time.
        for (int i = 0; i < 2 * count; ++i)
            QCOMPARE(d.recordIndexById(d.doc.records.at(i)->id), i);
        QCOMPARE(d.headerIndexByKey("f9"), 9);

        d.clear();
        QVERIFY(d.hasNoRecords());
        // These records are left in the document so that its destructor has something to free. The
        // header is empty after clear.
        for (int i = 0; i < 1000; ++i)
            addRecord(d);
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it.
ZT_TEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
