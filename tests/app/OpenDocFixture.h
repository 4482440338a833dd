// What the tests of opening and creating collections share: a seam that answers every box,
// a URL catcher, and collections written with chosen properties.
#pragma once

#include <QtTest>

#include "AweasomeComboBox.h"
#include "BlockedSave.h"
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
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "PlatformFolders.h"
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
#include <memory>

using D = CDataFile;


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
inline QString writeCollection(const QString &folder, const QString &name, int fields, int items,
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
inline void nameDocument(CCollector &c, const QString &path)
{
    const QFileInfo info(path);
    c.datafile->setCurrentFileName(info.fileName());
    c.datafile->setCurrentFolder(info.absolutePath());
}

// The collector's splitters hold two panes each, as the pane layouts give them.
inline void fillSplitters(CCollector &c)
{
    for (QSplitter *s : {c.outerSplitter, c.innerSplitter}) {
        while (s->count() < 2)
            s->addWidget(new QWidget);
    }
}

// A field's tag filter as "flag:value,value".
inline QString tagState(const D::sheaderdata &h)
{
    return QString::number(h.inSelection) + ":" + h.selectedValues.join(",");
}

// Makes saving the open collection fail, for as long as the answer lives: its new file cannot
// be made.
[[nodiscard]] inline std::unique_ptr<BlockedSave> blockSaving(CCollector &c)
{
    return std::make_unique<BlockedSave>(c.datafile->currentFolder() + "/" + c.datafile->currentFileName());
}

// The collection file at `path` reads back whole with `name`.
inline void checkCollectionFile(const QString &path, const QString &name)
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

// What every case of the opening tests starts from: the temporary home checked once, a
// folder of its own per case, the deferred start off, and English again afterwards.
class OpenDocFixture
{
public:
    static void checkEnvironment()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
    }
    void begin()
    {
        CCollector::setDeferredStartEnabled(false);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void end()
    {
        m_dir.reset();
        loadLanguageFile(QString());
    }
    QString dir() const { return m_dir->path(); }

    // The sample stamp collection copied into this case's folder and opened in `c`, shown at
    // 1100 × 760 (a Seam answers what the opening asks).
    void openSample(CCollector &c)
    {
        const QString sample = PlatformFolders::programDataFolder() + "/samples/Stamps.znt";
        QVERIFY2(QFileInfo(sample + "/Stamps.znt").isFile(), qPrintable(sample));
        const QString path = dir() + "/Stamps.znt";
        QVERIFY(QFile::copy(sample + "/Stamps.znt", path));
        copyFolderContents(sample + "/Stamps", dir() + "/Stamps", false);
        c.resize(1100, 760);
        c.addWidgetRedesignContentLayput(c.outerSplitter);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        nameDocument(c, path);
        c.OnOpenDoc(true);
        QVERIFY(!c.datafile->hasNoRecords());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
