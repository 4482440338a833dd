#include <QtTest>

#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CGetMyCollectionDlg.h"
#include "CGetMyCollectionDlgWin.h"
#include "CListWidget.h"
#include "CTab.h"
#include "ControllerTestSetup.h"
#include "ModalSeam.h"
#include "ParserFileWriter.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>

#include <functional>

using D = CDataFile;

namespace {

// Makes the controller's document an open collection of one String field and `items` items.
void openCollection(CCollector &c, const QString &folder, int items, bool withParser = true)
{
    D *d = c.datafile;
    D::sheaderdata h;
    h.type = D::FT_STRING;
    h.caption = QStringLiteral("Name");
    h.key = QStringLiteral("name");
    d->doc.docHeader = {h};
    d->initRecordFields(d->doc.templateRecord);
    for (int i = 0; i < items; ++i) {
        auto *record = new D::slinedata;
        d->initRecordFields(record);
        record->setStringValue(0, QStringLiteral("item %1").arg(i), D::FT_STRING, QStringLiteral("name"));
        d->doc.records.append(record);
    }
    d->doc.docName = QStringLiteral("Stamps");
    // A parser file is installed: the commands have something to look items up with.
    if (withParser)
        ParserFileWriter().add(QStringLiteral("Colnect"), {QString()}).write(c.settings->localDataPath() + "/OrvaneZT");
    else
        QFile::remove(c.settings->localDataPath() + "/OrvaneZT/parser.prs");
    d->setCurrentFolder(folder);
    d->setCurrentFileName(QStringLiteral("stamps.znt"));
    d->updateDocumentState();
    d->modified = false;
    c.OnRefreshAll();
    d->modified = false;
}

// What the catalogue dialog saw of the controller when it ran.
struct DialogRun
{
    int mode = -1;
    bool autoSaveHeld = false;
    QString title;
};

} // namespace

// The controller's catalogue commands: the question before a sync, the dialog run with autosave
// held, and the refresh after a run that changed the collection.
class TestColnectCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_kinds;
    QStringList m_questions;
    QList<DialogRun> m_runs;
    int m_questionAnswer = 0;
    bool m_questionWhileHeld = false;
    // What the dialog's run does, given its form.
    std::function<void(CGetMyCollectionDlg *)> m_dialog;
    CCollector *m_c = nullptr;

    void installSeam()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            m_kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "question") {
                m_questions << r.title + "|" + r.text;
                m_questionWhileHeld = m_questionWhileHeld || m_c->isAutoSaveSuspended();
                a.result = m_questionAnswer;
            } else if (r.kind == "colnectImport") {
                auto *win = qobject_cast<CGetMyCollectionDlgWin *>(r.dialog);
                DialogRun run;
                run.mode = win ? win->form->mode : -1;
                run.autoSaveHeld = m_c->isAutoSaveSuspended();
                run.title = r.title;
                m_runs << run;
                if (win && m_dialog)
                    m_dialog(win->form);
            }
            return a;
        });
    }

    // A run that added one item and ended as the host's success does.
    void addOneItem(CGetMyCollectionDlg *form)
    {
        D *d = m_c->datafile;
        auto *record = new D::slinedata;
        d->initRecordFields(record);
        record->setStringValue(0, QStringLiteral("from the catalogue"), D::FT_STRING, QStringLiteral("name"));
        d->doc.records.append(record);
        form->resultCode = 1;
    }

private slots:
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void init()
    {
        m_kinds.clear();
        m_questions.clear();
        m_runs.clear();
        m_questionAnswer = 0;
        m_questionWhileHeld = false;
        m_dialog = nullptr;
        installSeam();
    }

    void cleanup()
    {
        ModalSeam::install(ModalSeam::Handler());
        m_c = nullptr;
    }

    // "Sync with Colnect" asks first; No ends the command before autosave is held.
    void syncAnsweredNo()
    {
        CCollector c(nullptr);
        m_c = &c;
        openCollection(c, m_dir.path(), 3);
        m_questionAnswer = -1;
        c.onSyncColnect();
        QCOMPARE(m_kinds, QStringList{"question"});
        QCOMPARE(m_questions, QStringList{"Warning|Are You sure?\r\nSynchronization will erase items absent in\r\n"
                                          "Colnect collection\r\nItems without a Colnect link are erased too."});
        QVERIFY(!m_questionWhileHeld);
        QVERIFY(m_runs.isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!c.datafile->modified);
        QCOMPARE(c.datafile->doc.records.size(), 3);
    }

    // Without a parser file the sync asks nothing: its dialog opens and says that there is
    // nothing to look items up with.
    void syncWithoutAParserAsksNothing()
    {
        CCollector c(nullptr);
        m_c = &c;
        openCollection(c, m_dir.path(), 3, false);
        m_questionAnswer = -1;
        c.onSyncColnect();
        QCOMPARE(m_kinds, QStringList{"colnectImport"});
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs.first().mode, 1);
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QVERIFY(!c.datafile->modified);
    }

    // A run whose form reported success (sync after Yes, or import) is followed by a refresh:
    // the grid shows the new item and the collection is marked changed; a run that ended
    // without success changes nothing.
    void runs_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("sync, Yes, success") << true << true << QStringList{"question", "colnectImport"};
        QTest::newRow("sync, Yes, closed before the list") << true << false << QStringList{"question", "colnectImport"};
        QTest::newRow("import, success") << false << true << QStringList{"colnectImport"};
        QTest::newRow("import, closed before the list") << false << false << QStringList{"colnectImport"};
    }

    void runs()
    {
        QFETCH(bool, sync);
        QFETCH(bool, succeeds);
        QFETCH(QStringList, kinds);
        CCollector c(nullptr);
        m_c = &c;
        openCollection(c, m_dir.path(), 3);
        QCOMPARE(c.listWidget->dataGrid->rowCount(), 3);
        if (succeeds)
            m_dialog = [this](CGetMyCollectionDlg *form) { addOneItem(form); };
        if (sync)
            c.onSyncColnect();
        else
            c.onImportColnect();
        QCOMPARE(m_kinds, kinds);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs.first().mode, sync ? 1 : 0);
        QCOMPARE(m_runs.first().title, sync ? QString("Sync with Colnect") : QString("Import from Colnect"));
        QVERIFY(m_runs.first().autoSaveHeld);
        QVERIFY(!m_questionWhileHeld);
        QVERIFY(!c.isAutoSaveSuspended());
        QCOMPARE(c.listWidget->dataGrid->rowCount(), succeeds ? 4 : 3);
        QCOMPARE(c.datafile->modified, succeeds);
        // The dialog is gone with its run.
        QVERIFY(!c.findChild<CGetMyCollectionDlgWin *>());
    }

    // Each ribbon entry runs its command once, however often the wiring runs.
    void ribbonEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("Import from Colnect") << "Import from Colnect" << QStringList{"colnectImport"};
        QTest::newRow("Sync with Colnect") << "Sync with Colnect" << QStringList{"question"};
    }

    void ribbonEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, kinds);
        CCollector c(nullptr);
        m_c = &c;
        openCollection(c, m_dir.path(), 1);
        m_questionAnswer = -1;
        QAction *action = nullptr;
        for (QAction *a : {static_cast<QAction *>(c.ribbon->importColnectAction()),
                           static_cast<QAction *>(c.ribbon->syncColnectAction())}) {
            if (a->text() == entry)
                action = a;
        }
        QVERIFY(action);
        action->trigger();
        QCOMPARE(m_kinds, kinds);
        c.wireCommands();
        m_kinds.clear();
        action->trigger();
        QCOMPARE(m_kinds, kinds);
    }

    // Without an open collection neither command opens anything.
    void nothingWithoutACollection()
    {
        CCollector c(nullptr);
        m_c = &c;
        c.onImportColnect();
        c.onSyncColnect();
        QCOMPARE(m_kinds, QStringList());
    }
};

ZT_TEST_WIDGETS_MAIN(TestColnectCommands)
#include "tst_colnectcommands.moc"
