#include "CReportCreator.h"

#include "CILItem.h"
#include "CIconList.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CReportPEPages.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr double kUnitsPerInch = 101.6;
constexpr int kSizeOnlyForm = -5;
// A4, for a template that has lost every page.
const QSizeF kDefaultPageSize(840, 1188);

// A page's repeat count as its tile shows it; 0 repeats without limit.
QString repeatText(int count)
{
    return count == 0 ? QString(QChar(0x221E)) : QString::number(count);
}

CREPage *tilePage(const CILItem *tile)
{
    return tile ? static_cast<CREPage *>(tile->userData) : nullptr;
}

// `list` put in the order of the tiles. Anything the tiles do not show (a tile held by a drag is
// in no container) keeps its place after them, so nothing falls out of the template.
void orderByTiles(QList<CREPage *> &list, const CIconList *tiles)
{
    QList<CREPage *> ordered;
    for (const CILItem *tile : tiles->allTiles()) {
        CREPage *page = tilePage(tile);
        if (page && list.contains(page) && !ordered.contains(page))
            ordered.append(page);
    }
    for (CREPage *page : qAsConst(list)) {
        if (!ordered.contains(page))
            ordered.append(page);
    }
    list = ordered;
}

bool askDelete(CAppSettings *settings, QWidget *parent)
{
    const QString text = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                         + translateText(QStringLiteral("Do You want to delete selected item?"));
    return askQuestion(translateText(QStringLiteral("Question")), text, settings, parent) == 0;
}

// Takes the frames holding a reference to `block` (bound to it, or keyed by `identity` when that
// is given) off `page`; the caller deletes them once nothing shows them any more.
void takeReferencesOff(CREPage *page, CREPage *block, const QString &identity, QList<CREPageItem *> &taken)
{
    for (int i = page->items.size() - 1; i >= 0; --i) {
        const CREPageItem *reference = page->items.at(i)->partner;
        if (reference && reference->kind == REKindBlock
            && ((!identity.isEmpty() && reference->key == identity) || reference->block == block))
            taken.append(page->items.takeAt(i));
    }
}
} // namespace

void CReportCreator::refillPageLists()
{
    CIconList *pages = pagesPanel->pagesList;
    CIconList *blocks = pagesPanel->blocksList;
    pages->clear();
    blocks->clear();
    if (!view->pageGroups.isEmpty()) {
        for (CREPage *page : qAsConst(view->pageGroups.first())) {
            CILItem *tile = pages->addItem(page->name, 0, 0);
            tile->subText = repeatText(page->repeatCount);
            tile->userData = page;
        }
    }
    for (CREPage *block : qAsConst(view->blocks)) {
        CILItem *tile = blocks->addItem(block->name, 0, 0);
        tile->userData = block;
    }
    pages->update();
    blocks->update();
}

void CReportCreator::updateButtonStates()
{
    QList<CREPageItem *> selected;
    if (CREPage *page = view->currentPage())
        page->selectedItems(selected, false);
    for (QPushButton *b : {deleteButton, frontButton, backButton})
        b->setEnabled(!selected.isEmpty());

    const bool pageTile = pagesPanel->pagesList->selectedItem() != nullptr;
    const bool severalPages = !view->pageGroups.isEmpty() && view->pageGroups.first().size() > 1;
    pagesPanel->pagesPropertiesButton->setEnabled(pageTile);
    pagesPanel->deletePagesButton->setEnabled(pageTile && severalPages);
    const bool blockTile = pagesPanel->blocksList->selectedItem() != nullptr;
    pagesPanel->deleteBlockButton->setEnabled(blockTile);
    pagesPanel->blockPropertiesButton->setEnabled(blockTile);
    pagesPanel->addPagesButton->setEnabled(true);
    pagesPanel->addBlockButton->setEnabled(true);
}

void CReportCreator::refreshPanels()
{
    refillPageLists();
    pagesPanel->pagesList->selectByData(view->currentPage(), true);
    pagesPanel->blocksList->selectByData(view->currentPage(), true);
    updateButtonStates();
}

void CReportCreator::syncPageOrder()
{
    if (!view->pageGroups.isEmpty())
        orderByTiles(view->pageGroups.first(), pagesPanel->pagesList);
}

void CReportCreator::syncBlockOrder()
{
    orderByTiles(view->blocks, pagesPanel->blocksList);
}

void CReportCreator::OnListDrop()
{
    syncPageOrder();
}

void CReportCreator::OnBlockDrop()
{
    syncBlockOrder();
}

void CReportCreator::refreshReferencePreviews(CREPage *block)
{
    if (!block || !view->blocks.contains(block))
        return;
    const QString identity = view->blockIdentity(block);
    // Every group, not only the one the editor shows: a new preview picture may replace the old
    // one, which references anywhere would otherwise still point at.
    for (const QList<CREPage *> &group : qAsConst(view->pageGroups)) {
        for (const CREPage *page : group) {
            for (CREPageItem *frame : page->items) {
                CREPageItem *reference = frame->partner;
                if (reference && reference->kind == REKindBlock
                    && (reference->key == identity || reference->block == block))
                    reference->blockPreview = block->preview;
            }
        }
    }
}

void CReportCreator::showPage(CREPage *page)
{
    CREPage *left = view->currentPage();
    if (page == left)
        return;
    if (left) {
        left->updatePreview(false);
        refreshReferencePreviews(left);
    }
    view->setCurrentPage(page);
    view->refreshView();
}

void CReportCreator::showAdded(CREPage *page, CIconList *list, CIconList *other)
{
    refillPageLists();
    other->clearSelection();
    list->selectByData(page, true);
    showPage(page);
    OnPageSelectionChanged();
}

void CReportCreator::OnPageSelected(CILItem *tile)
{
    CREPage *page = tilePage(tile);
    const bool known = page && (view->blocks.contains(page)
                                || (!view->pageGroups.isEmpty() && view->pageGroups.first().contains(page)));
    if (!known)
        return;
    pagesPanel->pagesList->selectByData(page, true);
    pagesPanel->blocksList->selectByData(page, true);
    const bool switched = page != view->currentPage();
    showPage(page);
    // The rows of an element of the page left behind must not be applied to one on this page.
    if (switched)
        OnPageSelectionChanged();
    else
        updateButtonStates();
}

void CReportCreator::OnAddPage()
{
    const bool haveGroup = !view->pageGroups.isEmpty() && !view->pageGroups.first().isEmpty();
    const QSizeF size = haveGroup ? view->pageGroups.first().first()->pageSize() : kDefaultPageSize;
    const int count = view->pageGroups.isEmpty() ? 0 : view->pageGroups.first().size();
    CREPage *page =
        view->addPage(size, translateText(QStringLiteral("Pages")) + QLatin1Char(' ') + QString::number(count + 1));
    showAdded(page, pagesPanel->pagesList, pagesPanel->blocksList);
}

void CReportCreator::OnDelPage()
{
    syncPageOrder();
    if (view->pageGroups.isEmpty())
        return;
    CREPage *page = tilePage(pagesPanel->pagesList->selectedItem());
    if (view->pageGroups.first().size() < 2 || !page || !view->pageGroups.first().contains(page))
        return;
    if (!askDelete(settings, this))
        return;
    // The question ran its own event loop: the template is looked at again.
    if (view->pageGroups.isEmpty())
        return;
    QList<CREPage *> &group = view->pageGroups.first();
    if (group.size() < 2 || !group.contains(page))
        return;

    group.removeAll(page);
    // The view lets go of the page (its fades and any drag) before the page goes.
    view->setCurrentPage(group.first());
    refillPageLists();
    pagesPanel->pagesList->selectByData(view->currentPage(), true);
    view->refreshView();
    OnPageSelectionChanged();
    delete page;
}

void CReportCreator::editPageProperties(CILItem *tile, bool isPage)
{
    CREPage *page = tilePage(tile);
    const bool known = page && (isPage ? !view->pageGroups.isEmpty() && view->pageGroups.first().contains(page)
                                       : view->blocks.contains(page));
    if (!known)
        return;
    QPointer<CILItem> tileGuard(tile);
    auto *dlg = new CPaperSizeDlgWin(settings, this, true, kSizeOnlyForm);
    CPaperSizeDlg *form = dlg->body;
    const QSizeF size = page->pageSize();
    form->widthEdit->setText(QString::number(size.width() / kUnitsPerInch, 'f', 2));
    form->heightEdit->setText(QString::number(size.height() / kUnitsPerInch, 'f', 2));
    form->matchPaperSize();
    form->titleEdit->setText(page->name);
    if (isPage) {
        form->pages = page->repeatCount;
        form->showPagesChoice();
    }

    QPointer<CPaperSizeDlgWin> guard(dlg);
    ModalSeam::exec(dlg, QStringLiteral("paperSize"), dlg->windowTitle());
    if (!guard)
        return;
    // The page may have been deleted while the dialog ran.
    const bool stillThere = isPage ? !view->pageGroups.isEmpty() && view->pageGroups.first().contains(page)
                                   : view->blocks.contains(page);
    if (form->result == 0 && stillThere) {
        page->name = form->titleEdit->text();
        page->setSize(QSizeF(form->width * 4 * 25.4, form->height * 4 * 25.4));
        if (isPage)
            page->repeatCount = form->pages;
        view->OnZoomNormal();
        if (tileGuard) {
            tileGuard->text = page->name;
            if (isPage)
                tileGuard->subText = repeatText(page->repeatCount);
            tileGuard->update();
        } else {
            refreshPanels();
        }
    }
    delete dlg;
}

void CReportCreator::OnPageProp()
{
    syncPageOrder();
    editPageProperties(pagesPanel->pagesList->selectedItem(), true);
}

void CReportCreator::OnBlockProp()
{
    syncBlockOrder();
    editPageProperties(pagesPanel->blocksList->selectedItem(), false);
}

void CReportCreator::OnAddBlock()
{
    auto *dlg = new CPaperSizeDlgWin(settings, this, true, kSizeOnlyForm);
    CPaperSizeDlg *form = dlg->body;
    form->matchPaperSize();
    QPointer<CPaperSizeDlgWin> guard(dlg);
    ModalSeam::exec(dlg, QStringLiteral("paperSize"), dlg->windowTitle());
    if (!guard)
        return;
    if (form->result != 0) {
        delete dlg;
        return;
    }
    const QString name = form->titleEdit->text();
    const QSizeF size(form->width * 4 * 25.4, form->height * 4 * 25.4);
    delete dlg;

    CREPage *block = view->addBlock(size, name);
    showAdded(block, pagesPanel->blocksList, pagesPanel->pagesList);
}

void CReportCreator::OnDelBlock()
{
    syncBlockOrder();
    CREPage *block = tilePage(pagesPanel->blocksList->selectedItem());
    if (!block || !view->blocks.contains(block))
        return;
    if (!askDelete(settings, this))
        return;
    if (!view->blocks.contains(block) || view->pageGroups.isEmpty() || view->pageGroups.first().isEmpty())
        return;

    // References are taken off the pages of every group: one left in a later group would keep
    // pointing at the destroyed block, and saved by its old position it would come back bound
    // to another block.
    const QString identity = view->blockIdentity(block);
    QList<CREPageItem *> taken;
    for (const QList<CREPage *> &group : qAsConst(view->pageGroups)) {
        for (CREPage *page : group)
            takeReferencesOff(page, block, identity, taken);
    }
    // References inside other blocks are not bound by key; only one bound to this block goes.
    for (CREPage *other : qAsConst(view->blocks)) {
        if (other != block)
            takeReferencesOff(other, block, QString(), taken);
    }

    view->blocks.removeAll(block);
    // The view lets go of the block and of the taken frames before they are destroyed.
    view->setCurrentPage(view->pageGroups.first().first());
    refillPageLists();
    pagesPanel->pagesList->selectByData(view->currentPage(), true);
    view->refreshView();
    OnPageSelectionChanged();
    qDeleteAll(taken);
    delete block;
}

void CReportCreator::OnBlockItemDropped(CILItem *tile, QPoint globalPos)
{
    if (!tile)
        return;
    const QPoint inView = view->mapFromGlobal(globalPos);
    if (inView.x() <= 0 || inView.y() <= 0 || inView.x() >= view->width() || inView.y() >= view->height())
        return;
    CREPage *current = view->currentPage();
    // A block cannot hold block references; a page tile names no block.
    if (!current || view->blocks.contains(current))
        return;
    CREPage *block = tilePage(tile);
    if (!block || !view->blocks.contains(block))
        return;
    block->updatePreview(false);
    if (!view->addBlockItem(block, view->viewport()->mapFromGlobal(globalPos)))
        return;
    refreshReferencePreviews(block);
    view->viewport()->update();
}
