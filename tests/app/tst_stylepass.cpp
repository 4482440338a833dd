#include <QtTest>

#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "CTreeWidget.h"
#include "ControllerTestSetup.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>

#include "ScrollArea.h"

// The controller's style pass and its colour scheme switch.
class TestStylePass : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    CCollector &c() { return *m_collector; }

    // What the pass decides for every widget it reaches: sheet and the properties it sets.
    QStringList look()
    {
        QStringList out;
        const auto add = [&out](QWidget *w) {
            if (!w)
                return;
            out << w->metaObject()->className() + QStringLiteral(": ") + w->styleSheet() + QStringLiteral(" | ")
                    + w->property("isPLayout").toString() + w->property("willBeStillGray").toString()
                    + w->property("scroll_idProperty").toString() + QStringLiteral(" | ") + QString::number(w->minimumHeight())
                    + QStringLiteral(" ") + QString::number(w->width()) + QStringLiteral("x") + QString::number(w->height());
        };
        add(&c());
        add(c().contentArea);
        add(c().listWidget);
        add(c().listWidget->dataGrid);
        add(c().listWidget->dataGrid->horizontalHeader());
        add(c().listWidget->dataGrid->verticalScrollBar());
        add(c().listWidget->thumbview->horizontalScrollBar());
        add(c().catList);
        add(c().catList->tree);
        add(c().catList->pExpand);
        add(c().catList->pCollapse);
        add(c().catList->m_pSortButton);
        add(c().itemPreview);
        add(c().itemPreview->scrollFastEdit);
        add(c().loadingBarData);
        for (QPushButton *b : c().loadingBarData->findChildren<QPushButton *>())
            add(b);
        return out;
    }

    int cancelButtons()
    {
        int n = 0;
        for (QPushButton *b : c().loadingBarData->findChildren<QPushButton *>())
            n += b->text() == QStringLiteral("Cancel") ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareControllerTests());
        m_collector = std::make_unique<CCollector>(nullptr);
        c().resize(1000, 700);
        c().addWidgetRedesignContentLayput(c().outerSplitter);
    }

    void cleanupTestCase() { m_collector.reset(); }

    // The controller is built in its scheme: the entry is checked and the pass has run.
    void constructionAppliesTheScheme()
    {
        const int scheme = c().settings->appstyle->schemeIndex;
        QVERIFY(scheme >= 0 && scheme < c().styleActions.size());
        QVERIFY(c().styleActions.at(scheme)->isChecked());
        QCOMPARE(cancelButtons(), 1);
        QVERIFY(c().listWidget->property("isPLayout").toBool());
    }

    // Running the pass again changes nothing, and the progress dialog keeps one Cancel.
    void twiceIsOnce()
    {
        c().applyStyle();
        const QStringList once = look();
        c().applyStyle();
        QCOMPARE(look(), once);
        QCOMPARE(cancelButtons(), 1);
        QCOMPARE(c().loadingBarData->size(), QSize(250, 80));
        QPushButton *cancel = c().loadingBarCancel;
        QCOMPARE(cancel->size(), QSize(80, 20));
        QCOMPARE(cancel->pos(), QPoint(160, 55));
        // The button cancels the dialog.
        QSignalSpy cancelled(c().loadingBarData, &CProgressDialog::canceled);
        cancel->click();
        QCOMPARE(cancelled.size(), 1);
    }

    // Pixel sizes follow the interface scale, written in their shortest form.
    void scaledSizes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("headerHeight");
        QTest::addColumn<QString>("itemHeight");
        QTest::newRow("1") << 1.0 << "12px" << 25 << "22px";
        QTest::newRow("1.5") << 1.5 << "18px" << 37 << "33px";
        QTest::newRow("1.1") << 1.1 << "13.2px" << 27 << "24.2px";
    }

    void scaledSizes()
    {
        QFETCH(double, scale);
        QFETCH(QString, font);
        QFETCH(int, headerHeight);
        QFETCH(QString, itemHeight);
        const double kept = c().settings->uiScale;
        c().settings->uiScale = scale;
        c().applyStyle();
        c().settings->uiScale = kept;

        CDataGrid *grid = c().listWidget->dataGrid;
        QCOMPARE(grid->styleSheet(), "QHeaderView::section  { font-size: " + font + ";  }");
        QCOMPARE(grid->horizontalHeader()->minimumHeight(), headerHeight);
        const QString tree = c().catList->tree->styleSheet();
        QVERIFY2(tree.contains("height: " + itemHeight + ";"), qPrintable(tree));
        QVERIFY(tree.contains("font-size: " + font + ";"));
        QVERIFY(!tree.contains("/*FONT_SCALE_12PX*/"));
        QVERIFY(!tree.contains("/*TREE_ITEM_HEIGHT_22PX*/"));
        QVERIFY(!c().catList->m_pSortButton->styleSheet().contains("/*FONT_SCALE_12PX*/"));
        QVERIFY(!c().styleSheet().contains("/*FONT_SCALE_12PX*/"));
    }

    // The scroll bars take the theme's hue at saturation 20 and value 254.
    void scrollBarTint()
    {
        c().OnApplyStyle(3);
        const QColor theme = c().settings->appstyle->themeColor;
        const QColor tint = QColor::fromHsv(theme.hsvHue(), 20, 254, 255);
        const QString rgb = QStringLiteral("rgb(%1, %2, %3)").arg(tint.red()).arg(tint.green()).arg(tint.blue());
        QScrollBar *bar = c().listWidget->dataGrid->verticalScrollBar();
        QVERIFY(bar->property("scroll_idProperty").toBool());
        QVERIFY2(bar->styleSheet().contains(rgb), qPrintable(bar->styleSheet() + " / " + rgb));
        QVERIFY(c().listWidget->thumbview->horizontalScrollBar()->styleSheet().endsWith(
            "QScrollBar:horizontal { height: 13px; }"));
    }

    // Choosing a scheme by number checks its Style entry as a click would, but applies the
    // scheme once (the entry's own command does not apply it again); the embedded entry form
    // is built anew.
    void applyByNumber()
    {
        QSignalSpy repaints(c().ribbon, &CTab::signalRepaint);
        c().datafile->modified = false;
        c().OnApplyStyle(5);
        QCOMPARE(c().settings->appstyle->schemeIndex, 5);
        for (int i = 0; i < c().styleActions.size(); ++i)
            QCOMPARE(c().styleActions.at(i)->isChecked(), i == 5);
        QCOMPARE(repaints.size(), 1);
        QVERIFY(c().edlg);
        QVERIFY(c().datafile->modified);

        // A choice in the list applies it once.
        repaints.clear();
        c().styleActions.at(2)->trigger();
        QCOMPARE(c().settings->appstyle->schemeIndex, 2);
        QCOMPARE(repaints.size(), 1);
    }

    // With no entry checked the Style command does nothing.
    void noCheckedEntry()
    {
        c().OnApplyStyle(1);
        c().styleActionGroup->setExclusive(false);
        for (QAction *a : qAsConst(c().styleActions))
            qobject_cast<AweasomeAction *>(a)->setChecked(false);
        QSignalSpy repaints(c().ribbon, &CTab::signalRepaint);
        c().OnStyleChange();
        QCOMPARE(repaints.size(), 0);
        QCOMPARE(c().settings->appstyle->schemeIndex, 1);
        c().styleActionGroup->setExclusive(true);
    }

    // The area under the ribbon takes the scheme's tint of a dark grey, so two schemes differ.
    void contentAreaFollowsTheScheme()
    {
        c().OnApplyStyle(0);
        const QString silver = c().contentArea->styleSheet();
        c().OnApplyStyle(4);
        const QString other = c().contentArea->styleSheet();
        QVERIFY(silver.startsWith("background-color: rgb("));
        QVERIFY(other.startsWith("background-color: rgb("));
        QVERIFY(silver != other);
    }
};

ZT_TEST_WIDGETS_MAIN(TestStylePass)
#include "tst_stylepass.moc"
