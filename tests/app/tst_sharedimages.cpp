// Collection files whose names share the part before the first "." ("a.2020.znt",
// "a.2021.znt", "X.ZNT" beside "X.znt") read their pictures from one folder. Opening one says
// so, the commands that delete or replace pictures leave that folder alone, and backups copy
// the file that was asked for.
#include "OpenDocFixture.h"

#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CDBStructureDlg.h"
#include "CDBStructureDlgWin.h"

#include <QDirIterator>
#include <QImage>
#include <QPushButton>

namespace {

const QString kSharedText = QStringLiteral("This collection shares its picture folder with:");

// Every file under the folder with its content.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// A picture larger than every image size the collection settings offer.
bool writePicture(const QString &path)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return QDir().mkpath(QFileInfo(path).path()) && picture.save(path, "JPG");
}

// The one backup document file under `folder` (a backup folder holds one).
QString backupDocumentIn(const QString &folder)
{
    QDirIterator it(folder, {QStringLiteral("*.znt")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    return found.size() == 1 ? found.first() : QString();
}

} // namespace

class TestSharedImages : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;

    QString pictures() const { return m_fixture.dir() + "/a"; }

    // a.2020.znt, with a.2021.znt beside it when `sibling`, both reading "a/", which holds
    // two large pictures that neither file refers to.
    void writeCollections(bool sibling)
    {
        QVERIFY(!writeCollection(m_fixture.dir(), "a.2020", 1, 3).isEmpty());
        if (sibling)
            QVERIFY(!writeCollection(m_fixture.dir(), "a.2021", 1, 2).isEmpty());
        QVERIFY(writePicture(pictures() + "/img00000001.jpg"));
        QVERIFY(writePicture(pictures() + "/img00000002.jpg"));
    }

    void openIn(CCollector &c, const QString &name)
    {
        fillSplitters(c);
        nameDocument(c, m_fixture.dir() + "/" + name);
        c.OnOpenDoc(true);
        QVERIFY2(!c.datafile->hasNoRecords(), qPrintable(name));
    }

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init()
    {
        m_fixture.begin();
        CCollector::setDeferredStartEnabled(false);
    }
    void cleanup() { m_fixture.end(); }

    // Opening says once that the folder is shared, naming the other file; a collection
    // alone, or whose neighbours only begin alike, is opened without a word.
    void openingNamesTheOtherFile_data()
    {
        QTest::addColumn<QStringList>("beside");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("a.2020 beside a.2021") << QStringList{"a.2020", "a.2021"} << "a.2020.znt"
                                              << QStringList{"a.2021.znt"};
        QTest::newRow("a.2021 beside a.2020 and a") << QStringList{"a.2020", "a.2021", "a"} << "a.2021.znt"
                                                    << QStringList{"a.2020.znt", "a.znt"};
        QTest::newRow("a alone") << QStringList{"a"} << "a.znt" << QStringList{};
        QTest::newRow("neighbours named ab and a_b") << QStringList{"a", "ab", "a_b"} << "a.znt" << QStringList{};
    }

    void openingNamesTheOtherFile()
    {
        QFETCH(QStringList, beside);
        QFETCH(QString, opened);
        QFETCH(QStringList, named);
        for (const QString &name : beside)
            QVERIFY(!writeCollection(m_fixture.dir(), name, 1, 2).isEmpty());
        Seam seam;
        CCollector c(nullptr);
        openIn(c, opened);
        const QStringList warnings = seam.boxes.filter(kSharedText);
        if (named.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
            return;
        }
        QCOMPARE(warnings.size(), 1);
        QStringList paths;
        for (const QString &n : named)
            paths << QDir::toNativeSeparators(m_fixture.dir() + "/" + n);
        QVERIFY2(warnings.first().startsWith("Warning|" + kSharedText + "\n" + paths.join('\n') + "\n"),
                 qPrintable(warnings.first()));
    }

    // "X.ZNT" reads the pictures of "X/" as "X.znt" does.
    void upperCaseExtensionShares()
    {
        const QString lower = writeCollection(m_fixture.dir(), "X", 1, 2);
        const QString upper = m_fixture.dir() + "/X.ZNT";
        QVERIFY(QFile::copy(lower, upper));
        QCOMPARE(CDataFile::collectionsSharingImages(upper), QStringList{"X.znt"});
        QCOMPARE(CDataFile::collectionsSharingImages(lower), QStringList{"X.ZNT"});
    }

    // The commands that delete pictures or replace the folder leave a shared folder as it
    // was and say why; with the collection alone they do their work.
    void sharedFolderIsLeftAlone_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("sibling");
        for (const char *command : {"images trash", "shrink pictures", "restore backup"}) {
            QTest::addRow("%s, folder shared", command) << QString(command) << true;
            QTest::addRow("%s, collection alone", command) << QString(command) << false;
        }
    }

    void sharedFolderIsLeftAlone()
    {
        QFETCH(QString, command);
        QFETCH(bool, sibling);
        writeCollections(sibling);
        Seam seam;
        CCollector c(nullptr);
        c.settings->backupFolder = m_fixture.dir() + "/backups/";
        openIn(c, "a.2020.znt");

        QString backup;
        if (command == "restore backup") {
            QVERIFY(c.datafile->backupNow(m_fixture.dir() + "/manual"));
            backup = backupDocumentIn(m_fixture.dir() + "/manual");
            QVERIFY(!backup.isEmpty());
            // What the restore would take away.
            QVERIFY(writePicture(pictures() + "/img00000003.jpg"));
        }
        const QMap<QString, QByteArray> before = filesUnder(pictures());
        seam.boxes.clear();

        if (command == "images trash") {
            c.OnImagesTrash();
        } else if (command == "shrink pictures") {
            // Stored without a limit: the smallest size is a change.
            c.datafile->doc.imageSize = QSize();
            ModalSeam::Handler answer = ModalSeam::install(ModalSeam::Handler());
            ModalSeam::install([&](const ModalSeam::Request &r) {
                if (auto *win = qobject_cast<CDBStructureDlgWin *>(r.dialog)) {
                    // The smallest image size on offer.
                    AweasomeComboBox *sizes = win->body->imageSizeCombo;
                    int smallest = 0;
                    for (int i = 1; i < sizes->count(); ++i) {
                        if (sizes->itemData(i).toSize().width() < sizes->itemData(smallest).toSize().width())
                            smallest = i;
                    }
                    sizes->setCurrentIndex(smallest);
                    win->body->finishButton->click();
                    ModalSeam::Answer a;
                    a.answered = true;
                    return a;
                }
                return answer(r);
            });
            c.OnChangeStructure();
            ModalSeam::install(answer);
        } else {
            QCOMPARE(c.datafile->restoreBackup(backup), sibling ? D::RESTORE_FAILED : D::RESTORE_OK);
        }

        const QStringList refusals = seam.boxes.filter(kSharedText);
        if (sibling) {
            QCOMPARE(filesUnder(pictures()), before);
            QCOMPARE(refusals.size(), 1);
            QVERIFY2(refusals.first().startsWith("Error|" + kSharedText + "\n"
                                                 + QDir::toNativeSeparators(m_fixture.dir() + "/a.2021.znt")),
                     qPrintable(refusals.first()));
            // No question comes before the refusal.
            QVERIFY2(seam.boxes.filter("Question|").isEmpty(), qPrintable(seam.boxes.join('\n')));
            return;
        }
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join('\n')));
        const QMap<QString, QByteArray> after = filesUnder(pictures());
        if (command == "images trash") {
            QVERIFY2(after.isEmpty(), qPrintable(QStringList(after.keys()).join(',')));
        } else if (command == "shrink pictures") {
            QCOMPARE(after.keys(), before.keys());
            QVERIFY(QImage(pictures() + "/img00000001.jpg").width() < 1600);
        } else {
            QVERIFY(!after.contains("img00000003.jpg"));
            QCOMPARE(after.size(), 2);
        }
    }

    // A backup copies the file asked for, never another that lies beside it under the image
    // folder's name.
    void backupsCopyTheFileItself_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("other"); // beside it; empty for none
        QTest::addColumn<bool>("open");     // backed up as the open collection, else by path
        for (bool open : {true, false}) {
            const char *how = open ? "open collection" : "any file";
            QTest::addRow("a.2020.znt beside a.znt, %s", how) << "a.2020.znt" << "a.znt" << open;
            QTest::addRow("X.ZNT beside X.znt, %s", how) << "X.ZNT" << "X.znt" << open;
            QTest::addRow("X.ZNT alone, %s", how) << "X.ZNT" << QString() << open;
        }
    }

    void backupsCopyTheFileItself()
    {
        QFETCH(QString, file);
        QFETCH(QString, other);
        QFETCH(bool, open);
        const QString dir = m_fixture.dir();
        const QString written = writeCollection(dir, "source", 1, 4);
        QVERIFY(QFile::rename(written, dir + "/" + file));
        if (!other.isEmpty()) {
            const QString second = writeCollection(dir, "second", 1, 1);
            QVERIFY(QFile::rename(second, dir + "/" + other));
        }
        const QString base = QFileInfo(file).baseName();
        QVERIFY(writePicture(dir + "/" + base + "/img00000001.jpg"));
        const QByteArray bytes = readAll(dir + "/" + file);

        Seam seam;
        CCollector c(nullptr);
        const QString target = dir + "/backups";
        QVERIFY(QDir().mkpath(target));
        if (open) {
            CCollector opened(nullptr);
            openIn(opened, file);
            QVERIFY(opened.datafile->backupNow(target));
        } else {
            c.datafile->backupToFolder(dir + "/" + file, target);
        }
        QVERIFY2(seam.boxes.filter("Error|").isEmpty(), qPrintable(seam.boxes.join('\n')));
        const QString copy = backupDocumentIn(target);
        QVERIFY2(!copy.isEmpty(), qPrintable(QStringList(filesUnder(target).keys()).join(',')));
        QCOMPARE(readAll(copy), bytes);
        QVERIFY(QFileInfo(QFileInfo(copy).path() + "/" + QFileInfo(copy).completeBaseName() + "/img00000001.jpg")
                    .isFile());
    }
};

ZT_TEST_WIDGETS_MAIN(TestSharedImages)
#include "tst_sharedimages.moc"
