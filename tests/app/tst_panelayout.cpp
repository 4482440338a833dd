#include <QtTest>

#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CTreeWidget.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QHeaderView>
#include <QSplitter>

// The panes of the main window: which splitter holds which, and the four arrangements of the
// Layout list.

namespace {

const QSize kWindow(1200, 800);

int sum(const QList<int> &sizes)
{
    int s = 0;
    for (int v : sizes)
        s += v;
    return s;
}

} // namespace

class TestPaneLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        CCollector::setDeferredStartEnabled(false);
    }

    // Every controller saves its settings when it goes; each test starts from none.
    void init()
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
    }

    // The tree sits beside the views and the grid beside the preview, each pane shown
    // with its least size; the tree has one column and no header.
    void panesAreInTheirSplitters()
    {
        CCollector c(nullptr);
        QCOMPARE(c.outerSplitter->count(), 2);
        QCOMPARE(c.outerSplitter->widget(0), static_cast<QWidget *>(c.catList));
        QCOMPARE(c.outerSplitter->widget(1), static_cast<QWidget *>(c.innerSplitter));
        QCOMPARE(c.innerSplitter->count(), 2);
        QCOMPARE(c.innerSplitter->widget(0), static_cast<QWidget *>(c.listWidget));
        QCOMPARE(c.innerSplitter->widget(1), static_cast<QWidget *>(c.itemPreview));
        QVERIFY(c.listWidget->acceptDrops());
        QCOMPARE(c.listWidget->minimumSize(), QSize(150, 32));
        QCOMPARE(c.itemPreview->minimumSize(), QSize(200, 28));
        QCOMPARE(c.catList->minimumWidth(), 100);
        QCOMPARE(c.catList->tree->columnCount(), 1);
        QVERIFY(c.catList->tree->isHeaderHidden());
    }

    // Each entry: the preview's inner offsets, the orientation of grid and preview, and
    // whether the tree is shown (and then at a sixth or a fifth of the views).
    void layouts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("trim");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("treeShare"); // tree : views, 0 collapsed
        QTest::newRow("Vertical Split") << 0 << 7 << 4 << int(Qt::Horizontal) << 100.0 / 600;
        QTest::newRow("Combined layout") << 1 << 0 << -3 << int(Qt::Vertical) << 150.0 / 600;
        QTest::newRow("Vertical") << 2 << 7 << 4 << int(Qt::Horizontal) << 0.0;
        QTest::newRow("Horizontal") << 3 << 0 << -3 << int(Qt::Vertical) << 0.0;
    }

    void layouts()
    {
        QFETCH(int, index);
        QFETCH(int, top);
        QFETCH(int, trim);
        QFETCH(int, orientation);
        QFETCH(double, treeShare);
        CCollector c(nullptr);
        c.resize(kWindow);
        c.addWidgetRedesignContentLayput(c.outerSplitter);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(c.layoutActions.size(), 4);

        // From another arrangement, so that every value below is this entry's own.
        const int other = index == 0 ? 3 : 0;
        c.layoutActions.at(other)->trigger();
        c.layoutActions.at(index)->trigger();

        for (int i = 0; i < c.layoutActions.size(); ++i)
            QCOMPARE(c.layoutActions.at(i)->isChecked(), i == index);
        QCOMPARE(c.settings->layoutIndex, index);
        QCOMPARE(c.itemPreview->topOffset, top);
        QCOMPARE(c.itemPreview->bottomMargin, trim);
        QCOMPARE(int(c.innerSplitter->orientation()), orientation);
        const QList<int> inner = c.innerSplitter->sizes();
        QCOMPARE(inner.size(), 2);
        QVERIFY2(qAbs(inner.at(0) - inner.at(1)) <= 1, qPrintable(QString("%1 %2").arg(inner.at(0)).arg(inner.at(1))));
        const QList<int> outer = c.outerSplitter->sizes();
        QCOMPARE(outer.size(), 2);
        QVERIFY(sum(outer) > 0);
        if (treeShare == 0.0) {
            QCOMPARE(outer.at(0), 0);
        } else {
            const double share = double(outer.at(0)) / outer.at(1);
            QVERIFY2(qAbs(share - treeShare) < 0.02, qPrintable(QString::number(share)));
        }
    }

    // Choosing the checked entry again keeps it; an entry checked by hand beside it does
    // not take over, the one chosen last does.
    void theChosenEntryStaysTheOnlyOne()
    {
        CCollector c(nullptr);
        c.layoutActions.at(1)->trigger();
        c.layoutActions.at(1)->trigger();
        QVERIFY(c.layoutActions.at(1)->isChecked());
        QCOMPARE(c.settings->layoutIndex, 1);
        c.layoutActions.at(0)->setChecked(true);
        c.layoutActions.at(3)->trigger();
        for (int i = 0; i < c.layoutActions.size(); ++i)
            QCOMPARE(c.layoutActions.at(i)->isChecked(), i == 3);
        QCOMPARE(c.settings->layoutIndex, 3);

        // With nothing checked, the command leaves the panes alone.
        for (QAction *a : qAsConst(c.layoutActions))
            a->setChecked(false);
        c.itemPreview->topOffset = 99;
        c.OnLayoutChange();
        QCOMPARE(c.itemPreview->topOffset, 99);
        QCOMPARE(c.settings->layoutIndex, 3);
    }

    // A new controller arranges its panes by the stored layout: the default shows the views
    // beside each other with the tree collapsed; "Vertical Split" shows it again.
    void theStoredLayoutIsAppliedAtStart()
    {
        {
            CCollector c(nullptr);
            QCOMPARE(c.settings->layoutIndex, 2);
            QVERIFY(c.layoutActions.at(2)->isChecked());
            QCOMPARE(c.outerSplitter->sizes().value(0), 0);
            c.layoutActions.at(0)->trigger();
            QVERIFY(c.outerSplitter->sizes().value(0) > 0);
            c.settings->saveSettings();
        }
        CCollector again(nullptr);
        QCOMPARE(again.settings->layoutIndex, 0);
        QVERIFY(again.layoutActions.at(0)->isChecked());
        QCOMPARE(again.innerSplitter->orientation(), Qt::Horizontal);
    }
};

ZT_TEST_WIDGETS_MAIN(TestPaneLayout)
#include "tst_panelayout.moc"
