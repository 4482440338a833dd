#include <QtTest>

#include "CheckedFileWriter.h"
#include "FullDisk.h"
#include "ZtTestEnvironment.h"

#include <QDataStream>

#include <cerrno>
#include <sys/stat.h>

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
