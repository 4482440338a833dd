/*
 * Exercises the store that keeps a collection's pictures as numbered files and their thumbnails as
 * files in a separate cache folder. Tests build temporary folders, make a store on them and
 * compare its answers with what is on disk. Pictures enter through addImage or addImageFile and
 * get an id; loadThumbIcon turns a record's pictures into cache files, itself or through workers,
 * and recordThumbnails brings them into memory. Later tests remove records, clean the cache folder
 * while other work goes on, and shrink stored pictures. Tests of background work wait with
 * backgroundDone before they check the outcome.
 */
#include <QtTest>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <QSignalSpy>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CollectionFile.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

namespace {

// A flat colour with other pixels where x is a multiple of 5 and y a multiple of 7. A pixel off
// that grid, such as (1, 1), still shows the fill colour, which lets a test tell two pictures
// apart.
QImage makeImage(int w, int h, QColor colour = Qt::darkCyan)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5)
            img.setPixelColor(x, y, QColor((x * 3) & 255, (y * 5) & 255, 90));
    return img;
}

bool writeImage(const QString &path, const QImage &img)
{
    return img.save(path, "JPG");
}

// The reader takes the size from the file's header without decoding the pixels, so a matching size
// alone does not prove a readable picture. Where that matters the tests call read().
QSize storedSize(const QString &path)
{
    return QImageReader(path).size();
}

// A file time can only be set on an open file. ReadWrite keeps the content, whereas WriteOnly
// alone would cut the file to nothing.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// One collection's folders in a fresh temporary root.
struct Folders
{
    // The folder and its content are deleted with this object. Tests declare their Folders before
    // the store, so the store is destroyed first and its folders exist as long as it does.
    QTemporaryDir root;
    QString images;
    QString cache;

    Folders()
    {
        // Both paths end in a slash, because the tests and the store's path answers join a file
        // name straight onto them.
        images = root.path() + "/Coll/";
        cache = root.path() + "/OrvaneZT/Coll.cch/";
        QDir().mkpath(images);
        QDir().mkpath(cache);
    }

    // The cache size counts whole pictures held in memory, and the default 0 makes the store load
    // from disk each time. Settings not set here keep their defaults, which several tests rely on.
    CStorage::sImageSettings settings(int cacheSize = 0) const
    {
        CStorage::sImageSettings s;
        s.setImagesPath(images);
        s.setCachePath(cache);
        s.cacheSize = cacheSize;
        return s;
    }

    // Hidden files are not listed, so a test that looks for forgotten temporary files has to ask
    // with QDir::Hidden itself.
    QStringList imageFiles() const { return QDir(images).entryList(QDir::Files, QDir::Name); }
    QStringList cacheFiles() const { return QDir(cache).entryList(QDir::Files, QDir::Name); }
};

// Builds the entries from ids alone, without storing anything, so a test can also name a picture
// that has no file.
QList<idNameImg> imagesOf(std::initializer_list<int> ids)
{
    QList<idNameImg> list;
    for (int id : ids)
        list.append(idNameImg(id, QString::number(id)));
    return list;
}

// Records of a collection as its reading hands them to the store: record r holds `perRecord`
// pictures of its own, made with the store (so their thumbnails do not exist yet).
QList<QList<idNameImg>> addRecords(CStorage &store, int records, int perRecord)
{
    QList<QList<idNameImg>> out;
    for (int r = 0; r < records; ++r) {
        // The widths are 300, 310 and so on at height 150. In a 256 box the first two give
        // thumbnails of 256 x 128 and 256 x 123, since 150 * 256 / 310 = 123.87 is cut.
        QList<idNameImg> vals;
        for (int k = 0; k < perRecord; ++k)
            vals.append(store.addImage(makeImage(300 + 10 * k, 150, QColor(r * 7 % 255, k * 90, 40)), QString()));
        out.append(vals);
    }
    return out;
}

// What the reading of a collection does for each record's thumbnails.
void readRecords(CStorage &store, const QList<QList<idNameImg>> &records)
{
    QList<QImage> icons;
    // The arguments after the pictures say: keep thumbnails already loaded, accept an existing
    // cache file unchecked, and -1 for a call that is not made by a worker.
    for (int r = 0; r < records.size(); ++r)
        store.loadThumbIcon(r, icons, 0, records.at(r), false, true, -1);
}

bool backgroundDone(CStorage &store)
{
    // Waits with the event loop running, so that signals and timers are served meanwhile, and
    // returns false if work is still pending after 20 seconds.
    return QTest::qWaitFor([&] { return store.pendingThumbnailCount() == 0; }, 20000);
}

// The records told of a change, with how often.
QHash<int, int> toldRecords(const QSignalSpy &spy)
{
    // The signal's first argument is the record's index; the count per index lets a test tell one
    // notice from several.
    QHash<int, int> told;
    for (const QList<QVariant> &args : spy)
        ++told[args.at(0).toInt()];
    return told;
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zt.storage.debug=false")); }
    void addImage_ids_data();
    void addImage_ids();
    void addImage_scaling_data();
    void addImage_scaling();
    void addImage_failures_data();
    void addImage_failures();
    void addImage_folderAndNamedIds_data();
    void addImage_folderAndNamedIds();
    void addImage_nameTakenMeanwhile_data();
    void addImage_nameTakenMeanwhile();
    void namedIdsOfAReadCollection();
    void unsavedImagesGoOnlyAsStored_data();
    void unsavedImagesGoOnlyAsStored();
    void addImageFile_data();
    void addImageFile();
    void addImageFile_keptAsItIs_data();
    void addImageFile_keptAsItIs();
    void imageFileNames_data();
    void imageFileNames();
    void paths();
    void cacheName_followsRewrite_data();
    void cacheName_followsRewrite();
    void cachedImage_noEntries();
    void manyUnsavedImagesDroppedWithOneListing();
    void cachedImage_evictsOldest();
    void loadThumbIcon_guiPath_data();
    void loadThumbIcon_guiPath();
    void loadThumbIcon_missingImage();
    void loadThumbIcon_updateOnly_data();
    void loadThumbIcon_updateOnly();
    void loadThumbIcon_delImg();
    void workerTasks();
    void readingThumbnailsInBackground();
    void pendingThumbnailsWrittenOnce_data();
    void pendingThumbnailsWrittenOnce();
    void readyThumbnails();
    void pendingWorkFollowsRemovedItems();
    void pendingWorkDroppedByClearCaches();
    void longerCacheNames_data();
    void longerCacheNames();
    void loadThumbnail();
    void recordThumbnails_limit();
    void recordThumbnails_byValue();
    void removeItem();
    void removeItems_data();
    void removeItems();
    void refreshAll();
    void thumbnailSideFileLink();
    void cleanThumbnailCache();
    void cleanThumbnailCache_unsetFolders();
    void cleanThumbnailCache_thumbnailsWhileCleaning();
    void unusedThumbnailFilesRemoved();
    void unusedThumbnailSweepWhileWorkersWrite();
    void resaveFolderImages_data();
    void resaveFolderImages();
    void resaveFolderImagesSaysWhatFailed();
};

void TestStorage::addImage_ids_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("empty folder") << QStringList() << QString("Front") << 1 << QString("Front");
    QTest::newRow("empty name is the id") << QStringList() << QString() << 1 << QString("1");
    QTest::newRow("first id taken") << QStringList{"img00000001.jpg"} << QString() << 2 << QString("2");
    // The store's own names are img, eight hex digits and .jpg. Neither of these two files fits,
    // so id 1 counts as free.
    QTest::newRow("user file takes no id") << QStringList{"img00000001.jpeg", "img1.jpg"} << QString() << 1
                                           << QString("1");
    // "@name": a link whose target does not exist; writing the new image through it would
    // create a file outside the collection.
    QTest::newRow("dangling link takes its id") << QStringList{"@img00000001.jpg"} << QString() << 2 << QString("2");
}

void TestStorage::addImage_ids()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QString, shownName);

    Folders f;
    const QString outside = f.root.path() + "/outside.jpg";
    // The files are in place before the store is made, so it meets them as it would in a folder
    // from an earlier session.
    for (const QString &e : existing) {
        if (e.startsWith('@'))
            QVERIFY(QFile::link(outside, f.images + e.mid(1)));
        else
            QVERIFY(writeImage(f.images + e, makeImage(10, 10)));
    }
    CStorage store(nullptr, f.settings());

    const idNameImg got = store.addImage(makeImage(40, 30), name);
    // Had the picture been written through the dangling link, the link's target would now exist
    // outside the collection.
    QVERIFY(!QFileInfo::exists(outside));
    QCOMPARE(got.id, id);
    QCOMPARE(got.name, shownName);
    QCOMPARE(store.nextImageId, id + 1);
    QCOMPARE(store.imageFilePath(id), f.images + CStorage::imageFileName(id));
    QCOMPARE(storedSize(store.imageFilePath(id)), QSize(40, 30));
}

void TestStorage::addImage_scaling_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QSize>("stored");

    // QSize() is (-1, -1), which is invalid and stands for the default box of 4096 x 4096. The
    // height becomes 3000 * 4096 / 5000 = 2457.6, cut to 2457.
    QTest::newRow("unset caps at 4096") << QSize(5000, 3000) << QSize() << QSize(4096, 2457);
    QTest::newRow("smaller stays") << QSize(300, 200) << QSize(800, 800) << QSize(300, 200);
    QTest::newRow("wider scaled") << QSize(1600, 1200) << QSize(800, 800) << QSize(800, 600);
    // The height is the tighter limit: 500 / 1000 halves the picture, so the width goes from 300
    // to 150 although 800 would be allowed.
    QTest::newRow("taller scaled") << QSize(300, 1000) << QSize(800, 500) << QSize(150, 500);
    // A size of 0 x 0 is valid but empty. It means no limit, unlike the invalid QSize() of the
    // first row.
    QTest::newRow("empty size keeps all") << QSize(900, 700) << QSize(0, 0) << QSize(900, 700);
}

void TestStorage::addImage_scaling()
{
    QFETCH(QSize, source);
    QFETCH(QSize, maxSize);
    QFETCH(QSize, stored);

    Folders f;
    CStorage::sImageSettings s = f.settings();
    s.maxImageSize = maxSize;
    CStorage store(nullptr, s);
    const idNameImg got = store.addImage(makeImage(source.width(), source.height()), "x");
    QCOMPARE(got.id, 1);
    QCOMPARE(storedSize(store.imageFilePath(1)), stored);
    // The store writes the default into its own settings when the given limit is invalid, so later
    // readers of the setting see 4096 x 4096 and not -1.
    if (!maxSize.isValid())
        QCOMPARE(store.imageSettings.maxImageSize, QSize(4096, 4096));
}

void TestStorage::addImage_failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failure");
    QTest::newRow("null image") << "null" << int(CStorage::PictureUnreadable);
    QTest::newRow("image folder cannot be made") << "folder" << int(CStorage::FolderNotWritable);
    // A format that cannot be written is reported like a folder that cannot be written; only a
    // null picture gets the other reason.
    QTest::newRow("writer fails") << "format" << int(CStorage::FolderNotWritable);
}

// A failed store hands out no id and leaves nextImageId and the folder as they were.
void TestStorage::addImage_failures()
{
    QFETCH(QString, fault);
    QFETCH(int, failure);

    Folders f;
    CStorage::sImageSettings s = f.settings();
    if (fault == "folder") {
        // A file stands where the folder's parent would be made.
        QVERIFY(writeAll(f.root.path() + "/missing", "not a folder"));
        s.setImagesPath(f.root.path() + "/missing/coll/");
    }
    // The format name is a plain character array inside the settings, hence the copy with qstrcpy.
    // Entry 0 is the one the store writes pictures with.
    if (fault == "format")
        qstrcpy(s.formats[0].name, "NOSUCHFORMAT");
    CStorage store(nullptr, s);
    // Starting at 5 and not at the initial 1 shows that a failure leaves the counter alone and
    // does not reset it.
    store.nextImageId = 5;

    const idNameImg got = store.addImage(fault == "null" ? QImage() : makeImage(20, 20), "n");
    QCOMPARE(got.id, -1);
    QVERIFY(got.name.isEmpty());
    QCOMPARE(store.nextImageId, 5);
    QCOMPARE(int(store.lastAddFailure()), failure);
    QCOMPARE(f.imageFiles(), QStringList());
    // In the folder case a plain file has this name, so a directory here would mean that the store
    // had replaced it.
    QVERIFY(!QDir(f.root.path() + "/missing").exists());

    // With the format mended, the same store hands out 5, the id the failed attempt had been
    // trying for.
    if (fault == "format") {
        qstrcpy(store.imageSettings.formats[0].name, "JPG");
        QCOMPARE(store.addImage(makeImage(20, 20), "n").id, 5);
    }
}

void TestStorage::addImage_nameTakenMeanwhile_data()
{
    QTest::addColumn<int>("step");  // where another program puts its picture under the name
    QTest::addColumn<int>("times"); // how many names in a row it takes first
    QTest::addColumn<int>("id");    // what the new picture gets: -1 none
    // The store begins at id 5. One name lost gives 6, three lost (5, 6 and 7) give 8, and 1000 is
    // more than the store is willing to try.
    QTest::newRow("while the picture is written") << int(CheckedFileWriter::StepWrite) << 1 << 6;
    QTest::newRow("just before its rename") << int(CheckedFileWriter::StepRename) << 1 << 6;
    QTest::newRow("three names in a row") << int(CheckedFileWriter::StepRename) << 3 << 8;
    QTest::newRow("every name it tries") << int(CheckedFileWriter::StepRename) << 1000 << -1;
}

// Another program (the collection open twice) puts its picture under the free name a new
// picture is being written for: that picture stays as it is, and the new one takes the next
// free name; one that finds every name taken fails as a folder it cannot write to, with
// nothing of its own left.
void TestStorage::addImage_nameTakenMeanwhile()
{
    QFETCH(int, step);
    QFETCH(int, times);
    QFETCH(int, id);
    Folders f;
    CStorage store(nullptr, f.settings());
    store.nextImageId = 5;
    QStringList theirs;
    const CheckedFileWriter::StepHook previous =
        CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
            // Each target is taken once, and only until the wanted number is reached. Returning 0
            // lets the writer go on, so what it meets is a file that appeared and not an error.
            if (int(s) == step && theirs.size() < times && !theirs.contains(target)) {
                theirs << target;
                writeAll(target, "another program's picture");
            }
            return 0;
        });
    const idNameImg got = store.addImage(makeImage(40, 30), "new");
    // The hook refers to local variables and is shared by all writers. It is put back before the
    // first check, because a failing QCOMPARE leaves the function at once.
    CheckedFileWriter::setStepHook(previous);

    QCOMPARE(got.id, id);
    for (const QString &picture : qAsConst(theirs))
        QCOMPARE(readAll(picture), QByteArray("another program's picture"));
    // Side files of an unfinished write have names starting with a dot, so the ordinary listing
    // would miss them.
    const QStringList hidden = QDir(f.images).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
    QCOMPARE(hidden, QStringList());
    if (id < 0) {
        QCOMPARE(store.nextImageId, 5);
        QCOMPARE(int(store.lastAddFailure()), int(CStorage::FolderNotWritable));
        // On giving up, the folder holds the other program's pictures and nothing else;
        // nextImageId is back at 5 although several names were tried.
        QCOMPARE(f.imageFiles().size(), theirs.size());
        return;
    }
    QCOMPARE(theirs.size(), times);
    QCOMPARE(store.nextImageId, id + 1);
    QCOMPARE(f.imageFiles().size(), times + 1);
    QCOMPARE(QImageReader(store.imageFilePath(id)).size(), QSize(40, 30));
}

void TestStorage::addImage_folderAndNamedIds_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QList<int>>("named");
    QTest::addColumn<int>("id");
    QTest::newRow("folder missing: made") << false << QStringList() << QList<int>() << 1;
    QTest::newRow("folder missing, items name 1 to 3") << false << QStringList() << QList<int>{1, 2, 3} << 4;
    // Named ids do not simply raise the counter. With 1 and 3 named the gap at 2 is used, while in
    // the next row a file fills that gap and the answer is 4.
    QTest::newRow("a gap among the named ids") << true << QStringList() << QList<int>{1, 3} << 2;
    QTest::newRow("named and existing") << true << QStringList{"img00000002.jpg"} << QList<int>{1, 3} << 4;
}

// The picture folder is made when the first picture needs it, and a new picture takes neither
// a file's name nor an id an item names (its file may be gone with a folder not copied).
void TestStorage::addImage_folderAndNamedIds()
{
    QFETCH(bool, folderThere);
    QFETCH(QStringList, existing);
    QFETCH(QList<int>, named);
    QFETCH(int, id);

    Folders f;
    if (!folderThere)
        QVERIFY(QDir(f.images).removeRecursively());
    for (const QString &e : existing)
        QVERIFY(writeImage(f.images + e, makeImage(10, 10)));
    CStorage store(nullptr, f.settings());
    // The ids are handed over separately because an item can name a picture whose file is gone,
    // which a look into the folder could not reveal.
    store.setNamedImageIds(QSet<int>(named.begin(), named.end()));

    const idNameImg got = store.addImage(makeImage(40, 30), "new");
    QCOMPARE(got.id, id);
    QCOMPARE(int(store.lastAddFailure()), int(CStorage::NoFailure));
    QVERIFY(QFileInfo(store.imageFilePath(id)).isFile());
}

// A collection read whose picture folder is gone: its items still name their pictures, and the
// first new picture remakes the folder under a name none of them holds.
void TestStorage::namedIdsOfAReadCollection()
{
    QTemporaryDir root;
    const QString folder = root.path() + "/";
    const QString path = folder + "Coll.znt";
    {
        // Everything written lives in this block. Its end closes the file, so the stream's data is
        // complete on disk before the collection is read again.
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        store.imageSettings.setImagesPath(folder + "Coll/");
        CDataFile d(&store, &settings);
        CDataFile::sheaderdata images;
        images.type = CDataFile::FT_IMAGELIST;
        images.key = QStringLiteral("images");
        // The picture list is the only column, so index 0 in appendImage and imageList below
        // refers to it.
        d.doc.docHeader = {images};
        d.initRecordFields(d.doc.templateRecord);
        for (int i = 0; i < 3; ++i) {
            auto *r = new CDataFile::slinedata;
            d.initRecordFields(r);
            r->appendImage(0, store.addImage(makeImage(20, 20), QString::number(i)));
            d.doc.records.append(r);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        QVERIFY(d.save(stream, folder, path, false, true));
    }
    QVERIFY(QDir(folder + "Coll").removeRecursively());

    CAppSettings settings;
    // A new store has no memory of the three pictures, and their folder is deleted. What it knows
    // of ids 1 to 3 can only come from reading the collection file.
    CStorage store(nullptr, CStorage::sImageSettings());
    CDataFile d(&store, &settings);
    QCOMPARE(readCollectionFile(path, d), 0);
    QSet<int> named;
    for (const CDataFile::slinedata *r : qAsConst(d.doc.records))
        for (const idNameImg &img : r->imageList(0))
            named.insert(img.id);
    QCOMPARE(named, (QSet<int>{1, 2, 3}));
    const idNameImg got = store.addImage(makeImage(30, 30), "new");
    // The exact id is left open; the rule is only that it is valid and that no item already names
    // it, or an old item would suddenly show the new picture.
    QVERIFY2(got.id > 0 && !named.contains(got.id), qPrintable(QString::number(got.id)));
    QVERIFY(QFileInfo(store.imageFilePath(got.id)).isFile());
}

void TestStorage::addImageFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a real image
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("id");

    QTest::newRow("picture") << QByteArray() << true << 1;
    QTest::newRow("garbage") << QByteArray("not a picture at all") << true << -1;
    // The length is given because the literal contains a zero byte, at which the constructor
    // without a length would stop.
    QTest::newRow("truncated jpeg") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << true << -1;
    QTest::newRow("missing") << QByteArray() << false << -1;
}

void TestStorage::addImageFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, id);

    Folders f;
    const QString source = f.root.path() + "/Holiday Shot.png";
    // Empty content together with `exists` asks for a real PNG. In the "missing" row nothing is
    // written, and the store is given a path that leads nowhere.
    if (exists && content.isEmpty())
        QVERIFY(makeImage(64, 48).save(source));
    else if (exists) {
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    CStorage store(nullptr, f.settings());
    const idNameImg got = store.addImageFile(source);
    QCOMPARE(got.id, id);
    if (id > 0) {
        // The entry is named after the source file, suffix included, even though the picture is
        // stored under the store's own name and in its own format.
        QCOMPARE(got.name, QString("Holiday Shot.png"));
        QCOMPARE(storedSize(store.imageFilePath(id)), QSize(64, 48));
        QCOMPARE(store.nextImageId, id + 1);
    } else {
        QVERIFY(got.name.isEmpty());
        QCOMPARE(store.nextImageId, 1);
        QCOMPARE(f.imageFiles(), QStringList());
    }
}

// A JPEG the store would keep unchanged in size and kind is stored byte for byte; anything it
// must scale, turn upright or convert is written anew.
void TestStorage::addImageFile_keptAsItIs_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("turned");     // the file's orientation tag says "rotate 90"
    QTest::addColumn<QSize>("limit");     // the collection's picture size; (-1, -1) the default
    QTest::addColumn<QByteArray>("storeFormat");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QSize>("stored");

    const QSize none(-1, -1);
    QTest::newRow("JPEG within the size") << QByteArray("jpeg") << QSize(64, 48) << false << none << QByteArray("JPG")
                                          << true << QSize(64, 48);
    // The limit is inclusive: a picture of exactly 100 x 50 needs no scaling and keeps its bytes.
    QTest::newRow("JPEG exactly the size") << QByteArray("jpeg") << QSize(100, 50) << false << QSize(100, 50)
                                           << QByteArray("JPG") << true << QSize(100, 50);
    QTest::newRow("JPEG larger: scaled") << QByteArray("jpeg") << QSize(200, 100) << false << QSize(100, 100)
                                         << QByteArray("JPG") << false << QSize(100, 50);
    QTest::newRow("PNG: converted") << QByteArray("png") << QSize(64, 48) << false << none << QByteArray("JPG")
                                    << false << QSize(64, 48);
    // Stored turned as the camera recorded it: the copy carries no tag to turn it by.
    QTest::newRow("JPEG with an orientation tag") << QByteArray("jpeg") << QSize(64, 48) << true << none
                                                  << QByteArray("JPG") << false << QSize(48, 64);
    // The source would be fine as it is, but its kind differs from the one the store writes, so it
    // is encoded anew with its size unchanged.
    QTest::newRow("a store that writes PNG") << QByteArray("jpeg") << QSize(64, 48) << false << none
                                             << QByteArray("PNG") << false << QSize(64, 48);
}

void TestStorage::addImageFile_keptAsItIs()
{
    QFETCH(QByteArray, kind);
    QFETCH(QSize, size);
    QFETCH(bool, turned);
    QFETCH(QSize, limit);
    QFETCH(QByteArray, storeFormat);
    QFETCH(bool, same);
    QFETCH(QSize, stored);

    Folders f;
    const QString source = f.root.path() + "/picture." + kind;
    QByteArray original;
    {
        QBuffer buffer(&original);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kind);
        writer.setQuality(60);
        QVERIFY2(writer.write(makeImage(size.width(), size.height())), qPrintable(writer.errorString()));
    }
    if (turned) {
        // An Exif segment right after the start marker whose one entry, the orientation, says
        // "turn 90 degrees clockwise" (6).
        const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
        QByteArray segment("\xff\xe1");
        // The segment's length field counts its own two bytes: 32 + 2 = 34, written as 0 and then
        // 34, high byte first. The segment goes in at offset 2, behind the two-byte start marker.
        segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
        original.insert(2, segment);
    }
    {
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(original), qint64(original.size()));
    }
    // Confirms that Qt's reader understands the tag. Otherwise the row could pass or fail for a
    // reason unrelated to the store.
    if (turned)
        QCOMPARE(QImageReader(source).transformation(), QImageIOHandler::TransformationRotate90);

    CStorage::sImageSettings settings = f.settings();
    settings.maxImageSize = limit;
    qstrcpy(settings.formats[0].name, storeFormat.constData());
    CStorage store(nullptr, settings);
    const idNameImg got = store.addImageFile(source);
    QCOMPARE(got.id, 1);
    QFile out(store.imageFilePath(got.id));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Whole contents are compared, since an equal size would not tell a copied file from one
    // encoded again.
    QCOMPARE(out.readAll() == original, same);
    QCOMPARE(storedSize(store.imageFilePath(got.id)), stored);
    // The picture read back has the stored size too. For the tagged file both are 48 x 64, so it
    // was turned once on storing and is not turned again on loading.
    QCOMPARE(store.cachedImage(got.id).size(), stored);
}

void TestStorage::imageFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");

    // A name is valid only as img, exactly eight lower-case hex digits and .jpg: 0000001a is 26.
    // The strict form keeps users' own files in the folder from being taken for the store's.
    QTest::newRow("id 26") << "img0000001a.jpg" << 26;
    QTest::newRow("id 0") << "img00000000.jpg" << 0;
    QTest::newRow("largest int") << "img7fffffff.jpg" << 0x7fffffff;
    // Eight hex digits can exceed an int. 7fffffff is the last id that fits, and 80000000 is
    // refused, not wrapped to a negative number.
    QTest::newRow("beyond int") << "img80000000.jpg" << -1;
    QTest::newRow("capital hex") << "img0000001A.jpg" << -1;
    QTest::newRow("capital suffix") << "img0000001a.JPG" << -1;
    QTest::newRow("not hex") << "imgzzzzzzzz.jpg" << -1;
    // A general number parser would accept the minus sign, so the eight characters have to be
    // checked as digits.
    QTest::newRow("sign") << "img-0000001.jpg" << -1;
    QTest::newRow("short") << "img0001a.jpg" << -1;
    QTest::newRow("extra text") << "img0000001a_old.jpg" << -1;
    QTest::newRow("temporary") << "img0000001a_tmp0.jpg" << -1;
    QTest::newRow("other suffix") << "img0000001a.jpeg" << -1;
    QTest::newRow("other prefix") << "pic0000001a.jpg" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestStorage::imageFileNames()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(CStorage::imageIdFromFileName(name), id);
    QCOMPARE(CStorage::isImageFileName(name), id >= 0);
    // For a valid name the two conversions undo each other, so an id never has two spellings.
    if (id >= 0)
        QCOMPARE(CStorage::imageFileName(id), name);
}

void TestStorage::paths()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    QCOMPARE(store.imageFilePath(26), f.images + "img0000001a.jpg");
    // With true as second argument the answer is only the folder, whatever the id.
    QCOMPARE(store.imageFilePath(26, true), f.images);
    QCOMPARE(store.thumbnailFilePath(26, true), f.cache);

    QVERIFY(writeImage(store.imageFilePath(26), makeImage(10, 10)));
    const QString cacheFile = store.thumbnailCacheFile(26);
    QVERIFY(cacheFile.startsWith(f.cache));
    const QString name = QFileInfo(cacheFile).fileName();
    // The name is ij, 32 hex digits that change with the picture file, and the id as 16 hex
    // digits, here 1a for 26. The fixed width lets the id be read back from the end.
    QVERIFY2(QRegularExpression("^ij[0-9a-f]{32}000000000000001a$").match(name).hasMatch(), qPrintable(name));
    QCOMPARE(store.imagePathForThumbnail(cacheFile), store.imageFilePath(26));
    // A name that starts with ij but has no hex digits after it leads to no picture, and the
    // answer is an empty string.
    QCOMPARE(store.imagePathForThumbnail(f.cache + "ijnothexnothexnothex"), QString());
    QCOMPARE(store.thumbnailFilePath(26), cacheFile);

    int id = 1;
    QVERIFY(writeImage(store.imageFilePath(1), makeImage(10, 10)));
    // The id is passed by reference as the place to start and comes back as the one found: 1 is
    // taken by the file just written, so it becomes 2.
    QCOMPARE(store.newImageFilePath("img.jpg", id), QFileInfo(f.images + "img00000002.jpg").absoluteFilePath());
    QCOMPARE(id, 2);

    // Classes 1 to 3 have a size. Anything outside, here 0 and 4, gives an invalid QSize and not
    // the nearest class.
    const QList<std::pair<int, QSize>> classes{{1, QSize(256, 256)}, {2, QSize(384, 384)}, {3, QSize(512, 512)},
                                               {0, QSize()}, {4, QSize()}};
    for (const auto &c : classes) {
        store.imageSettings.thumbSizeClass = c.first;
        QCOMPARE(store.thumbnailSize(), c.second);
    }
}

void TestStorage::cacheName_followsRewrite_data()
{
    QTest::addColumn<int>("msShift");
    QTest::addColumn<bool>("otherContent");
    QTest::addColumn<bool>("changes");

    QTest::newRow("untouched") << 0 << false << false;
    QTest::newRow("same second, later millisecond") << 400 << false << true;
    QTest::newRow("same millisecond, other size") << 0 << true << true;
    QTest::newRow("a second later") << 1000 << false << true;
}

void TestStorage::cacheName_followsRewrite()
{
    QFETCH(int, msShift);
    QFETCH(bool, otherContent);
    QFETCH(bool, changes);

    Folders f;
    CStorage store(nullptr, f.settings());
    const QString path = store.imageFilePath(3);
    // The time ends in 100 ms, so a shift of 400 stays within the same second and a shift of 1000
    // moves to the next. A name built from whole seconds would miss the first.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000100LL);
    QVERIFY(writeImage(path, makeImage(30, 30, Qt::red)));
    QVERIFY(setModified(path, when));
    const QString before = store.thumbnailCacheFile(3);

    if (otherContent)
        QVERIFY(writeImage(path, makeImage(90, 30, Qt::blue)));
    // Writing the file gave it the present time, so the chosen one is set again. With a shift of 0
    // only the content then differs from before.
    QVERIFY(setModified(path, when.addMSecs(msShift)));
    QCOMPARE(store.thumbnailCacheFile(3) != before, changes);
}

// With no cache entries every request loads into the store's work image; the images handed
// out earlier keep their own pixels.
void TestStorage::cachedImage_noEntries()
{
    Folders f;
    CStorage store(nullptr, f.settings(0));
    // An id below zero and an id without a file both give a null image.
    QVERIFY(store.cachedImage(-1).isNull());
    QVERIFY(store.cachedImage(7).isNull());

    QVERIFY(writeImage(store.imageFilePath(1), makeImage(20, 10, Qt::red)));
    QVERIFY(writeImage(store.imageFilePath(2), makeImage(40, 10, Qt::blue)));
    // The first picture is held while the second is loaded. If the store drew into shared pixels,
    // the first would change with it; its size and colour below show that it did not.
    const QImage first = store.cachedImage(1);
    const QImage second = store.cachedImage(2);
    QCOMPARE(first.size(), QSize(20, 10));
    QCOMPARE(second.size(), QSize(40, 10));
    // The pixel lies off the pattern makeImage draws. JPEG changes colours slightly, hence a bound
    // of 200 and not an exact 255.
    QVERIFY(first.pixelColor(1, 1).red() > 200);
}

// Pictures stored for items no saved file names yet go when the collection is dropped, unless a
// save kept them or another file has taken the name since (a folder restored over them).
void TestStorage::unsavedImagesGoOnlyAsStored_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("removed");
    QTest::newRow("dropped") << QString() << true;
    QTest::newRow("saved before the drop") << "save" << false;
    QTest::newRow("another file under the name") << "replace" << false;
    QTest::newRow("dropped through the document's clearing") << "clear" << true;
}

void TestStorage::unsavedImagesGoOnlyAsStored()
{
    QFETCH(QString, between);
    QFETCH(bool, removed);
    Folders f;
    CStorage store(nullptr, f.settings());
    const idNameImg kept = store.addImage(makeImage(30, 20, Qt::red), QString());
    const idNameImg stored = store.addImage(makeImage(40, 20, Qt::blue), QString());
    QVERIFY(kept.id > 0 && stored.id > 0);
    const QString path = store.imageFilePath(stored.id);
    QVERIFY(QFile::exists(path));
    // Only the second picture is noted as unsaved. The first was stored in the same way but never
    // noted, and it has to survive each row.
    store.noteUnsavedImages({stored.id});
    if (between == "save") {
        store.unsavedImagesKept();
    } else if (between == "replace") {
        // What a restore does: the folder's files are copies, new files under the old names.
        QVERIFY(QFile::remove(path));
        // The new file has the same name and pixel size as the old one, so the store must
        // recognise its own file by more than these to leave this one alone.
        QVERIFY(writeImage(path, makeImage(40, 20, Qt::green)));
    }
    if (between == "clear") {
        CAppSettings settings;
        CDataFile document(&store, &settings);
        store.noteUnsavedImages({stored.id});
        // Clearing the document drops the unsaved pictures without an explicit call, so a caller
        // must report them as kept beforehand if they are to stay.
        document.clear();
    } else {
        store.dropUnsavedImages();
    }
    QCOMPARE(!QFile::exists(path), removed);
    QVERIFY(QFile::exists(store.imageFilePath(kept.id)));
    // Once taken back or kept, a later drop takes nothing.
    QVERIFY(!store.hasUnsavedImages());
}

// Dropping many unsaved pictures lists the thumbnail folder once, not once per picture, and
// takes every picture and its thumbnail.
void TestStorage::manyUnsavedImagesDroppedWithOneListing()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    QList<int> ids;
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        const idNameImg stored = store.addImage(makeImage(20 + i, 20, Qt::blue), QString());
        QVERIFY(stored.id > 0);
        ids.append(stored.id);
        QList<QImage> icons;
        // The full check on the calling thread writes the thumbnail before it returns, so the
        // files can be looked for at once.
        store.loadThumbIcon(i, icons, 0, {stored}, false, false, -1);
        // The cache file's name is taken while the picture exists, because it is derived from the
        // picture file and could not be worked out the same way after the drop.
        files << store.imageFilePath(stored.id) << store.thumbnailCacheFile(stored.id);
    }
    for (const QString &file : qAsConst(files))
        QVERIFY2(QFile::exists(file), qPrintable(file));
    store.noteUnsavedImages(ids);
    // Counts only the listings made by the drop; storing and making thumbnails may have caused
    // some before.
    const int before = store.cacheFolderListings();
    store.dropUnsavedImages();
    QVERIFY2(store.cacheFolderListings() - before <= 1,
             qPrintable(QString("%1 pictures dropped listed the thumbnail folder %2 times")
                            .arg(ids.size())
                            .arg(store.cacheFolderListings() - before)));
    for (const QString &file : qAsConst(files))
        QVERIFY2(!QFile::exists(file), qPrintable(file));
}

void TestStorage::cachedImage_evictsOldest()
{
    Folders f;
    CStorage store(nullptr, f.settings(2));
    for (int id = 1; id <= 3; ++id)
        QVERIFY(writeImage(store.imageFilePath(id), makeImage(10 * id, 10)));

    QCOMPARE(store.cachedImage(1).width(), 10);
    QCOMPARE(store.cachedImage(2).width(), 20);
    QCOMPARE(store.cachedImage(3).width(), 30); // takes the entry of 1, the oldest
    // With the files of 1 and 2 deleted, only memory can answer. Picture 2 is still held, while 1
    // had to make room for 3 in the cache of two and is now null.
    QFile::remove(store.imageFilePath(1));
    QFile::remove(store.imageFilePath(2));
    QCOMPARE(store.cachedImage(2).width(), 20);
    QVERIFY(store.cachedImage(1).isNull());

    // Resetting puts the counter back to 1 and empties the memory: 2 is lost with its file, and 3
    // is read again because its file is still there.
    store.nextImageId = 9;
    store.resetImages();
    QCOMPARE(store.nextImageId, 1);
    QVERIFY(store.cachedImage(2).isNull());
    QCOMPARE(store.cachedImage(3).width(), 30);
}

void TestStorage::loadThumbIcon_guiPath_data()
{
    QTest::addColumn<int>("sizeClass");
    QTest::addColumn<int>("perRecord");
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<int>("remembered");

    // The pictures are 1000 x 500, so the box's side becomes the width and half of it the height,
    // as in 256 x 128.
    QTest::newRow("256, one remembered") << 1 << 1 << QSize(256, 128) << 1;
    QTest::newRow("384, two remembered") << 2 << 2 << QSize(384, 192) << 2;
    // Five thumbnails per record are allowed, but the record has three pictures, so three are
    // remembered.
    QTest::newRow("512, more than images") << 3 << 5 << QSize(512, 256) << 3;
}

void TestStorage::loadThumbIcon_guiPath()
{
    QFETCH(int, sizeClass);
    QFETCH(int, perRecord);
    QFETCH(QSize, thumb);
    QFETCH(int, remembered);

    Folders f;
    CStorage::sImageSettings s = f.settings(1);
    s.thumbSizeClass = sizeClass;
    s.thumbsPerRecord = perRecord;
    CStorage store(nullptr, s);
    QList<idNameImg> vals;
    for (int i = 0; i < 3; ++i)
        vals.append(store.addImage(makeImage(1000, 500), QString()));

    QList<QImage> icons;
    store.loadThumbIcon(4, icons, 77, vals, false, false, -1);
    QStringList expected;
    for (const idNameImg &v : vals) {
        const QString file = store.thumbnailCacheFile(v.id);
        // Each of the three pictures gets a cache file, even when the record remembers fewer;
        // thumbsPerRecord limits only what is kept for the record.
        QCOMPARE(QImageReader(file, "jpg").read().size(), thumb);
        expected.append(file);
    }
    // The remembered files are the first ones in the order of the record's pictures.
    QCOMPARE(store.thumbnailFiles(4), expected.mid(0, remembered));
    QCOMPARE(store.recordThumbnails(4).size(), remembered);
    QCOMPARE(store.recordThumbnails(4).first().size(), thumb);

    // Called again, the record's files are replaced, not added to.
    store.loadThumbIcon(4, icons, 77, vals.mid(2), false, true, -1);
    QCOMPARE(store.thumbnailFiles(4), expected.mid(2, 1));
    // A call without pictures clears what was remembered for the record.
    store.loadThumbIcon(4, icons, 77, QList<idNameImg>(), false, false, -1);
    QCOMPARE(store.thumbnailFiles(4), QStringList());
}

// An image file that is gone leaves an empty cache file and no thumbnail.
void TestStorage::loadThumbIcon_missingImage()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    QList<QImage> icons;
    // -1 takes the path of the calling thread and 3 that of a worker; both have to treat the
    // missing picture alike.
    for (int threadId : {-1, 3}) {
        store.loadThumbIcon(0, icons, 0, imagesOf({42}), false, false, threadId);
        const QString file = store.thumbnailCacheFile(42);
        QVERIFY(QFile::exists(file));
        // The empty file takes the thumbnail's place. It is also remembered for the record, which
        // then yields a null image and not a shorter list.
        QCOMPARE(QFileInfo(file).size(), qint64(0));
        QCOMPARE(store.thumbnailFiles(0), QStringList{file});
        const QList<QImage> thumbs = store.recordThumbnails(0);
        QCOMPARE(thumbs.size(), 1);
        QVERIFY(thumbs.first().isNull());
        // Forgets record 0, so the second round cannot pass on what the first one left in memory.
        store.clearCaches();
    }
}

void TestStorage::loadThumbIcon_updateOnly_data()
{
    QTest::addColumn<bool>("updateOnly");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("update only keeps an existing file") << true << false;
    QTest::newRow("full check rebuilds a broken file") << false << true;
}

void TestStorage::loadThumbIcon_updateOnly()
{
    QFETCH(bool, updateOnly);
    QFETCH(bool, rebuilt);

    Folders f;
    CStorage store(nullptr, f.settings());
    const int id = store.addImage(makeImage(300, 300), QString()).id;
    // The cache file's name depends on the picture and not on the thumbnail, so a broken file can
    // be planted before any thumbnail is made.
    const QString file = store.thumbnailCacheFile(id);
    {
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("broken");
    }
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, imagesOf({id}), false, updateOnly, -1);
    // Decodes the file, since the broken one exists and has content. A caller that asks for
    // updates only must therefore reckon with a bad file staying in place.
    QCOMPARE(!QImageReader(file, "jpg").read().isNull(), rebuilt);
}

void TestStorage::loadThumbIcon_delImg()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<idNameImg> vals{store.addImage(makeImage(50, 50), QString())};
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, vals, false, false, -1);
    QCOMPARE(store.recordThumbnails(0).size(), 1);

    // With the fifth argument false the loaded images stay in memory, and with true, as in the
    // call after it, they are dropped. The sixth is true in both, so the fifth alone makes the
    // difference.
    store.loadThumbIcon(0, icons, 0, vals, false, true, -1);
    QVERIFY(store.hasLoadedThumbnails(0));
    QCOMPARE(store.loadedThumbnailCount(), 1);
    store.loadThumbIcon(0, icons, 0, vals, true, true, -1);
    QVERIFY(!store.hasLoadedThumbnails(0));
    QCOMPARE(store.loadedThumbnailCount(), 0);
}

// A save's sweep of the cache folder: the files of images still in use stay, those of
// images no record names go, as do the old kind's files and side files left by a crash.
void TestStorage::unusedThumbnailFilesRemoved()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const int kept = store.addImage(makeImage(80, 60), QString()).id;
    const int dropped = store.addImage(makeImage(60, 80), QString()).id;
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, imagesOf({kept, dropped}), false, false, -1);
    const QString keptFile = store.thumbnailCacheFile(kept);
    const QString droppedFile = store.thumbnailCacheFile(dropped);
    QVERIFY(QFile::exists(keptFile) && QFile::exists(droppedFile));
    const QDir cache(store.imageSettings.cachePath());
    // The side file bears the name of the kept picture's thumbnail plus .part and is removed all
    // the same: being in use protects the finished file only.
    const QStringList leftovers{keptFile + QStringLiteral(".part"), cache.filePath(QStringLiteral("it0000000000000001"))};
    for (const QString &name : leftovers) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    store.removeThumbnailFilesExcept({kept});

    QVERIFY(QFile::exists(keptFile));
    QVERIFY(!QFile::exists(droppedFile));
    for (const QString &name : leftovers)
        QVERIFY2(!QFile::exists(name), qPrintable(name));
}

// A save while workers are still making thumbnails takes no file from under them: every
// thumbnail of an image in use is there when they are done.
void TestStorage::unusedThumbnailSweepWhileWorkersWrite()
{
    Folders f;
    CStorage store(nullptr, f.settings(1));
    QSet<int> used;
    QList<LoadThumbIconArgs> tasks;
    for (int r = 0; r < 60; ++r) {
        LoadThumbIconArgs args;
        args.thumbId = r;
        // A thread id of 0 or more marks the call as a worker's.
        args.threadId = r;
        args.vals.append(store.addImage(makeImage(400, 300, QColor(r * 4, 40, 0)), QString()));
        used.insert(args.vals.first().id);
        tasks.append(args);
    }
    QList<QFuture<void>> running;
    for (const LoadThumbIconArgs &args : qAsConst(tasks))
        running.append(store.startThumbIconTask(args));
    const auto allDone = [&running] {
        return std::all_of(running.begin(), running.end(), [](const QFuture<void> &t) { return t.isFinished(); });
    };
    QElapsedTimer bound;
    bound.start();
    // The sweep runs again and again while workers write, although it removes side files left
    // lying around. It has to tell a side file being written from a forgotten one, or thumbnails
    // would go missing below.
    while (!allDone()) {
        QVERIFY2(bound.elapsed() < 60000, "the thumbnail workers did not finish within 60 s");
        store.removeThumbnailFilesExcept(used);
    }
    for (const LoadThumbIconArgs &args : qAsConst(tasks)) {
        const QString file = store.thumbnailCacheFile(args.vals.first().id);
        // Reading the picture catches both a file that was removed and one that was damaged
        // halfway.
        QVERIFY2(!QImageReader(file, "jpg").read().isNull(), qPrintable(file + " is missing or unreadable"));
    }
}

// More records than one batch, built by worker tasks on the global pool.
void TestStorage::workerTasks()
{
    Folders f;
    CStorage::sImageSettings s = f.settings(1);
    s.thumbsPerRecord = 2;
    CStorage store(nullptr, s);
    // Two full batches and 7 more, so the last batch is a partial one and its records must not be
    // left out.
    const int records = CStorage::kThumbTaskBatch * 2 + 7;
    QList<LoadThumbIconArgs> tasks;
    for (int r = 0; r < records; ++r) {
        LoadThumbIconArgs args;
        args.thumbId = r;
        args.uid = 1000 + r;
        args.threadId = r;
        args.vals.append(store.addImage(makeImage(320, 160, QColor(r, 0, 0)), QString()));
        // Every third record has a second, upright picture. Workers thus have lists of different
        // lengths to deal with, and thumbnails of 128 x 256 besides 256 x 128.
        if (r % 3 == 0)
            args.vals.append(store.addImage(makeImage(160, 320), QString()));
        tasks.append(args);
    }
    // The results are checked directly after this call, so it must not return before the last task
    // is done.
    store.runThumbIconTasks(tasks);

    for (const LoadThumbIconArgs &args : tasks) {
        QStringList files;
        for (const idNameImg &v : args.vals) {
            const QString file = store.thumbnailCacheFile(v.id);
            const QSize size = QImageReader(file, "jpg").read().size();
            QVERIFY2(size == QSize(256, 128) || size == QSize(128, 256), qPrintable(file));
            files.append(file);
        }
        // Workers may finish in any order, but a record's files have to stand in the order of its
        // pictures.
        QCOMPARE(store.thumbnailFiles(args.thumbId), files);
    }

    // A single task through QtConcurrent, then the GUI path finds the thumbnail present.
    LoadThumbIconArgs one;
    one.thumbId = records;
    one.threadId = 0;
    one.vals.append(store.addImage(makeImage(64, 64), QString()));
    QFuture<void> done = store.startThumbIconTask(one);
    done.waitForFinished();
    const QString file = store.thumbnailCacheFile(one.vals.first().id);
    QCOMPARE(store.thumbnailFiles(records), QStringList{file});
    // The bytes before and after the full check are equal: a readable thumbnail is left alone and
    // not made again.
    const QByteArray bytes = readAll(file);
    QList<QImage> icons;
    store.loadThumbIcon(records, icons, 0, one.vals, false, false, -1);
    QCOMPARE(readAll(file), bytes);
}

// The thumbnails a collection's reading finds missing are made by workers after it, each file
// once, while the GUI thread goes on; each record is told when its thumbnails have come. A
// second reading finds them all.
void TestStorage::readingThumbnailsInBackground()
{
    Folders f;
    CStorage::sImageSettings s = f.settings();
    s.thumbsPerRecord = 2;
    CStorage store(nullptr, s);
    QList<QList<idNameImg>> records = addRecords(store, 20, 2);
    // An old collection may show one picture in two items.
    records[19][1] = records[0][0];
    // 20 records with 2 pictures make 40 entries. The last entry now repeats the first picture,
    // which leaves 39 different files to make.
    const int files = 39;
    QSignalSpy told(&store, &CStorage::recordThumbnailsChanged);

    readRecords(store, records);
    // The counter asked with false covers thumbnails written outside the workers, and with true
    // those written by them. Reading a collection must not make any on its own thread.
    QCOMPARE(store.thumbnailsWritten(false), 0);
    QCOMPARE(store.pendingThumbnailCount(), files);
    QVERIFY2(backgroundDone(store), "the thumbnails were never made");
    QCOMPARE(store.thumbnailsWritten(true), files);
    QCOMPARE(store.thumbnailsWritten(false), 0);
    for (const QList<idNameImg> &vals : qAsConst(records)) {
        for (const idNameImg &v : vals) {
            const QSize size = QImageReader(store.thumbnailCacheFile(v.id), "jpg").read().size();
            // Pictures of 300 x 150 give 256 x 128 and those of 310 x 150 give 256 x 123.
            QVERIFY2(size == QSize(256, 128) || size == QSize(256, 123), qPrintable(QString::number(v.id)));
        }
    }
    // Told once as each record was read, and again as its thumbnails came.
    const QHash<int, int> times = toldRecords(told);
    QCOMPARE(times.size(), records.size());
    for (auto it = times.constBegin(); it != times.constEnd(); ++it)
        QVERIFY2(it.value() >= 2, qPrintable(QString::number(it.key())));
    for (int r = 0; r < records.size(); ++r)
        QCOMPARE(store.recordThumbnails(r).size(), 2);

    // Clearing forgets what is in memory but leaves the files. The second reading therefore queues
    // nothing, and the total written stays at 39.
    store.clearCaches();
    readRecords(store, records);
    QCOMPARE(store.pendingThumbnailCount(), 0);
    QCOMPARE(store.thumbnailsWritten(true) + store.thumbnailsWritten(false), files);
}

// Whoever needs a thumbnail while it is under way gets it at once, and it is still written once.
void TestStorage::pendingThumbnailsWrittenOnce_data()
{
    QTest::addColumn<QString>("asker");
    QTest::newRow("the entry form's full check") << "loadThumbIcon";
    QTest::newRow("a report's record thumbnails") << "recordThumbnails";
    QTest::newRow("the image manager's thumbnail") << "loadThumbnail";
}

void TestStorage::pendingThumbnailsWrittenOnce()
{
    QFETCH(QString, asker);
    Folders f;
    CStorage::sImageSettings s = f.settings();
    s.thumbsPerRecord = 2;
    CStorage store(nullptr, s);
    const QList<QList<idNameImg>> records = addRecords(store, 12, 2);
    readRecords(store, records);

    // Asked for the last record's, which the workers come to last.
    const QList<idNameImg> &last = records.last();
    if (asker == "loadThumbIcon") {
        QList<QImage> icons;
        // A full check cannot leave the work to the queue: the files must be readable when the
        // call returns, even though workers may be about to make the same ones.
        store.loadThumbIcon(11, icons, 0, last, false, false, -1);
        for (const idNameImg &v : last)
            QVERIFY(!QImageReader(store.thumbnailCacheFile(v.id), "jpg").read().isNull());
    } else if (asker == "recordThumbnails") {
        const QList<QImage> thumbs = store.recordThumbnails(11);
        QCOMPARE(thumbs.size(), 2);
        QVERIFY(!thumbs.at(0).isNull() && !thumbs.at(1).isNull());
    } else {
        // The cached thumbnail of a 300 x 150 picture is fitted into the 64 x 64 asked for, giving
        // 64 x 32.
        QCOMPARE(store.loadThumbnail(last.first().id, 0, 64, 64).size(), QSize(64, 32));
    }
    QVERIFY2(backgroundDone(store), "the thumbnails were never made");
    // 12 records with 2 pictures make 24 files. The sum of both counters is compared, because
    // either side may have made the last record's; a file written twice would give 25 or more.
    QCOMPARE(store.thumbnailsWritten(true) + store.thumbnailsWritten(false), 24);
}

// The views get what is made so far, never waiting: a record whose thumbnails are under way has
// none yet, and is not kept in memory without them.
void TestStorage::readyThumbnails()
{
    Folders f;
    CStorage::sImageSettings s = f.settings();
    s.thumbsPerRecord = 2;
    CStorage store(nullptr, s);
    const QList<QList<idNameImg>> records = addRecords(store, 6, 2);
    readRecords(store, records);
    // The answer is an empty list and not two null images, and the record does not count as
    // loaded. Otherwise the missing thumbnails would be remembered and never asked for again.
    QCOMPARE(store.readyThumbnails(5), QList<QImage>());
    QVERIFY(!store.hasLoadedThumbnails(5));
    // Asking did not make the thumbnails on the spot, which is the difference from
    // recordThumbnails.
    QCOMPARE(store.thumbnailsWritten(false), 0);
    QVERIFY2(backgroundDone(store), "the thumbnails were never made");
    QCOMPARE(store.readyThumbnails(5).size(), 2);
    QVERIFY(store.hasLoadedThumbnails(5));
}

// Items removed while their thumbnails are under way: the later records are told under their
// new places, and the removed ones not at all.
void TestStorage::pendingWorkFollowsRemovedItems()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<QList<idNameImg>> records = addRecords(store, 6, 1);
    readRecords(store, records);
    // The spy starts after the reading, so the notices given as each record was read are not
    // counted.
    QSignalSpy told(&store, &CStorage::recordThumbnailsChanged);
    store.removeItems({1, 3});
    QVERIFY2(backgroundDone(store), "the thumbnails were never made");
    // Without 1 and 3, the old records 0, 2, 4 and 5 stand at 0, 1, 2 and 3. Index 2 must
    // therefore show the picture of the old record 4.
    QCOMPARE(store.thumbnailFiles(2), QStringList{store.thumbnailCacheFile(records.at(4).first().id)});
    QList<int> indexes = toldRecords(told).keys();
    std::sort(indexes.begin(), indexes.end());
    QCOMPARE(indexes, (QList<int>{0, 1, 2, 3}));
}

// A collection that goes (another is read, or the thumbnails are rebuilt) takes its queued work
// with it: nothing more is made for it beyond what workers had, and no record of it is told.
void TestStorage::pendingWorkDroppedByClearCaches()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<QList<idNameImg>> records = addRecords(store, 40, 1);
    readRecords(store, records);
    QSignalSpy told(&store, &CStorage::recordThumbnailsChanged);
    store.clearCaches();
    // At most what the workers already had in hand may still be pending. That work cannot be
    // called back, so it is waited for and its result goes untold.
    QVERIFY(store.pendingThumbnailCount() < 40);
    QVERIFY2(backgroundDone(store), "the workers never finished");
    QCOMPARE(told.count(), 0);
    QVERIFY(store.thumbnailsWritten(true) < 40);
}

// A cache file may stand under a longer name: its own followed by 17 characters, the first in
// the folder's order by name. The folder is listed once, and again only when it changed.
void TestStorage::longerCacheNames_data()
{
    QTest::addColumn<QStringList>("extras"); // what follows the cache file's name, one file each
    QTest::addColumn<QString>("found");      // "" the cache file itself
    QTest::newRow("none") << QStringList() << "";
    // The suffix has exactly 17 characters, an underscore and 16 more. The last row has 16 and is
    // ignored.
    QTest::newRow("one") << QStringList{"_0123456789abcdef"} << "_0123456789abcdef";
    QTest::newRow("the first by name, case ignored")
        << QStringList{"_b123456789abcdef", "_A123456789abcdef"} << "_A123456789abcdef";
    QTest::newRow("one character short") << QStringList{"_0123456789abcde"} << "";
}

void TestStorage::longerCacheNames()
{
    QFETCH(QStringList, extras);
    QFETCH(QString, found);
    Folders f;
    CStorage store(nullptr, f.settings());
    const int id = store.addImage(makeImage(20, 20), QString()).id;
    const QString cacheFile = store.thumbnailCacheFile(id);
    for (const QString &extra : extras)
        QVERIFY(writeAll(cacheFile + extra, "x"));
    const QString expected = found.isEmpty() ? cacheFile : cacheFile + found;
    // Fifty questions must cost one listing of the folder, or drawing many thumbnails would read
    // it again for each.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(store.thumbnailFilePath(id), expected);
    QCOMPARE(store.cacheFolderListings(), 1);

    // A file that came since is found.
    const int other = store.addImage(makeImage(30, 20), QString()).id;
    const QString otherFile = store.thumbnailCacheFile(other) + "_fedcba9876543210";
    // Adding the file changes the folder, which has to be noticed on the next question; the count
    // then goes from 1 to 2 and no further.
    QVERIFY(writeAll(otherFile, "x"));
    QCOMPARE(store.thumbnailFilePath(other), otherFile);
    QCOMPARE(store.cacheFolderListings(), 2);
}

void TestStorage::loadThumbnail()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const int id = store.addImage(makeImage(800, 400), QString()).id;
    QVERIFY(!QFile::exists(store.thumbnailCacheFile(id)));

    // No cache file exists yet, so the call makes one of 256 x 128 and returns a copy fitted to
    // the size asked for.
    const QImage thumb = store.loadThumbnail(id, 0, 100, 100);
    QCOMPARE(thumb.size(), QSize(100, 50));
    QCOMPARE(QImageReader(store.thumbnailCacheFile(id), "jpg").size(), QSize(256, 128));
    // The height binds: at 40 high a picture twice as wide as high is 80 wide, well below the 300
    // allowed.
    QCOMPARE(store.loadThumbnail(id, 0, 300, 40).size(), QSize(80, 40));
    QVERIFY(store.loadThumbnail(99, 0, 100, 100).isNull());
}

// Loading a new record's thumbnails with 65 already held first drops the whole first record.
void TestStorage::recordThumbnails_limit()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<idNameImg> vals{store.addImage(makeImage(20, 20), QString())};
    QList<QImage> icons;
    // All 66 records show the same picture. What is limited is the number of thumbnails in memory,
    // not of files, so one cache file is enough.
    for (int r = 0; r <= 65; ++r)
        store.loadThumbIcon(r, icons, 0, vals, false, true, -1);
    for (int r = 0; r < 65; ++r)
        QCOMPARE(store.recordThumbnails(r).size(), 1);
    QCOMPARE(store.loadedThumbnailCount(), 65);

    QCOMPARE(store.recordThumbnails(65).size(), 1);
    QCOMPARE(store.loadedThumbnailCount(), 65);
    // The new record took the place of one old record: 64 of the first 65 are left, and with the
    // new one that makes 65 again.
    int held = 0;
    for (int r = 0; r < 65; ++r)
        held += store.hasLoadedThumbnails(r) ? 1 : 0;
    QCOMPARE(held, 64);
}

// Thumbnails handed out stay whole when the store forgets them.
void TestStorage::recordThumbnails_byValue()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    // A thumbnail also enlarges a small picture: 60 x 30 becomes 256 x 128.
    const QList<idNameImg> vals{store.addImage(makeImage(60, 30), QString())};
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, vals, false, false, -1);
    const QList<QImage> thumbs = store.recordThumbnails(0);
    // Both calls make the store let go of its images, and the second deletes the cache files as
    // well. The list taken before must not depend on either.
    store.clearCaches();
    store.refreshAll();
    QCOMPARE(thumbs.size(), 1);
    QCOMPARE(thumbs.first().size(), QSize(256, 128));
    QCOMPARE(store.recordThumbnails(0), QList<QImage>());
}

void TestStorage::removeItem()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    QList<QImage> icons;
    QHash<int, QStringList> before;
    for (int r = 2; r <= 4; ++r) {
        // The width grows with the index, so the shape of a thumbnail tells which record it came
        // from: 80 x 20 for record 4 becomes 256 x 64.
        const QList<idNameImg> vals{store.addImage(makeImage(20 * r, 20), QString())};
        store.loadThumbIcon(r, icons, 0, vals, false, false, -1);
        before[r] = store.thumbnailFiles(r);
        QCOMPARE(store.recordThumbnails(r).size(), 1);
    }
    const QStringList cacheFiles = f.cacheFiles();

    store.removeItem(3);
    QCOMPARE(store.thumbnailFiles(2), before[2]);
    QCOMPARE(store.thumbnailFiles(3), before[4]);
    QCOMPARE(store.thumbnailFiles(4), QStringList());
    // The loaded image has moved along with the file list: index 3 now shows the wide thumbnail of
    // the old record 4.
    QCOMPARE(store.recordThumbnails(3).first().size(), QSize(256, 64));
    QVERIFY(!store.hasLoadedThumbnails(4));
    QCOMPARE(store.loadedThumbnailCount(), 2);
    // Removing a record changes only what is held in memory. The cache files stay until a cleaning
    // or a save's sweep takes them.
    QCOMPARE(f.cacheFiles(), cacheFiles);
}

// Several records at once: each survivor's thumbnails move down by the number removed below it.
void TestStorage::removeItems_data()
{
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("survivors"); // old index of what each new index 0.. holds
    QTest::newRow("first and last") << QList<int>{0, 5} << QList<int>{1, 2, 3, 4};
    // The repeated 4 must count once. Counted twice, the old record 5 would move down by four
    // places and not by three, from 5 to 2.
    QTest::newRow("unordered, repeated") << QList<int>{4, 1, 4, 2} << QList<int>{0, 3, 5};
    // Indexes that no record has are ignored and do not shift anything.
    QTest::newRow("past the end and negative") << QList<int>{9, -1, 3} << QList<int>{0, 1, 2, 4, 5};
    QTest::newRow("nothing") << QList<int>() << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>();
}

void TestStorage::removeItems()
{
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, survivors);
    Folders f;
    CStorage store(nullptr, f.settings());
    QList<QImage> icons;
    QHash<int, QStringList> before;
    for (int r = 0; r < 6; ++r) {
        const QList<idNameImg> vals{store.addImage(makeImage(20 + r, 20), QString())};
        store.loadThumbIcon(r, icons, 0, vals, false, false, -1);
        before[r] = store.thumbnailFiles(r);
        // Records 0, 2 and 4 have their thumbnails loaded, the others only their files known.
        if (r % 2 == 0)
            QCOMPARE(store.recordThumbnails(r).size(), 1);
    }

    store.removeItems(removed);
    int loaded = 0;
    for (int i = 0; i < survivors.size(); ++i) {
        QCOMPARE(store.thumbnailFiles(i), before[survivors.at(i)]);
        // Whether thumbnails are loaded moves with the record, so the parity of the old index
        // decides and not that of the new one.
        QCOMPARE(store.hasLoadedThumbnails(i), survivors.at(i) % 2 == 0);
        loaded += survivors.at(i) % 2 == 0 ? 1 : 0;
    }
    // The first place behind the survivors must be empty, or a record added later would show a
    // removed one's thumbnails.
    QCOMPARE(store.thumbnailFiles(survivors.size()), QStringList());
    QCOMPARE(store.loadedThumbnailCount(), loaded);
}

void TestStorage::refreshAll()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<idNameImg> vals{store.addImage(makeImage(20, 20), QString())};
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, vals, false, false, -1);
    store.recordThumbnails(0);
    QVERIFY(QDir().mkpath(f.cache + "sub"));
    // The link leads to the stored picture itself. Following it while emptying the cache would
    // delete the original.
    QVERIFY(QFile::link(f.images + CStorage::imageFileName(vals.first().id), f.cache + "link"));

    store.refreshAll();
    QCOMPARE(store.thumbnailFiles(0), QStringList());
    QCOMPARE(store.loadedThumbnailCount(), 0);
    // Only regular files are removed: the link and the subfolder remain.
    QCOMPARE(f.cacheFiles(), QStringList{"link"});
    QVERIFY(QFileInfo(f.cache + "sub").isDir());
    QCOMPARE(f.imageFiles(), QStringList{CStorage::imageFileName(vals.first().id)});
}

// A link planted at the name of a thumbnail's side file is replaced, not written through.
void TestStorage::thumbnailSideFileLink()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const QList<idNameImg> vals{store.addImage(makeImage(20, 20), QString())};
    const QString outside = f.root.path() + "/outside.bin";
    const QString cacheFile = store.thumbnailCacheFile(vals.first().id);
    // The side file's name is known in advance: the cache file's name plus .part. The link's
    // target does not exist, so writing through it would create that file.
    QVERIFY(QFile::link(outside, cacheFile + ".part"));

    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, vals, false, false, -1);
    QVERIFY(!QFileInfo::exists(outside));
    // One file is left: the side file was renamed to the thumbnail and no link remains beside it.
    QCOMPARE(f.cacheFiles(), QStringList{QFileInfo(cacheFile).fileName()});
}

// A rewritten image gets a new cache file; cleaning then drops the old one and anything else
// that belongs to no image, and never touches the image folder.
void TestStorage::cleanThumbnailCache()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const int a = store.addImage(makeImage(100, 100, Qt::red), QString()).id;
    const int b = store.addImage(makeImage(100, 100, Qt::blue), QString()).id;
    // Neither name has the store's form, so the cleaning must not count these two as pictures or
    // touch them.
    QVERIFY(writeImage(f.images + "holiday.jpg", makeImage(30, 30)));
    QVERIFY(writeImage(f.images + "img0000000a_old.jpg", makeImage(30, 30)));
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, imagesOf({a, b}), false, false, -1);
    const QString oldA = store.thumbnailCacheFile(a);
    const QString keptB = store.thumbnailCacheFile(b);

    QVERIFY(writeImage(store.imageFilePath(a), makeImage(120, 100, Qt::green)));
    // The time is moved 5 seconds ahead so that the new cache name cannot coincide with the old
    // one, however fast the test runs.
    QVERIFY(setModified(store.imageFilePath(a), QDateTime::currentDateTime().addSecs(5)));
    const QString newA = store.thumbnailCacheFile(a);
    QVERIFY(newA != oldA);
    store.loadThumbIcon(0, icons, 0, imagesOf({a}), false, false, -1);
    QVERIFY(QFile::exists(newA));
    // The third name is well formed but ends in id 10, which no picture has. The form of a name
    // alone must not save a file from the cleaning.
    for (const char *stray : {"ijstray", "notes.txt", "ij0123456789abcdef0123456789abcdef000000000000000a"}) {
        QFile s(f.cache + stray);
        QVERIFY(s.open(QIODevice::WriteOnly));
    }
    const QStringList images = f.imageFiles();

    CProgressDialog dialog;
    dialog.setRange(0, 101);
    store.cleanThumbnailCache(&dialog);

    QStringList expected{QFileInfo(newA).fileName(), QFileInfo(keptB).fileName()};
    expected.sort();
    QCOMPARE(f.cacheFiles(), expected);
    QCOMPARE(f.imageFiles(), images);
    // The cleaning uses only the first part of the dialog's range of 0 to 101 and stops between 5
    // and 10.
    QVERIFY(dialog.value() >= 5 && dialog.value() <= 10);

    // Works without a dialog too, and a second run finds nothing more to remove.
    store.cleanThumbnailCache(nullptr);
    QCOMPARE(f.cacheFiles(), expected);
}

// Folders not set yet must not make the walk work on the current directory.
void TestStorage::cleanThumbnailCache_unsetFolders()
{
    Folders f;
    const QString cwd = QDir::currentPath();
    // An empty path resolves to the current directory. Making that the cache folder keeps any
    // damage inside the temporary root, where the file "keep" would reveal it.
    QVERIFY(QDir::setCurrent(f.cache));
    QFile keep(f.cache + "keep");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();

    CStorage::sImageSettings s;
    CStorage store(nullptr, s);
    store.cleanThumbnailCache(nullptr);
    store.refreshAll();
    // The old directory is restored before the check, so later tests do not start in a folder that
    // is about to be deleted.
    QDir::setCurrent(cwd);
    QVERIFY(QFile::exists(f.cache + "keep"));
}

// The cleaning lets events run for its progress dialog; a grid painting then asks for
// thumbnails. That must never wait for the cleaning: on the GUI thread it would wait forever.
void TestStorage::cleanThumbnailCache_thumbnailsWhileCleaning()
{
    Folders f;
    CStorage store(nullptr, f.settings());
    const int a = store.addImage(makeImage(100, 100, Qt::red), QString()).id;
    QList<QImage> icons;
    store.loadThumbIcon(0, icons, 0, imagesOf({a}), false, false, -1);
    for (int i = 0; i < 5; ++i) {
        QFile s(f.cache + QStringLiteral("stray%1").arg(i));
        QVERIFY(s.open(QIODevice::WriteOnly));
    }

    // Each turn of the event loop asks from another thread, so a held lock shows as a wait
    // that does not end (bounded here) instead of a test that never ends.
    int asked = 0;
    int blocked = 0;
    std::vector<std::thread> askers; // joined once the cleaning has let go of everything
    QTimer paint;
    // An interval of 0 fires on each turn of the event loop, so a thumbnail is asked for whenever
    // the cleaning lets events run.
    paint.setInterval(0);
    connect(&paint, &QTimer::timeout, [&] {
        ++asked;
        // The promise is shared because the asking thread can outlive this slot: after a wait of 2
        // seconds the slot returns while the thread may still be blocked and will set the value
        // later.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> answer = done->get_future();
        askers.emplace_back([&store, done] {
            store.recordThumbnails(0);
            done->set_value();
        });
        if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            ++blocked;
            // One blocked request is proof enough; without the stop each further turn would add 2
            // seconds.
            paint.stop();
        }
    });
    paint.start();
    CProgressDialog dialog;
    dialog.setRange(0, 101);
    store.cleanThumbnailCache(&dialog);
    paint.stop();
    // Joining waits until here because a blocked thread can finish only after the cleaning has
    // released its lock. A std::thread destroyed without being joined would end the program.
    for (std::thread &t : askers)
        t.join();

    QVERIFY2(blocked == 0, "a thumbnail was asked for while the cleaning held the lock over events");
    // Guards against an empty success: had the cleaning never let events run, no request would
    // have been made and none could have been blocked.
    QVERIFY2(asked >= 5, qPrintable(QStringLiteral("the event loop ran %1 times").arg(asked)));
    QCOMPARE(f.cacheFiles(), QStringList{QFileInfo(store.thumbnailCacheFile(a)).fileName()});
}

void TestStorage::resaveFolderImages_data()
{
    QTest::addColumn<bool>("withDialog");
    QTest::newRow("quiet") << false;
    QTest::newRow("with progress window") << true;
}

void TestStorage::resaveFolderImages()
{
    QFETCH(bool, withDialog);

    Folders f;
    struct File
    {
        const char *name;
        QSize size;
        QSize after; // invalid: bytes unchanged
    };
    // Fitted into 400 x 400, 800 x 600 becomes 400 x 300 and 300 x 900 becomes 133 x 400. A
    // picture that already fits keeps its bytes, as do large files whose names lack the store's
    // exact form.
    const QList<File> files{
        {"img00000001.jpg", QSize(800, 600), QSize(400, 300)},
        {"img00000002.jpg", QSize(200, 100), QSize()},
        {"img00000003.jpg", QSize(300, 900), QSize(133, 400)},
        {"img00000003_tmp0.jpg", QSize(10, 10), QSize()},
        {"imgzzzzzzzz.jpg", QSize(800, 600), QSize()},
        {"img0000000a_old.jpg", QSize(800, 600), QSize()},
        {"img0000000b.JPG", QSize(800, 600), QSize()},
    };
    QHash<QString, QByteArray> bytes;
    for (const File &file : files) {
        QVERIFY(writeImage(f.images + file.name, makeImage(file.size.width(), file.size.height())));
        bytes.insert(file.name, readAll(f.images + file.name));
    }
    // The name is right but the content is no picture: the file must be passed over unchanged, not
    // deleted or emptied.
    QFile broken(f.images + "img00000004.jpg");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("garbage");
    broken.close();

    CAppSettings settings;
    QString folder = f.images;
    // The folder is handed over without its final slash.
    folder.chop(1);
    ::resaveFolderImages(folder, QSize(400, 400), withDialog ? &settings : nullptr, nullptr);

    for (const File &file : files) {
        const QString path = f.images + file.name;
        if (file.after.isValid())
            QCOMPARE(storedSize(path), file.after);
        else
            QCOMPARE(readAll(path), bytes.value(file.name));
    }
    QCOMPARE(readAll(f.images + "img00000004.jpg"), QByteArray("garbage"));
    QStringList expected{"img00000004.jpg"};
    for (const File &file : files)
        expected.append(file.name);
    expected.sort();
    // The list of names is the same as before, so no side file stayed behind and no new file
    // appeared.
    QCOMPARE(f.imageFiles(), expected);
}

// A picture that cannot be put in place keeps what it held, and the answer names it with the
// system's reason; the others are made smaller all the same.
void TestStorage::resaveFolderImagesSaysWhatFailed()
{
    Folders f;
    QVERIFY(writeImage(f.images + "img00000001.jpg", makeImage(800, 600)));
    QVERIFY(writeImage(f.images + "img00000002.jpg", makeImage(800, 600)));
    const QByteArray first = readAll(f.images + "img00000001.jpg");
    const QString failing = f.images + "img00000001.jpg";
    const CheckedFileWriter::StepHook previous =
        CheckedFileWriter::setStepHook([failing](CheckedFileWriter::Step step, const QString &target) {
            // Only the rename of the first picture fails. At that moment its smaller version is
            // already written, so the original must still be in place and the finished side file
            // has to go.
            return step == CheckedFileWriter::StepRename && target == failing ? EIO : 0;
        });
    QString folder = f.images;
    folder.chop(1);
    const QString failed = ::resaveFolderImages(folder, QSize(400, 400), nullptr, nullptr);
    // The hook applies to all writers in the process, so it is put back before a failing check can
    // leave the function.
    CheckedFileWriter::setStepHook(previous);

    // The answer is the file's path, a line break and the system's text for the error number the
    // hook returned.
    QCOMPARE(failed, failing + "\n" + qt_error_string(EIO));
    QCOMPARE(readAll(failing), first);
    QCOMPARE(storedSize(f.images + "img00000002.jpg"), QSize(400, 300));
    QCOMPARE(f.imageFiles(), (QStringList{"img00000001.jpg", "img00000002.jpg"}));
    // Counts hidden files as well, so a side file left by the failed rename would make it three.
    QCOMPARE(QDir(f.images).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

ZT_TEST_WIDGETS_MAIN(TestStorage)
#include "tst_storage.moc"
