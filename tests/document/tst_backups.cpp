#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CollectionFile.h"
#include "DocumentFixture.h"
#include "FileSizeLimit.h"
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "CheckedFileWriter.h"
#include "DataProtection.h"
#include "FullDisk.h"
#include "TestFiles.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using D = CDataFile;

namespace {

const QString kWrongFolder = QStringLiteral("Error|Wrong backup folder!");
const QString kCantCreate = QStringLiteral("Error|Can't create Backup!");
const QString kDamaged = QStringLiteral("Error|This backup is damaged and was not restored:\n");
const QString kCantRestore = QStringLiteral("Error|Can't restore Backup! The database was left as it was:\n");
const QString kHalfDone = QStringLiteral("Error|Can't restore Backup! The replaced database was kept in this folder:\n");
const QString kUntrusted = QStringLiteral(
    "Error|A restore folder that was not left by this program for this collection was left as it is:\n");
const QString kKeptInRestored = QStringLiteral(
    "Backups do not hold these entries of the replaced picture folder; they were kept in the restored one:\n");

// Writes folder/name.znt, a real collection with one String field and `records` items, and
// its image folder holding the given files (each file's text is its own name).
QString writeCollection(const QString &folder, const QString &name, const QString &cfuid,
                        const QString &docName = QStringLiteral("Stamps"),
                        const QStringList &imageFiles = {QStringLiteral("img00000001.jpg")}, int records = 1)
{
    const QString path = writeStringCollection(folder, name, records, [&](CDataFile &d) {
        d.doc.cfuid = cfuid;
        d.doc.docName = docName;
    });
    if (path.isEmpty())
        return QString();
    QDir().mkpath(folder + "/" + name);
    for (const QString &image : imageFiles) {
        QFile f(folder + "/" + name + "/" + image);
        if (f.open(QIODevice::WriteOnly))
            f.write(image.toUtf8());
    }
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry below folder (hidden ones included) with the content of each file, so that
// "left as it was" can be checked byte for byte.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        entries.insert(QDir(folder).relativeFilePath(path), info.isDir() ? QByteArray("<dir>") : readAll(path));
    }
    return entries;
}

QStringList hiddenEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

QString headName(const QString &path)
{
    CDocHeadInfo info;
    return readDocumentHeader(path, &info, QString()) ? info.docName : QStringLiteral("<unreadable>");
}

void setModified(const QString &path, const QDateTime &when)
{
    const qint64 secs = when.toSecsSinceEpoch();
    struct timeval times[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Copies the first file of the source, then fails on the second, as a copy onto a full
// disk would.
bool copyHalfThenFail(const QString &source, const QString &destination, CAppSettings *, QWidget *,
                      CopyFailure *failure)
{
    QDir().mkpath(destination);
    const QStringList names = QDir(source).entryList(QDir::Files, QDir::Name);
    if (!names.isEmpty())
        QFile::copy(source + "/" + names.first(), destination + "/" + names.first());
    if (failure)
        *failure = {destination + "/" + names.value(1), qt_error_string(ENOSPC)};
    return false;
}

// "Can't create Backup!" with the path and the system's reason under it.
QString cantCreate(const QString &path, int error)
{
    return kCantCreate + "\n" + path + "\n" + qt_error_string(error);
}

// Answers every box and folder chooser: boxes are recorded as "title|text", the folder
// chooser answers `folder` ("" = cancelled) and records its title.
struct Answers
{
    QStringList messages;
    QStringList folderTitles;
    QString folder;
    ModalSeam::Handler previous;

    Answers()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind == "folder") {
                folderTitles << r.title;
                a.path = folder;
            } else {
                messages << r.title + "|" + r.text;
                a.result = 0;
            }
            return a;
        });
    }
    ~Answers() { ModalSeam::install(previous); }
};

// Moves through the real step, except that the moves numbered from failAt to failUntil
// (counted from 1 over one restore) fail as the move of a mount point does.
struct FailingMoves
{
    static D::RenameStep real;
    static int count;
    static int failAt;
    static int failUntil;
    static bool move(const QString &from, const QString &to)
    {
        ++count;
        if (count >= failAt && count <= failUntil) {
            errno = EBUSY;
            return false;
        }
        return real(from, to);
    }

    D::RenameStep previous = D::backupRename;
    FailingMoves(int first, int last)
    {
        real = D::backupRename;
        count = 0;
        failAt = first;
        failUntil = last;
        D::backupRename = &FailingMoves::move;
    }
    ~FailingMoves() { D::backupRename = previous; }
};
D::RenameStep FailingMoves::real = nullptr;
int FailingMoves::count = 0;
int FailingMoves::failAt = 0;
int FailingMoves::failUntil = 0;

// Copies as the real step does, then, before the backup goes on, lets another process back up
// the collection file `collection` into `folder`, as a second running copy of the program
// would while the first is still copying.
struct AnotherBackupMidway
{
    static QString collection;
    static QString folder;
    static int exitCode;
    static QByteArray said;

    static bool copy(const QString &source, const QString &destination, CAppSettings *settings, QWidget *parent,
                     CopyFailure *failure)
    {
        if (!copyFolderTree(source, destination, settings, parent, failure))
            return false;
        QProcess other;
        other.start(QStringLiteral(ZT_BACKUP_PROCESS), {collection, folder});
        const bool ended = other.waitForFinished(int(ztScaledMs(30000)));
        if (!ended)
            other.kill();
        exitCode = ended && other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
        said = other.readAllStandardError();
        return true;
    }
};
QString AnotherBackupMidway::collection;
QString AnotherBackupMidway::folder;
int AnotherBackupMidway::exitCode = -1;
QByteArray AnotherBackupMidway::said;

// Copies as the real step does, then loses a picture of the copy, as a sweep or a cleaner
// removing files under the backup would.
bool copyThenLoseAPicture(const QString &source, const QString &destination, CAppSettings *settings, QWidget *parent,
                          CopyFailure *failure)
{
    return copyFolderTree(source, destination, settings, parent, failure)
           && QFile::remove(destination + "/img00000001.jpg");
}

struct CopyStep
{
    D::FolderCopyStep previous = D::backupFolderCopy;
    explicit CopyStep(D::FolderCopyStep step) { D::backupFolderCopy = step; }
    ~CopyStep() { D::backupFolderCopy = previous; }
};

// Stops the copy whose source is `source` after its first file, as a full disk would (or as the
// progress window's Cancel does, with `cancel`); every other copy is the real one.
struct CopyStoppedAt
{
    static QString source;
    static bool cancel;
    static D::FolderCopyStep real;
    static bool copy(const QString &from, const QString &destination, CAppSettings *settings, QWidget *parent,
                     CopyFailure *failure)
    {
        if (QDir::cleanPath(from) != QDir::cleanPath(source))
            return real(from, destination, settings, parent, failure);
        QDir().mkpath(destination);
        const QStringList names = QDir(from).entryList(QDir::Files, QDir::Name);
        if (!names.isEmpty())
            QFile::copy(from + "/" + names.first(), destination + "/" + names.first());
        if (cancel)
            *failure = {destination, QStringLiteral("Stopped by the user."), true};
        else
            *failure = {destination + "/" + names.value(1), qt_error_string(ENOSPC)};
        return false;
    }
};
QString CopyStoppedAt::source;
bool CopyStoppedAt::cancel = false;
D::FolderCopyStep CopyStoppedAt::real = nullptr;

// An open collection "coll" (id "cf-live") in root/docs with its settings and store;
// automatic backups go to root/backups/.
struct Env
{
    QTemporaryDir root;
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    D doc{&store, &settings};
    Answers answers;

    Env()
    {
        settings.backupFolder = path("backups/");
        settings.backupsKept = 3;
    }
    QString path(const QString &rel) const { return root.path() + "/" + rel; }
    QString docs() const { return path("docs"); }
    QString collFile() const { return docs() + "/coll.znt"; }
    QString collImages() const { return docs() + "/coll"; }

    bool open(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QDataStream s(&f);
        return doc.load(s, QFileInfo(file).path() + "/", file) == D::LOAD_OK;
    }
    bool openColl(int records = 1)
    {
        return !writeCollection(docs(), "coll", "cf-live", "Stamps", {"img00000001.jpg", "img00000002.jpg"}, records)
                    .isEmpty()
            && open(collFile());
    }
    QString slot(int n) const { return settings.backupFolder + "coll.znt" + QString::number(n); }
    // "coll" with `records` items, backed up into slot 0, then changed on disk (so that a
    // restore would change it) and known by its path. The backup's document file, or "".
    QString backedUpThenChanged(int records = 1)
    {
        if (!openColl(records) || !doc.autoBackup()
            || writeCollection(docs(), "coll", "cf-live", "Changed", {"img00000009.jpg", "img0000000a.jpg"})
                   .isEmpty())
            return QString();
        settings.recentDocuments = QStringList{collFile()};
        return slot(0) + "/coll.znt";
    }
    // An earlier automatic backup whose only mark is a file naming its number.
    void earlierBackup(int n)
    {
        writeFile(slot(n) + "/coll/mark", QByteArray::number(n));
        writeFile(slot(n) + "/coll.znt", "old " + QByteArray::number(n));
    }
    QByteArray mark(int n) const { return readAll(slot(n) + "/coll/mark"); }
    // The backup a restore made of the collection it replaced ("" unless there is one).
    QString replacedKeptIn() const
    {
        const QStringList made = QDir(settings.backupFolder).entryList({"coll_*.znt0"}, QDir::Dirs);
        return made.size() == 1 ? settings.backupFolder + made.first() : QString();
    }
    // Runs a restore of `backup` over "coll" in another process, killed where `killAt` says (see
    // backup_process.cpp). Empty when it was killed so; otherwise what happened instead.
    QByteArray restoreKilledInAChild(const QString &backup, const QString &killAt) const
    {
        QProcess restoring;
        restoring.start(QStringLiteral(ZT_BACKUP_PROCESS),
                        {"restore", collFile(), backup, QDir::cleanPath(settings.backupFolder), killAt});
        if (!restoring.waitForFinished(int(ztScaledMs(60000)))) {
            restoring.kill();
            restoring.waitForFinished(int(ztScaledMs(10000)));
            return "the restoring process did not end";
        }
        if (restoring.exitStatus() != QProcess::CrashExit)
            return "the restore ended: " + restoring.readAllStandardError();
        return QByteArray();
    }
    // Restores `backup` stopped at `step` as if the program were killed there; the work folder
    // it leaves, or "" when there is not exactly one.
    QString restoreStoppedAt(const QString &backup, D::RestoreStep step)
    {
        static D::RestoreStep stopAt;
        stopAt = step;
        D::restoreStepHook = [](D::RestoreStep s) { return s == stopAt; };
        const int result = doc.restoreBackup(backup);
        D::restoreStepHook = nullptr;
        const QStringList left = hiddenEntries(docs());
        return result == D::RESTORE_FAILED && left.size() == 1 ? docs() + "/" + left.first() : QString();
    }
    // The boxes of an open that finished a restore of `backup` cut off after its swap began:
    // the restore, and what it kept of the replaced pictures ("name" lines) when anything.
    QStringList finishedAtOpen(const QString &backup, const QStringList &kept = {}) const
    {
        QStringList boxes{"Information|A restore that was cut off has been finished: the collection is now the one "
                          "of this backup:\n"
                          + backup + "\nThe collection it replaced is kept in this backup:\n" + replacedKeptIn()};
        if (!kept.isEmpty())
            boxes << "Warning|" + kKeptInRestored + collImages() + "\n" + kept.join("\n");
        return boxes;
    }
};

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    void uniqueDocumentPath_data();
    void uniqueDocumentPath();
    void autoBackupDue_data();
    void autoBackupDue();
    void autoBackupRotates_data();
    void autoBackupRotates();
    void wrongBackupFolder_data();
    void wrongBackupFolder();
    void missingSourcesAreErrors_data();
    void missingSourcesAreErrors();
    void missingPicturesKeepTheLastBackupWithThem();
    void unreachablePictureFolderSaysWhatIsThere_data();
    void unreachablePictureFolderSaysWhatIsThere();
    void failedCopyKeepsEarlierBackups();
    void stoppedCopyKeepsEarlierBackups();
    void copyCutByAFullDiskSaysWhy_data();
    void copyCutByAFullDiskSaysWhy();
    void copyLackingAPictureIsNoBackup();
    void backupNamesWhatItLeftOut_data();
    void backupNamesWhatItLeftOut();
    void backupNeedsRoomFirst();
    void twoProcessesIntoOneFolder();
    void twoProcessesRotateOneCollection();
    void blockedBackupFolder();
    void leftoverWorkFoldersRemoved_data();
    void leftoverWorkFoldersRemoved();
    void backupNow();
    void backupToFolder();
    void restoreName_data();
    void restoreName();
    void restoreOverKnownCollection();
    void restoreKeepsWhatItReplaces();
    void restoreThroughALink();
    void restoreIntoChosenFolder();
    void restoreCancelled();
    void restoreSeveralKnownCopies();
    void restoreRefused_data();
    void restoreRefused();
    void failedRestoreKeepsLiveCollection();
    void unwrittenJournalStopsRestore_data();
    void unwrittenJournalStopsRestore();
    void damagedBackupRestoresNothing_data();
    void damagedBackupRestoresNothing();
    void failedSwapPutsBack_data();
    void failedSwapPutsBack();
    void unreturnedCollectionIsKept();
    void killedRestoreEndsAtNextOpen_data();
    void killedRestoreEndsAtNextOpen();
    void openedThroughALinkKeepsTargetsPictures();
    void plantedJournalMovesNothing_data();
    void plantedJournalMovesNothing();
    void changedStagingMovesNothing_data();
    void changedStagingMovesNothing();
    void emptyWorkFolderRemoved_data();
    void emptyWorkFolderRemoved();
    void journalLessLeftoverIsNamed();
    void killedWhileKeepingWhatItReplaces_data();
    void killedWhileKeepingWhatItReplaces();
    void restoreStoppedSaysNothingWasRestored_data();
    void restoreStoppedSaysNothingWasRestored();
    void restoreKeepsWhatBackupsDoNotHold_data();
    void restoreKeepsWhatBackupsDoNotHold();
    void forgedJournalMovesNothing_data();
    void forgedJournalMovesNothing();
    void manyLeftFoldersOneMessageEach();
    void killedAfterItsSwapBeganIsSaidAtNextOpen_data();
    void killedAfterItsSwapBeganIsSaidAtNextOpen();
    void whatArrivesAtTheSwapIsKept_data();
    void whatArrivesAtTheSwapIsKept();
    void unconfirmableRestoreSaysWhereThePicturesAre_data();
    void unconfirmableRestoreSaysWhereThePicturesAre();
    void earlierJournalPutBackDeletesNothing_data();
    void earlierJournalPutBackDeletesNothing();
    void swappingJournalPutBackAfterUndoingMovesNothing();
    void copySwapKilledInItsSwapIsFinishedAtNextOpen_data();
    void copySwapKilledInItsSwapIsFinishedAtNextOpen();
};

// ---- uniqueDocumentPath ------------------------------------------------------------------

void TestBackups::uniqueDocumentPath_data()
{
    QTest::addColumn<QStringList>("existing"); // "name/" is a folder, anything else a file
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList() << "coll";
    QTest::newRow("document file taken") << QStringList{"coll.znt"} << "coll1";
    QTest::newRow("image folder taken") << QStringList{"coll/"} << "coll1";
    QTest::newRow("next number") << QStringList{"coll.znt", "coll/", "coll1.znt"} << "coll2";
    QTest::newRow("folder of a number") << QStringList{"coll.znt", "coll1/", "coll2.znt"} << "coll3";
    QTest::newRow("gap is used") << QStringList{"coll.znt", "coll2.znt"} << "coll1";
    QTest::newRow("other names") << QStringList{"collx.znt", "coll.zntx"} << "coll";
}

void TestBackups::uniqueDocumentPath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &e : existing) {
        if (e.endsWith('/'))
            QVERIFY(QDir().mkpath(dir.path() + "/" + e));
        else
            writeFile(dir.path() + "/" + e, "x");
    }
    QCOMPARE(::uniqueDocumentPath(dir.path() + "/coll"), dir.path() + "/" + expected);
}

// ---- isAutoBackupDue -----------------------------------------------------------------------

void TestBackups::autoBackupDue_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("folders"); // "name@days ago"; "name@link" a link to a folder of today
    QTest::addColumn<bool>("due");

    QTest::newRow("no backups yet") << 3 << 1 << true << QStringList() << true;
    QTest::newRow("yesterday") << 3 << 1 << true << QStringList{"coll.znt0@1"} << true;
    QTest::newRow("today") << 3 << 1 << true << QStringList{"coll.znt0@0"} << false;
    QTest::newRow("newest decides") << 3 << 1 << true << QStringList{"coll.znt1@5", "coll.znt0@0"} << false;
    QTest::newRow("older ones only") << 3 << 1 << true << QStringList{"coll.znt0@2", "coll.znt1@3"} << true;
    QTest::newRow("another collection today") << 3 << 1 << true << QStringList{"coll2.znt0@0", "other.znt0@0"}
                                              << true;
    QTest::newRow("manual backup today") << 3 << 1 << true << QStringList{"coll_65a1b2c3.znt0@0"} << true;
    QTest::newRow("linked folder ignored") << 3 << 1 << true << QStringList{"coll.znt0@link"} << true;
    QTest::newRow("backups off") << 0 << 1 << true << QStringList() << false;
    QTest::newRow("no records") << 3 << 0 << true << QStringList() << false;
    QTest::newRow("nothing open") << 3 << 1 << false << QStringList() << false;
}

void TestBackups::autoBackupDue()
{
    QFETCH(int, kept);
    QFETCH(int, records);
    QFETCH(bool, open);
    QFETCH(QStringList, folders);
    QFETCH(bool, due);

    Env e;
    e.settings.backupsKept = kept;
    // Without its "/": the check gives the setting one.
    e.settings.backupFolder = e.path("backups");
    if (open)
        QVERIFY(e.openColl(records));
    QDir().mkpath(e.path("backups"));
    QDir().mkpath(e.path("elsewhere"));
    for (const QString &f : folders) {
        const QString name = f.section('@', 0, 0);
        const QString when = f.section('@', 1);
        const QString path = e.path("backups/" + name);
        if (when == "link") {
            QVERIFY(QFile::link(e.path("elsewhere"), path));
            continue;
        }
        QVERIFY(QDir().mkpath(path));
        setModified(path, QDateTime::currentDateTime().addDays(-when.toInt()));
    }

    QCOMPARE(e.doc.isAutoBackupDue(), due);
    if (kept > 0 && records > 0 && open)
        QCOMPARE(e.settings.backupFolder, e.path("backups/"));
}

// ---- Automatic backup ----------------------------------------------------------------------

void TestBackups::autoBackupRotates_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<QList<int>>("earlier");
    QTest::addColumn<QList<QByteArray>>("marks"); // mark of slots 1.. after the backup ("" = none)

    QTest::newRow("three kept, three earlier") << 3 << QList<int>{0, 1, 2} << QList<QByteArray>{"0", "1", ""};
    QTest::newRow("three kept, one earlier") << 3 << QList<int>{0} << QList<QByteArray>{"0", "", ""};
    // What a run killed inside the rotation leaves: a free number below a taken one. Only what
    // is there moves, and the next backup keeps three again.
    QTest::newRow("killed after one move: gap at 1") << 3 << QList<int>{0, 2} << QList<QByteArray>{"0", "2", ""};
    QTest::newRow("killed before the rename: gap at 0") << 3 << QList<int>{1, 2} << QList<QByteArray>{"1", "2", ""};
    QTest::newRow("four kept, gap at 2") << 4 << QList<int>{0, 1, 3} << QList<QByteArray>{"0", "1", "3", ""};
    QTest::newRow("first backup") << 2 << QList<int>() << QList<QByteArray>{"", ""};
    QTest::newRow("one kept") << 1 << QList<int>{0} << QList<QByteArray>{""};
    QTest::newRow("off, still one") << 0 << QList<int>{0} << QList<QByteArray>{""};
}

void TestBackups::autoBackupRotates()
{
    QFETCH(int, kept);
    QFETCH(QList<int>, earlier);
    QFETCH(QList<QByteArray>, marks);

    Env e;
    e.settings.backupsKept = kept;
    QVERIFY(e.openColl());
    for (int n : earlier)
        e.earlierBackup(n);
    // The copy is of the file on disk, not of the document in memory.
    e.doc.doc.docName = "unsaved";

    QVERIFY(e.doc.autoBackup());
    QVERIFY(e.answers.messages.isEmpty());

    QCOMPARE(snapshot(e.slot(0) + "/coll"), snapshot(e.collImages()));
    QCOMPARE(readAll(e.slot(0) + "/coll.znt"), readAll(e.collFile()));
    QCOMPARE(headName(e.slot(0) + "/coll.znt"), QString("Stamps"));
    for (int n = 1; n <= marks.size(); ++n)
        QCOMPARE(e.mark(n), marks.at(n - 1));
    QVERIFY(!QFileInfo::exists(e.slot(qMax(kept, 1))));
    QCOMPARE(hiddenEntries(e.settings.backupFolder), QStringList());
}

void TestBackups::wrongBackupFolder_data()
{
    QTest::addColumn<QString>("backupFolder"); // relative to docs/; "@" = through a link to docs/coll
    QTest::addColumn<bool>("refused");

    QTest::newRow("inside the image folder") << "coll/backups/" << true;
    QTest::newRow("the image folder itself") << "coll/" << true;
    QTest::newRow("unclean path into it") << "other/../coll//deep\\" << true;
    QTest::newRow("through a link into it") << "@/sub/" << true;
    QTest::newRow("name that only starts alike") << "coll_backups/" << false;
    QTest::newRow("folder of the collection") << "" << false;
    QTest::newRow("other case is another folder") << "COLL/" << false;
}

void TestBackups::wrongBackupFolder()
{
    QFETCH(QString, backupFolder);
    QFETCH(bool, refused);

    Env e;
    QVERIFY(e.openColl());
    QString folder = e.docs() + "/" + backupFolder;
    if (backupFolder.startsWith('@')) {
        QVERIFY(QFile::link(e.collImages(), e.path("link")));
        folder = e.path("link") + backupFolder.mid(1);
    }
    e.settings.backupFolder = folder;
    const auto imagesBefore = snapshot(e.collImages());

    QCOMPARE(e.doc.autoBackup(), !refused);
    if (refused) {
        QCOMPARE(e.answers.messages, QStringList{kWrongFolder});
        QCOMPARE(snapshot(e.collImages()), imagesBefore);
    } else {
        QVERIFY(e.answers.messages.isEmpty());
        QVERIFY(QFileInfo(folder + "/coll.znt0/coll.znt").isFile());
    }

    // The manual backup makes the same check.
    e.answers.messages.clear();
    QCOMPARE(e.doc.backupNow(folder), !refused);
    QCOMPARE(e.answers.messages, refused ? QStringList{kWrongFolder} : QStringList());
    if (refused)
        QCOMPARE(snapshot(e.collImages()), imagesBefore);
}

void TestBackups::missingSourcesAreErrors_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("made");
    QTest::newRow("document file") << "coll.znt" << false;
    // A collection that never had a picture.
    QTest::newRow("image folder") << "coll" << true;
}

void TestBackups::missingSourcesAreErrors()
{
    QFETCH(QString, removed);
    QFETCH(bool, made);
    Env e;
    QVERIFY(e.openColl());
    e.earlierBackup(0);
    const auto before = snapshot(e.settings.backupFolder);
    const QString gone = e.docs() + "/" + removed;
    QVERIFY(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone));
    if (made) {
        // The backup holds the document and an empty picture folder; nothing is said.
        QVERIFY(e.doc.autoBackup());
        QVERIFY(e.doc.backupNow(e.path("manual")));
        QCOMPARE(e.answers.messages, QStringList());
        const QString newest = e.settings.backupFolder + "/coll.znt0";
        QVERIFY(QFileInfo(newest + "/coll.znt").isFile());
        QVERIFY(QFileInfo(newest + "/coll").isDir());
        QCOMPARE(QDir(newest + "/coll").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QDir(e.path("manual")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QVERIFY(!QFileInfo::exists(gone));
        return;
    }
    const QStringList message{cantCreate(gone, ENOENT)};

    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages, message);
    QCOMPARE(snapshot(e.settings.backupFolder), before);

    e.answers.messages.clear();
    QVERIFY(!e.doc.backupNow(e.path("manual")));
    QCOMPARE(e.answers.messages, message);
    QCOMPARE(snapshot(e.path("manual")).size(), 0);

    e.answers.messages.clear();
    e.doc.backupToFolder(e.collFile(), e.path("manual"));
    QCOMPARE(e.answers.messages, message);
    QCOMPARE(snapshot(e.path("manual")).size(), 0);
}

// A collection whose picture folder is gone (a disk not mounted) while its items name pictures
// is backed up automatically day after day without a backup being made: the last one holding
// the pictures stays, and each day's message says why.
void TestBackups::missingPicturesKeepTheLastBackupWithThem()
{
    Env e;
    // Two of the three items name a picture.
    const QString file = writeStringCollection(e.docs(), "coll", 3, [](D &d) {
        D::sheaderdata pictures;
        pictures.type = D::FT_IMAGELIST;
        pictures.key = "pictures";
        d.doc.docHeader.append(pictures);
        for (int i = 0; i < d.doc.records.size(); ++i) {
            D::slinedata *r = d.doc.records.at(i);
            r->appendField(D::createField(D::FT_IMAGELIST, "pictures"), "pictures");
            if (i > 0)
                r->appendImage(1, idNameImg(i, "picture"));
        }
    });
    QVERIFY(!file.isEmpty());
    writeFile(e.collImages() + "/img00000001.jpg", "one");
    writeFile(e.collImages() + "/img00000002.jpg", "two");
    QVERIFY(e.open(file));
    QCOMPARE(e.doc.itemsMissingPictures(), 0);
    QVERIFY(e.doc.autoBackup());
    const auto withPictures = snapshot(e.slot(0) + "/coll");
    QCOMPARE(withPictures.size(), 2);

    QVERIFY(QDir(e.collImages()).removeRecursively());
    QCOMPARE(e.doc.itemsMissingPictures(), 2);
    const QString message = "Warning|The picture folder of this collection is missing:\n" + e.collImages()
                            + "\n2 items name pictures.\n"
                              "No automatic backup was made: the backups that hold the pictures are kept.";
    for (int day = 1; day <= 5; ++day) {
        e.answers.messages.clear();
        QVERIFY(e.doc.autoBackup());
        QCOMPARE(e.answers.messages, QStringList{message});
    }
    QCOMPARE(snapshot(e.slot(0) + "/coll"), withPictures);
    QVERIFY(!QFileInfo::exists(e.slot(1)));
    QCOMPARE(D::itemsMissingPicturesOf(e.collFile(), &e.settings), 2);
}

// The message of a picture folder that cannot be reached says what is under its name (nothing,
// or a file that takes it) and counts the items that name pictures in words that fit the count.
void TestBackups::unreachablePictureFolderSaysWhatIsThere_data()
{
    QTest::addColumn<bool>("fileInItsPlace");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("expected");
    const QString noBackup = "No automatic backup was made: the backups that hold the pictures are kept.";
    QTest::newRow("gone, one item") << false << 1
                                    << "missing:\nFOLDER\n1 item names pictures.\n" + noBackup;
    QTest::newRow("gone, two items") << false << 2
                                     << "missing:\nFOLDER\n2 items name pictures.\n" + noBackup;
    QTest::newRow("a file in its place") << true << 2
                                         << "taken by a file:\nFOLDER\n2 items name pictures.\n"
                                            "No picture can be shown or added until that file is moved or renamed.\n"
                                            + noBackup;
}

void TestBackups::unreachablePictureFolderSaysWhatIsThere()
{
    QFETCH(bool, fileInItsPlace);
    QFETCH(int, items);
    QFETCH(QString, expected);
    Env e;
    const QString file = writeStringCollection(e.docs(), "coll", 3, [items](D &d) {
        D::sheaderdata pictures;
        pictures.type = D::FT_IMAGELIST;
        pictures.key = "pictures";
        d.doc.docHeader.append(pictures);
        for (int i = 0; i < d.doc.records.size(); ++i) {
            D::slinedata *r = d.doc.records.at(i);
            r->appendField(D::createField(D::FT_IMAGELIST, "pictures"), "pictures");
            if (i < items)
                r->appendImage(1, idNameImg(i + 1, "picture"));
        }
    });
    QVERIFY(!file.isEmpty());
    QVERIFY(QDir(e.collImages()).removeRecursively());
    if (fileInItsPlace)
        writeFile(e.collImages(), "not a folder");
    QVERIFY(e.open(file));
    QCOMPARE(e.doc.itemsMissingPictures(), items);
    QCOMPARE(e.doc.picturesFolderTaken(), fileInItsPlace);
    QVERIFY(e.doc.autoBackup());
    expected.replace("FOLDER", e.collImages());
    QCOMPARE(e.answers.messages, QStringList{"Warning|The picture folder of this collection is " + expected});
    QCOMPARE(D::itemsMissingPicturesOf(e.collFile(), &e.settings), items);
    QVERIFY(!QFileInfo::exists(e.slot(0)));
}

void TestBackups::failedCopyKeepsEarlierBackups()
{
    Env e;
    QVERIFY(e.openColl());
    for (int n : {0, 1, 2})
        e.earlierBackup(n);
    const auto backupsBefore = snapshot(e.settings.backupFolder);
    const auto liveBefore = snapshot(e.docs());
    CopyStep failing(&copyHalfThenFail);

    // The message names the file that could not be written where the backup was to be.
    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList{cantCreate(e.slot(0) + "/coll/img00000002.jpg", ENOSPC)});
    QCOMPARE(snapshot(e.settings.backupFolder), backupsBefore);

    e.answers.messages.clear();
    QDir().mkpath(e.path("manual"));
    QVERIFY(!e.doc.backupNow(e.path("manual")));
    QCOMPARE(e.answers.messages.size(), 1);
    const QRegularExpression manual("^" + QRegularExpression::escape(kCantCreate + "\n" + e.path("manual/coll_"))
                                    + "[0-9a-f]+\\.znt0/coll_[0-9a-f]+/img00000002\\.jpg\n"
                                    + QRegularExpression::escape(qt_error_string(ENOSPC)) + "$");
    QVERIFY2(manual.match(e.answers.messages.first()).hasMatch(), qPrintable(e.answers.messages.first()));
    QCOMPARE(snapshot(e.path("manual")).size(), 0);

    QCOMPARE(snapshot(e.docs()), liveBefore);
}

// Cancel in the copy's progress window, as at an open, leaves the earlier backups as they were
// and no work folder; it is said once and answers true: another backup folder is not asked for.
void TestBackups::stoppedCopyKeepsEarlierBackups()
{
    Env e;
    QVERIFY(e.openColl());
    for (int n : {0, 1, 2})
        e.earlierBackup(n);
    const auto before = snapshot(e.settings.backupFolder);
    bool cancelled = false;
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<CProgressDialog *>(w);
            if (progress && progress->isVisible()) {
                progress->cancel();
                cancelled = true;
            }
        }
    });
    QVERIFY(e.doc.autoBackup());
    QVERIFY2(cancelled, "the backup's copy showed no progress window that let events through");
    QCOMPARE(e.answers.messages.size(), 1);
    QVERIFY2(e.answers.messages.first().endsWith("\nStopped by the user."), qPrintable(e.answers.messages.first()));
    QCOMPARE(snapshot(e.settings.backupFolder), before);
    QCOMPARE(hiddenEntries(e.settings.backupFolder), QStringList());
}

// A copy cut short part way through a chunk (a disk that fills up; here the file size limit)
// says the system's reason, for the pictures and for the collection file alike.
void TestBackups::copyCutByAFullDiskSaysWhy_data()
{
    QTest::addColumn<QString>("large"); // the file of the collection too large for the disk
    QTest::newRow("a picture") << "coll/big.jpg";
    QTest::newRow("the collection file") << "coll.znt";
}

void TestBackups::copyCutByAFullDiskSaysWhy()
{
    QFETCH(QString, large);
    Env e;
    QVERIFY(e.openColl());
    // Read by nothing before it is copied: only its size matters.
    writeFile(e.docs() + "/" + large, QByteArray(3 << 20, 'x'));
    const auto liveBefore = snapshot(e.docs());
    {
        FileSizeLimit limit(3 << 19); // 1.5 MiB: in the middle of the second chunk
        QVERIFY(limit.ok());
        QVERIFY(!e.doc.autoBackup());
    }
    QCOMPARE(e.answers.messages, QStringList{cantCreate(e.slot(0) + "/" + large, EFBIG)});
    QVERIFY(!QFileInfo::exists(e.slot(0)));
    QCOMPARE(hiddenEntries(e.settings.backupFolder), QStringList());
    QCOMPARE(snapshot(e.docs()), liveBefore);
}

// A copy that lacks a picture when it is checked is not made the newest backup: the message
// names the first picture missing and how many are, and the earlier backups stay as they were.
void TestBackups::copyLackingAPictureIsNoBackup()
{
    Env e;
    QVERIFY(e.openColl());
    for (int n : {0, 1, 2})
        e.earlierBackup(n);
    const auto before = snapshot(e.settings.backupFolder);
    CopyStep losing(&copyThenLoseAPicture);

    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList{kCantCreate + "\n" + e.slot(0) + "/coll/img00000001.jpg\n"
                                             + "The backup lacks 1 of the 2 files and folders of the picture folder."});
    QCOMPARE(snapshot(e.settings.backupFolder), before);

    e.answers.messages.clear();
    QVERIFY(!e.doc.backupNow(e.path("manual")));
    QCOMPARE(e.answers.messages.size(), 1);
    QCOMPARE(snapshot(e.path("manual")).size(), 0);
}

// A backup copies the regular files of the picture folder that a picture can be, and names
// everything it left out: a file claiming more than any picture (a sparse one, a few bytes on
// the disk), a pipe, a socket, a link (looping, or to a picture elsewhere), a folder, and a
// picture folder that is a link to the devices. Five hundred of them are all named.
void TestBackups::backupNamesWhatItLeftOut_data()
{
    QTest::addColumn<QString>("entry"); // made in the picture folder; "" = the folder is a link to /dev
    QTest::addColumn<QString>("reason");
    QTest::newRow("sparse huge picture")
        << "img00000003.jpg"
        << "larger than a picture can be (" + QLocale().formattedDataSize(qint64(64) << 30) + ")";
    QTest::newRow("pipe") << "pipe" << notRegularFileText();
    QTest::newRow("socket") << "socket" << notRegularFileText();
    QTest::newRow("looping link") << "loop" << "a link";
    QTest::newRow("link to a picture elsewhere") << "elsewhere.jpg" << "a link";
    QTest::newRow("folder") << "sub" << "a folder";
    QTest::newRow("500 folders") << "sub*500" << "a folder";
    QTest::newRow("picture folder a link to the devices") << "" << "";
}

void TestBackups::backupNamesWhatItLeftOut()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    Env e;
    QVERIFY(e.openColl());
    const auto pictures = snapshot(e.collImages());
    const QString path = e.collImages() + "/" + entry;
    const QByteArray name = QFile::encodeName(path);
    if (entry.isEmpty()) {
        QVERIFY(QDir(e.collImages()).removeRecursively());
        QVERIFY(QFile::link("/dev", e.collImages()));
    } else if (entry == "img00000003.jpg") {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(qint64(64) << 30));
    } else if (entry == "pipe") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (entry == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        qstrcpy(address.sun_path, name.constData());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
    } else if (entry == "loop") {
        QVERIFY(QFile::link(path, path));
    } else if (entry == "elsewhere.jpg") {
        writeFile(e.path("outside/picture.jpg"), "a picture elsewhere");
        QVERIFY(QFile::link(e.path("outside/picture.jpg"), path));
    } else if (entry.endsWith("*500")) {
        for (int i = 1; i <= 500; ++i)
            writeFile(e.collImages() + QString("/sub%1/img00000001.jpg").arg(i, 3, 10, QChar('0')), "in a folder");
    } else {
        writeFile(path + "/img00000001.jpg", "in a folder");
    }

    QVERIFY(e.doc.autoBackup());
    QCOMPARE(e.answers.messages.size(), 1);
    const QString header = "Warning|These entries of the picture folder were left out of the backup:\n" + e.collImages();
    if (entry.isEmpty()) {
        QVERIFY2(e.answers.messages.first().startsWith(header + "\n"), qPrintable(e.answers.messages.first()));
        QCOMPARE(snapshot(e.slot(0) + "/coll"), (QMap<QString, QByteArray>()));
    } else if (entry.endsWith("*500")) {
        QStringList named;
        for (int i = 1; i <= 500; ++i)
            named << QString("sub%1: ").arg(i, 3, 10, QChar('0')) + reason;
        QCOMPARE(e.answers.messages.first(), header + "\n" + named.join("\n"));
        QCOMPARE(snapshot(e.slot(0) + "/coll"), pictures);
    } else {
        QCOMPARE(e.answers.messages.first(), header + "\n" + entry + ": " + reason);
        QCOMPARE(snapshot(e.slot(0) + "/coll"), pictures);
    }
    QCOMPARE(readAll(e.slot(0) + "/coll.znt"), readAll(e.collFile()));
}

// A backup that does not fit is refused before anything is copied, saying how much it needs.
void TestBackups::backupNeedsRoomFirst()
{
    Env e;
    FullDisk disk(e.settings.backupFolder, FullDisk::Writable, 1 << 20);
    if (!disk.mounted())
        QSKIP("no file system of a few pages can be mounted here");
    QVERIFY(e.openColl());
    writeFile(e.collImages() + "/img00000003.jpg", QByteArray(2 << 20, 'p'));
    const qint64 needed = QFileInfo(e.collFile()).size() + snapshot(e.collImages()).value("img00000003.jpg").size()
                          + snapshot(e.collImages()).value("img00000001.jpg").size()
                          + snapshot(e.collImages()).value("img00000002.jpg").size();
    const qint64 free = QStorageInfo(e.settings.backupFolder).bytesAvailable();

    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages,
             QStringList{cantCreate(e.slot(0), ENOSPC) + "\nThe backup needs " + QLocale().formattedDataSize(needed)
                         + ", " + QLocale().formattedDataSize(free) + " are free."});
    QCOMPARE(snapshot(e.settings.backupFolder), (QMap<QString, QByteArray>()));
}

// A second process backs up another collection into the same folder while the first backup is
// still under way: its sweep of leftovers leaves the first one's work folder alone, and both
// backups end whole.
void TestBackups::twoProcessesIntoOneFolder()
{
    Env e;
    QVERIFY(e.openColl());
    AnotherBackupMidway::collection =
        writeCollection(e.path("shelf"), "letters", "cf-letters", "Letters", {"a.jpg", "b.jpg", "c.jpg"});
    QVERIFY(!AnotherBackupMidway::collection.isEmpty());
    AnotherBackupMidway::folder = e.settings.backupFolder;
    AnotherBackupMidway::exitCode = -1;
    CopyStep midway(&AnotherBackupMidway::copy);

    QVERIFY(e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList());
    QVERIFY2(AnotherBackupMidway::exitCode == 0, AnotherBackupMidway::said.constData());
    QCOMPARE(snapshot(e.slot(0) + "/coll"), snapshot(e.collImages()));
    QCOMPARE(readAll(e.slot(0) + "/coll.znt"), readAll(e.collFile()));

    const QStringList other = QDir(e.settings.backupFolder).entryList({"letters_*.znt0"}, QDir::Dirs);
    QCOMPARE(other.size(), 1);
    const QString otherName = other.first().chopped(5);
    QCOMPARE(snapshot(e.settings.backupFolder + other.first() + "/" + otherName), snapshot(e.path("shelf/letters")));
    QCOMPARE(headName(e.settings.backupFolder + other.first() + "/" + otherName + ".znt"), QString("Letters"));
    QCOMPARE(hiddenEntries(e.settings.backupFolder), QStringList());
}

// Two running copies of the program back up the same collection into one folder, one backup
// after another: their rotations never take a slot from under each other, and every slot kept
// holds the whole collection.
void TestBackups::twoProcessesRotateOneCollection()
{
    Env e;
    QStringList pictures;
    for (int i = 1; i <= 60; ++i)
        pictures << QString("img%1.jpg").arg(i, 8, 16, QChar('0'));
    const QString collection = writeCollection(e.docs(), "coll", "cf-live", "Stamps", pictures);
    QVERIFY(!collection.isEmpty());
    const QString folder = e.path("backups");
    QVERIFY(QDir().mkpath(folder));
    const int kept = 3;

    QProcess first;
    QProcess second;
    for (QProcess *p : {&first, &second})
        p->start(QStringLiteral(ZT_BACKUP_PROCESS), {"auto", collection, folder, QString::number(kept), "10"});
    for (QProcess *p : {&first, &second}) {
        const bool ended = p->waitForFinished(int(ztScaledMs(120000)));
        if (!ended)
            p->kill();
        QVERIFY2(ended, "a backing-up process did not end");
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
    }

    const auto images = snapshot(e.collImages());
    for (int n = 0; n < kept; ++n) {
        const QString slot = folder + "/coll.znt" + QString::number(n);
        QVERIFY2(QFileInfo(slot + "/coll.znt").isFile(), qPrintable(slot));
        QCOMPARE(readAll(slot + "/coll.znt"), readAll(collection));
        QCOMPARE(snapshot(slot + "/coll"), images);
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), kept);
}

void TestBackups::blockedBackupFolder()
{
    Env e;
    QVERIFY(e.openColl());
    // A file stands where the backup folder must be created.
    writeFile(e.path("plain-file"), "x");
    e.settings.backupFolder = e.path("plain-file/backups/");
    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList{cantCreate(e.path("plain-file/backups"), ENOTDIR)});
    QCOMPARE(readAll(e.path("plain-file")), QByteArray("x"));

    // A file stands where the only automatic backup kept goes, and the rotation (which
    // removes folders only) cannot clear it.
    e.answers.messages.clear();
    e.settings.backupFolder = e.path("backups/");
    e.settings.backupsKept = 1;
    writeFile(e.slot(0), "in the way");
    const auto before = snapshot(e.settings.backupFolder);
    QVERIFY(!e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList{cantCreate(e.slot(0), EEXIST)});
    QCOMPARE(snapshot(e.settings.backupFolder), before);
}

// What a backup killed half way left, a hidden work folder named as the backups name theirs,
// goes with the next backup made beside it; entries only named alike, and links, stay.
void TestBackups::leftoverWorkFoldersRemoved_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("next automatic backup") << false;
    QTest::newRow("next manual backup") << true;
}

void TestBackups::leftoverWorkFoldersRemoved()
{
    QFETCH(bool, manual);
    Env e;
    QVERIFY(e.openColl());
    const QString folder = manual ? e.path("manual/") : e.settings.backupFolder;
    for (const char *left : {".zt-backup-AbC123", ".zt-backup-xyzXYZ"}) {
        writeFile(folder + left + "/coll/img00000001.jpg", "copied");
        writeFile(folder + left + "/coll.znt", "half");
    }
    QVERIFY(QDir().mkpath(folder + ".zt-backup-empty9"));
    const QStringList kept{".zt-backup-AbC12/", ".zt-backup-AbC1234/", ".zt-backup-Ab-123/", ".zt-restore-AbC123/",
                           "zt-backup-AbC123/", ".zt-backup-Other/"};
    for (const QString &name : kept)
        writeFile(folder + name + "keep", "keep");
    writeFile(folder + ".zt-backup-FileAB", "a file");
    writeFile(e.path("outside/keep"), "outside");
    QVERIFY(QFile::link(e.path("outside"), folder + ".zt-backup-LinkAB"));
    const auto before = snapshot(folder);

    QVERIFY(manual ? e.doc.backupNow(e.path("manual")) : e.doc.autoBackup());
    QVERIFY(e.answers.messages.isEmpty());

    auto after = snapshot(folder);
    for (auto it = after.begin(); it != after.end();) {
        // The new backup.
        if (QRegularExpression("^coll(_[0-9a-f]+)?\\.znt0(/|$)").match(it.key()).hasMatch())
            it = after.erase(it);
        else
            ++it;
    }
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        const bool ours = it.key().startsWith(".zt-backup-AbC123/") || it.key() == ".zt-backup-AbC123"
                          || it.key().startsWith(".zt-backup-xyzXYZ") || it.key().startsWith(".zt-backup-empty9");
        it = ours ? expected.erase(it) : it + 1;
    }
    QCOMPARE(after.keys(), expected.keys());
    QCOMPARE(after, expected);
    QCOMPARE(readAll(e.path("outside/keep")), QByteArray("outside"));
}

// ---- Manual backups --------------------------------------------------------------------------

void TestBackups::backupNow()
{
    Env e;
    QVERIFY(e.openColl());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(e.doc.backupNow(e.path("manual")));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(e.answers.messages.isEmpty());

    const QStringList made = QDir(e.path("manual")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QRegularExpressionMatch m = QRegularExpression("^coll_([1-9a-f][0-9a-f]*)\\.znt0$").match(made.first());
    QVERIFY2(m.hasMatch(), qPrintable(made.first()));
    bool ok = false;
    const qint64 stamp = m.captured(1).toLongLong(&ok, 16);
    QVERIFY(ok && stamp >= before && stamp <= after);

    const QString name = "coll_" + m.captured(1);
    const QString folder = e.path("manual/") + made.first();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{name, name + ".znt"}));
    QCOMPARE(snapshot(folder + "/" + name), snapshot(e.collImages()));
    QCOMPARE(readAll(folder + "/" + name + ".znt"), readAll(e.collFile()));

    // A cancelled folder choice makes nothing.
    QVERIFY(!e.doc.backupNow(QString()));
    QVERIFY(e.answers.messages.isEmpty());
}

void TestBackups::backupToFolder()
{
    // Any collection file, with no document open.
    Env e;
    const QString other = writeCollection(e.path("shelf"), "letters", "cf-letters", "Letters", {"a.jpg", "b.jpg"});
    QVERIFY(!other.isEmpty());
    e.doc.backupToFolder(other, e.path("manual/"));
    QVERIFY(e.answers.messages.isEmpty());

    const QStringList made = QDir(e.path("manual")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    QVERIFY(QRegularExpression("^letters_[1-9a-f][0-9a-f]*\\.znt0$").match(made.first()).hasMatch());
    const QString name = made.first().chopped(5);
    const QString folder = e.path("manual/") + made.first();
    QCOMPARE(snapshot(folder + "/" + name), snapshot(e.path("shelf/letters")));
    QCOMPARE(headName(folder + "/" + name + ".znt"), QString("Letters"));
}

// ---- Restore -----------------------------------------------------------------------------------

void TestBackups::restoreName_data()
{
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<QString>("restoredAs");

    QTest::newRow("manual backup") << "my_stamps_5f3a1b2c" << "my_stamps";
    QTest::newRow("automatic backup") << "my_stamps" << "my_stamps";
    QTest::newRow("automatic, hexadecimal ending") << "stamps_2020" << "stamps_2020";
    QTest::newRow("automatic, letters ending") << "coll_ab" << "coll_ab";
    QTest::newRow("upper-case digits") << "coll_5F3A1B2C" << "coll_5F3A1B2C";
    QTest::newRow("leading zero") << "coll_05f3a1b2c" << "coll_05f3a1b2c";
    QTest::newRow("nothing before the stamp") << "_5f3a1b2c" << "_5f3a1b2c";
    QTest::newRow("no underscore") << "stamps" << "stamps";
}

void TestBackups::restoreName()
{
    QFETCH(QString, backupName);
    QFETCH(QString, restoredAs);

    Env e;
    const QString backup = writeCollection(e.path("backup/" + backupName + ".znt0"), backupName, "cf-unknown");
    QVERIFY(!backup.isEmpty());
    e.answers.folder = e.path("restored");
    QDir().mkpath(e.answers.folder);

    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QCOMPARE(QDir(e.answers.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{restoredAs, restoredAs + ".znt"}));
}

void TestBackups::restoreOverKnownCollection()
{
    Env e;
    QVERIFY(e.openColl());
    QVERIFY(e.doc.autoBackup());
    const QString backup = e.slot(0) + "/coll.znt";
    const auto backupImages = snapshot(e.slot(0) + "/coll");

    // The live collection moves on after the backup.
    QVERIFY(!writeCollection(e.docs(), "coll", "cf-live", "Changed", {"img00000009.jpg"}).isEmpty());
    e.settings.recentDocuments = QStringList{e.path("nowhere/gone.znt"), e.collFile()};
    const QStringList known = e.settings.recentDocuments;

    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QCOMPARE(headName(e.collFile()), QString("Stamps"));
    QCOMPARE(readAll(e.collFile()), readAll(backup));
    QCOMPARE(snapshot(e.collImages()), backupImages);
    // The replaced file is kept as the previous version, as a save keeps it.
    QCOMPARE(QDir(e.docs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"coll", "coll.znt", "coll.znt.000"}));
    QCOMPARE(headName(e.collFile() + ".000"), QString("Changed"));
    QVERIFY(e.answers.folderTitles.isEmpty());
    QCOMPARE(e.settings.recentDocuments, known);
    // The backup itself is untouched.
    QCOMPARE(snapshot(e.slot(0) + "/coll"), backupImages);
}

// A restore over a known collection first keeps it as a manual backup in the backup folder:
// its file and everything its folder holds, what was added there after the backup was made too
// (the wizards' templates, pictures of items added since).
void TestBackups::restoreKeepsWhatItReplaces()
{
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    writeFile(e.collImages() + "/checklist.zcl", "a checklist template");
    writeFile(e.collImages() + "/cards.zcd", "a card template");
    const auto replacedImages = snapshot(e.collImages());
    const QByteArray replacedFile = readAll(e.collFile());

    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QCOMPARE(e.answers.messages, QStringList());
    QCOMPARE(snapshot(e.collImages()), snapshot(e.slot(0) + "/coll"));
    const QStringList kept = QDir(e.settings.backupFolder).entryList({"coll_*.znt0"}, QDir::Dirs);
    QCOMPARE(kept.size(), 1);
    const QString name = kept.first().chopped(5);
    QCOMPARE(snapshot(e.settings.backupFolder + kept.first() + "/" + name), replacedImages);
    QCOMPARE(readAll(e.settings.backupFolder + kept.first() + "/" + name + ".znt"), replacedFile);

    // Where the backup folder cannot be had, nothing is replaced, and the message says so.
    e.settings.backupFolder.clear();
    const auto live = snapshot(e.docs());
    QCOMPARE(e.doc.restoreBackup(backup), -1);
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(e.answers.messages, QStringList{kCantRestore + e.collFile() + "\nCan't create Backup!"});
}

// A known collection reached through a symbolic link is restored through it: the link stays,
// the file it points to gets the backup's content, the replaced one kept beside it, and the
// image folder beside that file gets the backup's images.
void TestBackups::restoreThroughALink()
{
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const QString real = e.path("elsewhere/coll.znt");
    QVERIFY(QDir().mkpath(e.path("elsewhere")));
    QVERIFY(QFile::rename(e.collFile(), real));
    QVERIFY(QFile::rename(e.collImages(), e.path("elsewhere/coll")));
    QVERIFY(QFile::link("../elsewhere/coll.znt", e.collFile()));
    const QByteArray changed = readAll(real);

    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QVERIFY(e.answers.messages.isEmpty());
    QVERIFY(QFileInfo(e.collFile()).isSymLink());
    QCOMPARE(readAll(real), readAll(backup));
    QCOMPARE(readAll(real + ".000"), changed);
    // The image folder is the one beside the file the link points to.
    QCOMPARE(snapshot(e.path("elsewhere/coll")), snapshot(e.slot(0) + "/coll"));
    QCOMPARE(QDir(e.docs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"coll.znt"}));
    QCOMPARE(hiddenEntries(e.path("elsewhere")), QStringList());
}

void TestBackups::restoreIntoChosenFolder()
{
    Env e;
    const QString backup = writeCollection(e.path("backup/coll_5f3a1b2c.znt0"), "coll_5f3a1b2c", "cf-new");
    // Another collection already uses the name in the chosen folder.
    QVERIFY(!writeCollection(e.path("chosen"), "coll", "cf-other").isEmpty());
    const auto occupant = snapshot(e.path("chosen"));
    e.settings.recentDocuments = QStringList{e.path("chosen/coll.znt")};
    e.answers.folder = e.path("chosen");

    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QCOMPARE(e.answers.folderTitles, QStringList{"Select path to recovery"});
    QCOMPARE(readAll(e.path("chosen/coll1.znt")), readAll(backup));
    QCOMPARE(snapshot(e.path("chosen/coll1")), snapshot(e.path("backup/coll_5f3a1b2c.znt0/coll_5f3a1b2c")));
    QCOMPARE(e.settings.recentDocuments, (QStringList{e.path("chosen/coll.znt"), e.path("chosen/coll1.znt")}));
    const auto after = snapshot(e.path("chosen"));
    for (auto it = occupant.cbegin(); it != occupant.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    QCOMPARE(hiddenEntries(e.path("chosen")), QStringList());
}

void TestBackups::restoreCancelled()
{
    Env e;
    const QString backup = writeCollection(e.path("backup/coll.znt0"), "coll", "cf-new");
    e.answers.folder.clear();
    QCOMPARE(e.doc.restoreBackup(backup), -1);
    QCOMPARE(e.answers.folderTitles.size(), 1);
    QVERIFY(e.settings.recentDocuments.isEmpty());
}

void TestBackups::restoreSeveralKnownCopies()
{
    Env e;
    const QString backup = writeCollection(e.path("backup/coll.znt0"), "coll", "cf-live", "Backed up");
    QVERIFY(!writeCollection(e.path("copyA"), "coll", "cf-live", "A").isEmpty());
    QVERIFY(!writeCollection(e.path("copyB"), "coll", "cf-live", "B").isEmpty());
    e.settings.recentDocuments = QStringList{e.path("copyA/coll.znt"), e.path("copyB/coll.znt")};
    const auto a = snapshot(e.path("copyA"));
    const auto b = snapshot(e.path("copyB"));

    // Neither is open: nothing is restored.
    QCOMPARE(e.doc.restoreBackup(backup), 1);
    QCOMPARE(snapshot(e.path("copyA")), a);
    QCOMPARE(snapshot(e.path("copyB")), b);
    QVERIFY(e.answers.folderTitles.isEmpty());

    // The open one of them is restored; the other stays.
    QVERIFY(e.open(e.path("copyB/coll.znt")));
    QCOMPARE(e.doc.restoreBackup(backup), 0);
    QCOMPARE(headName(e.path("copyB/coll.znt")), QString("Backed up"));
    QCOMPARE(snapshot(e.path("copyA")), a);
}

void TestBackups::restoreRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("unreadable head") << "garbage";
    QTest::newRow("no collection id") << "no id";
    QTest::newRow("image folder missing") << "no images";
    QTest::newRow("no such file") << "missing";
}

void TestBackups::restoreRefused()
{
    QFETCH(QString, damage);
    Env e;
    QVERIFY(e.openColl());
    e.settings.recentDocuments = QStringList{e.collFile()};
    const QString folder = e.path("backup/coll.znt0");
    QString backup = writeCollection(folder, "coll", damage == "no id" ? QString() : QString("cf-live"));
    if (damage == "garbage")
        writeFile(backup, "not a collection at all");
    else if (damage == "no images")
        QVERIFY(QDir(folder + "/coll").removeRecursively());
    else if (damage == "missing")
        backup = folder + "/absent.znt";
    const auto live = snapshot(e.docs());

    QCOMPARE(e.doc.restoreBackup(backup), -1);
    QCOMPARE(snapshot(e.docs()), live);
    QVERIFY(e.answers.folderTitles.isEmpty());
    QCOMPARE(e.answers.messages, QStringList{kDamaged + backup});
}

void TestBackups::failedRestoreKeepsLiveCollection()
{
    Env e;
    QVERIFY(!e.backedUpThenChanged().isEmpty());
    const auto live = snapshot(e.docs());
    const auto backups = snapshot(e.settings.backupFolder);

    {
        CopyStep failing(&copyHalfThenFail);
        QCOMPARE(e.doc.restoreBackup(e.slot(0) + "/coll.znt"), -1);
    }
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(snapshot(e.settings.backupFolder), backups);
    QCOMPARE(e.answers.messages, QStringList{kCantRestore + e.collFile() + "\n" + qt_error_string(ENOSPC)});

    // Into a chosen folder as well: nothing is left there, and, there being no collection to
    // name, the message names the backup.
    e.answers.messages.clear();
    e.settings.recentDocuments.clear();
    e.answers.folder = e.path("chosen");
    QDir().mkpath(e.answers.folder);
    {
        CopyStep failing(&copyHalfThenFail);
        QCOMPARE(e.doc.restoreBackup(e.slot(0) + "/coll.znt"), -1);
    }
    QCOMPARE(snapshot(e.path("chosen")).size(), 0);
    QVERIFY(e.settings.recentDocuments.isEmpty());
    QCOMPARE(e.answers.messages, QStringList{"Error|Can't restore Backup! Nothing was restored from:\n" + e.slot(0)
                                             + "/coll.znt\n" + qt_error_string(ENOSPC)});
}

// A journal that cannot be written on a full disk stops the restore before anything live is
// touched, and the message says why; nothing of the restore is left behind.
void TestBackups::unwrittenJournalStopsRestore_data()
{
    QTest::addColumn<bool>("afterCopies"); // the disk fills while the copies are made
    QTest::newRow("the first journal") << false;
    QTest::newRow("the journal after the copies") << true;
}

void TestBackups::unwrittenJournalStopsRestore()
{
    QFETCH(bool, afterCopies);
    Env e;
    FullDisk disk(e.docs(), FullDisk::Writable, 1 << 20);
    if (!disk.mounted())
        QSKIP("no file system of a few pages can be mounted here");
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const auto live = snapshot(e.docs());
    static FullDisk *full;
    static QString filler;
    static qint64 room;
    full = &disk;
    filler = e.path("docs/filler");
    // Room for the copy of the file, none for a journal beside it.
    room = QFileInfo(backup).size();
    // The disk fills once the backup's pictures are staged beside the collection.
    const auto fillAfterCopy = [](const QString &source, const QString &destination, CAppSettings *settings,
                                  QWidget *parent, CopyFailure *failure) {
        return copyFolderTree(source, destination, settings, parent, failure)
               && (!destination.contains("/.zt-restore-") || full->fill(room, filler));
    };
    if (!afterCopies)
        QVERIFY(disk.fill(0, filler));
    {
        CopyStep filling(afterCopies ? +fillAfterCopy : D::backupFolderCopy);
        QCOMPARE(e.doc.restoreBackup(backup), -1);
    }
    QVERIFY(QFile::remove(filler));
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(e.answers.messages, QStringList{kCantRestore + e.collFile() + "\n" + qt_error_string(ENOSPC)});
}

// A backup whose head still reads but which no longer loads whole replaces nothing.
void TestBackups::damagedBackupRestoresNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut to 4,000 bytes") << "cut";
    QTest::newRow("64 bytes overwritten in the middle") << "overwritten";
}

void TestBackups::damagedBackupRestoresNothing()
{
    QFETCH(QString, damage);
    Env e;
    const QString backup = e.backedUpThenChanged(300);
    QVERIFY(QFileInfo(backup).size() > 8000);

    {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (damage == "cut") {
            QVERIFY(f.resize(4000));
        } else {
            QVERIFY(f.seek(f.size() / 2));
            QCOMPARE(f.write(QByteArray(64, '\x7f')), qint64(64));
        }
    }
    CDocHeadInfo head;
    QVERIFY(readDocumentHeader(backup, &head, QString()));
    QVERIFY(!e.open(backup)); // what an open of the restored collection would meet

    const auto live = snapshot(e.docs());
    QCOMPARE(e.doc.restoreBackup(backup), -1);
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(e.answers.messages, QStringList{kDamaged + backup});
    QVERIFY(e.answers.folderTitles.isEmpty());
}

// Each step of the swap (live images aside, new images in, new file in) may fail; what was
// moved goes back, and the live collection is as it was.
void TestBackups::failedSwapPutsBack_data()
{
    QTest::addColumn<int>("failingMove"); // 0: none
    QTest::addColumn<bool>("fileFails");  // the new file cannot take the name
    QTest::addColumn<QString>("failed");  // the entry named under the message, below the test's folder
    QTest::addColumn<int>("error");
    QTest::newRow("live images aside (a mount point)") << 1 << false << "docs/coll" << int(EBUSY);
    QTest::newRow("new images in") << 2 << false << "docs/coll" << int(EBUSY);
    QTest::newRow("new file in") << 0 << true << "docs/coll.znt.000" << int(EIO);
}

void TestBackups::failedSwapPutsBack()
{
    QFETCH(int, failingMove);
    QFETCH(bool, fileFails);
    QFETCH(QString, failed);
    QFETCH(int, error);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const auto live = snapshot(e.docs());

    {
        // The first move of a restore over a known collection puts the backup of what it
        // replaces in its place; the swap's moves come after it.
        const int move = failingMove > 0 ? failingMove + 1 : 0;
        FailingMoves failing(move, move);
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([fileFails](CheckedFileWriter::Step s, const QString &) {
                return fileFails && s == CheckedFileWriter::StepKeepPrevious ? EIO : 0;
            });
        QCOMPARE(e.doc.restoreBackup(backup), -1);
        CheckedFileWriter::setStepHook(previous);
    }
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(e.answers.messages,
             QStringList{kCantRestore + e.collFile() + "\n" + e.path(failed) + "\n" + qt_error_string(error)});
}

// When even putting back fails, the work folder that holds the replaced collection stays
// and the message names it: nothing of the collection is lost.
void TestBackups::unreturnedCollectionIsKept()
{
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const auto liveImages = snapshot(e.collImages());
    const QByteArray liveFile = readAll(e.collFile());

    {
        // The new file cannot go in, and the new images cannot come out again (the first move
        // is the one of the backup of what the restore replaces).
        FailingMoves failing(4, 4);
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([](CheckedFileWriter::Step s, const QString &) {
                return s == CheckedFileWriter::StepKeepPrevious ? EIO : 0;
            });
        QCOMPARE(e.doc.restoreBackup(backup), -1);
        CheckedFileWriter::setStepHook(previous);
    }
    QCOMPARE(readAll(e.collFile()), liveFile);
    const QStringList kept = hiddenEntries(e.docs());
    QCOMPARE(kept.size(), 1);
    const QString work = e.docs() + "/" + kept.first();
    QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
    const QStringList inWork = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    bool found = false;
    for (const QString &name : inWork)
        found = found || snapshot(work + "/" + name) == liveImages;
    QVERIFY2(found, qPrintable(inWork.join(", ")));
}

// A restore killed before any of its renames (the swap's, or the file's own) is ended by the
// next open of the collection, which says so: finished, so that the file and the image folder
// are the backup's together, with nothing hidden left beside them. Where the swap can no longer be
// finished it is undone, and where not even that can be done the folder holding the replaced
// pictures is named.
void TestBackups::killedRestoreEndsAtNextOpen_data()
{
    QTest::addColumn<int>("restoreStep"); // -1: none
    QTest::addColumn<int>("fileStep");    // -1: none
    QTest::addColumn<int>("failingMove"); // moves of the next open that fail (0: none)
    QTest::addColumn<bool>("savedMeanwhile"); // another program saved the collection file after the kill
    QTest::addColumn<QString>("outcome");   // "restored", "as it was", "kept", "saved", "named"
    // A rewrite of the journal was killed too: the writer's unfinished file lies beside it.
    QTest::addColumn<bool>("journalCutOff");
    const int none = -1;
    QTest::newRow("before the swap") << int(D::RestoreSwapBegins) << none << 0 << false << "restored" << false;
    QTest::newRow("before the live images go aside") << int(D::RestoreImagesAside) << none << 0 << false << "restored" << false;
    QTest::newRow("before the backup's images go in") << int(D::RestoreImagesIn) << none << 0 << false << "restored" << false;
    QTest::newRow("before the previous version is linked")
        << none << int(CheckedFileWriter::StepLinkPrevious) << 0 << false << "restored" << false;
    QTest::newRow("before the previous version is kept")
        << none << int(CheckedFileWriter::StepKeepPrevious) << 0 << false << "restored" << false;
    QTest::newRow("before the file's rename") << none << int(CheckedFileWriter::StepRename) << 0 << false << "restored" << false;
    QTest::newRow("after the file's rename") << none << int(CheckedFileWriter::StepSyncFolder) << 0 << false << "restored" << false;
    // Once the file went in, a finishing only clears away: the pictures live beside the file,
    // whatever happened to the file since, are never taken back.
    QTest::newRow("while clearing away") << int(D::RestoreClearing) << none << 0 << false << "restored" << false;
    QTest::newRow("while clearing away, then saved elsewhere")
        << int(D::RestoreClearing) << none << 0 << true << "saved" << false;
    QTest::newRow("after the file's rename, then saved elsewhere")
        << none << int(CheckedFileWriter::StepSyncFolder) << 0 << true << "named" << false;
    QTest::newRow("images aside, then they cannot go in") << int(D::RestoreImagesIn) << none << 1 << false << "as it was" << false;
    QTest::newRow("images in, then the file cannot go in, nor the images out")
        << none << int(CheckedFileWriter::StepRename) << 1 << false << "kept" << false;
    QTest::newRow("before the swap, a journal rewrite cut off")
        << int(D::RestoreSwapBegins) << none << 0 << false << "restored" << true;
    QTest::newRow("images aside, then they cannot go in, a journal rewrite cut off")
        << int(D::RestoreImagesIn) << none << 1 << false << "as it was" << true;
}

void TestBackups::killedRestoreEndsAtNextOpen()
{
    QFETCH(int, restoreStep);
    QFETCH(int, fileStep);
    QFETCH(int, failingMove);
    QFETCH(bool, savedMeanwhile);
    QFETCH(QString, outcome);
    QFETCH(bool, journalCutOff);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    // A picture added since the backup: the user's own, which only the live folder holds.
    writeFile(e.collImages() + "/img0000000b.jpg", "added later");
    const auto live = snapshot(e.docs());
    const auto liveImages = snapshot(e.collImages());

    static int stopAt;
    stopAt = restoreStep;
    D::restoreStepHook = [](D::RestoreStep step) { return int(step) == stopAt; };
    // The collection file's own steps: the journal's are not stopped.
    const QString collection = QFileInfo(e.collFile()).absoluteFilePath();
    CheckedFileWriter::StepHook previous =
        CheckedFileWriter::setStepHook([fileStep, collection](CheckedFileWriter::Step step, const QString &target) {
            return int(step) == fileStep && target == collection ? CheckedFileWriter::kStop : 0;
        });
    QCOMPARE(e.doc.restoreBackup(backup), -1);
    D::restoreStepHook = nullptr;
    CheckedFileWriter::setStepHook(previous);
    QCOMPARE(e.answers.messages, QStringList());
    QCOMPARE(hiddenEntries(e.docs()).size(), 1);
    const QString work = e.docs() + "/" + hiddenEntries(e.docs()).first();
    QByteArray saved;
    if (savedMeanwhile) {
        // Killed part way through removing the replaced pictures; then another program saves
        // the collection: a new file renamed over the name.
        QFile::remove(work + "/previous-images/img0000000b.jpg");
        const QString other = writeCollection(e.path("other"), "coll", "cf-live", "Saved elsewhere", {});
        QVERIFY(!other.isEmpty());
        QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(e.collFile()).constData()), 0);
        saved = readAll(e.collFile());
    }
    if (journalCutOff)
        writeFile(work + "/.journal.3fa9c1.part", "{\"state\":\"fin");
    const auto beforeOpen = snapshot(e.docs());

    // What opening the collection does first.
    {
        FailingMoves failing(failingMove, failingMove);
        if (fileStep == int(CheckedFileWriter::StepRename) && failingMove > 0) {
            // The file's rename fails too, so the swap turns back, and its first move back fails.
            previous = CheckedFileWriter::setStepHook([collection](CheckedFileWriter::Step step, const QString &target) {
                return step == CheckedFileWriter::StepRename && target == collection ? EIO : 0;
            });
        }
        D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
        if (fileStep == int(CheckedFileWriter::StepRename) && failingMove > 0)
            CheckedFileWriter::setStepHook(previous);
    }

    if (outcome == "restored") {
        QCOMPARE(e.answers.messages, e.finishedAtOpen(backup));
        QCOMPARE(readAll(e.collFile()), readAll(backup));
        QCOMPARE(snapshot(e.collImages()), snapshot(e.slot(0) + "/coll"));
        QCOMPARE(hiddenEntries(e.docs()), QStringList());
        QCOMPARE(headName(e.collFile() + ".000"), QString("Changed"));
        QVERIFY(e.open(e.collFile()));
    } else if (outcome == "saved") {
        QCOMPARE(e.answers.messages, e.finishedAtOpen(backup));
        QCOMPARE(readAll(e.collFile()), saved);
        QCOMPARE(snapshot(e.collImages()), snapshot(e.slot(0) + "/coll"));
        QCOMPARE(hiddenEntries(e.docs()), QStringList());
    } else if (outcome == "named") {
        QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
        QCOMPARE(snapshot(e.docs()), beforeOpen);
    } else if (outcome == "as it was") {
        QCOMPARE(e.answers.messages,
                 QStringList{kCantRestore + e.collFile() + "\n" + e.collImages() + "\n" + qt_error_string(EBUSY)});
        QCOMPARE(snapshot(e.docs()), live);
    } else {
        QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
        QCOMPARE(snapshot(work + "/previous-images"), liveImages);
        // The next open tries again and, the moves going through now, puts them back.
        e.answers.messages.clear();
        D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
        QCOMPARE(e.answers.messages, QStringList());
        auto after = snapshot(e.docs());
        // The killed restore had made the file's previous version, a second name of it.
        QCOMPARE(readAll(e.collFile() + ".000"), readAll(e.collFile()));
        after.remove("coll.znt.000");
        QCOMPARE(after, live);
    }
}

// Opened through a link of another name, a collection's pictures are the ones beside the file
// the link points to; nothing is made beside the link, and a backup holds those pictures.
void TestBackups::openedThroughALinkKeepsTargetsPictures()
{
    Env e;
    const QString real =
        writeCollection(e.path("real"), "Stamps", "cf-real", "Stamps", {"img00000001.jpg", "img00000002.jpg"});
    QVERIFY(!real.isEmpty());
    QVERIFY(QDir().mkpath(e.path("lnk")));
    QVERIFY(QFile::link("../real/Stamps.znt", e.path("lnk/mine.znt")));
    QVERIFY(e.open(e.path("lnk/mine.znt")));
    QCOMPARE(QDir::cleanPath(e.store.imageSettings.imagesPath()), e.path("real/Stamps"));
    QCOMPARE(QDir(e.path("lnk")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"mine.znt"});

    QVERIFY(e.doc.autoBackup());
    QCOMPARE(e.answers.messages, QStringList());
    QCOMPARE(snapshot(e.settings.backupFolder + "mine.znt0/mine"), snapshot(e.path("real/Stamps")));
    QCOMPARE(readAll(e.settings.backupFolder + "mine.znt0/mine.znt"), readAll(real));

    QVERIFY(e.doc.backupToFolder(e.path("lnk/mine.znt"), e.path("manual")));
    const QStringList made = QDir(e.path("manual")).entryList({"mine_*.znt0"}, QDir::Dirs);
    QCOMPARE(made.size(), 1);
    QCOMPARE(snapshot(e.path("manual/") + made.first() + "/" + made.first().chopped(5)),
             snapshot(e.path("real/Stamps")));
}

// A work folder that came with a collection's folder (an unpacked archive, a shared folder)
// is obeyed for no collection, whatever its journal names and however far it says the restore
// got: nothing anywhere is moved or removed, and the message names the folder.
void TestBackups::plantedJournalMovesNothing_data()
{
    QTest::addColumn<QString>("file"); // below the test's root
    QTest::addColumn<QString>("images");
    QTest::addColumn<QString>("state");
    QTest::newRow("both elsewhere") << "outside/victim.znt" << "outside/victim" << "swapping";
    QTest::newRow("the file elsewhere") << "outside/victim.znt" << "docs/victim" << "swapping";
    QTest::newRow("the images elsewhere") << "docs/victim.znt" << "outside/victim" << "swapping";
    QTest::newRow("not a collection file") << "docs/victim" << "docs/victim" << "swapping";
    QTest::newRow("a neighbour collection") << "docs/victim.znt" << "docs/victim" << "swapping";
    QTest::newRow("a neighbour, undoing") << "docs/victim.znt" << "docs/victim" << "undoing";
    QTest::newRow("the opened collection") << "docs/coll.znt" << "docs/coll" << "swapping";
    QTest::newRow("the opened collection, undoing") << "docs/coll.znt" << "docs/coll" << "undoing";
    QTest::newRow("the opened collection, finished") << "docs/coll.znt" << "docs/coll" << "finished";
    QTest::newRow("the opened collection, staging") << "docs/coll.znt" << "docs/coll" << "staging";
}

void TestBackups::plantedJournalMovesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, images);
    QFETCH(QString, state);
    Env e;
    writeFile(e.path("outside/victim.znt"), "the user's file");
    writeFile(e.path("outside/victim/keep"), "the user's picture");
    writeFile(e.docs() + "/victim.znt", "beside");
    writeFile(e.docs() + "/victim/keep", "beside");
    QVERIFY(!writeCollection(e.docs(), "coll", "cf-live").isEmpty());
    const QString work = e.docs() + "/.zt-restore-AbC123";
    writeFile(work + "/file.znt", "planted");
    writeFile(work + "/images/keep", "planted");
    writeFile(work + "/previous-images/keep", "planted");
    // The identities an archive could claim are those of the entries it brings along.
    const auto id = [](const QString &path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return QString("%1:%2").arg(QFileInfo(path).isDir() ? 'd' : 'f').arg(qulonglong(st.st_ino));
    };
    const QString journal =
        QString("{\"state\":\"%1\",\"file\":\"%2\",\"images\":\"%3\",\"hadImages\":true,\"digest\":\"00\","
                "\"work\":\"d:1\",\"stagedImages\":\"%4\",\"stagedFile\":\"%5\",\"replacedImages\":\"%6\"}")
            .arg(state, e.path(file), e.path(images), id(work + "/images"), id(work + "/file.znt"),
                 id(e.path(images)));
    writeFile(work + "/journal", journal.toUtf8());
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kUntrusted + work});
    QCOMPARE(snapshot(e.root.path()), before);
}

// A restore killed part way whose work folder was changed since: a staged entry that is now a
// link (to another collection's pictures or file) or another entry of the same name is never
// moved into place, and the one it would replace stays.
void TestBackups::changedStagingMovesNothing_data()
{
    QTest::addColumn<QString>("replaced"); // the entry of the work folder
    QTest::addColumn<QString>("by");       // "link" to outside, or "copy" of itself
    QTest::newRow("staged images, a link") << "images" << "link";
    QTest::newRow("staged file, a link") << "file.znt" << "link";
    QTest::newRow("staged images, a copy") << "images" << "copy";
    QTest::newRow("staged file, a copy") << "file.znt" << "copy";
    QTest::newRow("replaced images, a link") << "previous-images" << "link";
}

void TestBackups::changedStagingMovesNothing()
{
    QFETCH(QString, replaced);
    QFETCH(QString, by);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    writeFile(e.path("outside/victim/keep"), "the user's picture");
    writeFile(e.path("outside/victim.znt"), "the user's file");

    // Killed before the backup's images go in: the live ones are aside.
    const QString work = e.restoreStoppedAt(backup, D::RestoreImagesIn);
    QVERIFY(!work.isEmpty());
    const QString entry = work + "/" + replaced;
    QVERIFY(QFileInfo::exists(entry));
    if (by == "link") {
        QVERIFY(QFileInfo(entry).isDir() ? QDir(entry).removeRecursively() : QFile::remove(entry));
        QVERIFY(QFile::link(e.path(replaced == "file.znt" ? "outside/victim.znt" : "outside/victim"), entry));
    } else if (QFileInfo(entry).isDir()) {
        QVERIFY(QFile::rename(entry, entry + ".old"));
        QVERIFY(copyFolderTree(entry + ".old", entry, nullptr, nullptr));
        QVERIFY(QDir(entry + ".old").removeRecursively());
    } else {
        QVERIFY(QFile::copy(entry, entry + ".old"));
        QVERIFY(QFile::remove(entry));
        QVERIFY(QFile::rename(entry + ".old", entry));
    }
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kUntrusted + work});
    QCOMPARE(snapshot(e.root.path()), before);
}

// A restore killed as it made its work folder or wrote its first journal, or as it removed the
// folder at its end, leaves it empty (but for that journal's unfinished new file): the next open
// removes it, and nothing else.
void TestBackups::emptyWorkFolderRemoved_data()
{
    QTest::addColumn<QStringList>("inside");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("an unfinished first journal") << QStringList{"journal.AbCdEf"};
    QTest::newRow("the writer's unfinished first journal") << QStringList{".journal.3fa9c1.part"};
}

void TestBackups::emptyWorkFolderRemoved()
{
    QFETCH(QStringList, inside);
    Env e;
    QVERIFY(!e.backedUpThenChanged().isEmpty());
    const auto live = snapshot(e.docs());
    const QString work = e.docs() + "/.zt-restore-AbC123";
    QVERIFY(QDir().mkpath(work));
    for (const QString &name : inside)
        writeFile(work + "/" + name, "{\"state\":");
    const QString kept = e.docs() + "/.zt-restore-XyZ789";
    writeFile(kept + "/journal.AbCdEf", "{");
    writeFile(kept + "/keep", "not a restore's");

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList());
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(QFileInfo::exists(kept + "/keep"));
    QVERIFY(QDir(kept).removeRecursively());
    QCOMPARE(snapshot(e.docs()), live);
}

// A work folder left by a restore that kept no journal still holding the pictures it replaced:
// nothing is moved, and the message names the folder so that the pictures can be found.
void TestBackups::journalLessLeftoverIsNamed()
{
    Env e;
    QVERIFY(!e.backedUpThenChanged().isEmpty());
    const QString work = e.docs() + "/.zt-restore-AbC123";
    writeFile(work + "/previous-images/img0000000b.jpg", "the user's picture");
    writeFile(work + "/images/img00000001.jpg", "a backup's picture");
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
    QCOMPARE(snapshot(e.root.path()), before);
}

// A restore killed while it backs up what it replaces (the process really killed, at the Nth
// picture of that backup) has replaced nothing: the next open of the collection ends it as
// Cancel would, the collection as it was, a picture added after the restored backup was made
// included, and neither the staged copies nor the unfinished backup stay behind.
void TestBackups::killedWhileKeepingWhatItReplaces_data()
{
    QTest::addColumn<int>("killAt");
    QTest::newRow("at the first picture") << 1;
    QTest::newRow("at the last picture") << 5;
}

void TestBackups::killedWhileKeepingWhatItReplaces()
{
    QFETCH(int, killAt);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    writeFile(e.collImages() + "/img0000000b.jpg", "added later");
    const auto live = snapshot(e.docs());
    const auto backups = snapshot(e.settings.backupFolder);

    const QByteArray killed = e.restoreKilledInAChild(backup, QString::number(killAt));
    QVERIFY2(killed.isEmpty(), killed.constData());
    // Killed part way: its work folders are there.
    QCOMPARE(hiddenEntries(e.docs()).size(), 1);
    QCOMPARE(hiddenEntries(e.settings.backupFolder).size(), 1);

    // What opening the collection does first.
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList());
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(snapshot(e.settings.backupFolder), backups);
    QVERIFY(e.open(e.collFile()));
}

// A restore stopped before anything was replaced, by the copy of the backup or by the backup of
// what it replaces (a full disk, the user's Cancel), says that nothing was restored, naming the
// collection left as it was; nothing of it stays behind.
void TestBackups::restoreStoppedSaysNothingWasRestored_data()
{
    QTest::addColumn<bool>("keeping"); // stopped in the backup of what the restore replaces
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("under"); // a pattern of the message's lines under the collection's path
    const auto text = [](const QString &t) { return QRegularExpression::escape(t); };
    // The backup's folder and copies are named after the time it was begun.
    const QString inBackup = text("\nCan't create Backup!\n") + "%BACKUPS%" + text("coll_") + "[0-9a-f]+"
        + text(".znt0/coll_") + "[0-9a-f]+";
    QTest::newRow("the copy cancelled") << false << true << text("\nStopped by the user.");
    QTest::newRow("the copy on a full disk") << false << false << text("\n" + qt_error_string(ENOSPC));
    QTest::newRow("its backup cancelled") << true << true << inBackup + text("\nStopped by the user.");
    QTest::newRow("its backup on a full disk")
        << true << false << inBackup + text("/img00000002.jpg\n" + qt_error_string(ENOSPC));
}

void TestBackups::restoreStoppedSaysNothingWasRestored()
{
    QFETCH(bool, keeping);
    QFETCH(bool, cancel);
    QFETCH(QString, under);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const auto live = snapshot(e.docs());
    const auto backups = snapshot(e.settings.backupFolder);

    CopyStoppedAt::real = D::backupFolderCopy;
    CopyStoppedAt::source = keeping ? e.collImages() : e.slot(0) + "/coll";
    CopyStoppedAt::cancel = cancel;
    {
        CopyStep stopping(&CopyStoppedAt::copy);
        QCOMPARE(e.doc.restoreBackup(backup), -1);
    }
    QCOMPARE(snapshot(e.docs()), live);
    QCOMPARE(snapshot(e.settings.backupFolder), backups);
    QCOMPARE(e.answers.messages.size(), 1);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kCantRestore + e.collFile())
        + QString(under).replace("%BACKUPS%", QRegularExpression::escape(e.settings.backupFolder))));
    QVERIFY2(expected.match(e.answers.messages.first()).hasMatch(),
             qPrintable(e.answers.messages.first() + "\ndoes not match\n" + expected.pattern()));
}

// Every entry below folder with the content of each file, as snapshot gives them, but a file
// larger than a picture is given as its size and first bytes.
static QMap<QString, QByteArray> listing(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray value;
        if (info.isSymLink()) {
            value = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            value = "<dir>";
        } else if (info.size() > CStorage::kMaxImageFileBytes) {
            QFile f(path);
            value = QByteArray::number(info.size()) + " bytes: " + (f.open(QIODevice::ReadOnly) ? f.read(11) : "?");
        } else {
            value = readAll(path);
        }
        entries.insert(QDir(folder).relativeFilePath(path), value);
    }
    return entries;
}

// What backups never hold of a picture folder (a subfolder, a file larger than a picture, a
// hidden file, a link) has no copy in the backup a restore makes first: the restore keeps it in
// the restored picture folder, and says so. A name the backup's pictures use as well gets a
// free one.
void TestBackups::restoreKeepsWhatBackupsDoNotHold_data()
{
    QTest::addColumn<bool>("killed"); // before the work folder is cleared away, ended at the next open
    QTest::addColumn<bool>("clash");  // the backup holds a picture named as the large file
    QTest::addColumn<bool>("stuck");  // the first entry cannot be moved; the next open moves it
    QTest::newRow("restored") << false << false << false;
    QTest::newRow("killed before clearing away") << true << false << false;
    QTest::newRow("a name the backup uses too") << false << true << false;
    QTest::newRow("an entry that cannot be moved at once") << false << false << true;
}

void TestBackups::restoreKeepsWhatBackupsDoNotHold()
{
    QFETCH(bool, killed);
    QFETCH(bool, clash);
    QFETCH(bool, stuck);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    if (clash)
        writeFile(e.slot(0) + "/coll/video.mp4", "a short clip");
    writeFile(e.collImages() + "/scans/page1.jpg", "a scanned page");
    writeFile(e.collImages() + "/.notes", "the user's notes");
    writeFile(e.path("outside/keep"), "outside");
    QVERIFY(QFile::link(e.path("outside"), e.collImages() + "/outside-link"));
    {
        QFile video(e.collImages() + "/video.mp4");
        QVERIFY(video.open(QIODevice::WriteOnly));
        QCOMPARE(video.write("a long clip"), qint64(11));
        QVERIFY(video.resize(qint64(65) << 20));
    }
    const auto replaced = listing(e.collImages());
    const QString videoName = clash ? "video.mp4.kept" : "video.mp4";

    if (killed) {
        D::restoreStepHook = [](D::RestoreStep step) { return step == D::RestoreClearing; };
        QCOMPARE(e.doc.restoreBackup(backup), -1);
        D::restoreStepHook = nullptr;
        QCOMPARE(e.answers.messages, QStringList());
        D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
        QCOMPARE(e.answers.messages,
                 e.finishedAtOpen(backup, {".notes", "outside-link", "scans", "video.mp4"}));
    } else if (stuck) {
        {
            // The moves before are the backup's into its place and the two of the swap.
            FailingMoves failing(4, 4);
            QCOMPARE(e.doc.restoreBackup(backup), 0);
        }
        QCOMPARE(hiddenEntries(e.docs()).size(), 1);
        const QString work = e.docs() + "/" + hiddenEntries(e.docs()).first();
        QCOMPARE(readAll(work + "/previous-images/.notes"), QByteArray("the user's notes"));
        QCOMPARE(e.answers.messages,
                 (QStringList{"Error|The backup was restored, but entries of the replaced picture folder that "
                              "backups do not hold could not be put in the restored one; they were kept in this "
                              "folder:\n"
                                  + work,
                              "Warning|Backups do not hold these entries of the replaced picture folder; they were "
                              "kept in the restored one:\n"
                                  + e.collImages() + "\noutside-link\nscans\nvideo.mp4"}));
        e.answers.messages.clear();
        D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
        QCOMPARE(e.answers.messages, QStringList());
    } else {
        QCOMPARE(e.doc.restoreBackup(backup), 0);
        QCOMPARE(e.answers.messages,
                 QStringList{"Warning|Backups do not hold these entries of the replaced picture folder; they were "
                             "kept in the restored one:\n"
                             + e.collImages() + "\n.notes\noutside-link\nscans\nvideo.mp4"
                             + (clash ? ": video.mp4.kept" : "")});
    }
    QCOMPARE(readAll(e.collFile()), readAll(backup));
    auto expected = listing(e.slot(0) + "/coll");
    for (const QString &name : {QString(".notes"), QString("outside-link"), QString("scans"), QString("scans/page1.jpg")})
        expected.insert(name, replaced.value(name));
    expected.insert(videoName, replaced.value("video.mp4"));
    QCOMPARE(listing(e.collImages()), expected);
    QCOMPARE(hiddenEntries(e.docs()), QStringList());
    QCOMPARE(readAll(e.path("outside/keep")), QByteArray("outside"));
}

// A journal made up for the opened collection itself, every identity in it the real one (the
// staged entries its maker put there, the live picture folder as the one replaced or as the one
// staged), but without a seal of this user's key: nothing moves, and the message names it.
void TestBackups::forgedJournalMovesNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("seal"); // "none", "random", "another journal's"
    QTest::newRow("swapping, no seal") << "swapping" << "none";
    QTest::newRow("swapping, random seal") << "swapping" << "random";
    QTest::newRow("swapping, another journal's seal") << "swapping" << "another journal's";
    QTest::newRow("undoing, the live pictures as the staged ones") << "undoing" << "none";
    QTest::newRow("undoing, another journal's seal") << "undoing" << "another journal's";
}

void TestBackups::forgedJournalMovesNothing()
{
    QFETCH(QString, state);
    QFETCH(QString, seal);
    // A seal the program made, for a journal of a restore of its own.
    QByteArray otherSeal;
    {
        Env other;
        const QString backup = other.backedUpThenChanged();
        QVERIFY(!backup.isEmpty());
        const QString otherWork = other.restoreStoppedAt(backup, D::RestoreSwapBegins);
        QVERIFY(!otherWork.isEmpty());
        otherSeal = readAll(otherWork + "/journal").split('\n').value(1);
        QVERIFY(!otherSeal.isEmpty());
    }

    Env e;
    QVERIFY(!writeCollection(e.docs(), "coll", "cf-live", "Live", {"img00000001.jpg", "img00000002.jpg"}).isEmpty());
    const QString work = e.docs() + "/.zt-restore-AbC123";
    QVERIFY(!writeCollection(work, "file", "cf-live", "Forged", {"img00000001.jpg"}).isEmpty());
    if (state == "swapping")
        QVERIFY(QFile::rename(work + "/file", work + "/images"));
    else
        QVERIFY(QDir(work + "/file").removeRecursively());
    const auto id = [](const QString &path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QString();
        return QString("%1:%2").arg(S_ISDIR(st.st_mode) ? 'd' : 'f').arg(qulonglong(st.st_ino));
    };
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(readAll(work + "/file.znt"), QCryptographicHash::Sha256).toHex());
    const bool swapping = state == "swapping";
    const QString body =
        QString("{\"backupFolder\":\"\",\"digest\":\"%1\",\"file\":\"%2\",\"hadImages\":true,\"images\":\"%3\","
                "\"replacedImages\":\"%4\",\"stagedFile\":\"%5\",\"stagedImages\":\"%6\",\"state\":\"%7\","
                "\"work\":\"%8\"}")
            .arg(digest, e.collFile(), e.collImages(), swapping ? id(e.collImages()) : QString(), id(work + "/file.znt"),
                 swapping ? id(work + "/images") : id(e.collImages()), state, id(work));
    QByteArray journal = body.toUtf8();
    if (seal == "random")
        journal += "\n" + QByteArray(96, 'z').toBase64() + "\n";
    else if (seal == "another journal's")
        journal += "\n" + otherSeal + "\n";
    writeFile(work + "/journal", journal);
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kUntrusted + work});
    QCOMPARE(snapshot(e.root.path()), before);
}

// However many restore folders beside a collection cannot be obeyed, or hold replaced pictures
// without a journal, each kind is said in one message naming every folder.
void TestBackups::manyLeftFoldersOneMessageEach()
{
    Env e;
    QVERIFY(!e.backedUpThenChanged().isEmpty());
    QStringList untrusted;
    for (int i = 0; i < 40; ++i) {
        const QString work = e.docs() + QString("/.zt-restore-Forg%1").arg(i, 2, 10, QChar('0'));
        writeFile(work + "/journal", "{\"state\":\"swapping\"}");
        writeFile(work + "/images/img00000001.jpg", "planted");
        untrusted << work;
    }
    QStringList halfDone;
    for (const char *name : {"/.zt-restore-Half01", "/.zt-restore-Half02"}) {
        writeFile(e.docs() + name + "/previous-images/img0000000b.jpg", "the user's picture");
        halfDone << e.docs() + name;
    }
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages,
             (QStringList{"Error|Restore folders that were not left by this program for this collection were left as "
                          "they are:\n"
                              + untrusted.join("\n"),
                          "Error|Can't restore Backup! The replaced databases were kept in these folders:\n"
                              + halfDone.join("\n")}));
    QCOMPARE(snapshot(e.root.path()), before);
}

// A restore really killed after its swap began (the process ended at a step) is finished by
// the next open of the collection, which says so: from which backup, where the collection it
// replaced is kept, and which entries of the replaced pictures it moved into the restored
// folder, under which names.
void TestBackups::killedAfterItsSwapBeganIsSaidAtNextOpen_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("before the backup's pictures go in") << int(D::RestoreImagesIn);
    QTest::newRow("before the work folder is cleared away") << int(D::RestoreClearing);
}

void TestBackups::killedAfterItsSwapBeganIsSaidAtNextOpen()
{
    QFETCH(int, step);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    // The backup's pictures use the name of a subfolder of the live ones.
    writeFile(e.slot(0) + "/coll/scans", "a picture named scans");
    writeFile(e.collImages() + "/scans/page1.jpg", "a scanned page");
    writeFile(e.collImages() + "/.notes", "the user's notes");

    const QByteArray killed = e.restoreKilledInAChild(backup, "step" + QString::number(step));
    QVERIFY2(killed.isEmpty(), killed.constData());
    QCOMPARE(hiddenEntries(e.docs()).size(), 1);

    // What opening the collection does first.
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, e.finishedAtOpen(backup, {".notes", "scans: scans.kept"}));
    QCOMPARE(readAll(e.collFile()), readAll(backup));
    QCOMPARE(readAll(e.collImages() + "/scans"), QByteArray("a picture named scans"));
    QCOMPARE(readAll(e.collImages() + "/scans.kept/page1.jpg"), QByteArray("a scanned page"));
    QCOMPARE(readAll(e.collImages() + "/.notes"), QByteArray("the user's notes"));
    QCOMPARE(hiddenEntries(e.docs()), QStringList());
    QCOMPARE(snapshot(e.replacedKeptIn() + "/" + QFileInfo(e.replacedKeptIn()).baseName()).value("img0000000a.jpg"),
             QByteArray("img0000000a.jpg"));
    // Said once: the next open finds nothing to say.
    e.answers.messages.clear();
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList());
}

// A picture another program writes into the live folder after the restore backed it up, as the
// swap begins, is in neither that backup nor the restored folder: the restore keeps it in the
// restored folder (under a free name where the backup's pictures use its name) and names it.
void TestBackups::whatArrivesAtTheSwapIsKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keptAs"); // the message's line
    QTest::newRow("a new picture") << "img0000000c.jpg" << QByteArray("a new picture") << "img0000000c.jpg";
    QTest::newRow("a picture rewritten, same size")
        << "img00000009.jpg" << QByteArray("IMG00000009.JPG") << "img00000009.jpg";
    QTest::newRow("a picture named as one of the backup's rewritten, same size")
        << "img00000001.jpg" << QByteArray("IMG00000001.JPG") << "img00000001.jpg: img00000001.jpg.kept";
}

namespace {
QString g_arriving;
QByteArray g_arrivingContent;
} // namespace

void TestBackups::whatArrivesAtTheSwapIsKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, keptAs);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());

    g_arriving = e.collImages() + "/" + name;
    g_arrivingContent = content;
    D::restoreStepHook = [](D::RestoreStep step) {
        if (step == D::RestoreImagesAside) {
            QFile f(g_arriving);
            if (f.open(QIODevice::WriteOnly))
                f.write(g_arrivingContent);
        }
        return false;
    };
    const int result = e.doc.restoreBackup(backup);
    D::restoreStepHook = nullptr;
    QCOMPARE(result, 0);
    QCOMPARE(e.answers.messages, QStringList{"Warning|" + kKeptInRestored + e.collImages() + "\n" + keptAs});
    const QString keptName = keptAs.section(": ", -1);
    QCOMPARE(readAll(e.collImages() + "/" + keptName), content);
    auto expected = snapshot(e.slot(0) + "/coll");
    expected.insert(keptName, content);
    QCOMPARE(snapshot(e.collImages()), expected);
    QCOMPARE(hiddenEntries(e.docs()), QStringList());
}

// A restore killed after the live pictures went aside, whose journal no longer verifies because
// the key that sealed it is gone, new or readable by others: nothing is moved, and the message
// says that the program can no longer confirm the restore, where the collection's pictures are
// and what the user can do; it says so at every open until the user acts.
void TestBackups::unconfirmableRestoreSaysWhereThePicturesAre_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("the key gone") << "gone";
    QTest::newRow("a new key") << "new";
    QTest::newRow("the key readable by others") << "readable";
}

void TestBackups::unconfirmableRestoreSaysWhereThePicturesAre()
{
    QFETCH(QString, key);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    const auto liveImages = snapshot(e.collImages());

    const QString work = e.restoreStoppedAt(backup, D::RestoreImagesIn);
    QVERIFY(!work.isEmpty());
    QCOMPARE(snapshot(work + "/previous-images"), liveImages);

    const QString keyFile = DataProtection::keyFilePath();
    if (key == "readable") {
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    } else {
        QVERIFY(QFile::remove(keyFile));
        if (key == "new")
            QVERIFY(!DataProtection::protect("another secret", "another context").isEmpty());
    }
    const auto before = snapshot(e.root.path());
    const QString expected =
        "Warning|This program can no longer confirm a restore it began here: the key that sealed its journal is gone, "
        "new or readable by others. Nothing was moved. The collection's pictures from before that restore are in:\n"
        + work + "/previous-images\nTo use them again, put that folder in place of the picture folder ("
        + e.collImages() + ") and delete the restore's folder.";

    for (int open = 0; open < 2; ++open) {
        e.answers.messages.clear();
        D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
        QCOMPARE(e.answers.messages, QStringList{expected});
        QCOMPARE(snapshot(e.root.path()), before);
    }
    // The next test's restores make a key of their own.
    QFile::remove(keyFile);
}

// The restore's own first journal ("staging"), put back after the swap began (a sync tool
// reverting the file), is not obeyed: the replaced pictures and what the swap made are left
// as they are, and the message names the folder that holds them.
void TestBackups::earlierJournalPutBackDeletesNothing_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("the live pictures aside") << int(D::RestoreImagesIn);
    QTest::newRow("the swap done, before clearing away") << int(D::RestoreClearing);
}

namespace {
QByteArray g_firstJournal;
D::FolderCopyStep g_realCopy = nullptr;

// The real copy; the journal of the restore copying into its work folder is kept aside first.
bool copyKeepingTheJournal(const QString &source, const QString &destination, CAppSettings *settings, QWidget *parent,
                           CopyFailure *failure)
{
    const QString work = QFileInfo(destination).path();
    if (QFileInfo(work).fileName().startsWith(".zt-restore-") && g_firstJournal.isEmpty())
        g_firstJournal = readAll(work + "/journal");
    return g_realCopy(source, destination, settings, parent, failure);
}
} // namespace

void TestBackups::earlierJournalPutBackDeletesNothing()
{
    QFETCH(int, step);
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    // What only the replaced pictures hold.
    writeFile(e.collImages() + "/.notes", "the user's notes");

    g_firstJournal.clear();
    g_realCopy = D::backupFolderCopy;
    QString work;
    {
        CopyStep keeping(&copyKeepingTheJournal);
        work = e.restoreStoppedAt(backup, D::RestoreStep(step));
    }
    QVERIFY(!work.isEmpty());
    QVERIFY(g_firstJournal.contains("\"state\":\"staging\""));
    writeFile(work + "/journal", g_firstJournal);
    const auto before = snapshot(e.root.path());

    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
    QCOMPARE(snapshot(e.root.path()), before);
    QCOMPARE(readAll(work + "/previous-images/.notes"), QByteArray("the user's notes"));
}

// The restore's "swapping" journal, put back after a failed swap wrote "undoing" and could not
// put the replaced pictures back, is not obeyed: it would move the backup's pictures in and
// remove the replaced ones. Nothing moves, and the message names the folder.
namespace {
QByteArray g_swappingJournal;
QString g_swappingWork;
} // namespace

void TestBackups::swappingJournalPutBackAfterUndoingMovesNothing()
{
    Env e;
    const QString backup = e.backedUpThenChanged();
    QVERIFY(!backup.isEmpty());
    writeFile(e.collImages() + "/.notes", "the user's notes");

    g_swappingJournal.clear();
    g_swappingWork = e.docs();
    D::restoreStepHook = [](D::RestoreStep step) {
        if (step == D::RestoreSwapBegins) {
            const QStringList works = hiddenEntries(g_swappingWork).filter("zt-restore-");
            if (works.size() == 1)
                g_swappingJournal = readAll(g_swappingWork + "/" + works.first() + "/journal");
        }
        return false;
    };
    {
        // The moves: the backup of the replaced collection into its place, the live pictures
        // aside, the backup's in (fails), and the replaced ones back (fails).
        FailingMoves failing(3, 4);
        QCOMPARE(e.doc.restoreBackup(backup), D::RESTORE_FAILED);
    }
    D::restoreStepHook = nullptr;
    QCOMPARE(hiddenEntries(e.docs()).size(), 1);
    const QString work = e.docs() + "/" + hiddenEntries(e.docs()).first();
    QVERIFY(readAll(work + "/journal").contains("\"state\":\"undoing\""));
    QVERIFY(g_swappingJournal.contains("\"state\":\"swapping\""));
    writeFile(work + "/journal", g_swappingJournal);
    const auto before = snapshot(e.root.path());

    e.answers.messages.clear();
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList{kHalfDone + work});
    QCOMPARE(snapshot(e.root.path()), before);
    QCOMPARE(readAll(work + "/previous-images/.notes"), QByteArray("the user's notes"));
}

// A whole copy swapped in over a collection with pictures (a Save as over it, a cloud copy
// taken back) by a process really killed at each step of its swap: the next open of the
// collection finishes the swap and says so. The collection is then the copy whole (file and
// pictures, the replaced file kept as the previous version), never a mix; a cloud copy keeps
// what no backup holds of the replaced pictures, a Save as what is no picture, each saying so
// in its own words.
void TestBackups::copySwapKilledInItsSwapIsFinishedAtNextOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("killAt");
    const QList<QPair<const char *, QString>> steps{{"as the swap begins", "step" + QString::number(D::RestoreSwapBegins)},
                                                   {"before the pictures go aside", "step" + QString::number(D::RestoreImagesAside)},
                                                   {"before the copy's pictures go in", "step" + QString::number(D::RestoreImagesIn)},
                                                   {"at the file's rename", "rename"},
                                                   {"before the work folder is cleared away", "step" + QString::number(D::RestoreClearing)}};
    for (const char *kind : {"save-as", "cloud-copy"}) {
        for (const auto &step : steps)
            QTest::addRow("%s, %s", kind, step.first) << kind << step.second;
    }
}

void TestBackups::copySwapKilledInItsSwapIsFinishedAtNextOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, killAt);
    Env e;
    QVERIFY(!writeCollection(e.docs(), "coll", "cf-live", "Stamps", {"img00000001.jpg", "img00000002.jpg"}).isEmpty());
    writeFile(e.collImages() + "/.notes", "the user's notes");
    const QByteArray replacedFile = readAll(e.collFile());
    const QString copy =
        writeCollection(e.path("copy"), "coll", "cf-copy", "The copy", {"img00000001.jpg", "img00000007.jpg"}, 3);
    QVERIFY(!copy.isEmpty());
    writeFile(e.path("copy/coll/img00000001.jpg"), "the copy's first picture");

    QProcess swapping;
    swapping.start(QStringLiteral(ZT_BACKUP_PROCESS),
                   {"swap", kind, e.collFile(), copy, e.path("copy/coll"), killAt});
    QVERIFY2(swapping.waitForFinished(int(ztScaledMs(60000))), "the swapping process did not end");
    QVERIFY2(swapping.exitStatus() == QProcess::CrashExit, swapping.readAllStandardError().constData());
    QCOMPARE(hiddenEntries(e.docs()).size(), 1);

    // What opening the collection does first.
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    auto pictures = snapshot(e.path("copy/coll"));
    if (kind == "save-as") {
        QCOMPARE(e.answers.messages,
                 (QStringList{"Information|A Save as that was cut off has been finished: the collection is now the "
                              "copy saved from:\n"
                                  + copy + "\nThe collection file it replaced is kept as:\n" + e.collFile() + ".000",
                              "Warning|A Save as replaces the collection's pictures only: these other entries of the "
                              "replaced picture folder were kept in the new one:\n"
                                  + e.collImages() + "\n.notes"}));
    } else {
        QCOMPARE(e.answers.messages,
                 (QStringList{"Information|A take-back of a cloud copy that was cut off has been finished: the "
                              "collection is now the cloud copy:\n"
                                  + copy,
                              "Warning|Backups do not hold these entries of the replaced picture folder; they were "
                              "kept in the one taken back:\n"
                                  + e.collImages() + "\n.notes"}));
    }
    pictures.insert(".notes", "the user's notes");
    QCOMPARE(readAll(e.collFile()), readAll(copy));
    QCOMPARE(snapshot(e.collImages()), pictures);
    QCOMPARE(readAll(e.collFile() + ".000"), replacedFile);
    QCOMPARE(hiddenEntries(e.docs()), QStringList());
    QVERIFY(e.open(e.collFile()));
    // Said once: the next open finds nothing to say.
    e.answers.messages.clear();
    D::finishInterruptedRestores(e.docs(), &e.settings, e.collFile());
    QCOMPARE(e.answers.messages, QStringList());
}

ZT_TEST_WIDGETS_MAIN(TestBackups)
#include "tst_backups.moc"
