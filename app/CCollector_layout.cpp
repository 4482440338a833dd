#include "CCollector.h"

#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CTreeWidget.h"

#include <QSplitter>

namespace {

// One row per entry of the Layout list, in its order.
struct PaneLayout {
    int previewTop;      // pixels from the preview's top to its inner panes
    int previewTrim;     // pixels taken from the inner panes' height
    Qt::Orientation views; // grid and preview side by side, or one above the other
    int treeSize;        // the tree's share of the outer splitter; 0 collapses it
    int viewsSize;       // the views' share; -1: whatever the outer splitter holds now
};

const PaneLayout kLayouts[] = {
    {7, 4, Qt::Horizontal, 100, 600},  // "Vertical Split"
    {0, -3, Qt::Vertical, 150, 600},   // "Combined layout"
    {7, 4, Qt::Horizontal, 0, -1},     // "Vertical"
    {0, -3, Qt::Vertical, 0, 300},     // "Horizontal"
};

const int kViewsShare = 300;
// The views' share when the outer splitter has no sizes yet.
const int kEmptyOuterShare = 300;

} // namespace

void CCollector::fillSplitters()
{
    outerSplitter->addWidget(catList);
    outerSplitter->addWidget(innerSplitter);
    innerSplitter->addWidget(listWidget);
    innerSplitter->addWidget(itemPreview);
    listWidget->setAcceptDrops(true);
    listWidget->setMinimumHeight(32);
    listWidget->setMinimumWidth(150);
    itemPreview->setMinimumHeight(28);
    itemPreview->setMinimumWidth(200);
    catList->setMinimumWidth(100);
    catList->tree->setColumnCount(1);
    catList->tree->setHeaderHidden(true);
    // Dragged shut, the tree is as hidden as a layout without it makes it.
    connect(outerSplitter, &QSplitter::splitterMoved, this, [this] {
        if (outerSplitter->sizes().value(0) == 0)
            dropHiddenCategoryChoice();
    });
}

void CCollector::dropHiddenCategoryChoice()
{
    // Out of sight, the tree cannot show that its choice narrows the list: the choice goes,
    // and every item is listed again.
    if (!catList || catList->selectedFieldIndex() < 0)
        return;
    catList->tree->setCurrentItem(nullptr);
    catList->tree->clearSelection();
    catList->OnItemChanged(nullptr, 0);
}

void CCollector::OnLayoutChange()
{
    // The entries share no exclusive group: the one chosen is the only one left checked, and
    // choosing the checked one again keeps it.
    if (auto *chosen = qobject_cast<QAction *>(sender()); chosen && layoutActions.contains(chosen)) {
        for (QAction *action : qAsConst(layoutActions))
            action->setChecked(action == chosen);
    }
    int index = -1;
    for (int i = 0; i < layoutActions.size(); ++i) {
        if (layoutActions.at(i)->isChecked()) {
            index = i;
            break;
        }
    }
    if (index < 0 || index >= int(std::size(kLayouts)))
        return;
    settings->layoutIndex = index;

    const PaneLayout &layout = kLayouts[index];
    itemPreview->topOffset = layout.previewTop;
    itemPreview->bottomMargin = layout.previewTrim;
    innerSplitter->setOrientation(layout.views);
    innerSplitter->setSizes({kViewsShare, kViewsShare});
    int views = layout.viewsSize;
    if (views < 0) {
        const QList<int> now = outerSplitter->sizes();
        int sum = 0;
        for (int size : now)
            sum += size;
        views = sum > 0 ? sum : kEmptyOuterShare;
    }
    outerSplitter->setSizes({layout.treeSize, views});
    if (layout.treeSize == 0) {
        dropHiddenCategoryChoice();
        itemPreview->update();
    }
    update();
}

void CCollector::applyStoredLayout()
{
    const int index = settings->layoutIndex;
    if (index < 0 || index >= layoutActions.size())
        return;
    if (auto *action = qobject_cast<AweasomeAction *>(layoutActions.at(index)))
        action->setCheckedAndTrigger(true, true);
}
