/*
 * Runs the page and block commands of the report creator and checks that the side lists, the
 * view's pages and blocks, and the saved template agree afterwards. Each test builds its own
 * CreatorScene over one shared document environment. Dialogs are answered from the test: the paper
 * callback fills in and closes the size form, and answer decides a question, so both must be set
 * before the command is called. Round trips through save and load show which page order and block
 * references persist.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CILContainerWidget.h"
#include "CreatorScene.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

// Shown as a tile's subText when the page's repeatCount is 0, which the form offers as "All".
const QString kUnlimited = QString(QChar(0x221E));

// The block references on every page of every group, as (group, page, key, order).
struct Reference
{
    int group;
    int page;
    QString key;
    int order;
    // Points to a block owned by the view, so a collected list is valid only until that block is
    // deleted or the view is loaded again.
    const CREPage *block;
};
// A block reference is not the item on the page itself but that item's partner, recognised by its
// kind. Items without a partner or with another kind are skipped. Results come in order of group,
// page and item, which the tests rely on when they compare orders.
QList<Reference> referencesOf(const CReportPE *view)
{
    QList<Reference> found;
    for (int g = 0; g < view->pageGroups.size(); ++g) {
        for (int p = 0; p < view->pageGroups.at(g).size(); ++p) {
            for (const CREPageItem *frame : view->pageGroups.at(g).at(p)->items) {
                if (frame->partner && frame->partner->kind == REKindBlock)
                    found << Reference{g, p, frame->partner->key, frame->partner->order, frame->partner->block};
            }
        }
    }
    return found;
}

QStringList pageNames(const QList<CREPage *> &pages)
{
    QStringList names;
    for (const CREPage *p : pages)
        names << p->name;
    return names;
}

} // namespace

class TestPageCommands : public QObject
{
    Q_OBJECT

    DocumentEnv env;

    // A block made through "Add Block" with the dialog's defaults and the given title.
    static CREPage *addBlock(CreatorScene &s, const QString &title)
    {
        // Captures the title by value because the callback is stored in the scene and called
        // later, from within the command.
        s.paper = [title](CPaperSizeDlg *form) {
            form->titleEdit->setText(title);
            form->OnOk();
        };
        s.c->OnAddBlock();
        // Emptied again so that the next command does not fill its form with this title. With no
        // callback the form counts as cancelled, as newBlock's second row shows.
        s.paper = nullptr;
        // New blocks are appended, so the one just made is the last.
        return s.view()->blocks.isEmpty() ? nullptr : s.view()->blocks.last();
    }

private slots:
    void newReportShowsOnePage()
    {
        CreatorScene s(&env.doc, &env.settings);
        QCOMPARE(CreatorScene::tileTexts(s.pagesList()), QStringList{"Untitled"});
        QCOMPARE(s.pagesList()->allTiles().first()->subText, kUnlimited);
        QVERIFY(s.blocksList()->allTiles().isEmpty());
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        QVERIFY(s.c->pagesPanel->pagesPropertiesButton->isEnabled());
        // With a single page there is nothing that may be deleted, so this button stays off
        // although a page tile is selected; the two block buttons are off because no block is.
        QVERIFY(!s.c->pagesPanel->deletePagesButton->isEnabled());
        QVERIFY(!s.c->pagesPanel->deleteBlockButton->isEnabled());
        QVERIFY(!s.c->pagesPanel->blockPropertiesButton->isEnabled());
        QVERIFY(s.c->pagesPanel->addPagesButton->isEnabled());
        QVERIFY(s.c->pagesPanel->addBlockButton->isEnabled());
        // The only page is never deleted, not even by a call around the disabled button.
        s.answer = 0;
        // The answer is set to yes, and asked still stays empty below: the command has to return
        // before it even puts the question.
        s.c->OnDelPage();
        QCOMPARE(s.view()->pageGroups.first().size(), 1);
        QVERIFY(s.asked.isEmpty());
    }

    void addedPagesTakeTheFirstPagesSize()
    {
        CreatorScene s(&env.doc, &env.settings);
        // A size unlike the default, so that the new pages can only have it by taking it over.
        s.page()->setSize(QSizeF(500, 700));
        s.c->OnAddPage();
        s.c->OnAddPage();
        QCOMPARE(CreatorScene::tileTexts(s.pagesList()), (QStringList{"Untitled", "Pages 2", "Pages 3"}));
        CREPage *third = s.view()->pageGroups.first().last();
        QCOMPARE(s.page(), third);
        QCOMPARE(third->pageSize(), QSizeF(500, 700));
        // A page tile carries the address of its page in userData; this ties the selected tile to
        // the page on display and not merely to a matching name.
        QCOMPARE(s.pagesList()->selectedItem()->userData, static_cast<void *>(third));
        QVERIFY(!s.blocksList()->selectedItem());
        QVERIFY(s.c->pagesPanel->deletePagesButton->isEnabled());
    }

    // A page tile dragged before the first: the template follows, the properties command edits
    // the page in its new place, and a save keeps the order.
    void draggedPageOrderIsKept()
    {
        CreatorScene s(&env.doc, &env.settings);
        s.c->OnAddPage();
        CIconList *list = s.pagesList();
        CILItem *second = list->allTiles().at(1);
        QSignalSpy dropped(list, &CIconList::signalItemDrop);
        s.pointerPos = second->mapToGlobal(QPoint(20, 20));
        s.pointerDown = true;
        QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // y = 2 of the content lies in row 0, so the gap opens before the first tile.
        s.pointerPos = list->containers.first()->content->mapToGlobal(QPoint(20, 2));
        // The release must wait until the drag has begun. If the button went up first, the poll
        // would see a press and release without movement and report a click.
        QTRY_VERIFY_WITH_TIMEOUT(list->dragging, 10000);
        s.pointerDown = false;
        QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 10000);
        QCOMPARE(pageNames(s.view()->pageGroups.first()), (QStringList{"Pages 2", "Untitled"}));

        // Selects the tile by its new place, so the properties command below works on the moved
        // page only if tiles and pages were reordered alike.
        QVERIFY(s.click(list->allTiles().first()));
        s.paper = [](CPaperSizeDlg *form) {
            form->titleEdit->setText(QStringLiteral("Cover"));
            form->OnOk();
        };
        s.c->OnPageProp();
        QCOMPARE(pageNames(s.view()->pageGroups.first()), (QStringList{"Cover", "Untitled"}));
        QCOMPARE(list->allTiles().first()->text, QStringLiteral("Cover"));

        // Loading into a second view makes the comparison depend on what was saved, not on what
        // the first view still holds in memory.
        CReportPE copy(&env.doc, &env.settings);
        QVERIFY(CreatorScene::roundTrip(s.view(), &copy));
        QCOMPARE(pageNames(copy.pageGroups.first()), (QStringList{"Cover", "Untitled"}));
    }

    void pageProperties_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("pagesText");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("shown");
        // The text "All" is stored as 0, and 0 is displayed as the infinity sign; a number is
        // stored and displayed as it is. The cancelled row types 3 but expects the 7 set
        // beforehand.
        QTest::newRow("all pages") << true << "All" << 0 << kUnlimited;
        QTest::newRow("three") << true << "3" << 3 << "3";
        QTest::newRow("cancelled") << false << "3" << 7 << "7";
    }
    void pageProperties()
    {
        QFETCH(bool, accept);
        QFETCH(QString, pagesText);
        QFETCH(int, repeat);
        QFETCH(QString, shown);
        CreatorScene s(&env.doc, &env.settings);
        s.page()->repeatCount = 7;
        // The count was written straight into the page, past the commands, so the tiles have to be
        // brought up to date by hand.
        s.c->refreshPanels();
        QString offered;
        // Capturing by reference is sound because the form is filled in during OnPageProp, while
        // these locals still exist.
        s.paper = [&](CPaperSizeDlg *form) {
            // Read before the edits below, so it holds the value with which the form opened.
            offered = form->pagesCombo ? form->pagesCombo->currentText() : QString();
            form->titleEdit->setText(QStringLiteral("Renamed"));
            form->pagesCombo->setEditText(pagesText);
            if (accept)
                form->OnOk();
            else
                form->OnCancel();
        };
        s.c->OnPageProp();
        QCOMPARE(offered, QStringLiteral("7"));
        QCOMPARE(s.page()->repeatCount, repeat);
        QCOMPARE(s.page()->name, accept ? QStringLiteral("Renamed") : QStringLiteral("Untitled"));
        // The size the form hid comes back as it was.
        QVERIFY(qAbs(s.page()->pageSize().width() - 840) < 1);
        // The tolerance leaves room for rounding. One unit typed in the form is 101.6 here, and
        // 840 / 101.6 = 8.2677..., which a short decimal text cannot hold exactly.
        QVERIFY(qAbs(s.page()->pageSize().height() - 1188) < 1);
        CILItem *tile = s.pagesList()->selectedItem();
        QVERIFY(tile);
        QCOMPARE(tile->subText, shown);
        QCOMPARE(tile->text, s.page()->name);
    }

    void deletingAPage_data()
    {
        // 0 stands for yes and -1 for no.
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << 0;
        QTest::newRow("no") << -1;
    }
    void deletingAPage()
    {
        QFETCH(int, answer);
        CreatorScene s(&env.doc, &env.settings);
        CREPage *first = s.page();
        s.c->OnAddPage();
        // The added page becomes the current one, so this is the page that the delete command will
        // act on.
        CREPage *second = s.page();
        // An element of the shown page fading in when its page goes.
        s.view()->addImageItem(QImage(40, 40, QImage::Format_RGB32), QPoint(200, 200));
        // Maps the centre of the element from page to viewport coordinates, so the click hits it
        // whatever scale the view uses.
        const QPoint at = s.view()->pageTransform().map(s.page()->items.last()->mappedRect().center()).toPoint();
        QTest::mousePress(s.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(s.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Makes sure a fade is really in progress; otherwise the later check that the list is
        // empty would prove nothing.
        QVERIFY(!s.view()->selectionFades.isEmpty());

        s.answer = answer;
        s.c->OnDelPage();
        QCOMPARE(s.asked, QStringList{"question"});
        if (answer != 0) {
            QCOMPARE(s.view()->pageGroups.first(), (QList<CREPage *>{first, second}));
            QCOMPARE(s.page(), second);
            return;
        }
        QCOMPARE(s.view()->pageGroups.first(), QList<CREPage *>{first});
        QCOMPARE(s.page(), first);
        // Fades refer to elements of the page, so they have to go together with it, or the next
        // paint would reach into deleted items.
        QVERIFY(s.view()->selectionFades.isEmpty());
        QCOMPARE(CreatorScene::tileTexts(s.pagesList()), QStringList{"Untitled"});
        QCOMPARE(s.pagesList()->selectedItem()->userData, static_cast<void *>(first));
        QVERIFY(!s.c->pagesPanel->deletePagesButton->isEnabled());
        // Painting afterwards touches nothing of the deleted page.
        s.view()->viewport()->repaint();
        QVERIFY(!s.view()->viewport()->grab().isNull());
    }

    void newBlock_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("defaults") << true;
        QTest::newRow("cancelled") << false;
    }
    void newBlock()
    {
        QFETCH(bool, accept);
        CreatorScene s(&env.doc, &env.settings);
        CREPage *page = s.page();
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        // Without a callback the form ends as cancelled, so the second row needs no setup of its
        // own.
        if (accept)
            s.paper = [](CPaperSizeDlg *form) { form->OnOk(); };
        s.c->OnAddBlock();
        if (!accept) {
            QVERIFY(s.view()->blocks.isEmpty());
            QCOMPARE(s.page(), page);
            return;
        }
        QCOMPARE(s.view()->blocks.size(), 1);
        CREPage *block = s.view()->blocks.first();
        QCOMPARE(block->name, QStringLiteral("Untitled"));
        // 304.8 x 203.2 is 3 x 2 in the units of the form, each worth 101.6.
        QVERIFY(qAbs(block->pageSize().width() - 304.8) < 1e-6);
        QVERIFY(qAbs(block->pageSize().height() - 203.2) < 1e-6);
        QCOMPARE(s.page(), block);
        QCOMPARE(s.blocksList()->selectedItem()->userData, static_cast<void *>(block));
        // At most one of the two lists shows a selection, so choosing the new block clears the
        // page tile, and the page buttons go off with it.
        QVERIFY(!s.pagesList()->selectedItem());
        QVERIFY(s.c->pagesPanel->deleteBlockButton->isEnabled());
        QVERIFY(!s.c->pagesPanel->pagesPropertiesButton->isEnabled());
    }

    void blockPropertiesEditTheBlock()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPage *block = addBlock(s, "Header");
        // A failing check in here returns only from the callback, before OnOk, so the form would
        // not be accepted and the comparisons after the command would fail too.
        s.paper = [](CPaperSizeDlg *form) {
            QCOMPARE(form->titleEdit->text(), QStringLiteral("Header"));
            // Only pages have a repeat count, so the form for a block comes without this field.
            QVERIFY(!form->pagesCombo);
            form->titleEdit->setText(QStringLiteral("Footer"));
            form->widthEdit->setText(QStringLiteral("4"));
            form->heightEdit->setText(QStringLiteral("1"));
            form->OnOk();
        };
        s.c->OnBlockProp();
        QCOMPARE(block->name, QStringLiteral("Footer"));
        // 4 typed gives 4 * 101.6 = 406.4, and 1 gives 101.6.
        QVERIFY(qAbs(block->pageSize().width() - 406.4) < 1e-6);
        QVERIFY(qAbs(block->pageSize().height() - 101.6) < 1e-6);
        QCOMPARE(CreatorScene::tileTexts(s.blocksList()), QStringList{"Footer"});
    }

    void placingABlock()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPage *block = addBlock(s, "B");
        CREPage *other = addBlock(s, "C");
        // Editing a block: no reference can be placed, whichever block is dropped.
        QVERIFY(!s.placeBlock(block));
        // C was added last and is the block being edited, so this would place a block inside
        // itself, while the call above tries a different one.
        QVERIFY(!s.placeBlock(other));

        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        CREPage *page = s.page();
        // Outside the view, on its edge, and a page tile: nothing.
        CILItem *tile = CreatorScene::tileOf(s.blocksList(), block);
        // Calls the drop handler directly with a global point, so positions can be chosen to the
        // pixel without a real drag. x = 0 and x = width count as outside: a drop must lie
        // strictly within the view.
        s.c->OnBlockItemDropped(tile, s.view()->mapToGlobal(QPoint(-5, 100)));
        s.c->OnBlockItemDropped(tile, s.view()->mapToGlobal(QPoint(0, 100)));
        s.c->OnBlockItemDropped(tile, s.view()->mapToGlobal(QPoint(s.view()->width(), 100)));
        s.c->OnBlockItemDropped(s.pagesList()->allTiles().first(), s.view()->mapToGlobal(QPoint(200, 200)));
        s.c->OnBlockItemDropped(nullptr, s.view()->mapToGlobal(QPoint(200, 200)));
        QVERIFY(page->items.isEmpty());

        CREPageItem *reference = s.placeBlock(block);
        QVERIFY(reference);
        QCOMPARE(reference->key, s.view()->blockIdentity(block));
        QVERIFY(reference->key != s.view()->blockIdentity(other));
        // Both are pointers: the reference shares the block's preview picture and keeps no copy.
        // The check below rules out that they match only because both are null.
        QCOMPARE(reference->blockPreview, block->preview);
        QVERIFY(reference->blockPreview);
    }

    // After editing a block, the references on the page show the block as it is now.
    void referencesShowTheEditedBlock()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPage *block = addBlock(s, "B");
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        CREPageItem *reference = s.placeBlock(block);
        QVERIFY(reference);
        // Copied by value, so the old pixels remain for comparison even after the preview has been
        // redrawn or replaced.
        const QImage before = *reference->blockPreview;

        QVERIFY(s.click(CreatorScene::tileOf(s.blocksList(), block)));
        QCOMPARE(s.page(), block);
        QImage ink(200, 200, QImage::Format_RGB32);
        ink.fill(Qt::black);
        s.view()->addImageItem(ink, QPoint(100, 60));
        // Grown, so that the preview picture itself is made anew.
        block->setSize(QSizeF(600, 200));

        // Going back to the page is the moment at which its references have to be current again.
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        // Since the preview may now be a different image object, the reference has to point to the
        // new one; keeping the old pointer would show an outdated or deleted picture.
        QCOMPARE(reference->blockPreview, block->preview);
        QVERIFY(*reference->blockPreview != before);
    }

    // A block referenced on the pages of both groups of a loaded template: deleting it leaves no
    // reference in any group, also after saving and loading again.
    void deletingABlockRemovesEveryReference()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPage *a = addBlock(s, "A");
        CREPage *b = addBlock(s, "B");
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        QVERIFY(s.placeBlock(a, QPoint(100, 100)));
        QVERIFY(s.placeBlock(b, QPoint(200, 250)));
        // The second group is assembled directly on the view, so that the deletion has to look
        // beyond the first group.
        auto *later = new CREPage(s.view()->style, &env.doc);
        s.view()->pageGroups.append(QList<CREPage *>{later});
        CREPage *first = s.page();
        // addBlockItem places the reference on the current page, hence the switch to the new page
        // and back.
        s.view()->setCurrentPage(later);
        QVERIFY(s.view()->addBlockItem(a, QPoint(100, 100)));
        s.view()->setCurrentPage(first);

        CReportPE *view = s.view();
        // Saves and loads the view into itself, which replaces its pages and blocks. The pointers
        // a, b, first and later are not used after this; the block is looked up anew as loadedA.
        QVERIFY(CreatorScene::roundTrip(view, view));
        // Rebuilds the tiles, whose userData would otherwise still hold the addresses from before
        // the load.
        s.c->refreshPanels();
        // A and B on the first page and A once more on the page of the second group.
        QCOMPARE(referencesOf(view).size(), 3);
        CREPage *loadedA = view->blocks.at(0);
        // Taken before the deletion, because the identity cannot be asked of a block that is gone.
        const QString keyA = view->blockIdentity(loadedA);

        QVERIFY(s.click(CreatorScene::tileOf(s.blocksList(), loadedA)));
        // First the question is declined, and both blocks must remain; only the second call,
        // answered with yes, deletes.
        s.answer = -1;
        s.c->OnDelBlock();
        QCOMPARE(view->blocks.size(), 2);
        s.answer = 0;
        s.c->OnDelBlock();
        QCOMPARE(view->blocks.size(), 1);
        // The deleted block was on display, so the view has to fall back to a page that still
        // exists: the first of the first group.
        QCOMPARE(s.page(), view->pageGroups.first().first());
        QCOMPARE(s.pagesList()->selectedItem()->userData, static_cast<void *>(s.page()));
        QVERIFY(!s.blocksList()->selectedItem());
        QCOMPARE(CreatorScene::tileTexts(s.blocksList()), QStringList{"B"});
        const QList<Reference> left = referencesOf(view);
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().key != keyA);
        QCOMPARE(left.first().block, view->blocks.first());
        s.view()->viewport()->repaint();

        CReportPE copy(&env.doc, &env.settings);
        QVERIFY(CreatorScene::roundTrip(view, &copy));
        const QList<Reference> loaded = referencesOf(&copy);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().group, 0);
        // The loaded reference must resolve to the block of the copy and not to the one in the
        // view it was saved from.
        QCOMPARE(loaded.first().block, copy.blocks.first());
        QCOMPARE(copy.blocks.first()->name, QStringLiteral("B"));
    }

    // A report of two pages with one block placed twice comes back with its references and
    // their orders.
    void blockPlacedTwiceSurvivesSaveAndLoad()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPage *block = addBlock(s, "Label");
        QVERIFY(s.click(s.pagesList()->allTiles().first()));
        QVERIFY(s.placeBlock(block, QPoint(100, 100)));
        QVERIFY(s.placeBlock(block, QPoint(250, 300)));
        s.c->OnAddPage();
        QVERIFY(s.placeBlock(block, QPoint(150, 150)));

        CReportPE copy(&env.doc, &env.settings);
        QVERIFY(CreatorScene::roundTrip(s.view(), &copy));
        QCOMPARE(pageNames(copy.pageGroups.first()), (QStringList{"Untitled", "Pages 2"}));
        QCOMPARE(copy.blocks.size(), 1);
        const QString key = copy.blockIdentity(copy.blocks.first());
        const QList<Reference> loaded = referencesOf(&copy);
        QCOMPARE(loaded.size(), 3);
        QList<int> orders;
        for (const Reference &r : loaded) {
            QCOMPARE(r.key, key);
            QCOMPARE(r.block, copy.blocks.first());
            // Packs page and order into one number, which stays readable as long as a page has
            // fewer than ten references.
            orders << r.page * 10 + r.order;
        }
        // The order counts from 0 on each page: 0 and 1 for the two on the first page, then 1 * 10
        // + 0 = 10 for the one on the second.
        QCOMPARE(orders, (QList<int>{0, 1, 10}));
    }
};

ZT_TEST_WIDGETS_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
