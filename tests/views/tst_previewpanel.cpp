#include <QtTest>

#include "CFastEdit.h"
#include "CStats.h"
#include "ItemPageFixture.h"
#include "PreviewScrollArea.h"
#include "ScrollArea.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

using D = CDataFile;

namespace {

// Which of the three contents is chosen: "page", "stats" or "fast edit"; "mixed" otherwise.
QString content(const CItemPreview &p)
{
    const auto *page = p.findChild<PreviewScrollArea *>();
    const bool pageOn = !page->isHidden() && !p.wvbkg->isHidden();
    const bool statsOn = !p.scrollStat->isHidden();
    const bool fastOn = !p.scrollFastEdit->isHidden();
    if (pageOn + statsOn + fastOn != 1)
        return QStringLiteral("mixed");
    return pageOn ? QStringLiteral("page") : statsOn ? QStringLiteral("stats") : QStringLiteral("fast edit");
}

} // namespace

class TestPreviewPanel : public QObject
{
    Q_OBJECT

private slots:
    // Construction ends on the page; each switch leaves exactly one content chosen and only
    // fast edit counts as active. Details and statistics give the fast-edit panel free
    // resizing back.
    void contentSwitches()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        QCOMPARE(content(p), QStringLiteral("page"));
        QVERIFY(!p.isFastEditActive());

        p.fastEdit->setFreeResize(false);
        p.OnStat();
        QCOMPARE(content(p), QStringLiteral("stats"));
        QVERIFY(p.fastEdit->isFreeResize());

        QWidget form;
        p.OnFastEdit(&form);
        QCOMPARE(content(p), QStringLiteral("fast edit"));
        QVERIFY(p.isFastEditActive());
        QCOMPARE(form.parentWidget(), static_cast<QWidget *>(p.fastEdit));
        form.setParent(nullptr);

        p.fastEdit->setFreeResize(false);
        p.OnDetails();
        QCOMPARE(content(p), QStringLiteral("page"));
        QVERIFY(!p.isFastEditActive());
        QVERIFY(p.fastEdit->isFreeResize());
    }

    // A null form shows the empty fast-edit area and lays nothing out; a form lays the panes
    // out, the fast-edit area over the page's place.
    void fastEditLayout()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        p.topOffset = 7;
        p.bottomMargin = 4;
        p.resize(600, 400);
        const QRect laidOut(0, 7, 600, 392);

        p.OnFastEdit(nullptr);
        QCOMPARE(content(p), QStringLiteral("fast edit"));
        QVERIFY(p.scrollFastEdit->geometry() != laidOut);
        QVERIFY(p.findChild<PreviewScrollArea *>()->geometry() != laidOut);
        QVERIFY(!p.fastEditWidget);

        QWidget form;
        p.OnFastEdit(&form, false);
        QCOMPARE(form.parentWidget(), nullptr);
        QCOMPARE(p.scrollFastEdit->geometry(), laidOut);
        QCOMPARE(p.findChild<PreviewScrollArea *>()->geometry(), laidOut);
        QCOMPARE(p.scrollStat->geometry(), laidOut);
        // 400 - 20 > 260: the statistics fit and their area shows no bar.
        QCOMPARE(p.scrollStat->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        p.resize(600, 250);
        p.updateSize();
        QCOMPARE(p.scrollStat->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The form is drawn at the panel's size into its picture.
        QCOMPARE(form.size(), p.fastEdit->size());
        QVERIFY(!p.fastEdit->pixmap(Qt::ReturnByValue).isNull());
    }

    // A form wider than the pane is given the pane's inner width, so that no field is cut off
    // at its right edge; the entry window's size is capped the same way.
    void fastEditFormFitsThePane()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        p.resize(480, 500);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        auto *form = new QWidget;
        form->resize(1100, 900);
        p.OnFastEdit(form);
        const int room = p.scrollFastEdit->viewport()->width();
        QVERIFY(room > 0);
        QVERIFY2(p.fastEditRoom() <= room, qPrintable(QString::number(p.fastEditRoom())));
        QVERIFY2(p.fastEdit->width() <= room, qPrintable(QString::number(p.fastEdit->width())));
        QVERIFY2(form->width() <= room, qPrintable(QString::number(form->width())));

        // What the fast-edit command does with the entry window's size.
        p.fastEdit->setMinimumSizeClamped(QSize(qMin(1100, p.fastEditRoom()), 900));
        p.fastEdit->resizeClamped(QSize(qMin(1100, p.fastEditRoom()), 900));
        p.fastEdit->setFreeResize(false);
        p.updateSize();
        QVERIFY2(p.fastEdit->width() <= room, qPrintable(QString::number(p.fastEdit->width())));
        QVERIFY2(form->width() <= room, qPrintable(QString::number(form->width())));
        QCOMPARE(form->height(), 900);
        p.OnDetails();
    }

    // The form shown in fast edit may be deleted under the panel (a document reopened); a
    // later layout pass then finds no form instead of a dangling one.
    void deletedFormIsForgotten()
    {
        ItemPageFixture f;
        auto *form = new QWidget;
        f.preview.OnFastEdit(form);
        delete form;
        QVERIFY(!f.preview.fastEditWidget);
        f.preview.resize(300, 200);
        f.preview.updateSize();
        QVERIFY(f.preview.isFastEditActive());
    }

    // A second delayed re-measure within the delay replaces the first: one timer is left,
    // started anew with the full delay, and it fires once.
    void delayedRemeasureIsReplaced()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        p.updateHtmlPreivewSizeAfter(500);
        QPointer<QTimer> first = p.pendingResizeTimer();
        QVERIFY(first);
        QTest::qWait(200);
        p.updateHtmlPreivewSizeAfter(500);
        QTimer *second = p.pendingResizeTimer();
        QVERIFY(second && second != first.data());
        QVERIFY(second->isSingleShot());
        QCOMPARE(second->interval(), 500);
        QTRY_VERIFY(!first);
        QSignalSpy fired(second, &QTimer::timeout);
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 10000);
        QVERIFY(!p.pendingResizeTimer());
        QTest::qWait(50);
        QCOMPARE(fired.count(), 1);
    }

    // The statistics height rule, at scale 1 and at 1.5.
    void statViewHeight_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("room") << 300 << 1.0 << 296 << false;
        QTest::newRow("short") << 250 << 1.0 << 274 << true;
        QTest::newRow("just short") << 280 << 1.0 << 274 << true;
        QTest::newRow("just room") << 281 << 1.0 << 277 << false;
        QTest::newRow("short at 1.5") << 400 << 1.5 << 404 << true;
    }
    void statViewHeight()
    {
        QFETCH(int, h);
        QFETCH(double, scale);
        QFETCH(int, height);
        QFETCH(bool, scrollBar);
        bool always = !scrollBar;
        QCOMPARE(CItemPreview::statViewHeight(h, scale, &always), height);
        QCOMPARE(always, scrollBar);
    }

    // The statistics pane: computed when shown, refreshed with the whole cache dropped, its
    // height following the panel's, and its chooser listing the settings: a choice becomes the
    // current setting, is written into the collection and marks it modified.
    void statisticsPane()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        QVERIFY(p.statview);
        QCOMPARE(p.scrollStat->widget(), static_cast<QWidget *>(p.statview));
        f.doc.doc.statVersion = "1";
        f.doc.doc.statSettings = QStringList{"0", "First[NAM]Items[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0",
                                  "Second[NAM]Pie[,]8[,]1[,]0[,]tags[,]15[,][,][,]0[,][,]0[,]0"};
        // Enough items that only a forced trim drops charts.
        for (int i = 1; i < CStats::largeCollection; ++i)
            f.doc.doc.records.append(new D::slinedata);
        f.doc.updateDocumentState();
        p.statview->loadSettings();
        p.resize(600, 300);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QVERIFY2(p.statview->busy, "the view computed while the page was shown");

        p.OnStat();
        QVERIFY(p.statview->isVisible());
        QVERIFY(!p.statview->busy);
        QCOMPARE(p.statview->rows.size(), 1);
        QCOMPARE(p.statview->rows.first().text, QString::number(CStats::largeCollection));
        QCOMPARE(p.statview->height(), 296);
        p.resize(600, 250);
        QCOMPARE(p.statview->height(), 274);
        QCOMPARE(p.scrollStat->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        CStatCacheEntry chart;
        chart.dataSet.chartFlag = 1;
        chart.dataSet.groupKey = "kept";
        p.statview->resultCache = {chart};
        p.statview->clearCache(false);
        QCOMPARE(p.statview->resultCache.size(), 1);
        p.slotStatsRefresh();
        QVERIFY(p.statview->resultCache.isEmpty());

        p.slotStatSettings();
        QCOMPARE(p.statChooserActions().size(), 2);
        QCOMPARE(p.statChooserActions().at(0)->text(), QString("First"));
        QCOMPARE(p.statChooserActions().at(1)->text(), QString("Second"));
        QVERIFY(p.statChooserActions().at(0)->isChecked());
        QVERIFY(!f.doc.modified);

        p.statview->resultCache = {chart};
        p.statChooserActions().at(1)->trigger();
        p.statChooser()->hide();
        QCOMPARE(p.statview->currentSetting, 1);
        QCOMPARE(f.doc.doc.statSettings.first(), QString("1"));
        QVERIFY(f.doc.modified);
        QCOMPARE(p.statview->rows.size(), 1);
        QCOMPARE(p.statview->rows.first().kind, int(CStats::KindPie));
        // The forced trim dropped the chart entry; the pie made its own.
        QCOMPARE(p.statview->resultCache.size(), 1);
        QCOMPARE(p.statview->resultCache.first().dataSet.groupKey, QString("tags"));

        // Leaving the pane hides the view: nothing is computed behind the page.
        p.OnDetails();
        QVERIFY(!p.statview->isVisible());
        p.statview->recalculate();
        QVERIFY(p.statview->busy);
    }

    // A right click on the chart, or on the white beside it, opens the chooser with the
    // collection's settings, the current one checked.
    void rightClickOpensTheChooser_data()
    {
        QTest::addColumn<bool>("onTheChart");
        QTest::newRow("on the chart") << true;
        QTest::newRow("beside the chart") << false;
    }

    void rightClickOpensTheChooser()
    {
        QFETCH(bool, onTheChart);
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        f.doc.doc.statSettings = QStringList{"1", "First[NAM]Items[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0",
                                             "Second[NAM]Items[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0"};
        p.statview->loadSettings();
        p.resize(800, 300);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        p.OnStat();
        QTRY_VERIFY(p.statview->width() < p.scrollStat->viewport()->width() - 20);

        QWidget *target = onTheChart ? p.statview->viewport() : p.scrollStat->viewport();
        const QPoint at = onTheChart ? QPoint(5, 5) : QPoint(target->width() - 10, 10);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &click);

        QVERIFY(p.statChooser()->isVisible());
        QCOMPARE(p.statChooserActions().size(), 2);
        QVERIFY(p.statChooserActions().at(1)->isChecked());
        p.statChooser()->hide();
    }

    // A chooser longer than the screen holds continues in a chain of "Next" submenus: an entry
    // starts a new one when screenHeight - 5e < e * counter, the counter restarting there.
    void nextMenuPlacement_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("entryHeight");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("firstOfEachDepth");

        QTest::newRow("fits") << 1000 << 30 << 28 << QVector<int>{0};
        // 1000 - 150 < 30 * 29: the 29th entry opens "Next"; it counts 0 there, so 29 more.
        QTest::newRow("one Next") << 1000 << 30 << 29 << QVector<int>{0, 28};
        QTest::newRow("two Nexts") << 1000 << 30 << 70 << QVector<int>{0, 28, 57};
        // 200 - 125 < 25 * 4.
        QTest::newRow("small screen") << 200 << 25 << 8 << QVector<int>{0, 3, 7};
        QTest::newRow("no entries") << 1000 << 30 << 0 << QVector<int>{};
    }
    void nextMenuPlacement()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, entryHeight);
        QFETCH(int, count);
        QFETCH(QVector<int>, firstOfEachDepth);
        const QVector<int> depths = CItemPreview::statChooserDepths(screenHeight, entryHeight, count);
        QCOMPARE(depths.size(), count);
        QVector<int> firsts;
        for (int i = 0; i < depths.size(); ++i) {
            QVERIFY(i == 0 || depths.at(i) == depths.at(i - 1) || depths.at(i) == depths.at(i - 1) + 1);
            if (i == 0 || depths.at(i) != depths.at(i - 1))
                firsts.append(i);
        }
        QCOMPARE(firsts, firstOfEachDepth);
    }

    // The chooser built from setting names: one checkable entry per setting, the current one
    // checked, entries beyond the screen in nested "Next" menus; a rebuild replaces everything.
    void chooserMenus()
    {
        ItemPageFixture f;
        CItemPreview &p = f.preview;
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names << QStringLiteral("Chart %1").arg(i);
        p.rebuildStatChooser(names, 3);
        QCOMPARE(p.statChooserActions().size(), 200);
        QVERIFY(p.statChooserActions().at(3)->isChecked());
        const QMenu *menu = p.statChooser();
        const auto next = menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.first()->title(), QStringLiteral("Next"));
        QCOMPARE(menu->actions().last()->menu(), next.first());

        p.rebuildStatChooser({QStringLiteral("Only")}, 0);
        QCOMPARE(p.statChooserActions().size(), 1);
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(menu->findChildren<QMenu *>().isEmpty());
    }

    // The chooser opens at the pointer and stays on the screen.
    void chooserPosition_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("room") << QPoint(100, 100) << QPoint(100, 100);
        QTest::newRow("at the right edge") << QPoint(790, 100) << QPoint(600, 100);
        QTest::newRow("at the bottom") << QPoint(100, 590) << QPoint(100, 300);
        QTest::newRow("in the corner") << QPoint(799, 599) << QPoint(600, 300);
    }
    void chooserPosition()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, expected);
        QCOMPARE(CItemPreview::chooserPosition(pointer, QSize(200, 300), QRect(0, 0, 800, 600)), expected);
        // A second screen to the right: the same rule in its coordinates.
        QCOMPARE(CItemPreview::chooserPosition(pointer + QPoint(800, 0), QSize(200, 300), QRect(800, 0, 800, 600)),
                 expected + QPoint(800, 0));
    }

    // Links go to the desktop through the one URL opener, and only those the program's link
    // rule lets through.
    void links_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web") << "https://example.org/a?b=c" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    }
    void links()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        ItemPageFixture f;
        QList<QUrl> seen;
        const UrlOpener::Handler previous = UrlOpener::install([&seen](const QUrl &u) {
            seen << u;
            return true;
        });
        f.preview.OnLink(QUrl(url));
        UrlOpener::install(previous);
        QCOMPARE(seen.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(seen.first(), QUrl(url));
    }

    // A null record keeps the page shown by showItem and gives an empty page through the slot.
    void nullRecord()
    {
        ItemPageFixture f;
        const D::layoutType layout = ItemPageFixture::everyFieldLayout();
        f.preview.OnTemplateChange(&layout);
        f.preview.showItem(&f.doc, f.item);
        const QString shown = f.preview.shownHtml();
        QVERIFY(!shown.isEmpty());
        f.preview.showItem(&f.doc, nullptr);
        QCOMPARE(f.preview.shownHtml(), shown);
        f.preview.setHTMLPreviewSlot();
        QVERIFY(f.preview.shownHtml().isEmpty());
    }
};

ZT_TEST_WIDGETS_MAIN(TestPreviewPanel)
#include "tst_previewpanel.moc"
