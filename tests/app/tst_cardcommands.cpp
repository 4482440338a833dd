#include <QtTest>

#include "AweasomeAction.h"
#include "AweasomeListWidget.h"
#include "CCManagerThumbnailDlgWin.h"
#include "ControllerTestSetup.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CManagerThumbnailDlg.h"
#include "CDataGrid.h"
#include "CListView.h"
#include "CListWidget.h"
#include "GridCollection.h"
#include "CProgressDialog.h"
#include "GridRoles.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CTab.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QBuffer>
#include <QSplitter>

#include <memory>

using D = CDataFile;

// The controller and the card view: what a double click, a select-all and a category choice
// in card mode reach.
class TestCardCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    CListView *cards() { return m_collector->listWidget->thumbview; }
    viewListModel *model() { return m_collector->listWidget->model(); }

    int idOfRow(int row) { return grid()->item(row, 0)->data(GridRoles::ItemId).toInt(); }

    // The rows of a test run once with the cards shown and once with the grid.
    static void presentations()
    {
        QTest::addColumn<bool>("cardsShown");
        QTest::newRow("cards shown") << true;
        QTest::newRow("grid shown") << false;
    }
    void showCards(bool shown)
    {
        cards()->setVisible(shown);
        grid()->setVisible(!shown);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    void init()
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        for (const char *name : {"Penny Black", "Inverted Jenny", "Blue Mauritius", "Basel Dove"}) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QString::fromLatin1(name), D::FT_STRING);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        c().listWidget->updateThumbs(&doc());
        showCards(true);
        QCOMPARE(model()->rowCount(), 4);
    }

    void cleanupTestCase() { m_collector.reset(); }

    // Selecting an item makes its card the current one while the cards are shown.
    void selectItemInCardMode_data()
    {
        presentations();
    }

    void selectItemInCardMode()
    {
        QFETCH(bool, cardsShown);
        showCards(cardsShown);
        cards()->setCurrentIndex(model()->index(0, 0));
        const int position = doc().recordIndexById(idOfRow(2));

        c().onSelectItem(position);

        QCOMPARE(grid()->currentRow(), 2);
        const int currentCard = cards()->currentIndex().row();
        QCOMPARE(currentCard, cardsShown ? 2 : 0);
        if (cardsShown)
            QVERIFY(cards()->selectionModel()->isSelected(model()->index(2, 0)));
    }

    // Copying and deleting items rebuild the cards; the copy's card becomes the current one.
    void copyAndDeleteRebuildTheCards()
    {
        grid()->setCurrentCell(1, 0);
        const int copied = doc().recordIndexById(idOfRow(1));
        c().OnCopyItem();
        QTRY_COMPARE(doc().doc.records.size(), 5);
        QTRY_VERIFY(!c().copyProgress);
        QCOMPARE(model()->rowCount(), 5);
        QCOMPARE(model()->rowCount(), grid()->rowCount());
        const QModelIndex current = cards()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(model()->items.at(current.row())->itemId, doc().doc.records.at(4)->id);
        QCOMPARE(model()->items.at(current.row())->firstFieldTexts,
                 QStringList(doc().fieldText(doc().doc.records.at(copied), 0, true, false) + " (Copy)"));

        doc().doc.props.insert(askDeleteItemsKey, skipAskValue);
        grid()->clearSelection();
        grid()->selectRow(0);
        c().OnDelItem();
        QCOMPARE(doc().doc.records.size(), 4);
        QCOMPARE(model()->rowCount(), 4);
        for (int row = 0; row < grid()->rowCount(); ++row)
            QCOMPARE(model()->items.at(row)->itemId, idOfRow(row));
    }

    // A double click on a card opens the grid's current item in the entry window.
    void doubleClickOpensTheCurrentItem()
    {
        c().rebuildEntryWindow();
        QStringList asked;
        ModalSeam::install([&asked](const ModalSeam::Request &r) {
            asked << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });
        grid()->setCurrentCell(2, 0);
        emit cards()->doubleClicked(model()->index(2, 0));
        ModalSeam::install({});
        QCOMPARE(asked, QStringList{"entryForm"});
        QCOMPARE(c().lastGridRow, idOfRow(2));
    }

    // While the cards select all, the grid's clicks are not handled one by one; afterwards
    // they are again, once each.
    void selectAllHoldsTheGridClicks()
    {
        c().currentItemMemo = -1;
        int memoDuringSelectAll = -2;
        QTableWidgetItem *first = grid()->item(1, 0);
        const auto during = connect(cards(), &CListView::signalSelectAllStart, this, [&] {
            emit grid()->itemClicked(first);
            memoDuringSelectAll = c().currentItemMemo;
        });
        QTest::keyClick(cards(), Qt::Key_A, Qt::ControlModifier);
        disconnect(during);

        QCOMPARE(memoDuringSelectAll, -1);
        QCOMPARE(cards()->selectionModel()->selectedIndexes().size(), 4);
        emit grid()->itemClicked(first);
        QCOMPARE(c().currentItemMemo, doc().recordIndexById(idOfRow(1)));
    }

    // A new category choice rebuilds the cards from the refilled grid; the chosen item's card
    // becomes the current one while the cards are shown.
    void categoryChoiceInCardMode_data()
    {
        presentations();
    }

    void categoryChoiceInCardMode()
    {
        QFETCH(bool, cardsShown);
        showCards(cardsShown);
        // Records added after the last rebuild show up only when the cards are rebuilt.
        appendRecord(doc())->setStringValue(0, QStringLiteral("Treskilling Yellow"), D::FT_STRING);
        doc().updateDocumentState();
        c().categoryMemoValue = QStringLiteral("\x01 no choice");
        c().categoryMemoIndex = -2;
        cards()->setCurrentIndex(model()->index(0, 0));

        const int id = doc().doc.records.at(3)->id;
        c().OnCatItemSelected(id);

        QCOMPARE(model()->rowCount(), grid()->rowCount());
        QCOMPARE(model()->rowCount(), 5);
        const QModelIndex current = cards()->currentIndex();
        if (cardsShown) {
            QVERIFY(current.isValid());
            QCOMPARE(model()->items.at(current.row())->itemId, id);
        } else {
            QVERIFY(!current.isValid() || model()->items.at(current.row())->itemId != id);
        }
    }

    // The ribbon's card settings Manager runs the "Cards Manager" with autosave held. Deleting
    // the card in use there redraws the shown cards with the built-in card; hidden cards wait.
    void cardsManagerFromTheRibbon_data() { presentations(); }
    void cardsManagerFromTheRibbon()
    {
        QFETCH(bool, cardsShown);
        QByteArray bytes;
        {
            CReportCreatorWin holder(&doc(), doc().settings, nullptr, 1);
            CReportPE *view = holder.body->view;
            view->clearReport();
            view->setCurrentPage(view->addPage(QSizeF(300, 150), QStringLiteral("card")));
            view->title = QStringLiteral("Wide");
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            out.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(view->save(out), 0);
        }
        doc().doc.cardTemplates = {bytes};
        doc().doc.cardSettings = QStringList{"0", "100[,]100"};
        c().listWidget->updateThumbs(&doc());
        showCards(cardsShown);
        QCOMPARE(*c().listWidget->cardWidth, 224);

        QStringList kinds;
        bool heldMeanwhile = false;
        int listed = -1;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            kinds << r.kind;
            if (auto *manager = qobject_cast<CCManagerThumbnailDlgWin *>(r.dialog)) {
                heldMeanwhile = c().isAutoSaveSuspended();
                listed = manager->body->list->count();
                manager->body->OnDelete();
            } else {
                a.result = 0; // Yes to the question
            }
            return a;
        });
        const bool heldBefore = c().isAutoSaveSuspended();
        doc().modified = false;
        c().ribbon->cardManagerAction()->trigger();
        ModalSeam::install(ModalSeam::Handler());

        QCOMPARE(kinds, (QStringList{"cardsManager", "question"}));
        // The built-in card and the one template.
        QCOMPARE(listed, 2);
        QVERIFY(heldMeanwhile);
        QCOMPARE(c().isAutoSaveSuspended(), heldBefore);
        QVERIFY(doc().doc.cardTemplates.isEmpty());
        QCOMPARE(doc().doc.cardSettings.value(0), QStringLiteral("-1"));
        QVERIFY(doc().modified);
        QCOMPARE(*c().listWidget->cardWidth != 224, cardsShown);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardCommands)
#include "tst_cardcommands.moc"
