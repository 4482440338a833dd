#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "CollectionFile.h"
#include "FileUtilities.h"
#include "NamedPipe.h"
#include "RegularFile.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

namespace {

// What a reader the user reaches makes of a name; true when it took the file.
using Reader = std::function<bool(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Reader)

// Files the user names (chosen, dropped, listed among the known collections) are opened only
// when they are regular files: a named pipe is refused at once instead of waiting for a writer.
class TestRegularFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(writeAll(path("plain.txt"), "plain"));
        QVERIFY(QFile::link(path("plain.txt"), path("plain-link")));
        QVERIFY(QDir().mkpath(path("folder")));
        QVERIFY(!writeStringCollection(m_dir.path(), "coll", 2).isEmpty());
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path("picture.png")));
        QVERIFY(QDir().mkpath(path("one")));
        QVERIFY(writeAll(path("one/plain.txt"), "plain"));
    }

    void openRegularFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: opened
        QTest::newRow("regular file") << "plain.txt" << "";
        QTest::newRow("link to a regular file") << "plain-link" << "";
        QTest::newRow("folder") << "folder" << notRegularFileText();
        QTest::newRow("missing") << "missing.txt" << qt_error_string(ENOENT);
    }

    void openRegularFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFile file(path(name));
        QString why;
        QCOMPARE(::openRegularFile(file, &why), reason.isEmpty());
        QCOMPARE(why, reason);
        if (reason.isEmpty()) {
            QCOMPARE(file.openMode(), QIODevice::ReadOnly);
            QCOMPARE(file.size(), qint64(5));
            QCOMPARE(file.readAll(), QByteArray("plain"));
        }
    }

    // A named pipe, or a link to one, under a name a reader is given: refused without waiting,
    // and the same reader still takes the regular file it is meant for.
    void pipesAreRefusedAtOnce_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("file"); // what the reader takes
        QTest::addColumn<bool>("linked");  // the pipe reached through a link
        const Reader open = [](const QString &p) {
            QFile f(p);
            return ::openRegularFile(f);
        };
        const Reader head = [](const QString &p) {
            CDocHeadInfo info;
            return readDocumentHeader(p, &info, QString());
        };
        const Reader picture = [](const QString &p) { return !CStorage::readImageFile(p).isNull(); };
        const Reader whole = [](const QString &p) {
            CAppSettings settings;
            return CDataFile::fileLoadsWhole(p, &settings);
        };
        const Reader copy = [this](const QString &p) {
            const QString target = path("copy-" + QString::number(qHash(p)));
            QFile::remove(target);
            return copyFileTo(p, target);
        };
        const Reader image = [](const QString &p) { return !readRegularImage(p).isNull(); };
        const Reader icon = [](const QString &p) { return !readRegularIcon(p).isNull(); };
        const Reader merged = [this](const QString &p) {
            const QString target = path("merged-" + QString::number(qHash(p)));
            removeFolderTree(target);
            QDir().mkpath(target);
            copyFolderContents(QFileInfo(p).path(), target, false);
            return QFileInfo(target + "/" + QFileInfo(p).fileName()).isFile();
        };
        QTest::newRow("the opener") << open << "plain.txt" << false;
        QTest::newRow("the opener, through a link") << open << "plain.txt" << true;
        QTest::newRow("a collection's head (known collections, added ones)") << head << "coll.znt" << false;
        QTest::newRow("a picture (image manager, pictures dropped, custom icons)") << picture << "picture.png" << false;
        QTest::newRow("a collection read whole (leftover copies, backups)") << whole << "coll.znt" << false;
        QTest::newRow("a file copied (backups, folder copies)") << copy << "plain.txt" << false;
        QTest::newRow("a picture of the program or a card background") << image << "picture.png" << false;
        QTest::newRow("a picture through a link") << image << "picture.png" << true;
        QTest::newRow("an icon of the program") << icon << "picture.png" << false;
        QTest::newRow("a folder's files merged (templates, parsers, samples)") << merged << "one/plain.txt" << false;
    }

    void pipesAreRefusedAtOnce()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, file);
        QFETCH(bool, linked);
        QVERIFY(reader(path(file)));

        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe");
        NamedPipe pipe(fifo);
        QVERIFY(pipe.made());
        QString name = fifo;
        if (linked) {
            name = dir.filePath("to-pipe");
            QVERIFY(QFile::link(fifo, name));
        }
        QVERIFY(!reader(name));
        QVERIFY2(!pipe.released(), "the reader waited on the pipe for a writer");
    }

    // A file read whole is read up to its bound, whatever size it claims: one of the system's
    // says 0 and never ends.
    void readBoundedFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused as too large
        QTest::newRow("within the bound") << path("plain.txt") << qint64(5) << QByteArray("plain");
        QTest::newRow("over the bound") << path("plain.txt") << qint64(4) << QByteArray();
        QTest::newRow("claims 0, never ends") << QString("/proc/self/pagemap") << qint64(3 << 20) << QByteArray();
    }

    void readBoundedFile()
    {
        QFETCH(QString, file);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, bytes);
        QFile f(file);
        QVERIFY(::openRegularFile(f));
        QByteArray read("left over");
        bool tooLarge = false;
        QCOMPARE(::readBoundedFile(f, limit, &read, &tooLarge), !bytes.isEmpty());
        QCOMPARE(tooLarge, bytes.isEmpty());
        QCOMPARE(read, bytes);
    }
};

ZT_TEST_GUI_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
