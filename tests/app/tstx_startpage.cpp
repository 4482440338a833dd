#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomePushButton.h"
#include "CCollector.h"
#include "CTab.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QVBoxLayout>

// The start page on a real display: the database manager's bar of large buttons stands where
// the ribbon goes, and a tab of the left tool bar brings the ribbon back in its place.
class TestStartPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void barThenRibbon()
    {
        QWidget mainWindow;
        auto *c = new CCollector(&mainWindow);
        mainWindow.resize(1024, 650);
        c->resize(1024, 650);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        // The bar heads the content column right of the 50 pixels of the tool bar.
        QVERIFY(c->dbManagerTopBar->isVisible());
        QVERIFY(!c->ribbon->isVisible());
        QTRY_COMPARE(c->dbManagerTopBar->mapTo(c, QPoint(0, 0)), QPoint(50, 0));
        QCOMPARE(c->dbManagerTopBar->height(), 60);
        QCOMPARE(c->leftToolBar->geometry(), QRect(0, 0, 50, 650));
        for (AweasomePushButton *b : {c->fileTabBtn, c->someTabBtn, c->toolsTabBtn})
            QVERIFY(!b->isEnabled());
        QVERIFY(c->homeTabBtn->isEnabled() && c->helpTabBtn->isEnabled());
        QCOMPARE(c->currentTabBtn, c->openBtn);
        QCOMPARE(c->openBtn->currentGlyphColor(), QColor("#8BC34A"));
        // Help sits at the bottom-left, 20 pixels above the edge.
        QTRY_COMPARE(c->helpBtn->geometry().bottom() + 1, 650 - 20);

        const QPoint homeCentre = c->homeTabBtn->rect().center();
        QCOMPARE(c->childAt(c->homeTabBtn->mapTo(c, homeCentre)), c->homeTabBtn);
        QTest::mouseClick(c->homeTabBtn, Qt::LeftButton, Qt::NoModifier, homeCentre);

        QTRY_VERIFY(c->ribbon->isVisible());
        QVERIFY(!c->dbManagerTopBar->isVisible());
        QTRY_COMPARE(c->ribbon->mapTo(c, QPoint(0, 0)), QPoint(50, 0));
        QCOMPARE(c->ribbon->height(), 60);
        QVERIFY(c->ribbon->page(1)->isVisible());
        for (AweasomePushButton *b : {c->fileTabBtn, c->someTabBtn, c->toolsTabBtn})
            QVERIFY(b->isEnabled());
        QCOMPARE(c->currentTabBtn, c->homeTabBtn);
        QCOMPARE(c->homeTabBtn->currentGlyphColor(), QColor("#8BC34A"));
        QCOMPARE(c->openBtn->currentGlyphColor(), QColor(Qt::white));
    }
};

ZT_TEST_WIDGETS_MAIN(TestStartPage)
#include "tstx_startpage.moc"
