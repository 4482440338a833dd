#include <QtTest>

#include "AweasomeListWidget.h"
#include "CCollector.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "WebTestSupport.h"

#include <QPointer>
#include <QStackedWidget>

// The controller keeps one entry window and runs it for an edit.
class TestEntryWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
        // The deferred start would open the database manager, which these cases do not answer.
        CCollector::setDeferredStartEnabled(false);
    }

    void keepsOneWindow()
    {
        CCollector c(nullptr);
        // The colour scheme applied at start builds the window in its colours.
        QPointer<CEntryDlgWin> atStart = c.edlg;
        QVERIFY(atStart);
        c.rebuildEntryWindow();
        QVERIFY(!atStart);
        QPointer<CEntryDlgWin> first = c.edlg;
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), static_cast<QWidget *>(&c));
        QCOMPARE(first->settings, c.settings);
        QCOMPARE(first->body->storage, c.m_pStorage);
        QVERIFY(!first->defaultValuesMode);

        c.rebuildEntryWindow();
        QVERIFY(!first);
        QVERIFY(c.edlg);
        c.deleteEntryWindow();
        QVERIFY(!c.edlg);
        QCOMPARE(c.runEntryWindow(true), -1);
    }

    // A window built again for the open collection comes with its form's pages: without them
    // the form showed nothing, in its own window and in fast edit alike.
    void rebuiltWindowHasItsPages()
    {
        CCollector c(nullptr);
        makeListedCollection(*c.datafile, {CDataFile::FT_STRING, CDataFile::FT_NUMBER});
        c.datafile->doc.forms.append(CDataFile::sForm{QStringLiteral("Main"), QIcon()});
        c.datafile->doc.forms.append(CDataFile::sForm{QStringLiteral("Notes"), QIcon()});
        c.datafile->updateDocumentState();
        c.rebuildEntryWindow();
        QVERIFY(c.edlg && c.edlg->body && c.edlg->body->pageStack && c.edlg->body->tabList);
        // The two forms, then the web search and the pictures.
        QCOMPARE(c.edlg->body->pageStack->count(), 4);
        QCOMPARE(c.edlg->body->tabList->count(), 4);
        QCOMPARE(c.edlg->body->tabList->item(1)->text().trimmed(), QStringLiteral("Notes"));
    }

    // Autosave waits for the run; the form tells how it ended.
    void runsTheWindow_data()
    {
        QTest::addColumn<bool>("saveWithoutClosing");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("closed") << true << -1;
        QTest::newRow("saved") << false << 0;
    }

    void runsTheWindow()
    {
        QFETCH(bool, saveWithoutClosing);
        QFETCH(int, exitCode);
        CCollector c(nullptr);
        c.rebuildEntryWindow();
        c.edlg->body->exitCode = 7;
        bool suspended = false;
        bool flag = !saveWithoutClosing;
        int shownExitCode = 99;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind != "entryForm")
                return a;
            suspended = c.isAutoSaveSuspended();
            flag = c.edlg->body->saveWithoutClosing;
            c.edlg->show();
            shownExitCode = c.edlg->body->exitCode;
            c.edlg->body->exitCode = exitCode;
            c.edlg->close();
            a.result = 0;
            return a;
        });
        const int result = c.runEntryWindow(saveWithoutClosing);
        ModalSeam::install(previous);
        QVERIFY(suspended);
        QVERIFY(!c.isAutoSaveSuspended());
        QCOMPARE(flag, saveWithoutClosing);
        QCOMPARE(shownExitCode, -1);
        QCOMPARE(result, exitCode);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestEntryWindow)

#include "tstx_entrywindow.moc"
