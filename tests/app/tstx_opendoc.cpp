#include <QtTest>

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CEListWidget.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CDatabaseEntry.h"
#include "AweasomePushButton.h"
#include "CListWidget.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CStatusWidget.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "TestFiles.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>

#include <functional>

using D = CDataFile;

namespace {

const char kCantOpen[] = "Error|Can't open file!";
const char kWrongPassword[] = "Error|Wrong password!";
const QString kPassword = QStringLiteral("secret");

// Answers every box and chooser the controller opens, and remembers what was asked.
struct Seam
{
    QStringList boxes;                      // title + "|" + text of every message and question
    QStringList kinds;                      // the kind of every request, in order
    int questionAnswer = 0;                 // 0 Yes
    QString passwordAnswer;                 // typed into the password box; null = Cancel
    QStringList folderAnswers;              // the folder chooser's answers, one per request
    QStringList backupFolderAnswers;        // "" = No; else typed and Yes
    std::function<void(COpenFileDlg *)> manager;  // what the user does in the database manager
    std::function<void(CNewFileDlg *)> wizard;    // ... and in the new-collection wizard
    std::function<void(const QString &)> onBox;   // runs when a box is asked
    ModalSeam::Handler previous;

    Seam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) { return answer(r); });
    }
    ~Seam() { ModalSeam::install(previous); }

    int count(const QString &kind) const { return kinds.count(kind); }

    ModalSeam::Answer answer(const ModalSeam::Request &r)
    {
        kinds.append(r.kind);
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (r.kind == QLatin1String("databaseManager")) {
            auto *win = qobject_cast<COpenFileDlgWin *>(r.dialog);
            if (win && manager)
                manager(win->body);
            return a;
        }
        if (r.kind == QLatin1String("newCollection")) {
            auto *win = qobject_cast<CNewFileDlgWin *>(r.dialog);
            if (win && wizard)
                wizard(win->body);
            return a;
        }
        if (r.kind == QLatin1String("folder")) {
            a.path = folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
            return a;
        }
        if (r.kind == QLatin1String("password")) {
            if (passwordAnswer.isNull()) {
                a.result = -1;
                return a;
            }
            r.dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(passwordAnswer);
            return a;
        }
        if (r.kind == QLatin1String("backupFolder")) {
            const QString folder = backupFolderAnswers.isEmpty() ? QString() : backupFolderAnswers.takeFirst();
            if (folder.isEmpty()) {
                a.result = -1;
                return a;
            }
            r.dialog->findChild<QLineEdit *>(QStringLiteral("pathEdit"))->setText(folder);
            return a;
        }
        boxes.append(r.title + "|" + r.text);
        if (onBox)
            onBox(r.title + "|" + r.text);
        a.result = r.kind == QLatin1String("question") ? questionAnswer : 0;
        return a;
    }
};

// Captures the addresses handed to the browser.
struct Urls
{
    QList<QUrl> opened;
    UrlOpener::Handler previous;
    Urls()
    {
        previous = UrlOpener::install([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    ~Urls() { UrlOpener::install(previous); }
};

// The document's state as a test may want it before it is written.
using Prepare = std::function<void(CDataFile &)>;

// Writes folder/name.znt with `fields` String fields listed in the grid and `items` items.
QString writeCollection(const QString &folder, const QString &name, int fields, int items,
                        const Prepare &prepare = {})
{
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    CDataFile d(&store, &settings);
    QList<int> types;
    for (int i = 0; i < fields; ++i)
        types << D::FT_STRING;
    makeListedCollection(d, types << D::FT_CATEGORY);
    d.doc.docName = name;
    d.doc.cfuid = QStringLiteral("cf-") + name;
    for (int i = 0; i < items; ++i) {
        D::slinedata *r = appendRecord(d);
        r->setStringValue(0, QStringLiteral("item %1").arg(i), D::FT_STRING);
        r->setCategoryValue(fields, i % 2 ? QStringLiteral("Red") : QStringLiteral("Blue"));
    }
    d.setCurrentFolder(folder);
    d.setCurrentFileName(name + ".znt");
    if (prepare)
        prepare(d);
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".znt";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    d.save(stream, folder + "/", path, false, true);
    return file.commit() ? path : QString();
}

// Names `path` as the document to open, as the command line or a hand-off does.
void nameDocument(CCollector &c, const QString &path)
{
    const QFileInfo info(path);
    c.datafile->setCurrentFileName(info.fileName());
    c.datafile->setCurrentFolder(info.absolutePath());
}

// The collector's splitters hold two panes each, as the pane layouts give them.
void fillSplitters(CCollector &c)
{
    for (QSplitter *s : {c.outerSplitter, c.innerSplitter}) {
        while (s->count() < 2)
            s->addWidget(new QWidget);
    }
}

// A field's tag filter as "flag:value,value".
QString tagState(const D::sheaderdata &h)
{
    return QString::number(h.inSelection) + ":" + h.selectedValues.join(",");
}

// Makes saving the open collection fail: its temporary file cannot be created.
void blockSaving(CCollector &c)
{
    const QString tmp = c.datafile->currentFolder() + "/" + c.datafile->currentFileName() + ".tmp";
    QVERIFY(QDir().mkpath(tmp + "/blocked"));
}

} // namespace

class TestOpenDoc : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    QString dir() const { return m_dir->path(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
    }

    void init()
    {
        CCollector::setDeferredStartEnabled(false);
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
        loadLanguageFile(QString());
    }

    // ---- The view state a collection keeps ------------------------------------------------

    void viewState_data()
    {
        QTest::addColumn<QStringList>("props");      // "key=value"
        QTest::addColumn<int>("storedThumb");
        QTest::addColumn<int>("storedSort");
        QTest::addColumn<int>("thumb");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("filterIds");      // "filterId/lastFilterId"
        QTest::addColumn<bool>("tagSwitch");
        QTest::addColumn<QStringList>("tagStates");  // per field
        QTest::addColumn<QString>("search");         // "field|keys|op"
        QTest::addColumn<QStringList>("searchKeys"); // the keys as stored afterwards
        QTest::addColumn<bool>("splittersSet");

        const QStringList off{"0:", "0:", "0:"};
        const QString ownSearch = "0||3";
        const QStringList ownKeys{"0", "3"};
        QTest::newRow("no keys") << QStringList() << 64 << 0 << 64 << 0 << false << "0/0" << false << off
                                 << ownSearch << ownKeys << false;
        QTest::newRow("thumb 8") << QStringList() << 8 << 0 << 22 << 0 << false << "0/0" << false << off << ownSearch
                                 << ownKeys << false;
        QTest::newRow("thumb 15") << QStringList() << 15 << 0 << 22 << 0 << false << "0/0" << false << off
                                  << ownSearch << ownKeys << false;
        QTest::newRow("thumb 16") << QStringList() << 16 << 0 << 16 << 0 << false << "0/0" << false << off
                                  << ownSearch << ownKeys << false;
        QTest::newRow("thumb 176") << QStringList() << 176 << 0 << 176 << 0 << false << "0/0" << false << off
                                   << ownSearch << ownKeys << false;
        QTest::newRow("thumb 200") << QStringList() << 200 << 0 << 176 << 0 << false << "0/0" << false << off
                                   << ownSearch << ownKeys << false;
        QTest::newRow("sort past the last column") << QStringList() << 64 << 40 << 64 << 2 << false << "0/0" << false
                                                   << off << ownSearch << ownKeys << false;
        QTest::newRow("sort descending") << QStringList() << 64 << (0x10000 | 1) << 64 << 1 << true << "0/0" << false
                                         << off << ownSearch << ownKeys << false;
        QTest::newRow("both filter ids") << QStringList{"filterId=3", "lastFilterId=2"} << 64 << 0 << 64 << 0 << false
                                         << "3/2" << false << off << ownSearch << ownKeys << false;
        QTest::newRow("filter id without last") << QStringList{"filterId=3", "lastFilterId="} << 64 << 0 << 64 << 0
                                                << false << "0/0" << false << off << ownSearch << ownKeys << false;
        QTest::newRow("tag filter") << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a[,]b#false[|]c#true[|]"}
                                    << 64 << 0 << 64 << 0 << false << "0/0" << true
                                    << QStringList{"1:a,b", "0:c", "1:"} << ownSearch << ownKeys << false;
        QTest::newRow("tag values without separator") << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a#true#x"}
                                                      << 64 << 0 << 64 << 0 << false << "0/0" << true
                                                      << QStringList{"1:a", "0:", "0:"} << ownSearch << ownKeys << false;
        QTest::newRow("tag entries of another structure")
            << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a#true[|]b"} << 64 << 0 << 64 << 0 << false
            << "0/0" << true << off << ownSearch << ownKeys << false;
        QTest::newRow("tag filter off") << QStringList{"tagFilterEna=false", "filterEnaAndVal=true[|]a#true[|]#true[|]"}
                                        << 64 << 0 << 64 << 0 << false << "0/0" << false << off << ownSearch << ownKeys
                                        << false;
        QTest::newRow("tag filter without values") << QStringList{"tagFilterEna=true"} << 64 << 0 << 64 << 0 << false
                                                   << "0/0" << false << off << ownSearch << ownKeys << false;
        QTest::newRow("search one field") << QStringList{"fastSearchParam.fieldid=2", "fastSearchParam.op=9"} << 64 << 0
                                          << 64 << 0 << false << "0/0" << false << off << "2||9"
                                          << QStringList{"2", "9"} << false;
        QTest::newRow("search keys") << QStringList{"fastSearchParam.fieldid=f0[,][,]f2", "fastSearchParam.op=1"} << 64
                                     << 0 << 64 << 0 << false << "0/0" << false << off << "0|f0,,f2|1"
                                     << QStringList{"f0[,][,]f2", "1"} << false;
        QTest::newRow("search without op") << QStringList{"fastSearchParam.fieldid=2"} << 64 << 0 << 64 << 0 << false
                                           << "0/0" << false << off << ownSearch << ownKeys << false;
        QTest::newRow("geometry") << QStringList{"Geometry=120#500#260#240"} << 64 << 0 << 64 << 0 << false << "0/0"
                                  << false << off << ownSearch << ownKeys << true;
        QTest::newRow("geometry of 3") << QStringList{"Geometry=120#500#260"} << 64 << 0 << 64 << 0 << false << "0/0"
                                       << false << off << ownSearch << ownKeys << false;
        QTest::newRow("geometry of 5") << QStringList{"Geometry=120#500#260#240#9"} << 64 << 0 << 64 << 0 << false
                                       << "0/0" << false << off << ownSearch << ownKeys << false;
    }

    // The filter ids a document gets from the reader are 0; the keys set them only together.
    void viewState()
    {
        QFETCH(QStringList, props);
        QFETCH(int, storedThumb);
        QFETCH(int, storedSort);
        QFETCH(int, thumb);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(QString, filterIds);
        QFETCH(bool, tagSwitch);
        QFETCH(QStringList, tagStates);
        QFETCH(QString, search);
        QFETCH(QStringList, searchKeys);
        QFETCH(bool, splittersSet);

        // Two String fields and a Category field, all in the grid.
        const QString path = writeCollection(dir() + "/a", "Viewed", 2, 3, [&](CDataFile &d) {
            for (const QString &p : props)
                d.doc.props.insert(p.section('=', 0, 0), p.section('=', 1));
            d.doc.thumbSize = quint8(storedThumb);
            d.doc.sortState = storedSort;
        });
        QVERIFY(!path.isEmpty());

        Seam seam;
        QWidget window;
        auto *c = new CCollector(&window);
        window.resize(1000, 700);
        c->resize(1000, 700);
        fillSplitters(*c);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        nameDocument(*c, path);
        c->OnOpenDoc(true);

        QCOMPARE(seam.boxes, QStringList());
        QCOMPARE(c->datafile->doc.docName, QString("Viewed"));
        QCOMPARE(c->thumbSize, thumb);
        QCOMPARE(c->gridHeader->sortIndicatorSection(), sortColumn);
        QCOMPARE(c->gridHeader->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(QString("%1/%2").arg(c->datafile->filterId).arg(c->datafile->lastFilterId), filterIds);
        QCOMPARE(c->datafile->doc.categorySelectionOn, tagSwitch);
        QStringList states;
        for (const D::sheaderdata &h : c->datafile->doc.docHeader)
            states << tagState(h);
        QCOMPARE(states, tagStates);
        const D::sFormulaElement &p = c->fastSearchParam;
        QCOMPARE(QString("%1|%2|%3").arg(p.fieldIndex).arg(p.extraTexts.join(",")).arg(p.op), search);
        const QMap<QString, QString> &stored = c->datafile->doc.props;
        QCOMPARE((QStringList{stored.value("fastSearchParam.fieldid"), stored.value("fastSearchParam.op")}), searchKeys);
        // A splitter spreads the stored sizes over the room it has, keeping their proportion.
        const auto share = [](QSplitter *s) {
            const QList<int> sizes = s->sizes();
            return qRound(1000.0 * sizes.at(0) / (sizes.at(0) + sizes.at(1)));
        };
        if (splittersSet) {
            QVERIFY2(qAbs(share(c->outerSplitter) - 194) <= 3, qPrintable(QString::number(share(c->outerSplitter))));
            QVERIFY2(qAbs(share(c->innerSplitter) - 520) <= 3, qPrintable(QString::number(share(c->innerSplitter))));
        } else {
            QVERIFY(qAbs(share(c->outerSplitter) - 194) > 3 || qAbs(share(c->innerSplitter) - 520) > 3);
        }
        QCOMPARE(stored.value("searchedString"), QString());
        QVERIFY(!c->datafile->modified);
        // Skipping the manager asks nothing, the database manager included.
        QCOMPARE(seam.count("databaseManager"), 0);
        // Painting names the collection in the main window's title.
        QTRY_COMPARE(window.windowTitle(), QString("Zentari - Viewed"));
    }

    void ignoreDiaeresisInitCopied()
    {
        const QString path = writeCollection(dir() + "/a", "Folded", 1, 1,
                                             [](CDataFile &d) { d.doc.props.insert("Ignore diaeresis", "1"); });
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        QVERIFY(c.loadDocument(false));
        QCOMPARE(c.datafile->doc.props.value("Ignore diaeresis init"), QString("1"));
        QVERIFY(c.settings->recentDocuments.contains(QFileInfo(path).absoluteFilePath()));
    }

    // ---- Failed opens ---------------------------------------------------------------------

    void failedOpen_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("previous");
        for (const char *damage : {"missing", "foreign", "newer", "cut"}) {
            QTest::newRow(qPrintable(QString(damage) + ", after a collection"))
                << QString(damage) << true;
            QTest::newRow(qPrintable(QString(damage) + ", first")) << QString(damage) << false;
        }
    }

    void failedOpen()
    {
        QFETCH(QString, damage);
        QFETCH(bool, previous);

        const QString good = writeCollection(dir() + "/good", "Good", 1, 2);
        QString bad = writeCollection(dir() + "/bad", "Bad", 1, 40);
        QByteArray bytes = readAll(bad);
        if (damage == "missing") {
            QVERIFY(QFile::remove(bad));
        } else if (damage == "foreign") {
            bytes = "not a collection at all, but long enough to be read as one";
        } else if (damage == "newer") {
            // The format version follows the magic: a 32-bit length and 27 characters.
            QDataStream patch(&bytes, QIODevice::ReadWrite);
            patch.device()->seek(31);
            patch << qint32(536);
        } else {
            bytes.truncate(bytes.size() / 2);
        }
        if (damage != "missing")
            QVERIFY(writeAll(bad, bytes));

        Seam seam;
        CCollector c(nullptr);
        if (previous) {
            nameDocument(c, good);
            c.OnOpenDoc(true);
            QCOMPARE(c.datafile->doc.docName, QString("Good"));
        }
        const QByteArray goodBefore = readAll(good);

        nameDocument(c, bad);
        c.OnOpenDoc(true);
        QCOMPARE(seam.boxes, QStringList{kCantOpen});

        if (previous) {
            QCOMPARE(c.datafile->doc.docName, QString("Good"));
            QCOMPARE(c.datafile->currentFileName(), QString("Good.znt"));
            QCOMPARE(c.datafile->currentFolder(), QFileInfo(good).absolutePath());
            QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), dir() + "/good/Good/");
        } else {
            QVERIFY(c.datafile->isEmpty());
            QVERIFY(c.datafile->currentFileName().isEmpty());
        }
        // An autosave later (a timeout runs both slots) nothing is written under the failed name.
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        if (damage == "missing")
            QVERIFY(!QFile::exists(bad));
        else
            QCOMPARE(readAll(bad), bytes);
        QVERIFY(!QFile::exists(bad + ".000"));
        if (previous) {
            // The previous collection is saved where it belongs.
            QVERIFY(QFile::exists(good + ".000"));
            QCOMPARE(readAll(good + ".000"), goodBefore);
        }
    }

    // ---- Passwords ------------------------------------------------------------------------

    void passwordOnDirectOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("cancel") << QString() << false << QStringList();
        QTest::newRow("wrong") << QString("guess") << false << QStringList{kWrongPassword};
        QTest::newRow("right") << kPassword << true << QStringList();
    }

    void passwordOnDirectOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opened);
        QFETCH(QStringList, boxes);

        const QString path =
            writeCollection(dir() + "/p", "Locked", 1, 2, [](CDataFile &d) { d.setPassword(kPassword); });
        const QByteArray before = readAll(path);
        Seam seam;
        seam.passwordAnswer = typed;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        QCOMPARE(seam.count("password"), 1);
        QCOMPARE(seam.boxes, boxes);
        QCOMPARE(c.datafile->doc.docName, opened ? QString("Locked") : QString());
        QCOMPARE(c.datafile->isEmpty(), !opened);
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        if (!opened)
            QCOMPARE(readAll(path), before);
    }

    void passwordThroughManagerAskedOnce()
    {
        const QString path =
            writeCollection(dir() + "/p", "Locked", 1, 2, [](CDataFile &d) { d.setPassword(kPassword); });
        Seam seam;
        seam.passwordAnswer = kPassword;
        CCollector c(nullptr);
        c.settings->addRecentDocument(path, false);
        seam.manager = [&](COpenFileDlg *body) {
            body->reloadList();
            for (int row = 0; row < body->entries().size(); ++row) {
                if (body->entries().at(row).filePath == path)
                    body->list()->setCurrentRow(row);
            }
            body->OnOpen();
        };
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("databaseManager"), 1);
        QCOMPARE(seam.count("password"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("Locked"));
        QCOMPARE(c.datafile->currentFolder(), QFileInfo(path).absolutePath());
        // The manager has gone and the panes are shown.
        QVERIFY(c.dbManagerTopBar->isHidden());
        QVERIFY(!c.settings->firstStart);

        // Opened again directly, the same file asks again: the manager's check was for one open.
        c.OnOpenDoc(true);
        QCOMPARE(seam.count("password"), 2);
    }

    void managerClosedWithoutChoice()
    {
        const QString path = writeCollection(dir() + "/a", "Kept", 1, 2);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("databaseManager"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("Kept"));
        QCOMPARE(c.categoryMemoIndex, -2);
        QVERIFY(c.dbManagerTopBar->isHidden());
        // Shown again, the manager is the same one, its buttons connected once.
        COpenFileDlgWin *manager = c.dbManager;
        c.OnOpenDoc(false);
        QCOMPARE(c.dbManager, manager);
        // Exactly one connection each: the first removal succeeds, a second finds nothing.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(bool(QObject::disconnect(c.dbBackupBtn, &QAbstractButton::clicked, manager->body,
                                              &COpenFileDlg::manualBackupNow)),
                     round == 0);
            QCOMPARE(bool(QObject::disconnect(c.dbDeleteBtn, &QAbstractButton::clicked, &c,
                                              &CCollector::OnDeleteWrapper)),
                     round == 0);
        }
    }

    // ---- The daily backup -----------------------------------------------------------------

    void dailyBackup_data()
    {
        QTest::addColumn<bool>("folderUsable");
        QTest::addColumn<QStringList>("answers"); // to the backup folder question
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("made");
        QTest::newRow("usable folder") << true << QStringList() << 0 << true;
        QTest::newRow("failing, then No") << false << QStringList{""} << 1 << false;
        QTest::newRow("failing twice, then No") << false << QStringList{"keep", ""} << 2 << false;
        QTest::newRow("failing, then another folder") << false << QStringList{"good"} << 1 << true;
    }

    void dailyBackup()
    {
        QFETCH(bool, folderUsable);
        QFETCH(QStringList, answers);
        QFETCH(int, asked);
        QFETCH(bool, made);

        const QString path = writeCollection(dir() + "/a", "Daily", 1, 3);
        const QString good = dir() + "/backups/";
        QVERIFY(QDir().mkpath(good));
        // A file where the folder should be can hold no backup.
        const QString unusable = dir() + "/not-a-folder";
        QVERIFY(writeAll(unusable, "x"));
        for (QString &a : answers) {
            if (a == "keep")
                a = unusable;
            else if (a == "good")
                a = good;
        }

        Seam seam;
        seam.backupFolderAnswers = answers;
        CCollector c(nullptr);
        c.settings->backupsKept = 1;
        c.settings->backupFolder = folderUsable ? good : unusable;
        QList<int> rowsWhenAsked;
        seam.onBox = [&](const QString &) { rowsWhenAsked << c.listWidget->dataGrid->rowCount(); };
        nameDocument(c, path);
        c.OnOpenDoc(true);

        QCOMPARE(seam.count("backupFolder"), asked);
        // Every failure was told before the grid showed the collection.
        for (int rows : rowsWhenAsked)
            QCOMPARE(rows, 0);
        QCOMPARE(c.listWidget->dataGrid->rowCount(), 3);
        QCOMPARE(QFileInfo::exists(good + "Daily.znt0/Daily.znt"), made);
        QCOMPARE(c.datafile->doc.docName, QString("Daily"));
    }

    // ---- A Yes whose save fails --------------------------------------------------------------

    void failingSaveKeepsCollection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("exit") << "exit";
        QTest::newRow("open") << "open";
        QTest::newRow("new") << "new";
    }

    void failingSaveKeepsCollection()
    {
        QFETCH(QString, command);
        const QString path = writeCollection(dir() + "/a", "Busy", 1, 2);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.datafile->doc.docName = "Busy, changed";
        c.datafile->modified = true;
        blockSaving(c);
        QSignalSpy refused(&c, &CCollector::exitRefused);

        if (command == "exit")
            QVERIFY(!c.OnExit());
        else if (command == "open")
            c.OnOpenDoc(false);
        else
            c.OnNewDoc(false);

        QCOMPARE(seam.boxes.size(), 2);
        QVERIFY2(seam.boxes.at(1).startsWith("Error|Can't save DB!"), qPrintable(seam.boxes.at(1)));
        QCOMPARE(refused.count(), command == "exit" ? 1 : 0);
        // Neither the manager nor the wizard's folder chooser came up.
        QCOMPARE(seam.count("databaseManager"), 0);
        QCOMPARE(seam.count("folder"), 0);
        QVERIFY(c.datafile->modified);
        QCOMPARE(c.datafile->doc.docName, QString("Busy, changed"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void exitAnswers_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged") << false << 0 << 0 << false;
        QTest::newRow("changed, Yes") << true << 0 << 1 << true;
        QTest::newRow("changed, No") << true << -1 << 1 << false;
    }

    void exitAnswers()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, saved);
        const QString path = writeCollection(dir() + "/a", "Leaving", 1, 2);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.datafile->modified = modified;
        QVERIFY(c.OnExit());
        QCOMPARE(seam.boxes.count("Warning|Save changes?"), questions);
        QCOMPARE(QFile::exists(path + ".000"), saved);
    }

    // ---- New collections ------------------------------------------------------------------

    void createCancels_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("wizardCancels");
        QTest::addColumn<int>("wizards");
        QTest::newRow("no folder") << QString() << false << 0;
        QTest::newRow("one character") << QString("/") << false << 0;
        QTest::newRow("wizard cancelled") << QString("new") << true << 1;
    }

    void createCancels()
    {
        QFETCH(QString, folder);
        QFETCH(bool, wizardCancels);
        QFETCH(int, wizards);
        Seam seam;
        seam.folderAnswers = QStringList{folder == "new" ? dir() : folder};
        seam.wizard = [&](CNewFileDlg *form) {
            if (wizardCancels)
                form->OnExit();
        };
        CCollector c(nullptr);
        c.OnNewDoc(false);
        QCOMPARE(seam.count("newCollection"), wizards);
        QVERIFY(c.datafile->isEmpty());
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void createWritesOpensAndLists()
    {
        Seam seam;
        seam.folderAnswers = QStringList{dir()};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("My Stamps");
            form->previewQualityCombo->setCurrentIndex(2);
            form->OnOk();
        };
        CCollector c(nullptr);
        c.OnNewDoc(false);
        QCOMPARE(seam.count("newCollection"), 1);
        const QString name = c.datafile->currentFileName();
        QVERIFY2(name.endsWith(".znt"), qPrintable(name));
        const QString path = c.datafile->currentFolder() + "/" + name;
        QVERIFY(path.startsWith(dir() + "/"));
        QVERIFY(QFile::exists(path));
        QVERIFY(c.settings->recentDocuments.contains(path));
        QVERIFY(!c.datafile->isEmpty());
        QCOMPARE(c.datafile->doc.docName, QString("My Stamps"));
        QCOMPARE(int(c.datafile->doc.previewQuality), 3);
        QCOMPARE(c.thumbSize, 64);
        QStringList lines;
        for (const CStatusWidget::Entry &e : c.stat->entries())
            lines << e.text;
        QVERIFY2(lines.contains("New document created"), qPrintable(lines.join(" / ")));
        QVERIFY(c.edlg);
        // The file holds the collection as it opened.
        DocumentFixture_check(path, "My Stamps");
    }

    void createFromTemplate()
    {
        const QString source = writeCollection(dir() + "/tpl", "Template", 1, 2);
        const QString target = dir() + "/made";
        QVERIFY(QDir().mkpath(target));
        const QString outside = target + "/x";

        Seam seam;
        seam.folderAnswers = QStringList{target};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("From the shop");
            form->OnOk();
        };
        CCollector c(nullptr);
        c.templateBytes = readAll(source);
        c.templateFiles = {{"cover.jpg", "cover bytes"}, {"../x", "escaped"}, {"/tmp/abs", "absolute"},
                           {"a\\b", "backslash"}, {"sub/y", "nested"}};
        c.OnNewDoc(true);

        QCOMPARE(seam.count("newCollection"), 1);
        const QString path = c.datafile->currentFolder() + "/" + c.datafile->currentFileName();
        QVERIFY(path.startsWith(target + "/"));
        QCOMPARE(c.datafile->doc.docName, QString("From the shop"));
        QVERIFY(c.datafile->doc.cfuid != QString("cf-Template"));
        QCOMPARE(c.datafile->doc.records.size(), 2);
        const QString images = path.left(path.size() - 4) + "/";
        QCOMPARE(readAll(images + "cover.jpg"), QByteArray("cover bytes"));
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cover.jpg"});
        QVERIFY(!QFile::exists(outside));
        QVERIFY(!QFile::exists(QDir::cleanPath(images + "../x")));
        QVERIFY(c.templateBytes.isEmpty());
        QVERIFY(c.templateFiles.isEmpty());
        QVERIFY(c.settings->recentDocuments.contains(path));
        DocumentFixture_check(path, "From the shop");
    }

    void unusableTemplateClears_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("none handed over") << QByteArray() << QStringList{"Error|Can't create file!"};
        QTest::newRow("not a collection") << QByteArray("garbage from the server") << QStringList{kCantOpen};
    }

    void unusableTemplateClears()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, boxes);
        const QString previous = writeCollection(dir() + "/prev", "Previous", 1, 2);
        const QByteArray before = readAll(previous);
        QVERIFY(QDir().mkpath(dir() + "/made"));
        Seam seam;
        seam.folderAnswers = QStringList{dir() + "/made"};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("Nothing");
            form->OnOk();
        };
        CCollector c(nullptr);
        nameDocument(c, previous);
        c.OnOpenDoc(true);
        c.templateBytes = bytes;
        c.templateFiles = {{"cover.jpg", "cover bytes"}};
        c.OnNewDoc(true);
        QCOMPARE(seam.boxes, boxes);
        // The wizard's structure is gone with the rest, and names no collection.
        QVERIFY(c.datafile->isEmpty());
        QVERIFY(c.datafile->currentFileName().isEmpty());
        QVERIFY(c.templateBytes.isEmpty() && c.templateFiles.isEmpty());
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        c.OnSaveDoc();
        QCOMPARE(readAll(previous), before);
        QVERIFY(!QFile::exists(previous + ".000"));
    }

    // ---- Localising field names --------------------------------------------------------------

    void localize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("done");
        QTest::newRow("English") << "English" << 0 << false << false;
        QTest::newRow("none") << "" << 0 << false << false;
        QTest::newRow("German, No") << "Deutsch" << -1 << true << false;
        QTest::newRow("German, Yes") << "Deutsch" << 0 << true << true;
    }

    void localize()
    {
        QFETCH(QString, language);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, done);

        const QString table = dir() + "/de.lng";
        {
            QFile f(table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QTextStream out(&f);
            out.setCodec("UTF-16LE");
            out.setGenerateByteOrderMark(true);
            out << "Field 0##Feld 0\nField 1##Feld 1\nRed##Rot\nBlue##Blau\n";
        }
        loadLanguageFile(table);
        const QString path = writeCollection(dir() + "/a", "Local", 0, 2,
                                             [](CDataFile &d) { d.doc.docHeader[0].values = QStringList{"Red", "Blue"}; });
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.settings->language = language;
        QCOMPARE(c.localizeFieldNames(), done);
        QCOMPARE(seam.boxes.count("Localize|Localize to Current Language ?"), asked ? 1 : 0);
        const D::sheaderdata &h = c.datafile->doc.docHeader.at(0);
        QCOMPARE(h.caption, done ? QString("Feld 0") : QString("Field 0"));
        QCOMPARE(h.values, done ? QStringList({"Rot", "Blau"}) : QStringList({"Red", "Blue"}));
        QCOMPARE(c.datafile->doc.records.at(0)->stringValue(0, D::FT_CATEGORY), done ? QString("Blau") : QString("Blue"));
        QCOMPARE(c.datafile->doc.props.value("localized"), done ? QString("true") : QString());
    }

    // ---- The deferred start ---------------------------------------------------------------

    void deferredStartOpensNamedDocument()
    {
        const QString path = writeCollection(dir() + "/a", "Named", 1, 2);
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        Urls urls;
        QWidget window;
        auto *c = new CCollector(&window);
        QCOMPARE(window.windowTitle(), QString("Zentari"));
        QVERIFY(c->startTimer);
        QCOMPARE(c->startTimer->interval(), 1);
        nameDocument(*c, path);
        QTRY_VERIFY(!c->startTimer);
        QCOMPARE(c->datafile->doc.docName, QString("Named"));
        QCOMPARE(seam.count("databaseManager"), 0);
        QTest::qWait(50);
        QCOMPARE(seam.kinds, QStringList());
        QCOMPARE(urls.opened, QList<QUrl>());
    }

    void deferredStartShowsManagerOnce()
    {
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        QWidget window;
        auto *c = new CCollector(&window);
        QTRY_VERIFY(!c->startTimer);
        QCOMPARE(seam.count("databaseManager"), 1);
        QTest::qWait(50);
        QCOMPARE(seam.count("databaseManager"), 1);
        QVERIFY(c->datafile->isEmpty());
    }

    void firstStartOpensSetupPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("opened");
        QTest::newRow("set") << QString("https://setup.example/welcome") << 1;
        QTest::newRow("empty") << QString() << 0;
    }

    void firstStartOpensSetupPage()
    {
        QFETCH(QString, address);
        QFETCH(int, opened);
        // A first start: no settings file yet.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orvane Zentari Docs")
            .removeRecursively();
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        Urls urls;
        QWidget window;
        auto *c = new CCollector(&window);
        c->settings->firstStart = true;
        c->settings->setAddress(QLatin1String(CAppSettings::kSetupPageAddress), address);
        QTRY_VERIFY(!c->startTimer);
        QCOMPARE(urls.opened.size(), opened);
        if (opened)
            QCOMPARE(urls.opened.first(), QUrl(address));
        QCOMPARE(seam.count("databaseManager"), 1);
    }

    void firstStartListsSample()
    {
        // The program's own data folder, with the committed sample.
        QVERIFY(QFile::exists(CAppSettings().dataFolder + "samples/Stamps.znt"));
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
        const QString docs =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orvane Zentari Docs";
        QDir(docs).removeRecursively();

        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        QList<CDatabaseEntry> listed;
        QStringList cards;
        seam.manager = [&](COpenFileDlg *body) {
            body->reloadList();
            listed = body->entries();
            for (int i = 0; i < body->list()->count(); ++i)
                cards << body->list()->item(i)->text();
        };
        QWidget window;
        auto *c = new CCollector(&window);
        QTRY_VERIFY(!c->startTimer);
        QCOMPARE(seam.count("databaseManager"), 1);
        int sample = -1;
        for (int i = 0; i < listed.size(); ++i) {
            if (listed.at(i).filePath == docs + "/Stamps.znt/Stamps.znt")
                sample = i;
        }
        QVERIFY2(sample >= 0, qPrintable(cards.join(" / ")));
        const CDatabaseEntry &entry = listed.at(sample);
        QVERIFY(entry.recordCount > 0);
        QVERIFY(!entry.picture.isNull());
        QVERIFY2(cards.value(sample).contains(QString("Items: %1").arg(entry.recordCount)),
                 qPrintable(cards.value(sample)));
        QVERIFY2(cards.value(sample).contains("Size: "), qPrintable(cards.value(sample)));
    }

private:
    // The collection file at `path` reads back whole with `name`.
    static void DocumentFixture_check(const QString &path, const QString &name)
    {
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile d(&store, &settings);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDataStream s(&f);
        s.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(d.load(s, QFileInfo(path).absolutePath() + "/", path), 0);
        QCOMPARE(d.doc.docName, name);
    }
};

ZT_TEST_WIDGETS_MAIN(TestOpenDoc)
#include "tstx_opendoc.moc"
