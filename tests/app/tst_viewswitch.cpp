#include <QtTest>

#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "AweasomePopupMenu.h"
#include "AweasomePushButton.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "ControllerTestSetup.h"
#include "ZtTestEnvironment.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QLabel>
#include <QSlider>
#include <QSplitter>

#include <memory>

using D = CDataFile;

// Grid and cards, details and statistics, the two sliders, the card-template menu, the layout
// manager command and the full refresh, on one controller with a small collection.
class TestViewSwitch : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    CListView *cards() { return m_collector->listWidget->thumbview; }
    QSlider *cardSlider() { return m_collector->listWidget->cardScaleSlider; }

    // The entries of a menu as text, a separator as "-", a submenu as "[title]".
    static QStringList menuTexts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                texts << QStringLiteral("-");
            else if (a->menu())
                texts << QStringLiteral("[") + a->menu()->title() + QStringLiteral("]");
            else if (auto *aw = qobject_cast<AweasomeAction *>(a))
                texts << aw->text().trimmed();
            else
                texts << a->text().trimmed();
        }
        return texts;
    }

    static QStringList templateNames(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("T%1").arg(i);
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareControllerTests());
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    void init()
    {
        // The preview lets go of the record it shows before the records go.
        c().itemPreview->showItem(nullptr, nullptr);
        c().currentItemMemo = -1;
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        appendNamedRecords(doc(), {"Penny Black", "Inverted Jenny", "Blue Mauritius", "Basel Dove"});
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        c().itemPreview->showItem(&doc(), nullptr);
        c().OnList();
        doc().modified = false;
    }

    void cleanupTestCase() { m_collector.reset(); }

    // ---- Grid and cards --------------------------------------------------------------------

    // Each switch shows its view, hides the other, checks its ribbon button and is kept in the
    // document, which is then modified.
    void listAndCards()
    {
        c().OnThumb();
        QCOMPARE(doc().doc.props.value("dataViewer"), QStringLiteral("Thumb"));
        QVERIFY(cards()->isVisible());
        QVERIFY(!grid()->isVisible());
        QVERIFY(!c().listWidget->wvbkg->isVisible());
        QVERIFY(!c().ribbon->listButton()->isChecked());
        QCOMPARE(cards()->model()->rowCount(), grid()->rowCount());
        QVERIFY(doc().modified);

        doc().modified = false;
        c().OnList();
        QCOMPARE(doc().doc.props.value("dataViewer"), QStringLiteral("List"));
        QVERIFY(grid()->isVisible());
        QVERIFY(c().listWidget->wvbkg->isVisible());
        QVERIFY(!cards()->isVisible());
        QVERIFY(c().ribbon->listButton()->isChecked());
        QVERIFY(doc().modified);
    }

    // The ribbon's buttons reach the switches, also after the wiring has run again (signals
    // emitted: the buttons' enabled state is not this test's matter).
    void ribbonButtons()
    {
        c().wireCommands();
        emit c().ribbon->cardsButton()->clicked();
        QCOMPARE(doc().doc.props.value("dataViewer"), QStringLiteral("Thumb"));
        emit c().ribbon->listButton()->clicked();
        QCOMPARE(doc().doc.props.value("dataViewer"), QStringLiteral("List"));
        emit c().ribbon->statisticButton()->clicked();
        QCOMPARE(doc().doc.props.value("details"), QStringLiteral("Stat"));
        emit c().ribbon->detailsButton()->clicked();
        QCOMPARE(doc().doc.props.value("details"), QStringLiteral("Details"));
        emit c().ribbon->cardsArrowButton()->clicked();
        QVERIFY(c().cardTemplatePopup->isVisible());
        c().cardTemplatePopup->hide();
    }

    // Switching to the cards carries the grid's selection and current row over; choosing cards
    // carries their selection back to the grid.
    void selectionFollowsBetweenGridAndCards()
    {
        grid()->clearSelection();
        grid()->setCurrentCell(1, 0, QItemSelectionModel::NoUpdate);
        grid()->selectionModel()->select(grid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid()->selectionModel()->select(grid()->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c().OnThumb();
        QItemSelectionModel *cardSelection = cards()->selectionModel();
        QCOMPARE(cards()->currentIndex().row(), 1);
        QList<int> selected;
        for (const QModelIndex &i : cardSelection->selectedIndexes())
            selected << i.row();
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, (QList<int>{1, 3}));

        // The user picks cards 0 and 2: the grid selects those rows, and only those.
        cardSelection->select(cards()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        cardSelection->select(cards()->model()->index(2, 0), QItemSelectionModel::Select);
        QList<int> rows;
        for (const QModelIndex &i : grid()->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{0, 2}));
        c().OnList();
    }

    // A sort rebuilds the cards in the grid's new order while they are shown, and leaves
    // hidden cards alone.
    void cardsFollowASort_data()
    {
        QTest::addColumn<bool>("cardsShown");
        QTest::newRow("cards shown") << true;
        QTest::newRow("grid shown") << false;
    }

    void cardsFollowASort()
    {
        QFETCH(bool, cardsShown);
        c().OnThumb();
        const QList<int> before = [this] {
            QList<int> ids;
            for (const auto *item : c().listWidget->model()->items)
                ids << item->itemId;
            return ids;
        }();
        if (!cardsShown)
            c().OnList();
        c().OnGridMouseClicked(0, Qt::AscendingOrder);
        QList<int> gridIds, cardIds;
        for (int row = 0; row < grid()->rowCount(); ++row)
            gridIds << grid()->item(row, 0)->data(GridRoles::ItemId).toInt();
        for (const auto *item : c().listWidget->model()->items)
            cardIds << item->itemId;
        QVERIFY(gridIds != before);
        QCOMPARE(cardIds, cardsShown ? gridIds : before);
        c().OnList();
    }

    // A select-all in the grid while the cards are hidden leaves the cards connected to the
    // grid afterwards.
    void selectAllInGridKeepsCardsConnected()
    {
        c().OnList();
        emit grid()->signalSelectAllStart();
        emit grid()->signalSelectAllEnd();
        c().OnThumb();
        grid()->clearSelection();
        // The cards may show the grid's current item selected already; from none, the choice
        // of card 2 is a change.
        cards()->selectionModel()->clearSelection();
        grid()->clearSelection();
        cards()->selectionModel()->select(cards()->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid()->selectionModel()->selectedRows().first().row(), 2);
        c().OnList();
    }

    // A choice over many cards reaches the grid in one change: every row of a chosen card
    // selected and no other, one selection change and one item reported, the last chosen one
    // current. Row by row, 3,000 cards took seconds and 100,000 never ended.
    void manyCardsReachTheGridAtOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("firstChosen");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << 5;
        QTest::newRow("Shift+Ctrl+End") << int(Qt::Key_End) << int(Qt::ShiftModifier | Qt::ControlModifier) << 5;
    }

    void manyCardsReachTheGridAtOnce()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, firstChosen);
        const int count = 3000;
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("Stamp %1").arg(i, 4, 10, QLatin1Char('0'));
        c().itemPreview->showItem(nullptr, nullptr);
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        appendNamedRecords(doc(), names);
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        c().OnThumb();
        QCOMPARE(cards()->model()->rowCount(), count);

        // A click on a card first, as the user does.
        cards()->doItemsLayout();
        cards()->scrollTo(cards()->model()->index(firstChosen, 0));
        const QRect first = cards()->visualRect(cards()->model()->index(firstChosen, 0));
        QVERIFY(cards()->viewport()->rect().contains(first.center()));
        QTest::mouseClick(cards()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);

        QSignalSpy selectionChanges(grid(), &QTableWidget::itemSelectionChanged);
        QList<QTableWidgetItem *> clicks;
        const QMetaObject::Connection clickSpy = connect(grid(), &QTableWidget::itemClicked, this,
                                                         [&clicks](QTableWidgetItem *item) { clicks << item; });
        QTest::keyClick(cards(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        disconnect(clickSpy);

        QCOMPARE(cards()->selectionModel()->selectedIndexes().size(), count - firstChosen);
        QList<int> cardIds;
        for (const QModelIndex &index : cards()->selectionModel()->selectedIndexes())
            cardIds << c().listWidget->model()->items.at(index.row())->itemId;
        QList<int> rowIds;
        for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
            rowIds << grid()->item(index.row(), 0)->data(GridRoles::ItemId).toInt();
        std::sort(cardIds.begin(), cardIds.end());
        std::sort(rowIds.begin(), rowIds.end());
        QCOMPARE(rowIds, cardIds);
        QCOMPARE(selectionChanges.size(), 1);
        QCOMPARE(clicks, QList<QTableWidgetItem *>{grid()->item(count - 1, 0)});
        QCOMPARE(grid()->currentRow(), count - 1);

        // Back to the grid and to the cards again: the cards show the same choice.
        c().OnList();
        c().OnThumb();
        QCOMPARE(cards()->selectionModel()->selectedIndexes().size(), count - firstChosen);
        c().OnList();
    }

    // ---- Sliders ---------------------------------------------------------------------------

    // Scales just off 100 % snap to it, the slider moved there without a second run of the
    // slot; 90 and 110 stay. The scale is stored for the template the settings name, and only
    // filled out while the settings are still empty.
    void cardScale_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("90 stays") << 90 << 90;
        QTest::newRow("91 snaps") << 91 << 100;
        QTest::newRow("99 snaps") << 99 << 100;
        QTest::newRow("109 snaps") << 109 << 100;
        QTest::newRow("110 stays") << 110 << 110;
        QTest::newRow("150 stays") << 150 << 150;
    }

    void cardScale()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        doc().doc.cardSettings = QStringList{"-1"};
        {
            const QSignalBlocker quiet(cardSlider());
            cardSlider()->setValue(value == 150 ? 120 : 150);
        }
        QSignalSpy moves(cardSlider(), &QSlider::valueChanged);

        cardSlider()->setValue(value);

        QCOMPARE(cardSlider()->value(), expected);
        QCOMPARE(*c().listWidget->cardScale, expected / 100.0);
        QCOMPARE(c().listWidget->cardScaleLabel->text(), QString::number(expected) + "%");
        QCOMPARE(CListWidget::cardScaleFor(-1, &doc()), expected);
        QVERIFY(doc().modified);
        // One move by the user, one by the snap; the slot is still connected exactly once.
        QCOMPARE(moves.size(), expected == value ? 1 : 2);
        QVERIFY(QObject::disconnect(cardSlider(), &QSlider::valueChanged, &c(), &CCollector::slotScaledThumbs));
        QVERIFY(!QObject::disconnect(cardSlider(), &QSlider::valueChanged, &c(), &CCollector::slotScaledThumbs));
        QObject::connect(cardSlider(), &QSlider::valueChanged, &c(), &CCollector::slotScaledThumbs);

        // Empty settings name no template yet: one scale per card is filled in, none changed.
        doc().doc.cardSettings.clear();
        cardSlider()->setValue(value == 130 ? 140 : 130);
        QCOMPARE(doc().doc.cardSettings, (QStringList{"-1", "100"}));
    }

    // The row-height slider sets the controller's row height; every row takes it scaled.
    void rowHeight()
    {
        const double scale = c().settings->uiScale;
        c().listWidget->rowHeightSlider->setValue(40);
        QCOMPARE(c().thumbSize, 40);
        QCOMPARE(c().listWidget->rowHeight(), 40);
        for (int row = 0; row < grid()->rowCount(); ++row)
            QCOMPARE(grid()->rowHeight(row), int(40 * scale));
        QCOMPARE(grid()->iconSize().height(), int(40 * scale - 2.0));
        QVERIFY(doc().modified);
    }

    // ---- The card-template menu ------------------------------------------------------------

    // Without stored templates: the ribbon's two card entries, a separator and "Default",
    // checked.
    void menuWithoutTemplates()
    {
        doc().doc.cardSettings.clear();
        c().OnThumbSelSet();
        QMenu *menu = c().cardTemplatePopup;
        menu->hide();
        QCOMPARE(menuTexts(menu), (QStringList{"Manager", "Scale", "-", "Default"}));
        QCOMPARE(c().cardTemplateActions.size(), 1);
        QVERIFY(c().cardTemplateActions.first()->isChecked());
        QVERIFY(c().ribbon->cardManagerAction()->isEnabled());
    }

    // Stored templates are listed by position after "Default"; one whose head cannot be read
    // keeps its row under its number, so the row chosen is still the stored position.
    void menuListsStoredTemplates()
    {
        doc().doc.cardTemplates = {QByteArray("not a template"), QByteArray("\x01\x02")};
        doc().doc.cardSettings = QStringList{"1"};
        c().OnThumbSelSet();
        QMenu *menu = c().cardTemplatePopup;
        menu->hide();
        QCOMPARE(menuTexts(menu), (QStringList{"Manager", "Scale", "-", "Default", "1", "2"}));
        QVERIFY(c().cardTemplateActions.at(2)->isChecked());
        c().cardTemplateActions.at(1)->setChecked(true);
        c().OnCatChange();
        QCOMPARE(doc().doc.cardSettings.value(0), QStringLiteral("0"));
        doc().doc.cardTemplates.clear();
        doc().doc.cardSettings.clear();
    }

    // On a screen 1000 high with rows of 30, template rows stay in the menu while 30 x count
    // is at most 850; from the 29th on they go into a "Next" submenu, and every further
    // overflow nests one more.
    void menuOverflow()
    {
        doc().doc.cardSettings.clear();
        c().fillCardTemplateMenu(templateNames(60), 1000, 30);
        QMenu *menu = c().cardTemplatePopup;
        QStringList main = menuTexts(menu);
        QCOMPARE(main.mid(0, 4), (QStringList{"Manager", "Scale", "-", "Default"}));
        QCOMPARE(main.mid(4, 28), templateNames(28));
        QCOMPARE(main.size(), 4 + 28 + 1);
        const QString next = "[ " + QStringLiteral("Next") + "]";
        QCOMPARE(main.last(), next);

        QMenu *second = menu->actions().last()->menu();
        QStringList secondTexts = menuTexts(second);
        QCOMPARE(secondTexts.size(), 29 + 1);
        QCOMPARE(secondTexts.mid(0, 29), templateNames(57).mid(28));
        QCOMPARE(secondTexts.last(), next);
        QMenu *third = second->actions().last()->menu();
        QCOMPARE(menuTexts(third), templateNames(60).mid(57));
        QCOMPARE(c().cardTemplateActions.size(), 61);

        // A second opening starts afresh.
        c().fillCardTemplateMenu(templateNames(2), 1000, 30);
        QCOMPARE(menuTexts(menu), (QStringList{"Manager", "Scale", "-", "Default", "T0", "T1"}));
        QCOMPARE(c().cardTemplateActions.size(), 3);
    }

    // The stored template is checked; an index that names no template checks "Default".
    void menuChecksTheStoredTemplate_data()
    {
        QTest::addColumn<QStringList>("cardSettings");
        QTest::addColumn<int>("checked"); // index into cardTemplateActions
        QTest::newRow("empty") << QStringList() << 0;
        QTest::newRow("default") << QStringList{"-1"} << 0;
        QTest::newRow("template 1") << QStringList{"1", "100[,]100[,]100"} << 2;
        QTest::newRow("past the templates") << QStringList{"3"} << 0;
        QTest::newRow("not a number") << QStringList{"x"} << 0;
    }

    void menuChecksTheStoredTemplate()
    {
        QFETCH(QStringList, cardSettings);
        QFETCH(int, checked);
        doc().doc.cardSettings = cardSettings;
        c().fillCardTemplateMenu(templateNames(2), 1000, 30);
        for (int i = 0; i < c().cardTemplateActions.size(); ++i)
            QCOMPARE(c().cardTemplateActions.at(i)->isChecked(), i == checked);
    }

    // A chosen entry is stored at entry 0 of the card settings as its index - 1, and the cards
    // are shown.
    void choosingACardTemplate_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("default, empty settings") << QStringList() << 0 << QStringList{"-1"};
        QTest::newRow("template 0") << QStringList{"-1", "100[,]150"} << 1 << QStringList{"0", "100[,]150"};
        QTest::newRow("back to default") << QStringList{"1", "100"} << 0 << QStringList{"-1", "100"};
    }

    void choosingACardTemplate()
    {
        QFETCH(QStringList, before);
        QFETCH(int, entry);
        QFETCH(QStringList, after);
        doc().doc.cardSettings = before;
        c().fillCardTemplateMenu(templateNames(2), 1000, 30);
        c().cardTemplateActions.at(entry)->trigger();
        QCOMPARE(doc().doc.cardSettings.mid(0, after.size()), after);
        QCOMPARE(doc().doc.props.value("dataViewer"), QStringLiteral("Thumb"));
        QVERIFY(cards()->isVisible());
        c().OnList();
    }

    // ---- Details and statistics ------------------------------------------------------------

    // Both switches leave an autosave suspension as they found it: an open holds autosave off
    // while it calls them.
    void detailsAndStatKeepAutosaveHeld()
    {
        c().stopAutoSave();
        c().OnDetails();
        QVERIFY(c().isAutoSaveSuspended());
        c().OnStat();
        QVERIFY(c().isAutoSaveSuspended());
        c().restartAutoSave();
        QVERIFY(!c().isAutoSaveSuspended());
        QCOMPARE(doc().doc.props.value("details"), QStringLiteral("Stat"));
        c().OnDetails();
        QCOMPARE(doc().doc.props.value("details"), QStringLiteral("Details"));
        QVERIFY(c().ribbon->detailsButton()->isChecked());
        QVERIFY(!c().ribbon->statisticButton()->isChecked());
    }

    // Without a document the statistics switch only moves the buttons and the preview.
    void statWithoutDocument()
    {
        c().OnDetails();
        doc().doc.props.remove("details");
        doc().modified = false;
        D *kept = c().datafile;
        c().datafile = nullptr;
        c().OnStat();
        c().datafile = kept;
        QVERIFY(c().ribbon->statisticButton()->isChecked());
        QVERIFY(!c().ribbon->detailsButton()->isChecked());
        QVERIFY(!c().ribbon->editButton()->isChecked());
        QVERIFY(!doc().doc.props.contains("details"));
        QVERIFY(!doc().modified);
        c().OnDetails();
    }

    // The card of the current item keeps its selection frame through a scale change and a
    // refill that still lists it (a filter taken off), as the preview keeps showing it.
    void cardSelectionOutlivesScaleAndRefill()
    {
        c().OnThumb();
        grid()->setCurrentCell(2, 0);
        emit grid()->itemClicked(grid()->item(2, 0));
        c().slotUpdateThumbsSelect();
        const auto selectedCards = [this] {
            QList<int> rows;
            for (const QModelIndex &index : cards()->selectionModel()->selectedIndexes())
                rows << index.row();
            return rows;
        };
        QCOMPARE(selectedCards(), QList<int>{2});
        cardSlider()->setValue(cardSlider()->value() == 150 ? 130 : 150);
        QCOMPARE(selectedCards(), QList<int>{2});
        const int id = grid()->item(2, 0)->data(GridRoles::ItemId).toInt();
        // As a filter taken off refreshes the views (the refill sorts the rows again).
        c().refillViews(true, false, QString());
        c().OnThumb();
        const int row = grid()->currentRow();
        QVERIFY(row >= 0);
        QCOMPARE(grid()->item(row, 0)->data(GridRoles::ItemId).toInt(), id);
        QCOMPARE(selectedCards(), QList<int>{row});
        QCOMPARE(c().itemPreview->shownRecord(), doc().doc.records.at(doc().recordIndexById(id)));
        c().OnList();
    }

    // Selecting rows, switching the preview's panes and rebuilding the view shown change
    // nothing the collection keeps: closing then asks nothing, and autosave writes nothing.
    void selectingAndSwitchingPanesIsNoChange()
    {
        c().OnDetails();
        c().OnList();
        doc().modified = false;
        for (int row = 0; row < grid()->rowCount(); ++row) {
            grid()->setCurrentCell(row, 0);
            emit grid()->itemClicked(grid()->item(row, 0));
        }
        c().OnStat();
        c().OnDetails();
        c().OnList();
        c().refillViews(true, false, QString());
        QVERIFY(!doc().modified);
        // A switch to the other view is kept; rebuilding the cards shown is not a switch.
        c().OnThumb();
        QVERIFY(doc().modified);
        doc().modified = false;
        c().OnThumb();
        QVERIFY(!doc().modified);
        c().OnList();
    }

    // ---- The layout manager ----------------------------------------------------------------

    // The dialog answered without a change only rebuilds the preview's layout menu; with a
    // change the layouts are parsed again, the status line says so and the document is
    // modified. Layout lines that cannot be parsed give way to the default layout.
    void layoutManager_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("no change") << 0 << false;
        QTest::newRow("changed") << 1 << false;
        QTest::newRow("changed, damaged lines") << 1 << true;
    }

    void layoutManager()
    {
        QFETCH(int, changes);
        QFETCH(bool, damaged);
        doc().loadLayouts();
        doc().modified = false;
        if (damaged)
            doc().doc.layouts = QStringList{QStringLiteral("no layout at all")};
        const int messages = c().stat->entries().size();
        QStringList kinds;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            if (auto *win = qobject_cast<CLayoutManagerDlgWin *>(r.dialog))
                win->body->result = changes;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        grid()->setCurrentCell(2, 0);
        c().currentItemMemo = 0;
        c().OnLayoutManager();
        ModalSeam::install({});

        QCOMPARE(kinds, QStringList{"layoutManager"});
        QVERIFY(!c().isAutoSaveSuspended());
        QVERIFY(!c().itemPreview->layoutMenuActions().isEmpty());
        if (changes == 0) {
            QCOMPARE(c().stat->entries().size(), messages);
            QVERIFY(!doc().modified);
            return;
        }
        QVERIFY(doc().modified);
        QCOMPARE(c().stat->entries().first().text, QStringLiteral("Layout updated..."));
        // The current row is shown again.
        QCOMPARE(c().currentItemMemo, doc().recordIndexById(grid()->item(2, 0)->data(GridRoles::ItemId).toInt()));
        QVERIFY(!doc().decodedLayouts.isEmpty());
        if (damaged)
            QVERIFY(!doc().doc.layouts.contains(QStringLiteral("no layout at all")));
    }

    // ---- Refreshing everything -------------------------------------------------------------

    // The refresh rebuilds the views, and leaves no current row in a collection without items.
    void refreshAll_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::newRow("items") << true;
        QTest::newRow("no items") << false;
    }

    void refreshAll()
    {
        QFETCH(bool, withItems);
        if (!withItems) {
            makeListedCollection(doc(), {D::FT_STRING});
            c().refillViews(false, false, QString());
        }
        QStringList kinds;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
        c().OnRefreshAll();
        ModalSeam::install({});
        QVERIFY2(kinds.isEmpty(), qPrintable(kinds.join(",")));
        QCOMPARE(grid()->rowCount(), withItems ? 4 : 0);
        if (!withItems)
            QCOMPARE(grid()->currentRow(), -1);
    }
};

ZT_TEST_WIDGETS_MAIN(TestViewSwitch)
#include "tst_viewswitch.moc"
