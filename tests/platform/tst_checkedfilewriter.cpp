#include <QtTest>

#include "CheckedFileBatch.h"
#include "CheckedFileWriter.h"
#include "FolderReadings.h"
#include "FullDisk.h"
#include "RefusingLocks.h"
#include "ZtTestEnvironment.h"

#include <QDataStream>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

Q_DECLARE_METATYPE(CheckedFileWriter::Step)

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What a folder holds, hidden entries included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes one step fail with `error` for as long as it lives.
class FailingStep
{
public:
    FailingStep(CheckedFileWriter::Step failing, int error)
    {
        m_previous = CheckedFileWriter::setStepHook(
            [failing, error](CheckedFileWriter::Step step, const QString &) { return step == failing ? error : 0; });
    }
    ~FailingStep() { CheckedFileWriter::setStepHook(m_previous); }

private:
    CheckedFileWriter::StepHook m_previous;
};

// The writer's file beside `target` while one is open; empty when there is none or several.
QString partFileOf(const QString &target)
{
    const QFileInfo info(target);
    const QStringList names = QDir(info.absolutePath())
                                  .entryList({"." + info.fileName() + ".*.part"}, QDir::Files | QDir::Hidden);
    return names.size() == 1 ? info.absolutePath() + "/" + names.first() : QString();
}

// The process's mask for new files, set for as long as it lives.
class FileMask
{
public:
    explicit FileMask(mode_t mask) : m_previous(::umask(mask)) {}
    ~FileMask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class TestCheckedFileWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + QStringLiteral("/w"); }

private slots:
    void init()
    {
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
    }

    // Whatever step fails, the target keeps its old content, nothing is left beside it, and
    // the failure carries the system's words for the error.
    void failedStepKeepsTheOldFile_data()
    {
        QTest::addColumn<CheckedFileWriter::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("throughStream");
        QTest::newRow("create, read-only disk") << CheckedFileWriter::StepOpen << int(EROFS) << false;
        QTest::newRow("write, disk full") << CheckedFileWriter::StepWrite << int(ENOSPC) << false;
        QTest::newRow("stream write, disk full") << CheckedFileWriter::StepWrite << int(ENOSPC) << true;
        QTest::newRow("sync, i/o error") << CheckedFileWriter::StepSync << int(EIO) << false;
        QTest::newRow("rename, read-only disk") << CheckedFileWriter::StepRename << int(EROFS) << true;
    }

    void failedStepKeepsTheOldFile()
    {
        QFETCH(CheckedFileWriter::Step, step);
        QFETCH(int, error);
        QFETCH(bool, throughStream);
        const QString target = folder() + "/kept.cfg";
        QVERIFY(writeAll(target, "old content"));
        {
            FailingStep failing(step, error);
            CheckedFileWriter writer(target);
            bool ok = writer.open();
            if (ok && throughStream) {
                QDataStream out(&writer);
                out << QString("new content") << QByteArray(100000, 'n');
                ok = out.status() == QDataStream::Ok;
            } else if (ok) {
                ok = writer.write(QByteArray(100000, 'n')) == 100000;
            }
            QVERIFY2(!(ok && writer.commit()), "a failed step was reported as done");
            QCOMPARE(writer.failure(), qt_error_string(error));
            QVERIFY2(writer.failureText().contains(target) && writer.failureText().contains(qt_error_string(error)),
                     qPrintable(writer.failureText()));
        }
        QCOMPARE(readAll(target), QByteArray("old content"));
        QCOMPARE(entries(folder()), QStringList{"kept.cfg"});
    }

    // A large file is put on the disk while the caller's window turns: its turn is called
    // until the system is done (at least once), and commit() then puts the file in place. A
    // writer that failed before is left as it was: its commit still refuses, the target keeps
    // what it held.
    void syncAheadTurnsThenCommits_data()
    {
        QTest::addColumn<bool>("failedWrite");
        QTest::newRow("written") << false;
        QTest::newRow("a write failed") << true;
    }
    void syncAheadTurnsThenCommits()
    {
        QFETCH(bool, failedWrite);
        const QString target = folder() + "/pages.html";
        QVERIFY(writeAll(target, "old pages"));
        const QByteArray content(8 * 1024 * 1024, 'p');
        int turns = 0;
        {
            std::unique_ptr<FailingStep> failing;
            if (failedWrite)
                failing = std::make_unique<FailingStep>(CheckedFileWriter::StepWrite, ENOSPC);
            CheckedFileWriter writer(target);
            QVERIFY(writer.open());
            QCOMPARE(writer.write(content) == content.size(), !failedWrite);
            writer.syncAhead([&turns] { ++turns; });
            QCOMPARE(writer.commit(), !failedWrite);
        }
        QCOMPARE(turns > 0, !failedWrite);
        QCOMPARE(readAll(target), failedWrite ? QByteArray("old pages") : content);
        QCOMPARE(entries(folder()), QStringList{"pages.html"});
    }

    // On a file system that is really full: the cut-short write is seen and the old file stays.
    void fullDiskKeepsTheOldFile()
    {
        FullDisk disk(folder());
        if (!disk.mounted())
            QSKIP("no right to mount a small file system here; the failing steps above stand in");
        const QString target = folder() + "/kept.cfg";
        QVERIFY(writeAll(target, "old content"));
        QVERIFY2(disk.fill(), "the small file system never filled up");
        QString reason;
        QVERIFY(!CheckedFileWriter::writeFile(target, QByteArray(20000, 'n'), &reason));
        QCOMPARE(reason, qt_error_string(ENOSPC));
        QCOMPARE(readAll(target), QByteArray("old content"));
        QCOMPARE(entries(folder()), (QStringList{"filler", "kept.cfg"}));
    }

    void replacesWholeKeepingMode()
    {
        const QString target = folder() + "/file.txt";
        QVERIFY(writeAll(target, "old"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QString reason;
        QVERIFY2(CheckedFileWriter::writeFile(target, "new", &reason), qPrintable(reason));
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(modeOf(target), 0640);
        QCOMPARE(entries(folder()), QStringList{"file.txt"});
    }

    void links_data()
    {
        QTest::addColumn<int>("handling");
        QTest::addColumn<bool>("linkStays");
        QTest::newRow("followed") << int(CheckedFileWriter::FollowLink) << true;
        QTest::newRow("replaced") << int(CheckedFileWriter::ReplaceLink) << false;
    }

    void links()
    {
        QFETCH(int, handling);
        QFETCH(bool, linkStays);
        const QString pointed = folder() + "/pointed.txt";
        const QString link = folder() + "/link.txt";
        QVERIFY(writeAll(pointed, "pointed"));
        QVERIFY(QFile::link(pointed, link));
        QVERIFY(CheckedFileWriter::writeFile(link, "new", nullptr, CheckedFileWriter::LinkHandling(handling)));
        QCOMPARE(QFileInfo(link).isSymLink(), linkStays);
        QCOMPARE(readAll(link), QByteArray("new"));
        QCOMPARE(readAll(pointed), linkStays ? QByteArray("new") : QByteArray("pointed"));
    }

    // A link on the way to the file is followed only where the user (or the system) made it:
    // another user's link under the name, in its chain or as a folder on the way, is refused with
    // the reason, whoever owns the folder it lies in, and the file it points to stays as it was.
    void linksOfOtherUsers_data()
    {
        QTest::addColumn<QString>("where");     // "name", "chain" or "folder": where the link is
        QTest::addColumn<int>("linkOwner");
        QTest::addColumn<int>("folderOwner");   // of the folder the link lies in
        QTest::addColumn<bool>("followed");
        const int user = int(::geteuid());
        const int other = 65534;
        QTest::newRow("the user's link") << "name" << user << user << true;
        QTest::newRow("the user's link in another user's folder") << "name" << user << other << true;
        QTest::newRow("another user's link") << "name" << other << user << false;
        QTest::newRow("another user's link in their own folder") << "name" << other << other << false;
        QTest::newRow("another user's link in a chain of the user's") << "chain" << other << user << false;
        QTest::newRow("another user's link as a folder on the way") << "folder" << other << user << false;
    }

    void linksOfOtherUsers()
    {
        QFETCH(QString, where);
        QFETCH(int, linkOwner);
        QFETCH(int, folderOwner);
        QFETCH(bool, followed);
        const QString mine = m_dir.path() + "/own/mine.txt";
        QVERIFY(QDir().mkpath(m_dir.path() + "/own"));
        QVERIFY(writeAll(mine, "mine"));
        const QString shared = m_dir.path() + "/shared";
        QDir(shared).removeRecursively();
        QVERIFY(QDir().mkpath(shared));
        QString link = shared + "/export.csv";
        QString target = link;
        if (where == "name") {
            QVERIFY(QFile::link(mine, link));
        } else if (where == "chain") {
            QVERIFY(QFile::link(shared + "/middle", target));
            link = shared + "/middle";
            QVERIFY(QFile::link(mine, link));
        } else {
            link = shared + "/sub";
            QVERIFY(QFile::link(m_dir.path() + "/own", link));
            target = link + "/mine.txt";
        }
        const QByteArray linkName = QFile::encodeName(link);
        QCOMPARE(::lchown(linkName.constData(), uid_t(linkOwner), gid_t(-1)), 0);
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), uid_t(folderOwner), gid_t(-1)), 0);

        QCOMPARE(CheckedFileWriter::foreignLink(target), followed ? QString() : link);
        CheckedFileWriter writer(target);
        if (followed) {
            QVERIFY2(writer.open() && writer.write("new") == 3 && writer.commit(), qPrintable(writer.failureText()));
            QCOMPARE(readAll(mine), QByteArray("new"));
        } else {
            QVERIFY2(!writer.open(), "another user's link was followed");
            QCOMPARE(writer.failure(), CheckedFileWriter::foreignLinkText(link));
            QCOMPARE(writer.failurePath(), link);
            // The reason names the link's maker.
            QVERIFY2(writer.failure().contains("(nobody)"), qPrintable(writer.failure()));
            QString reason;
            QVERIFY(!CheckedFileWriter::writeFile(target, "new", &reason));
            QCOMPARE(reason, CheckedFileWriter::foreignLinkText(link));
            QCOMPARE(readAll(mine), QByteArray("mine"));
            QCOMPARE(entries(m_dir.path() + "/own"), QStringList{"mine.txt"});
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A writer dropped without commit, and a file put in place by another writer (a printer).
    void uncommittedAndPutInPlace()
    {
        const QString target = folder() + "/report.pdf";
        QVERIFY(writeAll(target, "old"));
        {
            CheckedFileWriter writer(target);
            QVERIFY(writer.open());
            QVERIFY(writer.write("half") == 4);
        }
        QCOMPARE(entries(folder()), QStringList{"report.pdf"});

        const QString part = folder() + "/.report.pdf.part";
        QVERIFY(writeAll(part, "printed"));
        {
            FailingStep failing(CheckedFileWriter::StepSync, EIO);
            QString reason;
            QVERIFY(!CheckedFileWriter::putInPlace(part, target, &reason));
            QCOMPARE(reason, qt_error_string(EIO));
        }
        QCOMPARE(readAll(target), QByteArray("old"));
        QCOMPARE(entries(folder()), QStringList{"report.pdf"});
        QVERIFY(writeAll(part, "printed"));
        QVERIFY(CheckedFileWriter::putInPlace(part, target));
        QCOMPARE(readAll(target), QByteArray("printed"));
        QCOMPARE(entries(folder()), QStringList{"report.pdf"});
    }

    // The file beside the target shows to nobody the target does not from the moment it exists:
    // whoever opens it then keeps reading what is written to it. Even with a process mask that
    // lets every new file be read by anyone.
    void partFileModeAtCreation_data()
    {
        QTest::addColumn<int>("targetMode"); // -1: no target yet
        QTest::addColumn<bool>("makePrivate");
        QTest::addColumn<int>("widest");     // the widest mode the file may have at any time
        QTest::addColumn<int>("finalMode");
        QTest::newRow("the owner's alone") << 0600 << false << 0600 << 0600;
        QTest::newRow("the group may read") << 0640 << false << 0640 << 0640;
        QTest::newRow("anyone may read, kept private") << 0644 << true << 0600 << 0600;
        QTest::newRow("new, kept private") << -1 << true << 0600 << 0600;
    }

    void partFileModeAtCreation()
    {
        QFETCH(int, targetMode);
        QFETCH(bool, makePrivate);
        QFETCH(int, widest);
        QFETCH(int, finalMode);
        const QString target = folder() + "/settings.cfg";
        if (targetMode >= 0) {
            QVERIFY(writeAll(target, "old"));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(targetMode)) == 0);
        }
        FileMask mask(0);
        int seen = -2;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step step, const QString &) {
                if (step == CheckedFileWriter::StepOpen)
                    seen = modeOf(partFileOf(target));
                return 0;
            });
        CheckedFileWriter writer(target);
        if (makePrivate)
            QVERIFY(writer.setPrivate());
        const bool opened = writer.open();
        CheckedFileWriter::setStepHook(previous);
        QVERIFY2(opened, qPrintable(writer.failureText()));
        QVERIFY2(seen >= 0, "no file beside the target when it was created");
        QVERIFY2((seen & ~widest) == 0, qPrintable(QString::number(seen, 8) + " at creation"));
        QVERIFY(writer.write("secret") == 6);
        QVERIFY(writer.commit());
        QCOMPARE(modeOf(target), finalMode);
    }

    // Only a regular file the user may write is replaced; the reason says why another is not.
    // A link to a regular file gets the new content (links() above).
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "read-only" << CheckedFileWriter::readOnlyFileText();
        QTest::newRow("named pipe") << "fifo" << CheckedFileWriter::notRegularFileText();
        QTest::newRow("link to a named pipe") << "link to fifo" << CheckedFileWriter::notRegularFileText();
        QTest::newRow("device node") << "device" << CheckedFileWriter::notRegularFileText();
        QTest::newRow("link to a device node") << "link to device" << CheckedFileWriter::notRegularFileText();
        QTest::newRow("link to nothing") << "link to nothing" << CheckedFileWriter::danglingLinkText();
    }

    void refusedTargets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString node = folder() + "/node";
        QByteArray nodeName = QFile::encodeName(node);
        if (kind == "read-only") {
            QVERIFY(writeAll(node, "protected"));
            QVERIFY(::chmod(nodeName.constData(), 0444) == 0);
        } else if (kind.endsWith("fifo")) {
            QVERIFY(::mkfifo(nodeName.constData(), 0644) == 0);
        } else if (kind.endsWith("nothing")) {
            // Where the link points: another folder, which must stay empty.
            QVERIFY(QDir().mkpath(m_dir.path() + "/other"));
            node = m_dir.path() + "/other/node";
            nodeName = QFile::encodeName(node);
        } else if (::mknod(nodeName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("no right to make a device node here");
        }
        const bool nodeExists = !kind.endsWith("nothing");
        struct stat before {};
        QVERIFY(!nodeExists || ::lstat(nodeName.constData(), &before) == 0);
        const QString target = kind.startsWith("link") ? folder() + "/export.csv" : node;
        if (target != node)
            QVERIFY(QFile::link(node, target));

        CheckedFileWriter writer(target);
        QVERIFY2(!writer.open(), "the writer took a target it must not replace");
        QCOMPARE(writer.failure(), reason);
        QVERIFY(writer.failureText().contains(target));
        QString written;
        QVERIFY(!CheckedFileWriter::writeFile(target, "new", &written));
        QCOMPARE(written, reason);

        struct stat after {};
        QCOMPARE(::lstat(nodeName.constData(), &after) == 0, nodeExists);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (!nodeExists)
            QCOMPARE(entries(m_dir.path() + "/other"), QStringList());
        if (kind == "read-only")
            QCOMPARE(readAll(node), QByteArray("protected"));
        QCOMPARE(QFileInfo(target).isSymLink(), target != node);
        QVERIFY2(partFileOf(target).isEmpty() && partFileOf(node).isEmpty(), "a file was left beside the target");
    }

    // A write of a target removes what killed writers of that target left beside it: its own
    // names only, regular files only, and none a living writer still holds.
    void leftoversRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // "file", "link", "folder", "held"
        QTest::addColumn<bool>("removed");
        QTest::newRow("a killed write's file") << ".report.pdf.3fa9c1.part" << "file" << true;
        QTest::newRow("one an earlier version named") << ".report.pdf.a1.part" << "file" << true;
        QTest::newRow("held by a writer at work") << "" << "held" << false;
        QTest::newRow("another target's") << ".other.pdf.3fa9c1.part" << "file" << false;
        QTest::newRow("no random part") << ".report.pdf.part" << "file" << false;
        QTest::newRow("not hexadecimal") << ".report.pdf.3fa9cz.part" << "file" << false;
        QTest::newRow("too long a random part") << ".report.pdf.3fa9c10.part" << "file" << false;
        QTest::newRow("not hidden") << "report.pdf.3fa9c1.part" << "file" << false;
        QTest::newRow("more after it") << ".report.pdf.3fa9c1.part.bak" << "file" << false;
        QTest::newRow("a link of that name") << ".report.pdf.3fa9c1.part" << "link" << false;
        QTest::newRow("a folder of that name") << ".report.pdf.3fa9c1.part" << "folder" << false;
    }

    void leftoversRemoved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString target = folder() + "/report.pdf";
        QVERIFY(writeAll(target, "old"));
        const QString elsewhere = m_dir.path() + "/elsewhere";
        QVERIFY(writeAll(elsewhere, "not the writer's"));
        CheckedFileWriter living(target);
        QString planted = folder() + "/" + name;
        if (kind == "held") {
            QVERIFY(living.open());
            QVERIFY(living.write("living") == 6);
            planted = living.temporaryPath();
        } else if (kind == "link") {
            QVERIFY(QFile::link(elsewhere, planted));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(planted + "/inside"));
        } else {
            QVERIFY(writeAll(planted, "left by a kill"));
        }

        QString reason;
        QVERIFY2(CheckedFileWriter::writeFile(target, "new", &reason), qPrintable(reason));
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(QFileInfo(planted).exists() || QFileInfo(planted).isSymLink(), !removed);
        QCOMPARE(readAll(elsewhere), QByteArray("not the writer's"));
        if (kind == "held") {
            QVERIFY2(living.commit(), qPrintable(living.failureText()));
            QCOMPARE(readAll(target), QByteArray("living"));
        }
        QStringList expected{"report.pdf"};
        if (!removed)
            expected.append(name.isEmpty() ? QStringList() : QStringList{name});
        if (kind == "held")
            expected = QStringList{"report.pdf"};
        expected.sort();
        QCOMPARE(entries(folder()), expected);
    }

    // Where the file system refuses locks nothing tells a living writer's file from a killed
    // one's but how long nothing has written to it: a part file under the target's own names,
    // regular and this user's, goes after twelve hours; a younger one, another user's and a
    // link stay. So does a collection save's file a killed save left, with the next copy of the
    // previous version it made.
    void leftoversWhereLocksAreRefused_data()
    {
        QTest::addColumn<QString>("kind"); // "file", "another user's", "link"
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a day old") << "file" << 24 << true;
        QTest::newRow("just over twelve hours") << "file" << 13 << true;
        QTest::newRow("eleven hours old") << "file" << 11 << false;
        QTest::newRow("written just now") << "file" << 0 << false;
        QTest::newRow("another user's, a day old") << "another user's" << 24 << false;
        QTest::newRow("a link, a day old") << "link" << 24 << false;
        // A collection's save, under the name only it knew, with the next previous version it made.
        QTest::newRow("a killed save's file, a day old") << "save" << 24 << true;
        QTest::newRow("a save's file, eleven hours old") << "save" << 11 << false;
        QTest::newRow("a save's file written just now") << "save" << 0 << false;
    }

    void leftoversWhereLocksAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, ageHours);
        QFETCH(bool, removed);
        const bool save = kind == "save";
        const QString target = folder() + (save ? "/coll.znt" : "/report.pdf");
        QVERIFY(writeAll(target, "old"));
        const QString planted = save ? target + ".3fa9c1.tmp" : folder() + "/.report.pdf.3fa9c1.part";
        const QString nextPrevious = target + ".000.3fa9c1.next";
        const QString elsewhere = m_dir.path() + "/elsewhere";
        QVERIFY(writeAll(elsewhere, "not the writer's"));
        if (kind == "link")
            QVERIFY(QFile::link(elsewhere, planted));
        else
            QVERIFY(writeAll(planted, "left by a kill"));
        if (save)
            QVERIFY(writeAll(nextPrevious, "old"));
        if (kind == "another user's") {
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 12345, 12345), 0);
        }
        const struct timespec times[2] = {{::time(nullptr) - ageHours * 3600, 0}, {::time(nullptr) - ageHours * 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(planted).constData(), times, AT_SYMLINK_NOFOLLOW), 0);

        RefusingLocks noLocks;
        if (save) {
            CheckedFileWriter writer(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
            QVERIFY2(writer.open() && writer.write("new") == 3 && writer.commit(), qPrintable(writer.failureText()));
            QCOMPARE(readAll(target + CheckedFileWriter::kPreviousSuffix), QByteArray("old"));
            QCOMPARE(QFileInfo::exists(nextPrevious), !removed);
        } else {
            QString reason;
            QVERIFY2(CheckedFileWriter::writeFile(target, "new", &reason), qPrintable(reason));
        }
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(QFileInfo(planted).exists() || QFileInfo(planted).isSymLink(), !removed);
        QCOMPARE(readAll(elsewhere), QByteArray("not the writer's"));
    }

    // Writing many files into one folder reads the folder for leftovers once, however many
    // files it holds: the writer's cost per file does not grow with the folder.
    void folderReadOnceForManyWrites_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("an empty folder") << 0;
        QTest::newRow("a folder of 3,000 files") << 3000;
    }

    void folderReadOnceForManyWrites()
    {
        QFETCH(int, held);
        for (int i = 0; i < held; ++i)
            QVERIFY(writeAll(folder() + QString("/held%1.jpg").arg(i), "x"));
        const int written = 60;
        FolderReadings readings(folder());
        QVERIFY(readings.watching());
        for (int i = 0; i < written; ++i) {
            QString reason;
            QVERIFY2(CheckedFileWriter::writeFile(folder() + QString("/new%1.html").arg(i), "page", &reason),
                     qPrintable(reason));
        }
        QVERIFY2(readings.count() <= 1, qPrintable(QString("%1 files written read their folder %2 times")
                                                       .arg(written)
                                                       .arg(readings.count())));
        QCOMPARE(entries(folder()).size(), held + written);
    }

    // Read once, the folder still gives up what a killed writer left after that: the file a
    // writer of this process leaves when stopped as a kill would stop it, and the leftovers of
    // a folder made again under the same name (another folder, whatever number the disk gives
    // it), go at the next write of their target.
    void leftoversFoundAfterTheFolderWasRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("left by a writer stopped after the reading") << "stopped";
        QTest::newRow("in a folder made again under the name") << "made again";
    }

    void leftoversFoundAfterTheFolderWasRead()
    {
        QFETCH(QString, how);
        const QString target = folder() + "/report.pdf";
        QVERIFY(CheckedFileWriter::writeFile(folder() + "/first.html", "read the folder"));
        QString left;
        if (how == "stopped") {
            const CheckedFileWriter::StepHook previous = CheckedFileWriter::setStepHook(
                [](CheckedFileWriter::Step s, const QString &) { return s == CheckedFileWriter::StepWrite ? CheckedFileWriter::kStop : 0; });
            CheckedFileWriter stopped(target);
            const bool opened = stopped.open();
            stopped.write("cut");
            CheckedFileWriter::setStepHook(previous);
            QVERIFY(opened && stopped.stopped());
            left = partFileOf(target);
            QVERIFY2(!left.isEmpty(), "the stopped writer left no file");
        } else {
            for (int round = 0; round < 4; ++round) {
                QVERIFY(QDir(folder()).removeRecursively());
                QVERIFY(QDir().mkpath(folder()));
                QVERIFY(CheckedFileWriter::writeFile(folder() + "/first.html", "read the folder"));
            }
            QVERIFY(QDir(folder()).removeRecursively());
            QVERIFY(QDir().mkpath(folder()));
            left = folder() + "/.report.pdf.3fa9c1.part";
            QVERIFY(writeAll(left, "left by a kill"));
        }
        QString reason;
        QVERIFY2(CheckedFileWriter::writeFile(target, "new", &reason), qPrintable(reason));
        QCOMPARE(readAll(target), QByteArray("new"));
        QVERIFY2(!QFileInfo::exists(left), qPrintable(left));
    }

    // Tells the writer's unfinished names from every other, for those who clear a folder up.
    void partNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<bool>("isPart");
        QTest::newRow("of the target") << ".journal.0a9f3c.part" << "journal" << true;
        QTest::newRow("of any target") << ".journal.0a9f3c.part" << "" << true;
        QTest::newRow("of another target") << ".journal.0a9f3c.part" << "file.znt" << false;
        QTest::newRow("a name with dots") << ".a.b.c.0a9f3c.part" << "a.b.c" << true;
        QTest::newRow("a name like a pattern") << ".a+b.0a9f3c.part" << "a+b" << true;
        QTest::newRow("pattern letters taken as letters") << ".aab.0a9f3c.part" << "a+b" << false;
        QTest::newRow("the target itself") << "journal" << "journal" << false;
        QTest::newRow("upper case digits") << ".journal.0A9F3C.part" << "journal" << false;
        QTest::newRow("a path") << "w/.journal.0a9f3c.part" << "journal" << false;
    }

    void partNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, targetName);
        QFETCH(bool, isPart);
        QCOMPARE(CheckedFileWriter::isPartName(fileName, targetName), isPart);
    }

    // The new content is under the name once renamed, but a folder whose entries may not reach
    // the disk is no write made sure of: commit says so, with the folder and the reason.
    void folderSyncFailureIsAFailure()
    {
        const QString target = folder() + "/list.csv";
        QVERIFY(writeAll(target, "old"));
        FailingStep failing(CheckedFileWriter::StepSyncFolder, EIO);
        CheckedFileWriter writer(target);
        QVERIFY(writer.open());
        QCOMPARE(writer.write("new"), qint64(3));
        QVERIFY2(!writer.commit(), "a write whose folder did not reach the disk was called done");
        QCOMPARE(writer.failure(), qt_error_string(EIO));
        QCOMPARE(writer.failurePath(), folder());
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(entries(folder()), QStringList{"list.csv"});
    }

    // Two programs save one collection. The one that comes second while the first writes (at
    // each of the first one's steps) finds the first one's file held and gives way with the
    // reason; a program that keeps no lock and puts its own file under the name every save had
    // in earlier versions ("<name>.tmp") meanwhile takes nothing of the first one's, which
    // saves. Never is a file that is not the writer's own put under the name, nor a save that
    // did not go in called done.
    void collectionWritersNeverTakeEachOthersFile_data()
    {
        QTest::addColumn<CheckedFileWriter::Step>("step"); // of the first writer
        QTest::addColumn<bool>("otherLocks");              // the other is a writer that locks
        QTest::newRow("another save, once the file is made") << CheckedFileWriter::StepOpen << true;
        QTest::newRow("another save, while it writes") << CheckedFileWriter::StepWrite << true;
        QTest::newRow("another save, before the sync") << CheckedFileWriter::StepSync << true;
        QTest::newRow("a program without locks, while it writes") << CheckedFileWriter::StepWrite << false;
        QTest::newRow("a program without locks, before the sync") << CheckedFileWriter::StepSync << false;
    }

    void collectionWritersNeverTakeEachOthersFile()
    {
        QFETCH(CheckedFileWriter::Step, step);
        QFETCH(bool, otherLocks);
        const QString target = folder() + "/coll.znt";
        const QString tmp = target + CheckedFileWriter::kTemporarySuffix;
        QVERIFY(writeAll(target, "saved last"));
        QVERIFY(writeAll(target + CheckedFileWriter::kPreviousSuffix, "saved before"));

        bool otherCame = false;
        bool otherSaved = false;
        QString otherFailure;
        QString otherPath;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &) {
                if (s != step || otherCame)
                    return 0;
                otherCame = true;
                if (otherLocks) {
                    CheckedFileWriter other(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
                    otherSaved = other.open() && other.write("the second save") == 15 && other.commit();
                    otherFailure = other.failure();
                    otherPath = other.failurePath();
                } else {
                    QFile::remove(tmp);
                    writeAll(tmp, "the other program's");
                }
                return 0;
            });
        CheckedFileWriter first(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
        const bool firstSaved = first.open() && first.write("the first save") == 14 && first.commit();
        CheckedFileWriter::setStepHook(previous);

        QVERIFY(otherCame);
        QVERIFY2(firstSaved, qPrintable(first.failureText()));
        QCOMPARE(readAll(target), QByteArray("the first save"));
        QCOMPARE(readAll(target + CheckedFileWriter::kPreviousSuffix), QByteArray("saved last"));
        if (otherLocks) {
            QVERIFY2(!otherSaved, "the second save was called done");
            QCOMPARE(otherFailure, CheckedFileWriter::busyText());
            // The first one's file, under a name only it knew.
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(target) + "\\.[0-9a-f]{6}\\.tmp$")
                         .match(otherPath)
                         .hasMatch(),
                     qPrintable(otherPath));
            QCOMPARE(entries(folder()), (QStringList{"coll.znt", "coll.znt.000"}));
        } else {
            // The other program's file is its own to put in place or remove.
            QCOMPARE(readAll(tmp), QByteArray("the other program's"));
            QCOMPARE(entries(folder()), (QStringList{"coll.znt", "coll.znt.000", "coll.znt.tmp"}));
        }
    }

    // Two programs save one collection where the file system keeps no locks, so that neither
    // sees the other: the second comes at a step of the first one's commit, opening its file and
    // writing half of it there (and going on once the first has ended), or saving whole there.
    // Each writes under a name only it knows, and puts its file under the collection's name
    // only over the file it kept as the previous version: the one that says saved last is the
    // one under the name, one that said saved before is the previous version, and one that
    // gives way says why. The name never holds a half-written file, nor is a save that is in no
    // file called done.
    void savesInterleavedWithoutLocks_data()
    {
        QTest::addColumn<CheckedFileWriter::Step>("step"); // of the first save's commit
        QTest::addColumn<bool>("secondWhole");             // the second saves whole at the step
        QTest::addColumn<QByteArray>("underName");
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<bool>("firstSaved");
        QTest::addColumn<bool>("secondSaved");
        const QByteArray first = "the first save";
        const QByteArray second = "the second save";
        const QByteArray last = "saved last";
        QTest::newRow("the second opens at the first one's rename") << CheckedFileWriter::StepRename << false << second
                                                                    << first << true << true;
        QTest::newRow("the second saves before the previous version is linked")
            << CheckedFileWriter::StepLinkPrevious << true << first << second << true << true;
        QTest::newRow("the second saves before the previous version is kept")
            << CheckedFileWriter::StepKeepPrevious << true << second << last << false << true;
        QTest::newRow("the second saves at the first one's rename") << CheckedFileWriter::StepRename << true << second
                                                                    << last << false << true;
        QTest::newRow("the second saves right after the first one's rename")
            << CheckedFileWriter::StepSyncFolder << true << second << first << false << true;
    }

    void savesInterleavedWithoutLocks()
    {
        QFETCH(CheckedFileWriter::Step, step);
        QFETCH(bool, secondWhole);
        QFETCH(QByteArray, underName);
        QFETCH(QByteArray, previous);
        QFETCH(bool, firstSaved);
        QFETCH(bool, secondSaved);
        const QString target = folder() + "/coll.znt";
        QVERIFY(writeAll(target, "saved last"));
        QVERIFY(writeAll(target + CheckedFileWriter::kPreviousSuffix, "saved before"));
        RefusingLocks noLocks;

        const QByteArray secondContent = "the second save";
        CheckedFileWriter second(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
        bool secondCame = false;
        bool secondDone = false;
        const CheckedFileWriter::StepHook hook =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &) {
                if (s != step || secondCame)
                    return 0;
                secondCame = true;
                if (!second.open() || second.write(secondContent.left(7)) != 7)
                    return 0;
                if (secondWhole)
                    secondDone = second.write(secondContent.mid(7)) == secondContent.size() - 7 && second.commit();
                return 0;
            });
        CheckedFileWriter first(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
        const bool firstDone = first.open() && first.write("the first save") == 14 && first.commit();
        QVERIFY(secondCame);
        if (!secondWhole)
            secondDone = second.write(secondContent.mid(7)) == secondContent.size() - 7 && second.commit();
        CheckedFileWriter::setStepHook(hook);

        QCOMPARE(firstDone, firstSaved);
        QCOMPARE(secondDone, secondSaved);
        for (const CheckedFileWriter *writer : {&first, &second}) {
            if (writer->failure().isEmpty())
                continue;
            QCOMPARE(writer->failure(), CheckedFileWriter::busyText());
            QCOMPARE(writer->failurePath(), target);
        }
        QCOMPARE(readAll(target), underName);
        QCOMPARE(readAll(target + CheckedFileWriter::kPreviousSuffix), previous);
        QCOMPARE(entries(folder()), (QStringList{"coll.znt", "coll.znt.000"}));
    }

    // On a file system that refuses locks (ENOLCK), every kind of write goes through, and none
    // leaves a file of its own beside the target, however often it runs.
    void writesWhereLocksAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("exists");
        QTest::newRow("a new file") << "file" << false;
        QTest::newRow("a file replaced") << "file" << true;
        QTest::newRow("a private file") << "private" << true;
        QTest::newRow("a collection's save") << "collection" << true;
        QTest::newRow("a collection's first save") << "collection" << false;
        QTest::newRow("a write that fails") << "failing" << true;
    }

    void writesWhereLocksAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, exists);
        const QString target = folder() + "/settings.cfg";
        if (exists)
            QVERIFY(writeAll(target, "old"));
        const bool collection = kind == "collection";
        const bool failing = kind == "failing";
        RefusingLocks noLocks;
        for (int round = 1; round <= 3; ++round) {
            const QByteArray content = "round " + QByteArray::number(round);
            std::unique_ptr<FailingStep> fails;
            if (failing)
                fails = std::make_unique<FailingStep>(CheckedFileWriter::StepSync, ENOSPC);
            CheckedFileWriter writer(target, CheckedFileWriter::FollowLink,
                                     collection ? CheckedFileWriter::KeepPrevious : CheckedFileWriter::PartFile);
            if (kind == "private")
                QVERIFY(writer.setPrivate());
            const bool written = writer.open() && writer.write(content) == content.size() && writer.commit();
            QCOMPARE(written, !failing);
            if (failing) {
                QCOMPARE(writer.failure(), qt_error_string(ENOSPC));
                QCOMPARE(readAll(target), QByteArray("old"));
            } else {
                QCOMPARE(readAll(target), content);
            }
            if (kind == "private")
                QCOMPARE(modeOf(target), 0600);
        }
        QStringList expected{"settings.cfg"};
        if (collection)
            expected.append("settings.cfg.000");
        QCOMPARE(entries(folder()), expected);
    }

    // A copy to a name that must be free lands there whole or not at all, and never over
    // anything: a file, a link (also to nothing) or a folder already under the name stays as it
    // is, and so does one that appears there while the copy is written; the copy then fails with
    // EEXIST and leaves nothing beside the name. Under a free name it takes the source's mode.
    void copyToNewFileNeverReplaces_data()
    {
        QTest::addColumn<QString>("there"); // what stands under the name: before the copy, or from its rename on
        QTest::newRow("free") << "";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a file") << "link";
        QTest::newRow("a link to nothing") << "dangling";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file arriving at the rename") << "file at rename";
    }

    void copyToNewFileNeverReplaces()
    {
        QFETCH(QString, there);
        const QString source = folder() + "/source.jpg";
        const QString target = folder() + "/out/picture.jpg";
        const QString elsewhere = folder() + "/elsewhere";
        QVERIFY(QDir().mkpath(folder() + "/out"));
        const QByteArray picture(3 * 64 * 1024 + 7, 'p');
        QVERIFY(writeAll(source, picture));
        QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0640), 0);
        QVERIFY(writeAll(elsewhere, "elsewhere"));
        if (there == "file")
            QVERIFY(writeAll(target, "the user's own"));
        else if (there == "link")
            QVERIFY(QFile::link(elsewhere, target));
        else if (there == "dangling")
            QVERIFY(QFile::link(folder() + "/nothing", target));
        else if (there == "folder")
            QVERIFY(QDir().mkpath(target));
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step step, const QString &) {
                if (there == "file at rename" && step == CheckedFileWriter::StepRename)
                    writeAll(target, "arrived meanwhile");
                return 0;
            });
        QString reason;
        const bool copied = CheckedFileWriter::copyToNewFile(source, target, &reason);
        CheckedFileWriter::setStepHook(previous);

        QCOMPARE(copied, there.isEmpty());
        QCOMPARE(entries(folder() + "/out"), QStringList{"picture.jpg"});
        QCOMPARE(readAll(elsewhere), QByteArray("elsewhere"));
        QVERIFY(!QFileInfo::exists(folder() + "/nothing"));
        if (there.isEmpty()) {
            QCOMPARE(readAll(target), picture);
            QCOMPARE(modeOf(target), 0640);
            return;
        }
        QCOMPARE(reason, qt_error_string(EEXIST));
        if (there.startsWith("file"))
            QCOMPARE(readAll(target), QByteArray(there == "file" ? "the user's own" : "arrived meanwhile"));
        QCOMPARE(QFileInfo(target).isSymLink(), there == "link" || there == "dangling");
        QCOMPARE(QFileInfo(target).isDir(), there == "folder");
    }

    // A batch of new files: every step it takes, run, failed or stopped as a kill, leaves each
    // name holding nothing or its whole file, never another's file replaced; a stopped batch's
    // part files go with the next write of their names. One sync of the content and one of the
    // folder serve the whole batch.
    void batchSteps_data()
    {
        QTest::addColumn<CheckedFileWriter::Step>("step");
        QTest::addColumn<QString>("at");         // the file the step is acted on at ("" for the batch's own steps)
        QTest::addColumn<int>("action");         // 0, an errno, kStop, or EEXIST: another program takes the name then
        QTest::addColumn<QString>("placed");     // the names holding this batch's files afterwards
        QTest::addColumn<bool>("committed");
        const int stop = CheckedFileWriter::kStop;
        using W = CheckedFileWriter;
        QTest::newRow("all go through") << W::StepSync << "" << 0 << "abc" << true;
        QTest::newRow("killed at the open of b") << W::StepOpen << "b" << stop << "" << false;
        QTest::newRow("killed at a write of c") << W::StepWrite << "c" << stop << "" << false;
        QTest::newRow("killed at the sync") << W::StepSync << "" << stop << "" << false;
        QTest::newRow("killed at the rename of b") << W::StepRename << "b" << stop << "a" << false;
        QTest::newRow("killed at the folder's sync") << W::StepSyncFolder << "" << stop << "abc" << false;
        QTest::newRow("disk full at the sync") << W::StepSync << "" << ENOSPC << "" << false;
        QTest::newRow("write of b refused") << W::StepWrite << "b" << EACCES << "ac" << true;
        QTest::newRow("rename of b refused") << W::StepRename << "b" << EACCES << "ac" << true;
        QTest::newRow("b taken at its rename") << W::StepRename << "b" << EEXIST << "ac" << true;
        QTest::newRow("b taken before") << W::StepOpen << "b" << EEXIST << "ac" << true;
        QTest::newRow("folder's sync fails") << W::StepSyncFolder << "" << EIO << "" << false;
    }

    void batchSteps()
    {
        QFETCH(CheckedFileWriter::Step, step);
        QFETCH(QString, at);
        QFETCH(int, action);
        QFETCH(QString, placed);
        QFETCH(bool, committed);
        const QString out = folder() + "/pictures";
        QVERIFY(QDir().mkpath(out));
        const bool takenBefore = action == EEXIST && step == CheckedFileWriter::StepOpen;
        if (takenBefore)
            QVERIFY(writeAll(out + "/" + at, "another program's"));
        int syncs = 0;
        int folderSyncs = 0;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step now, const QString &target) {
                syncs += now == CheckedFileWriter::StepSync;
                folderSyncs += now == CheckedFileWriter::StepSyncFolder;
                const bool here = at.isEmpty() ? target == out : QFileInfo(target).fileName() == at;
                if (now != step || !here || takenBefore)
                    return 0;
                if (action == EEXIST) {
                    writeAll(target, "another program's");
                    return 0;
                }
                return action;
            });
        CheckedFileBatch batch(out);
        const QStringList names{"a", "b", "c"};
        QVector<int> indexes;
        for (const QString &name : names)
            indexes.append(batch.add(name, "whole " + name.toLatin1()));
        const bool done = batch.commit();
        CheckedFileWriter::setStepHook(previous);

        QCOMPARE(done, committed);
        QCOMPARE(batch.stopped(), action == CheckedFileWriter::kStop);
        if (!committed && action > 0)
            QVERIFY2(batch.failure().contains(qt_error_string(action)), qPrintable(batch.failure()));
        if (step == CheckedFileWriter::StepSync && action == 0) {
            QCOMPARE(syncs, 1);
            QCOMPARE(folderSyncs, 1);
        }
        const bool taken = action == EEXIST;
        for (int i = 0; i < names.size(); ++i) {
            const QString path = out + "/" + names.at(i);
            if (placed.contains(names.at(i))) {
                QCOMPARE(readAll(path), "whole " + names.at(i).toLatin1());
                if (committed)
                    QVERIFY(batch.placed(indexes.at(i)));
            } else if (taken && names.at(i) == at) {
                QCOMPARE(readAll(path), QByteArray("another program's"));
                if (!takenBefore)
                    QVERIFY(batch.taken(indexes.at(i)));
                else
                    QCOMPARE(indexes.at(i), -1);
            } else {
                QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
            }
        }
        if (action != CheckedFileWriter::kStop) {
            // Nothing of its own left beside the names.
            for (const QString &entry : entries(out))
                QVERIFY2(!CheckedFileWriter::isPartName(entry), qPrintable(entry));
            return;
        }
        // A stopped batch leaves part files only; the next write of each name removes its own.
        CheckedFileBatch again(out);
        for (const QString &name : names)
            again.add(name, "again " + name.toLatin1());
        QVERIFY(again.commit());
        QCOMPARE(entries(out), names);
        for (const QString &name : names)
            QVERIFY(readAll(out + "/" + name).endsWith(" " + name.toLatin1()));
    }

    // Where the file system refuses locks, a batch writes all the same and leaves nothing of
    // its own; it takes new files after each commit.
    void batchWhereLocksAreRefused()
    {
        RefusingLocks noLocks;
        const QString out = folder() + "/pictures";
        QVERIFY(QDir().mkpath(out));
        CheckedFileBatch batch(out);
        for (int round = 0; round < 2; ++round) {
            const QString name = QString::number(round);
            QCOMPARE(batch.add(name, name.toLatin1()), 0);
            QCOMPARE(batch.pending(), 1);
            QVERIFY(batch.commit());
            QVERIFY(batch.placed(0));
            QCOMPARE(batch.pending(), 0);
        }
        QCOMPARE(entries(out), (QStringList{"0", "1"}));
        QCOMPARE(readAll(out + "/1"), QByteArray("1"));
    }

    void renameToFreeNameNeverReplaces()
    {
        const QString from = folder() + "/a";
        const QString to = folder() + "/b";
        QVERIFY(writeAll(from, "a"));
        QVERIFY(writeAll(to, "b"));
        QVERIFY(!CheckedFileWriter::renameToFreeName(from, to));
        QCOMPARE(errno, EEXIST);
        QCOMPARE(readAll(to), QByteArray("b"));
        QVERIFY(QFile::remove(to));
        QVERIFY(CheckedFileWriter::renameToFreeName(from, to));
        QCOMPARE(readAll(to), QByteArray("a"));
    }
};

ZT_TEST_GUILESS_MAIN(TestCheckedFileWriter)
#include "tst_checkedfilewriter.moc"
