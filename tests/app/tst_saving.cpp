#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CheckedFileWriter.h"
#include "DataProtection.h"
#include "DocumentFixture.h"
#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/stat.h>

using D = CDataFile;

namespace {

const char kCantSave[] = "Error|Can't save DB!";

// Answers the file chooser and every box; remembers what was asked.
struct Seam
{
    QString savePath;            // what the save-file chooser returns ("" = cancelled)
    int questionAnswer = -1;     // what a question box returns (0 = Yes)
    QStringList choosers;        // the chooser's caption + "|" + its start folder + "|" + its filter
    QStringList boxes;           // title + "|" + text of every box
    std::function<void()> onAsk; // runs before every answer
    ModalSeam::Handler previous;

    Seam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            if (onAsk)
                onAsk();
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind == QLatin1String("saveFile")) {
                choosers.append(r.title + "|" + r.directory + "|" + r.filter);
                a.path = savePath;
                return a;
            }
            boxes.append(r.title + "|" + r.text);
            a.result = r.kind == QLatin1String("question") ? questionAnswer : 0;
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

void addItem(D *d, const QString &text)
{
    auto *r = new D::slinedata;
    d->initRecordFields(r);
    r->setStringValue(0, text, D::FT_STRING);
    d->doc.records.append(r);
}

// Makes the controller's document a collection "folder/name" with one String field,
// `items` items and one image in its image folder, as an open would leave it.
void openCollection(CCollector &c, const QString &folder, const QString &name, int items)
{
    D *d = c.datafile;
    D::sheaderdata h;
    h.type = D::FT_STRING;
    h.caption = QStringLiteral("Name");
    h.key = QStringLiteral("name");
    d->doc.docHeader = {h};
    d->initRecordFields(d->doc.templateRecord);
    for (int i = 0; i < items; ++i)
        addItem(d, QStringLiteral("stamp %1").arg(i));
    d->doc.docName = QStringLiteral("Stamps");
    d->doc.cfuid = QStringLiteral("cf-original");
    d->setCurrentFolder(folder);
    d->setCurrentFileName(name + ".znt");
    d->updateDocumentState();
    const QString images = folder + "/" + name + "/";
    c.m_pStorage->imageSettings.setImagesPath(images);
    QVERIFY(writeAll(images + "img00000001.jpg", "picture one"));
    d->modified = true;
}

// What a collection file holds, read through the document code.
struct ReadBack
{
    int result = -99;
    QString docName;
    QString cfuid;
    int items = -1;
    QMap<QString, QString> props;
    int sortState = -1;
    int viewAction = -1;
    int thumbSize = -1;
};

ReadBack readBack(const QString &path)
{
    ReadBack r;
    DocumentFixture fixture;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QDataStream s(&f);
    D *d = fixture.document();
    r.result = d->load(s, QFileInfo(path).absolutePath() + "/", path);
    r.docName = d->doc.docName;
    r.cfuid = d->doc.cfuid;
    r.items = d->doc.records.size();
    r.props = d->doc.props;
    r.sortState = d->doc.sortState;
    r.viewAction = d->doc.viewAction;
    r.thumbSize = d->doc.thumbSize;
    return r;
}

// Every file under the folder with its content.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readAll(path));
    }
    return files;
}

QString lastStatus(const CCollector &c)
{
    return c.stat->entries().isEmpty() ? QString() : c.stat->entries().first().text;
}

void fireAutoSaveTimer(CCollector &c)
{
    QVERIFY(QMetaObject::invokeMethod(c.autoSaveTimer, "timeout"));
}

} // namespace

class TestSaving : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path() + "/docs"; }
    QString file() const { return folder() + "/coll.znt"; }

    // The collection "coll" saved twice: its name holds two items, its previous version one.
    void savedTwice(CCollector &c)
    {
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        addItem(c.datafile, "second");
        c.OnSaveDoc();
        QCOMPARE(readBack(file()).items, 2);
    }

    // A third item added and saved with the steps of the collection file's save in `hook`'s
    // hands (what it answers: 0 runs the step, an errno fails it, kStop stops the save there).
    static void thirdItemSavedWith(CCollector &c, const std::function<int(CheckedFileWriter::Step)> &hook)
    {
        addItem(c.datafile, "third");
        c.datafile->modified = true;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([hook](CheckedFileWriter::Step s, const QString &target) {
                return target.endsWith(".znt") ? hook(s) : 0;
            });
        c.OnSaveDoc();
        CheckedFileWriter::setStepHook(previous);
    }

    // The collection "coll" of one item, saved, then given `mode` by the user; `saved` gets its
    // mode and owner.
    void savedWithMode(CCollector &c, int mode, struct stat *saved)
    {
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        QCOMPARE(::chmod(QFile::encodeName(file()).constData(), mode_t(mode)), 0);
        QCOMPARE(::stat(QFile::encodeName(file()).constData(), saved), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Every case starts from the default settings, autosave period included.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
    }

    void firstAndSecondSave()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);

        c.OnSaveDoc();
        QCOMPARE(readBack(file()).items, 2);
        QVERIFY(!QFile::exists(file() + ".000"));
        QVERIFY(!QFile::exists(file() + ".tmp"));
        QVERIFY(!c.datafile->modified);
        QCOMPARE(lastStatus(c), QString("Saving database...done"));
        const QByteArray first = readAll(file());

        addItem(c.datafile, "stamp 2");
        c.datafile->modified = true;
        c.OnSaveDoc();
        QCOMPARE(readAll(file() + ".000"), first);
        QCOMPARE(readBack(file()).items, 3);
        QVERIFY(!QFile::exists(file() + ".tmp"));
        QVERIFY(!c.datafile->modified);
        QVERIFY(seam.boxes.isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A save that cannot complete leaves the good file and its previous version as they
    // were, leaves no partial file behind and says so, never "done".
    void failedSaveKeepsTheGoodFile_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("error"); // what the system says, under the path
        QTest::newRow("temporary name taken by a folder") << "folder" << EISDIR;
        QTest::newRow("write cut short by the file size limit") << "limit" << EFBIG;
    }

    void failedSaveKeepsTheGoodFile()
    {
        QFETCH(QString, cause);
        QFETCH(int, error);
        Seam seam;
        CCollector c(nullptr);
        savedTwice(c);
        if (QTest::currentTestFailed())
            return;
        const QByteArray good = readAll(file());
        const QByteArray previous = readAll(file() + ".000");
        QVERIFY(!good.isEmpty() && !previous.isEmpty() && good != previous);

        // Large enough that the new file cannot fit below the limit.
        for (int i = 0; i < 3000; ++i)
            addItem(c.datafile, QStringLiteral("a longer item name to make the file grow %1").arg(i));
        c.datafile->modified = true;
        if (cause == "folder") {
            QVERIFY(QDir().mkpath(file() + ".tmp"));
            c.OnSaveDoc();
            QVERIFY(QFileInfo(file() + ".tmp").isDir());
        } else {
            FileSizeLimit limit(good.size() + 4096);
            QVERIFY(limit.ok());
            c.OnSaveDoc();
        }

        QCOMPARE(readAll(file()), good);
        QCOMPARE(readAll(file() + ".000"), previous);
        if (cause != "folder")
            QVERIFY(!QFile::exists(file() + ".tmp"));
        QCOMPARE(seam.boxes, QStringList{QString(kCantSave) + "\n" + file() + ".tmp\n" + qt_error_string(error)});
        // It took the place of "Saving database...", which never got its "done".
        QCOMPARE(lastStatus(c), QString("Can't save DB!"));
        QVERIFY(c.datafile->modified);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // The view state goes into the file with every save.
    void viewStateStored_data()
    {
        QTest::addColumn<bool>("panes");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("sortState");
        QTest::addColumn<int>("category");
        QTest::newRow("descending column 2, no category chosen")
            << true << 2 << int(Qt::DescendingOrder) << 0x10002 << 0;
        QTest::newRow("ascending column 1") << true << 1 << int(Qt::AscendingOrder) << 1 << 0;
        QTest::newRow("no sort indicator") << true << -1 << int(Qt::AscendingOrder) << 0 << 0;
        QTest::newRow("panes not built: the document's values stay") << false << 0 << 0 << 0x10005 << 3;
    }

    void viewStateStored()
    {
        QFETCH(bool, panes);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, sortState);
        QFETCH(int, category);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        c.datafile->doc.sortState = 0x10005;
        c.datafile->doc.viewAction = 3;
        c.thumbSize = 0x140; // only the low byte is kept
        c.settings->appstyle->schemeIndex = 4;

        QStandardItemModel model(1, 3);
        QHeaderView header(Qt::Horizontal);
        header.setModel(&model);
        header.setSortIndicator(column, Qt::SortOrder(order));
        CCategoryList tree(c.settings);
        // Two panes each: the collector's own (the category tree, the list pane) and more.
        for (QSplitter *s : {c.outerSplitter, c.innerSplitter}) {
            while (s->count() < 2)
                s->addWidget(new QWidget);
        }
        c.outerSplitter->setSizes({150, 450});
        c.innerSplitter->setSizes({300, 200});
        // The collector builds its panes; without them it must leave the document's values.
        c.gridHeader = panes ? &header : nullptr;
        c.catList = panes ? &tree : nullptr;

        c.OnSaveDoc();
        const ReadBack r = readBack(file());
        QCOMPARE(r.result, 0);
        const QList<int> outer = c.outerSplitter->sizes();
        const QList<int> inner = c.innerSplitter->sizes();
        QCOMPARE(r.props.value("Geometry"),
                 QStringLiteral("%1#%2#%3#%4").arg(outer[0]).arg(outer[1]).arg(inner[0]).arg(inner[1]));
        QCOMPARE(r.props.value("StyleID"), QString("4"));
        QCOMPARE(r.thumbSize, 0x40);
        QCOMPARE(r.sortState, sortState);
        QCOMPARE(r.viewAction, category);
        c.gridHeader = nullptr;
        c.catList = nullptr;
    }

    // Save as in folder D: the name typed, and where the copy goes.
    void saveAs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("copy");
        QTest::newRow("full stops") << "my.box.znt"
                                    << "my_box.znt/my_box.znt";
        QTest::newRow("no extension keeps the whole name") << "Stamps"
                                                           << "Stamps.znt/Stamps.znt";
        QTest::newRow("characters no file name may hold") << "a:b?c.znt"
                                                          << "a_b_c.znt/a_b_c.znt";
        QTest::newRow("every one of them") << "*|\"<>.x"
                                           << "______x.znt/______x.znt";
    }

    void saveAs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, copy);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        c.OnSaveDoc();
        const QByteArray original = readAll(file());
        c.datafile->modified = true;

        const QString d = m_dir->path() + "/D";
        QVERIFY(QDir().mkpath(d));
        seam.savePath = d + "/" + typed;
        bool suspendedWhileAsked = false;
        seam.onAsk = [&] { suspendedWhileAsked = c.isAutoSaveSuspended(); };
        c.ribbon->saveAsAction()->trigger();
        QVERIFY(suspendedWhileAsked);

        QCOMPARE(seam.choosers.size(), 1);
        QCOMPARE(seam.choosers.first(),
                 "Save as|" + QDir::homePath() + "/Documents/Orvane Zentari Docs|Zentari Files (*.znt)");
        const QString path = d + "/" + copy;
        const ReadBack r = readBack(path);
        QCOMPARE(r.result, 0);
        QCOMPARE(r.items, 2);
        QCOMPARE(r.docName, QString("Stamps New"));
        QVERIFY(r.cfuid != "cf-original" && !r.cfuid.isEmpty());
        const QString images = path.left(path.size() - 4) + "/img00000001.jpg";
        QCOMPARE(readAll(images), QByteArray("picture one"));
        // The open collection is now the copy, saved, and listed among the recent ones.
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), path);
        QCOMPARE(c.datafile->doc.cfuid, r.cfuid);
        QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), path.left(path.size() - 4) + "/");
        QVERIFY(!c.datafile->modified);
        QVERIFY(c.settings->recentDocuments.contains(path));
        QCOMPARE(readAll(file()), original);
        QCOMPARE(lastStatus(c), QString("Saving database...done"));
        QVERIFY(seam.boxes.isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void copiesInOneSecondDiffer()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        QSet<QString> ids{c.datafile->doc.cfuid};
        for (const char *name : {"one", "two", "three"}) {
            seam.savePath = m_dir->path() + "/" + name;
            c.OnSaveCopy();
            ids.insert(readBack(m_dir->path() + "/" + name + ".znt/" + name + ".znt").cfuid);
        }
        QCOMPARE(ids.size(), 4);
    }

    void saveTemplate()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 3);
        c.OnSaveDoc();
        c.datafile->modified = true;
        const QString images = c.m_pStorage->imageSettings.imagesPath();
        const QString cache = c.m_pStorage->imageSettings.cachePath();
        const QString baseName = c.datafile->doc.fileName;

        seam.savePath = m_dir->path() + "/Blank";
        c.ribbon->saveTemplateAction()->trigger();

        QCOMPARE(seam.choosers.size(), 1);
        QVERIFY(seam.choosers.first().startsWith("Save Template|"));
        const ReadBack r = readBack(m_dir->path() + "/Blank.znt/Blank.znt");
        QCOMPARE(r.result, 0);
        QCOMPARE(r.items, 0);
        QCOMPARE(r.docName, QString("Stamps Template"));
        QVERIFY(r.cfuid != "cf-original");
        QVERIFY(!QFile::exists(m_dir->path() + "/Blank.znt/Blank/img00000001.jpg"));
        // The open collection keeps its own identity and its unsaved state.
        QCOMPARE(c.datafile->currentFolder(), folder());
        QCOMPARE(c.datafile->currentFileName(), QString("coll.znt"));
        QCOMPARE(c.datafile->doc.fileName, baseName);
        QCOMPARE(c.datafile->doc.cfuid, QString("cf-original"));
        QCOMPARE(c.datafile->doc.docName, QString("Stamps"));
        QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), images);
        QCOMPARE(c.m_pStorage->imageSettings.cachePath(), cache);
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QVERIFY(c.datafile->modified);
        QVERIFY(!c.settings->recentDocuments.contains(m_dir->path() + "/Blank.znt/Blank.znt"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Save as that ends without writing: the open collection and every file stay as they are.
    void saveAsWritesNothing_data()
    {
        QTest::addColumn<QString>("target"); // "" cancels the chooser
        QTest::addColumn<int>("answer");     // to the question, when one comes
        QTest::addColumn<QString>("box");    // the box shown, "" for none
        QTest::newRow("cancelled") << "" << -1 << "";
        QTest::newRow("a name that is only the extension") << ".znt" << -1 << "";
        QTest::newRow("onto another collection, No")
            << "other" << -1 << "Warning|A collection of this name exists. Replace it?";
        QTest::newRow("onto its own file") << "coll" << 0 << "Error|This collection is open and can't be replaced:";
    }

    void saveAsWritesNothing()
    {
        QFETCH(QString, target);
        QFETCH(int, answer);
        QFETCH(QString, box);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        // The open collection lies in a folder of its own, as Save as makes them.
        const QString own = m_dir->path() + "/coll.znt";
        openCollection(c, own, "coll", 1);
        c.OnSaveDoc();
        c.datafile->modified = true;
        const QString other = m_dir->path() + "/other.znt/other.znt";
        QVERIFY(writeAll(other, "another collection"));
        QVERIFY(writeAll(m_dir->path() + "/other.znt/other/img00000007.jpg", "its picture"));
        const QMap<QString, QByteArray> before = filesUnder(m_dir->path());

        seam.savePath = target.isEmpty() ? QString() : m_dir->path() + "/" + target;
        c.OnSaveCopy();

        QCOMPARE(filesUnder(m_dir->path()), before);
        QCOMPARE(seam.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(seam.boxes.first().startsWith(box), qPrintable(seam.boxes.first()));
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), own + "/coll.znt");
        QCOMPARE(c.datafile->doc.cfuid, QString("cf-original"));
        QCOMPARE(c.datafile->doc.docName, QString("Stamps"));
        QVERIFY(c.datafile->modified);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void saveAsOverAnotherCollectionWhenAllowed()
    {
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        const QString other = m_dir->path() + "/other.znt/other.znt";
        QVERIFY(writeAll(other, "another collection"));
        QVERIFY(writeAll(m_dir->path() + "/other.znt/other/img00000007.jpg", "its picture"));
        seam.savePath = m_dir->path() + "/other.znt";
        c.OnSaveCopy();
        QCOMPARE(seam.boxes.size(), 1);
        QCOMPARE(readBack(other).items, 1);
        QCOMPARE(readAll(m_dir->path() + "/other.znt/other/img00000001.jpg"), QByteArray("picture one"));
        QVERIFY(!QFile::exists(m_dir->path() + "/other.znt/other/img00000007.jpg"));
        // The copy took the other's place whole: its file before is the previous version, and
        // nothing of the copy's making is left beside it.
        QCOMPARE(readAll(other + ".000"), QByteArray("another collection"));
        QCOMPARE(QDir(m_dir->path() + "/other.znt").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"other", "other.znt", "other.znt.000"}));
        // The open collection is the copy in its place, and saves there.
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), other);
        QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), m_dir->path() + "/other.znt/other/");
        addItem(c.datafile, "second");
        c.datafile->modified = true;
        c.OnSaveDoc();
        QCOMPARE(readBack(other).items, 2);
    }

    // Save as onto a collection whose picture folder another collection file beside it reads
    // too: refused after the question, before anything is made or moved, naming the other file.
    // The open collection stays the one saved from, unsaved.
    void saveAsOverASharedPictureFolderIsRefused()
    {
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        const QString box = m_dir->path() + "/B.znt";
        QVERIFY(writeAll(box + "/B.znt", "collection B"));
        QVERIFY(writeAll(box + "/B.2020.znt", "a copy the user kept"));
        for (int i = 1; i <= 40; ++i)
            QVERIFY(writeAll(box + QString("/B/img%1.jpg").arg(i, 8, 16, QChar('0')), "B's own picture"));
        const QMap<QString, QByteArray> before = filesUnder(box);
        const QStringList entriesBefore = QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        seam.savePath = box;
        c.OnSaveCopy();

        QCOMPARE(seam.boxes.size(), 2);
        QCOMPARE(seam.boxes.last(), QString(kCantSave) + "\n" + box + "/B.znt\nThis collection shares its picture "
                                        "folder with:\n" + box + "/B.2020.znt\nPictures in a shared folder are not "
                                        "deleted or replaced: nothing was changed.");
        QCOMPARE(filesUnder(box), before);
        QCOMPARE(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
        QVERIFY(c.datafile->modified);
        QCOMPARE(lastStatus(c), QString("Can't save DB!"));
    }

    // Save as keeps the copy as private as the collection it is made from, its file, its picture
    // folder and the pictures in it, and as private as the collection it replaces where that one
    // shows others less.
    void saveAsKeepsModes_data()
    {
        QTest::addColumn<int>("fileMode");       // of the collection saved from
        QTest::addColumn<int>("folderMode");     // of its picture folder
        QTest::addColumn<int>("replacedFile");   // of the collection replaced; -1: a new name
        QTest::addColumn<int>("replacedFolder"); // of its picture folder
        QTest::addColumn<int>("copyFile");
        QTest::addColumn<int>("copyFolder");
        QTest::newRow("a private collection to a new name") << 0600 << 0700 << -1 << -1 << 0600 << 0700;
        QTest::newRow("over a private collection") << 0644 << 0755 << 0600 << 0700 << 0600 << 0700;
        QTest::newRow("a private collection over a readable one") << 0600 << 0700 << 0644 << 0755 << 0600 << 0700;
        QTest::newRow("the group's over one others may read") << 0640 << 0750 << 0604 << 0705 << 0600 << 0700;
    }

    void saveAsKeepsModes()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(int, replacedFile);
        QFETCH(int, replacedFolder);
        QFETCH(int, copyFile);
        QFETCH(int, copyFolder);
        const auto modeOf = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        const auto setMode = [](const QString &path, int mode) {
            return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
        };
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        c.OnSaveDoc();
        const QString ownImages = folder() + "/coll";
        QVERIFY(setMode(file(), fileMode) && setMode(ownImages, folderMode)
                && setMode(ownImages + "/img00000001.jpg", 0600));
        const QString box = m_dir->path() + "/other.znt";
        if (replacedFile >= 0) {
            QVERIFY(writeAll(box + "/other.znt", "another collection"));
            QVERIFY(writeAll(box + "/other/img00000007.jpg", "its picture"));
            QVERIFY(setMode(box + "/other.znt", replacedFile) && setMode(box + "/other", replacedFolder));
        }
        c.datafile->modified = true;
        seam.savePath = box;
        c.OnSaveCopy();

        QCOMPARE(seam.boxes.size(), replacedFile >= 0 ? 1 : 0);
        QCOMPARE(readBack(box + "/other.znt").items, 2);
        QCOMPARE(modeOf(box + "/other.znt"), copyFile);
        QCOMPARE(modeOf(box + "/other"), copyFolder);
        QCOMPARE(modeOf(box + "/other/img00000001.jpg"), 0600);
        if (replacedFile >= 0)
            QCOMPARE(modeOf(box + "/other.znt.000"), replacedFile);
        else
            QCOMPARE(modeOf(box), copyFolder);
    }

    // Save as over a collection replaces its pictures: what else its picture folder holds (a
    // folder, a hidden file, a file larger than a picture can be) stays, in the copy's folder,
    // and a message names it.
    void saveAsKeepsWhatThePictureFolderHoldsBesidesPictures()
    {
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        const QString box = m_dir->path() + "/other.znt";
        const QString images = box + "/other";
        QVERIFY(writeAll(box + "/other.znt", "another collection"));
        QVERIFY(writeAll(images + "/img00000007.jpg", "its picture"));
        QVERIFY(writeAll(images + "/scans/page1.jpg", "a scanned page"));
        QVERIFY(writeAll(images + "/.notes", "the user's notes"));
        {
            QFile video(images + "/video.mp4");
            QVERIFY(video.open(QIODevice::WriteOnly));
            QVERIFY(video.resize(qint64(65) << 20));
        }
        seam.savePath = box;
        c.OnSaveCopy();

        QCOMPARE(seam.boxes.size(), 2);
        QCOMPARE(seam.boxes.last(), "Warning|A Save as replaces the collection's pictures only: these other entries of "
                                    "the replaced picture folder were kept in the new one:\n"
                                        + images + "\n.notes\nscans\nvideo.mp4");
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".notes", "img00000001.jpg", "scans", "video.mp4"}));
        QCOMPARE(readAll(images + "/scans/page1.jpg"), QByteArray("a scanned page"));
        QCOMPARE(readAll(images + "/.notes"), QByteArray("the user's notes"));
        QCOMPARE(QFileInfo(images + "/video.mp4").size(), qint64(65) << 20);
        QCOMPARE(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"other", "other.znt", "other.znt.000"}));
        QCOMPARE(lastStatus(c), QString("Saving database...done"));
    }

    // Save as over a collection whose picture folder's name is taken by a file or a pipe: the
    // copy goes in whole; a file is kept in the new picture folder and named, a pipe (never
    // opened) goes, and nothing is left for a later open to speak of.
    void saveAsOverAPictureFolderNameTakenByAFileOrAPipe_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a file") << false;
        QTest::newRow("a pipe") << true;
    }

    void saveAsOverAPictureFolderNameTakenByAFileOrAPipe()
    {
        QFETCH(bool, pipe);
        const QString box = m_dir->path() + "/other.znt";
        const QString other = box + "/other.znt";
        const QString images = box + "/other";
        QVERIFY(writeAll(other, "another collection"));
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(images).constData(), 0644), 0);
        else
            QVERIFY(writeAll(images, "not a folder"));
        const QString question = "Warning|A collection of this name exists. Replace it?\n" + other;
        {
            Seam seam;
            seam.questionAnswer = 0;
            CCollector c(nullptr);
            openCollection(c, folder(), "coll", 2);
            seam.savePath = box;
            c.OnSaveCopy();
            if (pipe)
                QCOMPARE(seam.boxes, QStringList{question});
            else
                QCOMPARE(seam.boxes, (QStringList{question, "Warning|A Save as replaces the collection's pictures only: "
                                                            "these other entries of the replaced picture folder were "
                                                            "kept in the new one:\n"
                                                                + images + "\nother: the file that stood under the "
                                                                           "picture folder's name"}));
            QCOMPARE(lastStatus(c), QString("Saving database...done"));
            QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), other);
        }
        QCOMPARE(readBack(other).items, 2);
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 pipe ? QStringList{"img00000001.jpg"} : (QStringList{"img00000001.jpg", "other"}));
        if (!pipe)
            QCOMPARE(readAll(images + "/other"), QByteArray("not a folder"));
        QCOMPARE(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"other", "other.znt", "other.znt.000"}));

        Seam seam;
        CCollector next(nullptr);
        next.datafile->setCurrentFileName("other.znt");
        next.datafile->setCurrentFolder(box);
        QVERIFY(next.loadDocument(false));
        QCOMPARE(seam.boxes, QStringList());
    }

    // A link under a collection's name that another user made is not followed: the save and
    // Save as over it are refused with the reason, and the user's collection it points to stays
    // as it was. One the user made is followed, and the question and the status line name the
    // file it leads to.
    void linksUnderTheName_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<int>("linkOwner");
        const int user = int(::geteuid());
        QTest::newRow("save, another user's link") << false << 65534;
        QTest::newRow("Save as, another user's link") << true << 65534;
        QTest::newRow("save, the user's link") << false << user;
        QTest::newRow("Save as, the user's link") << true << user;
    }

    void linksUnderTheName()
    {
        QFETCH(bool, saveAs);
        QFETCH(int, linkOwner);
        const bool followed = linkOwner != 65534;
        // The user's other collection, which the link leads to.
        const QString mineBox = m_dir->path() + "/mine.znt";
        const QString mine = mineBox + "/mine.znt";
        {
            Seam seam;
            CCollector m(nullptr);
            openCollection(m, mineBox, "mine", 3);
            m.OnSaveDoc();
        }
        const QMap<QString, QByteArray> mineBefore = filesUnder(mineBox);

        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        // A shared folder, and the name in it.
        const QString shared = m_dir->path() + "/shared";
        const QString name = saveAs ? shared + "/B.znt/B.znt" : file();
        if (saveAs) {
            QVERIFY(QDir().mkpath(shared + "/B.znt"));
        } else {
            QVERIFY(QFile::remove(file()));
        }
        QVERIFY(QFile::link(mine, name));
        QCOMPARE(::lchown(QFile::encodeName(name).constData(), uid_t(linkOwner), gid_t(-1)), 0);
        addItem(c.datafile, "second");
        c.datafile->modified = true;
        seam.boxes.clear();
        if (saveAs) {
            seam.savePath = shared + "/B.znt";
            c.OnSaveCopy();
        } else {
            c.OnSaveDoc();
        }

        QStringList expected;
        if (saveAs)
            expected << "Warning|A collection of this name exists. Replace it?\n" + name + "\nThis name is a link to:\n"
                            + mine;
        if (!followed)
            expected << QString(kCantSave) + "\n" + name + "\n" + CheckedFileWriter::foreignLinkText(name);
        QCOMPARE(seam.boxes, expected);
        QVERIFY(QFileInfo(name).isSymLink());
        if (followed) {
            QCOMPARE(readBack(mine).items, 2);
            QCOMPARE(lastStatus(c), "Saving database...done (through the link to " + mine + ")");
            QVERIFY(!c.datafile->modified);
            // The pictures are those beside the file the link leads to.
            QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), mineBox + "/mine/");
        } else {
            QCOMPARE(filesUnder(mineBox), mineBefore);
            QCOMPARE(lastStatus(c), QString("Can't save DB!"));
            QVERIFY(c.datafile->modified);
            QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
        }
    }

    // A Save as cut off as it swapped the copy in, whose journal no longer verifies (the key that
    // sealed it is gone): nothing is moved, and the message names the Save as, what its folder
    // holds (the copy, which may be the only one of the changes, and the collection's pictures
    // from before) and how to use them, and never advises deleting that folder.
    void saveAsCutOffWithTheKeyGoneSaysWhatItsFolderHolds()
    {
        const QString box = m_dir->path() + "/other.znt";
        const QString other = box + "/other.znt";
        QVERIFY(writeAll(other, "another collection"));
        QVERIFY(writeAll(box + "/other/img00000007.jpg", "its picture"));
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 3);
        D::restoreStepHook = [](D::RestoreStep s) { return s == D::RestoreImagesIn; };
        seam.savePath = box;
        c.OnSaveCopy();
        D::restoreStepHook = nullptr;
        const QStringList works = QDir(box).entryList({".zt-swap-*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(works.size(), 1);
        const QString work = box + "/" + works.first();
        QVERIFY(QFile::remove(DataProtection::keyFilePath()));
        QMap<QString, QByteArray> before = filesUnder(box);
        before.unite(filesUnder(work));

        seam.boxes.clear();
        D::finishInterruptedRestores(box, c.settings, other);
        QCOMPARE(seam.boxes.size(), 1);
        const QString said = seam.boxes.first();
        QCOMPARE(said, "Warning|This program can no longer confirm a Save as it began here: the key that sealed its "
                       "journal is gone, new or readable by others. Nothing was moved. Its folder:\n"
                           + work + "\nThe copy it was saving, which may be the only one of changes saved nowhere "
                                    "else, is in:\n"
                           + work + "/file.znt\nIts pictures are in:\n" + work
                           + "/images\nTo open that copy, move the file and its picture folder out of this folder "
                             "together, and give the picture folder the file's name without \".znt\". Do not delete "
                             "this folder while the copy is in it.\nThe collection's pictures from before it are "
                             "in:\n"
                           + work + "/previous-images\nTo use them again, put that folder in place of the picture "
                                    "folder ("
                           + box + "/other).");
        QVERIFY(!said.contains("restore"));
        QCOMPARE(readBack(work + "/file.znt").items, 3);
        QMap<QString, QByteArray> after = filesUnder(box);
        after.unite(filesUnder(work));
        QCOMPARE(after, before);
        // The next test's saves make a key of their own.
        QFile::remove(DataProtection::keyFilePath());
    }

    // The folder of the copy's pictures, and the collection's folder after the swap, must reach
    // the disk: where they cannot, the user is told why, and the open collection stays the one
    // saved from.
    void saveAsFolderSyncFailureIsSaid_data()
    {
        QTest::addColumn<QString>("synced"); // the folder whose sync fails
        QTest::newRow("the copy's pictures") << "pictures";
        QTest::newRow("the collection's folder after the swap") << "box";
    }

    void saveAsFolderSyncFailureIsSaid()
    {
        QFETCH(QString, synced);
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        const QString box = m_dir->path() + "/other.znt";
        QVERIFY(writeAll(box + "/other.znt", "another collection"));
        QVERIFY(writeAll(box + "/other/img00000007.jpg", "its picture"));
        QString failed;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                const bool hit = s == CheckedFileWriter::StepSyncFolder
                    && (synced == "box" ? target == box : target.endsWith("/images") && target.contains("/.zt-swap-"));
                if (hit)
                    failed = target;
                return hit ? EIO : 0;
            });
        seam.savePath = box;
        c.OnSaveCopy();
        CheckedFileWriter::setStepHook(previous);

        QVERIFY(!failed.isEmpty());
        QCOMPARE(seam.boxes.size(), 2);
        QCOMPARE(seam.boxes.last(), QString(kCantSave) + "\n" + failed + "\n" + qt_error_string(EIO));
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
        QVERIFY(c.datafile->modified);
        if (synced == "pictures")
            QCOMPARE(readAll(box + "/other.znt"), QByteArray("another collection"));
    }

    // Save as onto another collection that has its own pictures: its file and pictures stay as
    // they are until the copy is whole beside them. A disk that fills up part way says why and
    // leaves nothing of the copy; a program killed at the copy's 100th picture leaves the
    // collection as it was all the same.
    void saveAsOverACollectionKeepsItUntilTheCopyIsWhole_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the disk fills up") << false;
        QTest::newRow("killed at the 100th picture") << true;
    }

    void saveAsOverACollectionKeepsItUntilTheCopyIsWhole()
    {
        QFETCH(bool, killed);
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 3);
        const QString ownImages = c.m_pStorage->imageSettings.imagesPath();
        for (int i = 2; i <= 150; ++i)
            QVERIFY(writeAll(ownImages + QString("img%1.jpg").arg(i, 8, 10, QChar('0')), QByteArray(16 * 1024, 'a')));

        const QString d = m_dir->path() + "/D";
        FullDisk disk(d, FullDisk::Writable, 8 << 20);
        const QString box = d + "/other.znt";
        QVERIFY(writeAll(box + "/other.znt", "another collection"));
        for (int i = 1; i <= 40; ++i)
            QVERIFY(writeAll(box + QString("/other/img%1.jpg").arg(i, 8, 10, QChar('0')), "its own picture " + QByteArray::number(i)));
        const QMap<QString, QByteArray> before = filesUnder(box);
        const QStringList entriesBefore = QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        int pictures = 0;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                if (!target.startsWith(ownImages))
                    return 0;
                if (killed)
                    return s == CheckedFileWriter::StepOpen && ++pictures == 100 ? CheckedFileWriter::kStop : 0;
                // Where no small disk can be mounted, the copy's writes fail as a full one's do.
                return !disk.mounted() && s == CheckedFileWriter::StepWrite && ++pictures == 20 ? ENOSPC : 0;
            });
        if (!killed && disk.mounted())
            QVERIFY(disk.fill(256 * 1024));
        seam.savePath = box;
        c.OnSaveCopy();
        CheckedFileWriter::setStepHook(previous);
        if (!killed && disk.mounted())
            QVERIFY(QFile::remove(d + "/filler"));

        QCOMPARE(filesUnder(box), before);
        if (killed) {
            QCOMPARE(pictures, 100);
        } else {
            QCOMPARE(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
            QCOMPARE(seam.boxes.size(), 2);
            QVERIFY2(seam.boxes.last().startsWith(kCantSave) && seam.boxes.last().endsWith("\n" + qt_error_string(ENOSPC)),
                     qPrintable(seam.boxes.last()));
            QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
            QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), ownImages);
            QVERIFY(c.datafile->modified);
        }
    }

    // Save as to a new name, killed while it copies the pictures: each picture under its own
    // name in the new folder is whole, and no collection file stands there yet.
    void saveAsToANewNameKilledLeavesNoCutPicture()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 3);
        const QString ownImages = c.m_pStorage->imageSettings.imagesPath();
        for (int i = 2; i <= 20; ++i)
            QVERIFY(writeAll(ownImages + QString("img%1.jpg").arg(i, 8, 10, QChar('0')), QByteArray(64 * 1024, char('a' + i))));

        const QString box = m_dir->path() + "/fresh.znt";
        int pictures = 0;
        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                if (!target.startsWith(box) || s != CheckedFileWriter::StepWrite)
                    return 0;
                return ++pictures == 5 ? CheckedFileWriter::kStop : 0;
            });
        seam.savePath = box;
        c.OnSaveCopy();
        CheckedFileWriter::setStepHook(previous);

        QCOMPARE(pictures, 5);
        QVERIFY(!QFileInfo::exists(box + "/fresh.znt"));
        const QMap<QString, QByteArray> copied = filesUnder(box + "/fresh");
        QVERIFY(!copied.isEmpty());
        for (auto it = copied.cbegin(); it != copied.cend(); ++it)
            QVERIFY2(it.value() == readAll(ownImages + QFileInfo(it.key()).fileName()), qPrintable(it.key()));
    }

    // Save as onto a collection with its own pictures, cut off at each step of the swap that
    // puts the copy in its place: the next open of that collection finishes the swap before it
    // reads the file, and says so. The collection is then the copy whole, its file and its
    // pictures, the file it replaced kept as the previous version, and nothing of the swap's
    // making is left beside it.
    void saveAsCutInItsSwapIsFinishedAtTheNextOpen_data()
    {
        QTest::addColumn<int>("step"); // a swap step, or -1 for the rename of the copy's file
        QTest::newRow("as the swap begins") << int(D::RestoreSwapBegins);
        QTest::newRow("before its pictures go aside") << int(D::RestoreImagesAside);
        QTest::newRow("before the copy's pictures go in") << int(D::RestoreImagesIn);
        QTest::newRow("at the rename of the copy's file") << -1;
        QTest::newRow("before the work folder is cleared away") << int(D::RestoreClearing);
    }

    void saveAsCutInItsSwapIsFinishedAtTheNextOpen()
    {
        QFETCH(int, step);
        const QString box = m_dir->path() + "/other.znt";
        const QString other = box + "/other.znt";
        QVERIFY(writeAll(other, "another collection"));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(writeAll(box + QString("/other/img%1.jpg").arg(i, 8, 10, QChar('0')),
                             "its own picture " + QByteArray::number(i)));
        {
            Seam seam;
            seam.questionAnswer = 0;
            CCollector c(nullptr);
            openCollection(c, folder(), "coll", 3);
            static int stopAt;
            stopAt = step;
            D::restoreStepHook = [](D::RestoreStep s) { return int(s) == stopAt; };
            const CheckedFileWriter::StepHook previous =
                CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                    return step < 0 && s == CheckedFileWriter::StepRename && target == other ? CheckedFileWriter::kStop
                                                                                              : 0;
                });
            seam.savePath = box;
            c.OnSaveCopy();
            CheckedFileWriter::setStepHook(previous);
            D::restoreStepHook = nullptr;
            // Cut off: nothing said but the question, the open collection is still the one saved from.
            QCOMPARE(seam.boxes.size(), 1);
            QVERIFY(seam.boxes.first().startsWith("Warning|A collection of this name exists. Replace it?"));
            QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
        }
        QCOMPARE(QDir(box).entryList({".zt-swap-*"}, QDir::Dirs | QDir::Hidden).size(), 1);

        Seam seam;
        CCollector next(nullptr);
        next.datafile->setCurrentFileName("other.znt");
        next.datafile->setCurrentFolder(box);
        QVERIFY(next.loadDocument(false));
        QCOMPARE(seam.boxes,
                 QStringList{"Information|A Save as that was cut off has been finished: the collection is now the copy "
                             "saved from:\n"
                             + file() + "\nThe collection file it replaced is kept as:\n" + other + ".000"});
        QCOMPARE(next.datafile->doc.records.size(), 3);
        QCOMPARE(QDir(box + "/other").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"img00000001.jpg"});
        QCOMPARE(readAll(box + "/other/img00000001.jpg"), QByteArray("picture one"));
        QCOMPARE(readAll(other + ".000"), QByteArray("another collection"));
        QCOMPARE(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"other", "other.znt", "other.znt.000"}));
    }

    // What a Save as cut off before its swap left beside the collection holds nothing of the
    // user's and goes with the next Save as onto it, as does the work folder of an earlier
    // version's Save as that holds only the copy. One that holds the collection's replaced
    // pictures ("replaced") is never taken: it stays, and a message names it.
    void staleWorkFolderGoesWithTheNextSaveAs_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("a Save as stopped as it copied the pictures") << "stopped";
        // As a kill inside the save of the copy's file leaves it: the save's new file and the
        // picture folder it makes beside its file.
        QTest::newRow("a Save as killed as it saved the copy's file") << "killed at the file";
        QTest::newRow("an earlier version's, the copy only") << "copy only";
        QTest::newRow("an earlier version's, with the replaced pictures") << "replaced";
    }

    void staleWorkFolderGoesWithTheNextSaveAs()
    {
        QFETCH(QString, left);
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 2);
        const QString ownImages = c.m_pStorage->imageSettings.imagesPath();
        const QString box = m_dir->path() + "/other.znt";
        QVERIFY(writeAll(box + "/other.znt", "another collection"));
        QVERIFY(writeAll(box + "/other/img00000007.jpg", "its picture"));
        const QString legacy = box + "/.other.znt.saving-AbC123";
        if (left == "killed at the file") {
            D::CopySwap swap(D::CopySwap::SaveAs, box + "/other.znt", file(), c.settings);
            QString reason;
            QVERIFY2(swap.begin(&reason), qPrintable(reason));
            QVERIFY(writeAll(swap.stagedImages() + "/img00000001.jpg", "picture one"));
            QVERIFY(writeAll(swap.workFolder() + "/other.znt.tmp", "half a collection"));
            QVERIFY(QDir().mkdir(swap.workFolder() + "/other"));
            swap.leaveAsKilled();
        } else if (left == "stopped") {
            const CheckedFileWriter::StepHook previous =
                CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                    return s == CheckedFileWriter::StepOpen && target.startsWith(ownImages) ? CheckedFileWriter::kStop
                                                                                             : 0;
                });
            seam.savePath = box;
            c.OnSaveCopy();
            CheckedFileWriter::setStepHook(previous);
        } else if (left == "copy only") {
            QVERIFY(writeAll(legacy + "/other/img00000001.jpg", "picture one"));
            QVERIFY(writeAll(legacy + "/other.znt", "a copy"));
        } else {
            QVERIFY(writeAll(legacy + "/replaced/img00000007.jpg", "its picture"));
            QVERIFY(writeAll(legacy + "/other.znt", "a copy"));
        }
        if (left != "copy only" && left != "replaced")
            QCOMPARE(QDir(box).entryList({".zt-swap-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
        seam.boxes.clear();

        seam.savePath = box;
        c.OnSaveCopy();
        const QString question = "Warning|A collection of this name exists. Replace it?\n" + box + "/other.znt";
        QCOMPARE(readBack(box + "/other.znt").items, 2);
        QCOMPARE(readAll(box + "/other/img00000001.jpg"), QByteArray("picture one"));
        const QStringList hidden = QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                       .filter(QRegularExpression("^\\."));
        if (left == "replaced") {
            QCOMPARE(hidden, QStringList{".other.znt.saving-AbC123"});
            QCOMPARE(readAll(legacy + "/replaced/img00000007.jpg"), QByteArray("its picture"));
            QCOMPARE(seam.boxes, (QStringList{question, "Error|A Save as that was cut off could not be finished or "
                                                        "undone; what it holds is kept in this folder:\n"
                                                            + legacy}));
        } else {
            QCOMPARE(hidden, QStringList());
            QCOMPARE(seam.boxes, QStringList{question});
        }
    }

    // The whole copy put back under an empty name is written beside it and renamed there: a
    // program killed at the copy's 5th write leaves the name empty and its part file private,
    // and the next open offers the copy again, which then goes back whole in the collection's
    // mode.
    void putBackKilledPartWay()
    {
        {
            Seam seam;
            CCollector c(nullptr);
            openCollection(c, folder(), "coll", 30000);
            c.OnSaveDoc();
            c.OnSaveDoc();
        }
        QVERIFY(QFile::remove(file()));
        const QString copy = file() + ".000";
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0600), 0);
        QVERIFY2(QFileInfo(copy).size() > 6 * 64 * 1024, "the copy is too small to be cut at its 5th write");
        const QByteArray whole = readAll(copy);
        const auto opened = [&](Seam &seam) -> bool {
            CCollector c(nullptr);
            c.datafile->setCurrentFileName("coll.znt");
            c.datafile->setCurrentFolder(folder());
            const bool loaded = c.loadDocument(false);
            // The whole copy is offered every time.
            return seam.boxes.filter("Warning|No collection file was found under this name:").size() == 1 && loaded;
        };
        {
            Seam seam;
            seam.questionAnswer = 0;
            int writes = 0;
            const CheckedFileWriter::StepHook previous =
                CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                    return target == file() && s == CheckedFileWriter::StepWrite && ++writes == 5
                        ? CheckedFileWriter::kStop
                        : 0;
                });
            const bool loaded = opened(seam);
            CheckedFileWriter::setStepHook(previous);
            QVERIFY(!loaded);
            QCOMPARE(writes, 5);
        }
        QVERIFY(!QFileInfo::exists(file()));
        const QStringList parts = QDir(folder()).entryList({".coll.znt.*.part"}, QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), 1);
        struct stat part {};
        QCOMPARE(::stat(QFile::encodeName(folder() + "/" + parts.first()).constData(), &part), 0);
        QCOMPARE(int(part.st_mode & 07777), 0600);

        Seam seam;
        seam.questionAnswer = 0;
        QVERIFY(opened(seam));
        QCOMPARE(readAll(file()), whole);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(QDir(folder()).entryList({".coll.znt.*.part"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A copy that cannot be made whole leaves the open collection as it was, unsaved.
    void failedSaveAsKeepsTheOpenCollection_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("blocked"); // a folder put in the way, "" for none
        QTest::newRow("the copy's file can't be written") << "x"
                                                          << "x.znt/x.znt.tmp";
        QTest::newRow("the copy would lie inside the image folder") << "docs/coll/inner"
                                                                    << "";
    }

    void failedSaveAsKeepsTheOpenCollection()
    {
        QFETCH(QString, typed);
        QFETCH(QString, blocked);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        const QString images = c.m_pStorage->imageSettings.imagesPath();
        if (!blocked.isEmpty())
            QVERIFY(QDir().mkpath(m_dir->path() + "/" + blocked));
        seam.savePath = m_dir->path() + "/" + typed;
        c.OnSaveCopy();

        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith(kCantSave), qPrintable(seam.boxes.first()));
        const QString name = QFileInfo(typed).fileName();
        const QString copy = m_dir->path() + "/" + typed + ".znt/" + name + ".znt";
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(copy.left(copy.size() - 4)));
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"img00000001.jpg"});
        QCOMPARE(c.datafile->currentFolder() + "/" + c.datafile->currentFileName(), file());
        QCOMPARE(c.datafile->doc.cfuid, QString("cf-original"));
        QCOMPARE(c.datafile->doc.docName, QString("Stamps"));
        QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), images);
        QVERIFY(c.datafile->modified);
        QVERIFY(!c.settings->recentDocuments.contains(copy));
        QCOMPARE(lastStatus(c), QString("Can't save DB!"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A save that falls due while autosave is suspended waits for the end of the
    // suspension and then runs at once.
    void suspendedAutoSaveCatchesUp()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(c.autoSaveTimer->isActive());
        QCOMPARE(c.autoSaveTimer->interval(), 3 * 60000);

        c.stopAutoSave();
        c.stopAutoSave();
        fireAutoSaveTimer(c);
        QVERIFY(c.datafile->saveDue);
        QVERIFY(!QFile::exists(file()));
        c.restartAutoSave();
        QVERIFY(c.isAutoSaveSuspended());
        fireAutoSaveTimer(c);
        QVERIFY(!QFile::exists(file()));
        QVERIFY(c.autoSaveTimer->isActive());

        c.restartAutoSave();
        QVERIFY(!c.isAutoSaveSuspended());
        QCOMPARE(readBack(file()).items, 1);
        QVERIFY(!c.datafile->saveDue);
        QCOMPARE(lastStatus(c), QString("Auto saving...done"));
        QVERIFY(c.autoSaveTimer->isActive());

        // An unpaired restart does not go below zero: one stop suspends again.
        c.restartAutoSave();
        c.stopAutoSave();
        QVERIFY(c.isAutoSaveSuspended());
        c.restartAutoSave();
        QVERIFY(seam.boxes.isEmpty());
    }

    // A timeout writes a changed collection that has items; an unchanged one, and one without
    // items, are never written.
    void autoSaveWrites_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("written");
        QTest::newRow("items, unchanged") << 1 << false << false;
        QTest::newRow("items, changed") << 2 << true << true;
        QTest::newRow("no items") << 0 << true << false;
    }

    void autoSaveWrites()
    {
        QFETCH(int, items);
        QFETCH(bool, modified);
        QFETCH(bool, written);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", items);
        c.datafile->modified = modified;
        fireAutoSaveTimer(c);
        QCOMPARE(QFile::exists(file()), written);
        QVERIFY(!c.datafile->saveDue);
        QCOMPARE(lastStatus(c), QString("Auto saving...done"));
        QCOMPARE(c.datafile->modified, modified && !written);
    }

    // Auto-saves of a collection that did not change leave its file and its previous version
    // as they were: the version before the last change stays in ".000".
    void idleAutoSavesKeepThePreviousVersion()
    {
        Seam seam;
        CCollector c(nullptr);
        savedTwice(c);
        if (QTest::currentTestFailed())
            return;
        const QByteArray underName = readAll(file());
        const QByteArray previousVersion = readAll(file() + ".000");
        QCOMPARE(readBack(file() + ".000").items, 1);
        QVERIFY(!c.datafile->modified);
        fireAutoSaveTimer(c);
        fireAutoSaveTimer(c);
        QCOMPARE(readAll(file()), underName);
        QCOMPARE(readAll(file() + ".000"), previousVersion);
        QVERIFY(!c.datafile->saveDue);

        // A change is written by the next timeout, and only then moves the version on.
        addItem(c.datafile, "third");
        c.datafile->modified = true;
        fireAutoSaveTimer(c);
        QCOMPARE(readBack(file()).items, 3);
        QCOMPARE(readAll(file() + ".000"), underName);
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
    }

    // A timeout while "Save changes?" is up at the window's close writes nothing: the answer
    // decides. No leaves the file as it was, also once the question is gone; a question closed
    // without an answer keeps the changes, and the save that fell due catches up after it.
    void autoSaveWaitsForTheCloseQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("itemsAfter");
        QTest::newRow("No") << -1 << true << 1;
        QTest::newRow("Yes") << 0 << true << 2;
        QTest::newRow("closed without an answer") << int(questionDismissed) << false << 2;
    }

    void autoSaveWaitsForTheCloseQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, itemsAfter);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        addItem(c.datafile, "second");
        c.datafile->modified = true;
        int itemsWhileAsked = -1;
        bool heldWhileAsked = false;
        seam.onAsk = [&] {
            heldWhileAsked = c.isAutoSaveSuspended();
            fireAutoSaveTimer(c);
            fireAutoSaveTimer(c);
            itemsWhileAsked = readBack(file()).items;
        };
        QCOMPARE(c.OnExit(), closes);
        QCOMPARE(seam.boxes, QStringList{"Warning|Save changes?"});
        QVERIFY(heldWhileAsked);
        QCOMPARE(itemsWhileAsked, 1);
        QCOMPARE(readBack(file()).items, itemsAfter);
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!c.datafile->saveDue);
    }

    // The period is read again at the end of every suspension.
    void autoSavePeriod()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        QCOMPARE(c.autoSaveTimer->interval(), 3 * 60000);

        c.stopAutoSave();
        c.settings->autosaveMinutes = 5;
        c.restartAutoSave();
        QVERIFY(c.autoSaveTimer->isActive());
        QCOMPARE(c.autoSaveTimer->interval(), 5 * 60000);

        c.stopAutoSave();
        c.settings->autosaveMinutes = 0;
        c.restartAutoSave();
        QVERIFY(!c.autoSaveTimer->isActive());

        // Off: a long suspension leaves nothing to catch up.
        c.stopAutoSave();
        c.datafile->saveDue = true;
        c.restartAutoSave();
        QVERIFY(!c.autoSaveTimer->isActive());
        QVERIFY(!QFile::exists(file()));

        c.stopAutoSave();
        c.settings->autosaveMinutes = 1;
        c.restartAutoSave();
        QVERIFY(c.autoSaveTimer->isActive());
        QCOMPARE(c.autoSaveTimer->interval(), 60000);
        QVERIFY(!QFile::exists(file()));
    }

    // A failed autosave says so once; a timeout that comes while its box is open does not
    // stack a second save and box on top of it.
    void failedAutoSaveIsReportedOnce()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        QVERIFY(QDir().mkpath(file() + ".tmp"));
        ModalSeam::Handler answer = ModalSeam::install(ModalSeam::Handler());
        int boxes = 0;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            if (++boxes == 1)
                fireAutoSaveTimer(c);
            return answer(r);
        });
        fireAutoSaveTimer(c);
        ModalSeam::install(answer);
        QCOMPARE(boxes, 1);
        QVERIFY(seam.boxes.first().startsWith(kCantSave));
        QVERIFY(c.datafile->saveDue);
        QCOMPARE(lastStatus(c), QString("Can't save DB!"));
    }

    // A save keeps the mode and owner the user gave the file, in the file and in its
    // previous version.
    void savedFileKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private 0600") << 0600;
        QTest::newRow("group may read 0640") << 0640;
        QTest::newRow("read-only for all 0444") << 0444;
    }

    void savedFileKeepsItsMode()
    {
        QFETCH(int, mode);
        Seam seam;
        CCollector c(nullptr);
        struct stat before {};
        savedWithMode(c, mode, &before);
        if (QTest::currentTestFailed())
            return;

        for (int round = 0; round < 2; ++round) {
            addItem(c.datafile, QStringLiteral("more %1").arg(round));
            c.datafile->modified = true;
            c.OnSaveDoc();
            QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
            for (const QString &path : {file(), file() + ".000"}) {
                struct stat after {};
                QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
                QCOMPARE(int(after.st_mode & 07777), mode);
                QCOMPARE(after.st_uid, before.st_uid);
                QCOMPARE(after.st_gid, before.st_gid);
            }
        }
        QCOMPARE(readBack(file()).items, 3);
    }

    // A save cut off at any step (a step that fails, or the process killed there) leaves a
    // whole collection under the name and a whole previous version, and the next save goes
    // through. Before this save the name holds two items and the previous version one; the
    // save writes three.
    void saveCutAtEachStepLeavesAWholeCollection_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("itemsUnderName");
        QTest::addColumn<int>("itemsInTmp"); // -1: no ".tmp" left, 0: left empty
        QTest::addColumn<int>("itemsInPrevious");
        const int fail = EIO;
        const int stop = CheckedFileWriter::kStop;
        QTest::newRow("mode copied: fails") << int(CheckedFileWriter::StepOpen) << fail << 2 << -1 << 1;
        QTest::newRow("mode copied: killed") << int(CheckedFileWriter::StepOpen) << stop << 2 << 0 << 1;
        QTest::newRow("new file written: fails") << int(CheckedFileWriter::StepWrite) << fail << 2 << -1 << 1;
        QTest::newRow("new file written: killed") << int(CheckedFileWriter::StepWrite) << stop << 2 << 0 << 1;
        QTest::newRow("previous version linked: killed") << int(CheckedFileWriter::StepLinkPrevious) << stop << 2 << 3 << 1;
        QTest::newRow("previous version kept: fails") << int(CheckedFileWriter::StepKeepPrevious) << fail << 2 << -1 << 1;
        QTest::newRow("previous version kept: killed") << int(CheckedFileWriter::StepKeepPrevious) << stop << 2 << 3 << 1;
        QTest::newRow("new file renamed over the name: fails") << int(CheckedFileWriter::StepRename) << fail << 2 << -1 << 2;
        QTest::newRow("new file renamed over the name: killed") << int(CheckedFileWriter::StepRename) << stop << 2 << 3 << 2;
        QTest::newRow("folder synced: fails") << int(CheckedFileWriter::StepSyncFolder) << fail << 3 << -1 << 2;
        QTest::newRow("folder synced: killed") << int(CheckedFileWriter::StepSyncFolder) << stop << 3 << -1 << 2;
    }

    void saveCutAtEachStepLeavesAWholeCollection()
    {
        QFETCH(int, step);
        QFETCH(int, action);
        QFETCH(int, itemsUnderName);
        QFETCH(int, itemsInTmp);
        QFETCH(int, itemsInPrevious);
        Seam seam;
        CCollector c(nullptr);
        savedTwice(c);
        if (QTest::currentTestFailed())
            return;
        thirdItemSavedWith(c, [&](CheckedFileWriter::Step s) { return int(s) == step ? action : 0; });

        QCOMPARE(readBack(file()).result, 0);
        QCOMPARE(readBack(file()).items, itemsUnderName);
        QCOMPARE(readBack(file() + ".000").items, itemsInPrevious);
        // Nothing is called saved that is not on the disk for sure.
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith(kCantSave), qPrintable(seam.boxes.first()));
        QVERIFY(c.datafile->modified);
        if (itemsInTmp < 0)
            QVERIFY(!QFile::exists(file() + ".tmp"));
        else if (itemsInTmp == 0)
            QCOMPARE(QFileInfo(file() + ".tmp").size(), qint64(0));
        else
            QCOMPARE(readBack(file() + ".tmp").items, itemsInTmp);

        seam.boxes.clear();
        c.OnSaveDoc();
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        QCOMPARE(readBack(file()).items, 3);
        QCOMPARE(readBack(file() + ".000").items, itemsUnderName);
        const QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{"coll.znt", "coll.znt.000"}));
    }

    // The previous version is replaced only by a whole one: a link to the file under the name,
    // or a copy where no link can be made. Where neither can, the save fails and the old
    // previous version stays.
    void previousVersionKeptUntilReplaced_data()
    {
        QTest::addColumn<bool>("copyFails");
        QTest::newRow("no link: a copy") << false;
        QTest::newRow("neither a link nor a copy") << true;
    }

    void previousVersionKeptUntilReplaced()
    {
        QFETCH(bool, copyFails);
        Seam seam;
        CCollector c(nullptr);
        savedTwice(c);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0640), 0);
        const QByteArray underName = readAll(file());
        const QByteArray previousVersion = readAll(file() + ".000");
        thirdItemSavedWith(c, [&](CheckedFileWriter::Step s) {
            const bool failing =
                s == CheckedFileWriter::StepLinkPrevious || (copyFails && s == CheckedFileWriter::StepCopyPrevious);
            return failing ? EIO : 0;
        });

        QVERIFY(!QFile::exists(file() + ".tmp"));
        QVERIFY(!QFile::exists(file() + ".000.next"));
        if (copyFails) {
            QCOMPARE(seam.boxes.size(), 1);
            QVERIFY2(seam.boxes.first().startsWith(QString(kCantSave) + "\n" + file() + ".000"),
                     qPrintable(seam.boxes.first()));
            QCOMPARE(readAll(file()), underName);
            QCOMPARE(readAll(file() + ".000"), previousVersion);
            QVERIFY(c.datafile->modified);
        } else {
            QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
            QCOMPARE(readBack(file()).items, 3);
            QCOMPARE(readAll(file() + ".000"), underName);
            // A copy, not a second name of the new file, in the collection's mode.
            struct stat copy {};
            QCOMPARE(::stat(QFile::encodeName(file() + ".000").constData(), &copy), 0);
            QCOMPARE(int(copy.st_nlink), 1);
            QCOMPARE(int(copy.st_mode & 07777), 0640);
        }
    }

    // The new file has the collection's mode and owner before its first byte: a save killed
    // while it writes shows its content to no one the collection does not show to.
    void temporaryFileIsPrivateFromTheStart_data() { savedFileKeepsItsMode_data(); }

    void temporaryFileIsPrivateFromTheStart()
    {
        QFETCH(int, mode);
        Seam seam;
        CCollector c(nullptr);
        struct stat collection {};
        savedWithMode(c, mode, &collection);
        if (QTest::currentTestFailed())
            return;
        // A copy a killed save left, readable by everyone, and still open for someone.
        QVERIFY(writeAll(file() + ".tmp", "left by a killed save"));
        QCOMPARE(::chmod(QFile::encodeName(file() + ".tmp").constData(), 0644), 0);
        QFile reader(file() + ".tmp");
        QVERIFY(reader.open(QIODevice::ReadOnly));
        addItem(c.datafile, "second");
        c.datafile->modified = true;

        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([](CheckedFileWriter::Step s, const QString &target) {
                return s == CheckedFileWriter::StepWrite && target.endsWith(".znt") ? CheckedFileWriter::kStop : 0;
            });
        c.OnSaveDoc();
        CheckedFileWriter::setStepHook(previous);

        struct stat tmp {};
        QCOMPARE(::stat(QFile::encodeName(file() + ".tmp").constData(), &tmp), 0);
        QCOMPARE(int(tmp.st_mode & 07777), mode);
        QCOMPARE(tmp.st_uid, collection.st_uid);
        QCOMPARE(tmp.st_gid, collection.st_gid);
        QCOMPARE(tmp.st_size, off_t(0));
        // A new file, not the old one emptied: what was open on it never sees the new content.
        struct stat old {};
        QCOMPARE(::fstat(reader.handle(), &old), 0);
        QVERIFY(old.st_ino != tmp.st_ino);
        QCOMPARE(reader.readAll(), QByteArray("left by a killed save"));

        // The save that follows writes it whole and in the same mode.
        seam.boxes.clear();
        c.OnSaveDoc();
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        QCOMPARE(readBack(file()).items, 2);
        struct stat saved {};
        QCOMPARE(::stat(QFile::encodeName(file()).constData(), &saved), 0);
        QCOMPARE(int(saved.st_mode & 07777), mode);
    }

    // An open that finds no file under the name, but a whole copy a save left beside it,
    // says so and puts the newest whole copy back when the user agrees.
    void openOffersTheNewestWholeLeftover_data()
    {
        QTest::addColumn<QString>("leftovers"); // which copies lie there: t (.tmp), p (.000), newest first
        QTest::addColumn<bool>("tmpWhole");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("itemsOpened"); // -1: nothing opened
        QTest::newRow("previous version alone") << "p" << true << 0 << 1;
        QTest::newRow("new file beside the previous version") << "tp" << true << 0 << 2;
        QTest::newRow("new file cut short: the previous version") << "tp" << false << 0 << 1;
        QTest::newRow("the user says no") << "tp" << true << 1 << -1;
        QTest::newRow("nothing whole: no question") << "t" << false << 0 << -1;
    }

    void openOffersTheNewestWholeLeftover()
    {
        QFETCH(QString, leftovers);
        QFETCH(bool, tmpWhole);
        QFETCH(int, answer);
        QFETCH(int, itemsOpened);
        QByteArray one;
        QByteArray two;
        {
            Seam seam;
            CCollector c(nullptr);
            openCollection(c, folder(), "coll", 1);
            c.OnSaveDoc();
            one = readAll(file());
            addItem(c.datafile, "second");
            c.OnSaveDoc();
            two = readAll(file());
        }
        QVERIFY(QFile::remove(file()));
        QVERIFY(QFile::remove(file() + ".000"));
        const QDateTime now = QDateTime::currentDateTime();
        if (leftovers.contains('t')) {
            QVERIFY(writeAll(file() + ".tmp", tmpWhole ? two : two.left(two.size() / 2)));
            QFile tmp(file() + ".tmp");
            QVERIFY(tmp.open(QIODevice::ReadWrite));
            QVERIFY(tmp.setFileTime(now, QFileDevice::FileModificationTime));
        }
        if (leftovers.contains('p')) {
            QVERIFY(writeAll(file() + ".000", one));
            QFile prev(file() + ".000");
            QVERIFY(prev.open(QIODevice::ReadWrite));
            QVERIFY(prev.setFileTime(now.addSecs(-60), QFileDevice::FileModificationTime));
        }

        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        c.datafile->setCurrentFileName("coll.znt");
        c.datafile->setCurrentFolder(folder());
        const bool loaded = c.loadDocument(false);
        const bool asked = seam.boxes.filter("Warning|No collection file was found under this name:").size() == 1;
        QCOMPARE(asked, leftovers.contains('p') || tmpWhole);
        // The question says which copy it offers: the new file of a save that did not finish,
        // or the version before the last save.
        if (asked) {
            const QString offered = leftovers.contains('t') && tmpWhole ? "A save that did not finish left a whole copy of it:\n" + file() + ".tmp"
                                             : "The version before the last save is kept beside it:\n" + file() + ".000";
            QVERIFY2(seam.boxes.first().contains("\n" + offered + "\n"), qPrintable(seam.boxes.first()));
        }
        QCOMPARE(loaded, itemsOpened >= 0);
        if (loaded) {
            QCOMPARE(c.datafile->doc.records.size(), itemsOpened);
            QCOMPARE(readAll(file()), itemsOpened == 2 ? two : one);
            // The copy put back stays where it was until a save replaces it.
            QVERIFY(QFile::exists(file() + (itemsOpened == 2 ? ".tmp" : ".000")));
        } else {
            QVERIFY(!QFile::exists(file()));
            // The message names the file and why it was not opened.
            QVERIFY2(seam.boxes.last() == "Error|Can't open file!\n" + file() + "\nNo such file or directory",
                     qPrintable(seam.boxes.join('\n')));
        }
    }

    // After a save killed just before its last rename on a file system without hard links,
    // and the name removed since, the open offers the newer save (the new file), although the
    // copy that stands in for the previous version was written after it.
    void offerAfterAKilledSaveWithoutLinks()
    {
        {
            Seam seam;
            CCollector c(nullptr);
            savedTwice(c);
            if (QTest::currentTestFailed())
                return;
            thirdItemSavedWith(c, [](CheckedFileWriter::Step s) {
                return s == CheckedFileWriter::StepLinkPrevious ? EIO
                    : s == CheckedFileWriter::StepRename        ? CheckedFileWriter::kStop
                                                                : 0;
            });
        }
        QCOMPARE(readBack(file() + ".tmp").items, 3);
        QCOMPARE(readBack(file() + ".000").items, 2);
        QVERIFY(QFile::remove(file()));
        // The order the save wrote them in, whatever the clock's granularity.
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto &[suffix, when] : {std::pair<const char *, QDateTime>{".tmp", now.addSecs(-60)},
                                           std::pair<const char *, QDateTime>{".000", now}}) {
            QFile f(file() + suffix);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        }

        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        c.datafile->setCurrentFileName("coll.znt");
        c.datafile->setCurrentFolder(folder());
        QVERIFY(c.loadDocument(false));
        QCOMPARE(seam.boxes.filter("Warning|No collection file was found under this name:").size(), 1);
        QVERIFY2(seam.boxes.first().contains(file() + ".tmp"), qPrintable(seam.boxes.first()));
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QCOMPARE(readAll(file()), readAll(file() + ".tmp"));
    }

    // A collection opened through a symbolic link is saved through it: the file the link
    // points to gets the new content and keeps its mode, its previous version lies beside
    // it, and the link stays a link.
    void saveThroughALink_data()
    {
        QTest::addColumn<QString>("link");  // what docs/coll.znt points to
        QTest::addColumn<bool>("autoSave"); // written by autosave rather than Save
        QTest::newRow("absolute link, Save") << "%ROOT%/elsewhere/coll.znt" << false;
        QTest::newRow("relative link, autosave") << "../elsewhere/coll.znt" << true;
        QTest::newRow("link to a link, Save") << "%ROOT%/middle.znt" << false;
    }

    void saveThroughALink()
    {
        QFETCH(QString, link);
        QFETCH(bool, autoSave);
        link.replace("%ROOT%", m_dir->path());
        const QString real = m_dir->path() + "/elsewhere/coll.znt";
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        QVERIFY(QDir().mkpath(m_dir->path() + "/elsewhere"));
        QVERIFY(QFile::rename(file(), real));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
        QVERIFY(QFile::link(real, m_dir->path() + "/middle.znt"));
        QCOMPARE(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(file()).constData()), 0);

        for (int items = 2; items <= 3; ++items) {
            addItem(c.datafile, QStringLiteral("more %1").arg(items));
            c.datafile->modified = true;
            if (autoSave)
                fireAutoSaveTimer(c);
            else
                c.OnSaveDoc();
            QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
            QVERIFY(QFileInfo(file()).isSymLink());
            QCOMPARE(readBack(real).items, items);
            QCOMPARE(readBack(real + ".000").items, items - 1);
            struct stat saved {};
            QCOMPARE(::stat(QFile::encodeName(real).constData(), &saved), 0);
            QCOMPARE(int(saved.st_mode & 07777), 0640);
        }
        // Nothing of the save beside the link, and the link's own text unchanged.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"coll.znt"});
        char text[4096] = {};
        QVERIFY(::readlink(QFile::encodeName(file()).constData(), text, sizeof text - 1) > 0);
        QCOMPARE(QString::fromLocal8Bit(text), link);
        QCOMPARE(QDir(m_dir->path() + "/elsewhere").entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"coll.znt", "coll.znt.000"}));
    }

    // The file read removed before a save (or, through a link, the file the link points to):
    // the new file gets the mode the collection had when it was read.
    void removedFileSavedWithItsModeAtRead_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("the file itself") << false;
        QTest::newRow("a link's target") << true;
    }
    void removedFileSavedWithItsModeAtRead()
    {
        QFETCH(bool, throughALink);
        const QString real = throughALink ? m_dir->path() + "/elsewhere/coll.znt" : file();
        {
            Seam seam;
            CCollector c(nullptr);
            openCollection(c, folder(), "coll", 1);
            c.OnSaveDoc();
        }
        if (throughALink) {
            QVERIFY(QDir().mkpath(m_dir->path() + "/elsewhere"));
            QVERIFY(QFile::rename(file(), real));
            QVERIFY(QFile::link("../elsewhere/coll.znt", file()));
        }
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);

        Seam seam;
        CCollector c(nullptr);
        c.datafile->setCurrentFileName("coll.znt");
        c.datafile->setCurrentFolder(folder());
        QVERIFY(c.loadDocument(false));
        QVERIFY(QFile::remove(real));
        addItem(c.datafile, "more");
        c.datafile->modified = true;
        c.OnSaveDoc();
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        QCOMPARE(readBack(real).items, 2);
        struct stat saved {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &saved), 0);
        QCOMPARE(int(saved.st_mode & 07777), 0600);
    }

    // Another program flips the link between two collections all through a save: the save
    // writes the file the link named when it began, and nothing at all beside the other one.
    void saveThroughAFlippingLink()
    {
        const QString a = m_dir->path() + "/a/coll.znt";
        const QString b = m_dir->path() + "/b/coll.znt";
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 1);
        c.OnSaveDoc();
        QVERIFY(QDir().mkpath(m_dir->path() + "/a"));
        QVERIFY(QDir().mkpath(m_dir->path() + "/b"));
        QVERIFY(QFile::rename(file(), a));
        QVERIFY(QFile::rename(folder() + "/coll", m_dir->path() + "/a/coll"));
        QVERIFY(writeAll(b, "the other collection"));
        QVERIFY(QFile::link(a, file()));
        const QString link = file();
        const QString root = m_dir->path();
        const auto other = filesUnder(root + "/b");
        const QStringList otherEntries =
            QDir(root + "/b").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        static int flips;
        flips = 0;
        thirdItemSavedWith(c, [link, a, b](CheckedFileWriter::Step) {
            // Flipped in one rename, as a program switching a link does.
            const QString next = ++flips % 2 ? b : a;
            QFile::remove(link + ".flip");
            if (QFile::link(next, link + ".flip"))
                ::rename(QFile::encodeName(link + ".flip").constData(), QFile::encodeName(link).constData());
            return 0;
        });
        QVERIFY(flips > 0);
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        QCOMPARE(readBack(a).items, 2);
        QCOMPARE(filesUnder(root + "/b"), other);
        QCOMPARE(QDir(root + "/b").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), otherEntries);
        QCOMPARE(QDir::cleanPath(c.m_pStorage->imageSettings.imagesPath()), root + "/a/coll");
    }

    // The copy that stands in for the previous version where the file system has no hard
    // links, cut by a full disk part way through a chunk: the message says why.
    void previousVersionCopyCutShortSaysWhy()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder(), "coll", 0);
        // Over 2 MiB under the name, a small new file: only the copy of the old one meets the limit.
        for (int i = 0; i < 2200; ++i)
            addItem(c.datafile, QString(1000, QLatin1Char('x')) + QString::number(i));
        c.OnSaveDoc();
        const QByteArray good = readAll(file());
        QVERIFY(good.size() > 2 * (1 << 20));
        QList<int> surplus;
        for (int i = 1; i < c.datafile->doc.records.size(); ++i)
            surplus << i;
        c.datafile->removeRecords(surplus);
        c.datafile->modified = true;

        const CheckedFileWriter::StepHook previous =
            CheckedFileWriter::setStepHook([](CheckedFileWriter::Step s, const QString &target) {
                return s == CheckedFileWriter::StepLinkPrevious && target.endsWith(".znt") ? EIO : 0;
            });
        {
            FileSizeLimit limit(3 << 19); // 1.5 MiB: in the middle of the second chunk
            QVERIFY(limit.ok());
            c.OnSaveDoc();
        }
        CheckedFileWriter::setStepHook(previous);

        QCOMPARE(seam.boxes, QStringList{QString(kCantSave) + "\n" + file() + ".000\n" + qt_error_string(EFBIG)});
        QCOMPARE(readAll(file()), good);
        QVERIFY(!QFile::exists(file() + ".000"));
        QVERIFY(!QFile::exists(file() + ".000.next"));
        QVERIFY(!QFile::exists(file() + ".tmp"));
        QVERIFY(c.datafile->modified);
    }
};

ZT_TEST_WIDGETS_MAIN(TestSaving)
#include "tst_saving.moc"
