#include <QtTest>

#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCollector.h"
#include "CCurSettingsDlg.h"
#include "CCurSettingsDlgWin.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CSettingsDlg.h"
#include "CSettingsDlgWin.h"
#include "CStats.h"
#include "CStatsDlg.h"
#include "CStatsDlgWin.h"
#include "CTab.h"
#include "ControllerTestSetup.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using D = CDataFile;

Q_DECLARE_METATYPE(std::function<void(CCollector *)>)

namespace {

using Command = std::function<void(CCollector *)>;

const QString kCounts = QStringLiteral("Counts[NAM]Items[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0");

// Answers the entry form with OK (exit code 0), every question with Yes, the preferences,
// currency and CSV options dialogs with their OK, and the file chooser with `openPath`.
struct Seam
{
    QStringList kinds;
    ModalSeam::Handler previous;
    static inline QString openPath;
    Seam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds.append(r.kind);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("openFile")) {
                a.path = openPath;
            } else if (auto *csv = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
                csv->body->OnOk();
            } else if (auto *manager = qobject_cast<COpenFileDlgWin *>(r.dialog)) {
                // A choice that names no file: the opening fails after it, and the start page
                // that comes back then is left without a choice.
                if (kinds.count(QStringLiteral("databaseManager")) == 1)
                    manager->body->setResult(2);
            } else if (auto *form = qobject_cast<CEntryDlgWin *>(r.dialog)) {
                form->body->exitCode = 0;
                form->done(0);
            } else if (auto *prefs = qobject_cast<CSettingsDlgWin *>(r.dialog)) {
                prefs->body->okButton->click();
            } else if (auto *currency = qobject_cast<CCurSettingsDlgWin *>(r.dialog)) {
                currency->body->okButton->click();
            }
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

QAction *menuEntry(const CCollector &c, const QString &caption)
{
    for (QAction *a : c.itemMenu->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

} // namespace

class TestStatsCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A shown controller over a saved collection of `records` items whose statistics are one
    // count of the items, shown in the preview's statistics pane.
    std::unique_ptr<CCollector> openCollection(int records)
    {
        auto c = makeShownController();
        if (!c)
            return c;
        D &d = *c->datafile;
        makeListedCollection(d, {D::FT_STRING, D::FT_FIXEDCATEGORY});
        d.doc.docHeader[1].values = QStringList{"a", "b"};
        // The entry form shows the fields on a page of its own.
        D::sForm form;
        form.name = QStringLiteral("Main");
        d.doc.forms = {form};
        d.doc.docHeader[0].page = 1;
        d.doc.docHeader[1].page = 1;
        for (int i = 0; i < records; ++i) {
            D::slinedata *r = appendRecord(d);
            r->setStringValue(0, QStringLiteral("Item %1").arg(i), D::FT_STRING);
            r->setStringValue(1, i % 2 ? "a" : "b", D::FT_FIXEDCATEGORY);
        }
        d.setCurrentFolder(m_dir.path());
        d.setCurrentFileName(QStringLiteral("stats.znt"));
        d.doc.statVersion = "1";
        d.doc.statSettings = QStringList{"0", kCounts};
        d.doc.props.insert(QStringLiteral("details"), QStringLiteral("Stat"));
        d.updateDocumentState();
        c->refillViews(false, false, QString());
        c->rebuildEntryWindow();
        c->itemPreview->statview->loadSettings();
        c->OnStat();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // Every command that changes items reads the settings again and recomputes, trimming the
    // cache without force; the preferences and currency settings only recompute; copies and the
    // counts over chosen items drop the whole cache. From 5000 items on, only a forced trim
    // drops a chart.
    void callSites_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("items"); // the count shown afterwards

        // One item more than a large collection holds, so that a deletion leaves it large.
        const int n = CStats::largeCollection + 1;
        QTest::newRow("add") << Command([](CCollector *c) { c->OnAddItemNoWeb(); }) << true << false << n + 1;
        QTest::newRow("delete") << Command([](CCollector *c) {
            c->listWidget->dataGrid->item(0, 0)->setSelected(true);
            c->OnDelItem();
        }) << true << false << n - 1;
        QTest::newRow("grid double click") << Command([](CCollector *c) {
            c->OnGridItemDoubleClicked(c->listWidget->dataGrid->item(0, 0));
        }) << true << false << n;
        QTest::newRow("copy") << Command([](CCollector *c) {
            c->listWidget->dataGrid->item(0, 0)->setSelected(true);
            c->OnCopyItem();
            ZT_WAIT_FOR(!c->copyProgress, "the copy to end", 10000);
        }) << false << true << n + 1;
        QTest::newRow("preferences") << Command([](CCollector *c) { c->OnPreferences(); }) << false << false << n;
        QTest::newRow("currency and date") << Command([](CCollector *c) { c->OnCurSettings(); }) << false << false
                                           << n;
        QTest::newRow("calc selected") << Command([](CCollector *c) {
            c->listWidget->dataGrid->item(1, 0)->setSelected(true);
            c->listWidget->dataGrid->item(4, 0)->setSelected(true);
            menuEntry(*c, "Calc statistics for selected items")->trigger();
        }) << false << true << 2;
        QTest::newRow("calc visible") << Command([](CCollector *c) {
            menuEntry(*c, "Calc statistics for visible items")->trigger();
        }) << false << true << n;
        QTest::newRow("import from CSV") << Command([this](CCollector *c) {
            const QString path = m_dir.filePath("two.csv");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The key line (the title's key), the caption line, then two items.
            f.write("f0\nTitle\n1\n2\n");
            f.close();
            Seam::openPath = path;
            c->OnImportCSV();
        }) << true << false << n + 2;
        QTest::newRow("open") << Command([](CCollector *c) {
            QVERIFY(c->saveDocument(false));
            c->OnOpenDoc(true);
        }) << true << false << n;
    }
    void callSites()
    {
        QFETCH(Command, command);
        QFETCH(bool, loaded);
        QFETCH(bool, forced);
        QFETCH(int, items);
        Seam seam;
        auto c = openCollection(CStats::largeCollection + 1);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        QVERIFY(view->isVisible());
        QCOMPARE(view->rows.size(), 1);

        CStatSetting marker;
        marker.name = "marker";
        view->settingsList.append(marker);
        CStatCacheEntry chart;
        chart.dataSet.chartFlag = 1;
        chart.dataSet.groupKey = "kept";
        view->resultCache = {chart};
        view->rows.clear();
        view->busy = true;

        command(c.get());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!view->busy, "the statistics were not recomputed");
        QCOMPARE(view->rows.size(), 1);
        QCOMPARE(view->rows.first().text, QString::number(items));
        QCOMPARE(view->settingsList.size(), loaded ? 1 : 2);
        bool kept = false;
        for (const CStatCacheEntry &e : view->resultCache)
            kept = kept || e.dataSet.groupKey == "kept";
        QCOMPARE(kept, !forced);
        QVERIFY(view->recordSubset.isEmpty());
    }

    // Fast edit reads the settings again when it writes an item; the pane it shows hides the
    // statistics, which are computed when they are shown next.
    void fastEdit()
    {
        Seam seam;
        auto c = openCollection(3);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        c->listWidget->dataGrid->setCurrentCell(0, 0);
        c->OnFastEdit(false);
        QVERIFY(c->itemPreview->isFastEditActive());
        QVERIFY(!view->isVisible());
        CStatSetting marker;
        marker.name = "marker";
        view->settingsList.append(marker);
        view->busy = false;
        c->listWidget->dataGrid->setCurrentCell(1, 0);
        c->OnFastEdit(false);
        QCOMPARE(view->settingsList.size(), 1);
        QVERIFY(view->busy);

        c->OnStat();
        QVERIFY(!view->busy);
        QCOMPARE(view->rows.first().text, QString("3"));
    }

    // The counts over chosen items wait for a hidden pane; the next showing takes them up once.
    void chosenItemsWaitForThePane()
    {
        Seam seam;
        auto c = openCollection(6);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        c->OnDetails();
        c->listWidget->dataGrid->item(2, 0)->setSelected(true);
        menuEntry(*c, "Calc statistics for selected items")->trigger();
        QCOMPARE(view->recordSubset.size(), 1);
        QVERIFY(view->busy);
        c->OnStat();
        QCOMPARE(view->rows.first().text, QString("1"));
        QVERIFY(view->recordSubset.isEmpty());
        c->OnDetails();
        c->OnStat();
        QCOMPARE(view->rows.first().text, QString("6"));
    }

    // A collection chosen in the database manager silences the statistics shown so far; when
    // it cannot be opened they stay silent instead of showing the old collection's figures.
    void chosenCollectionSilencesStatistics()
    {
        Seam seam;
        auto c = openCollection(2);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        QVERIFY(!view->busy);
        c->datafile->modified = false;
        c->OnOpenDoc(false);
        QVERIFY(seam.kinds.contains("databaseManager"));
        QVERIFY(view->busy);
    }

    // Opening another collection keeps the old figures from being drawn until the new ones are
    // computed; the style pass marks the view as a pane.
    void openingAndStyle()
    {
        Seam seam;
        auto c = openCollection(2);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        c->applyStyle();
        QVERIFY(view->property("isPLayout").toBool());
        QVERIFY(c->saveDocument(false));
        c->datafile->doc.statSettings.clear();
        view->settingsList.clear();
        c->OnOpenDoc(true);
        QVERIFY(!view->busy);
        QCOMPARE(view->settingsList.size(), 1);
        QCOMPARE(view->settingsList.first().name, QString("Counts"));
        QVERIFY(!c->datafile->modified);
    }

    // The ribbon's statistics Manager: the preview refreshes and asks, and the controller runs
    // the Manager over the preview's view centred on the window, as the other dialogs stand
    // (it stood at the window's corner), autosave held until it closes.
    void statisticManager()
    {
        Seam seam;
        auto c = openCollection(3);
        QVERIFY(c);
        CStats *view = c->itemPreview->statview;
        c->move(-40, 25);
        QCOMPARE(c->pos(), QPoint(-40, 25));
        c->datafile->modified = false;
        QStringList kinds;
        bool held = false;
        QRect at;
        CStats *edited = nullptr;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (auto *win = qobject_cast<CStatsDlgWin *>(r.dialog)) {
                held = c->isAutoSaveSuspended();
                at = win->geometry();
                edited = win->body->stats;
                win->body->OnOk();
            }
            return a;
        });
        c->ribbon->statisticManagerAction()->trigger();
        ModalSeam::install(previous);

        QCOMPARE(kinds, QStringList{"statisticManager"});
        QVERIFY(held);
        QVERIFY(at.width() > 0 && at.height() > 0);
        const QWidget *window = c->window();
        QCOMPARE(at.topLeft(), QPoint(qMax(0, window->x() + (window->width() - at.width()) / 2),
                                      qMax(0, window->y() + (window->height() - at.height()) / 2)));
        QCOMPARE(edited, view);
        QVERIFY(!c->isAutoSaveSuspended());
        QVERIFY(c->datafile->modified);
        QVERIFY(!view->busy);
        QCOMPARE(view->settingsList.first().name, QString("Counts"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestStatsCommands)
#include "tst_statscommands.moc"
