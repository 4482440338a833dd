#include "CCategoryList.h"

#include "AweasomeAction.h"
#include "AweasomePopupMenuColumnar.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CTreeWidget.h"
#include "Translation.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QHash>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCategoryTree, "zt.views.categorytree")

using D = CDataFile;

namespace {

const QString kUncategorized = QStringLiteral("Uncategorized");
const QString kExpand = QStringLiteral("expand");
const QString kCollapse = QStringLiteral("collapse");
const int kCheckGlyph = 0xF00C;
const double kMenuIconScale = 0.5;
const int kMenuMinimumWidth = 108;
// The field menu opens this far below the top of the sort button.
const int kMenuDropPx = 31;
const int kButtonTop = 7;
const int kButtonSidePx = 22;

enum TreeColumn { ColText = 0, ColRaw = 1, ColId = 2, ColValue = 3 };

bool isCategoryType(int type)
{
    return type == D::FT_CATEGORY || type == D::FT_FIXEDCATEGORY || type == D::FT_TAGS;
}

// The value a group stands for: "" for the empty value and for any text that is the
// (translated) "Uncategorized", so that all of them meet in one Uncategorized group.
QString rawGroupValue(const QString &value)
{
    if (value.isEmpty() || untranslateText(value) == kUncategorized)
        return QString("");
    return value;
}

QString countedLabel(const QString &text, int count)
{
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

struct Group
{
    QString raw;
    QVector<int> members; // positions in the title-sorted visible records
};

// The groups of one rebuild, one per raw value.
class GroupTable
{
public:
    int groupOf(const QString &raw)
    {
        const auto it = m_byRaw.constFind(raw);
        if (it != m_byRaw.constEnd())
            return it.value();
        const int g = m_groups.size();
        m_groups.append(Group{raw, {}});
        m_byRaw.insert(raw, g);
        return g;
    }
    int find(const QString &raw) const { return m_byRaw.value(raw, -1); }
    // A record joins a group once, however many of its tags lead there; records come
    // in order, so the last member is the only one that can repeat.
    void add(int g, int member)
    {
        QVector<int> &list = m_groups[g].members;
        if (list.isEmpty() || list.constLast() != member)
            list.append(member);
    }
    QVector<Group> &groups() { return m_groups; }

private:
    QVector<Group> m_groups;
    QHash<QString, int> m_byRaw;
};

// The pane's style sheet sets group rows in a margin the base size hint does not count, so a
// name that just fits would be elided by a few pixels; the slack keeps it whole. A name the
// pane is too narrow for is elided in the middle (its count stays in sight) and shows whole
// in its tooltip.
class RoomyItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += option.fontMetrics.averageCharWidth();
        return size;
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event && event->type() == QEvent::ToolTip && index.isValid()
            && sizeHint(option, index).width() > option.rect.width()) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                               view ? view->visualRect(index) : QRect());
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

// Keeps the tree's one column as wide as its viewport. (A stretched section would not do: the
// header is hidden, and a hidden header never learns its width.)
class ColumnFitsViewport : public QObject
{
public:
    explicit ColumnFitsViewport(QTreeView *tree) : QObject(tree), m_tree(tree) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_tree->viewport())
            m_tree->header()->resizeSection(0, m_tree->viewport()->width());
        return false;
    }

private:
    QTreeView *m_tree;
};

} // namespace

CCategoryList::CCategoryList(CAppSettings *settings, QWidget *parent)
    : QWidget(parent), settings(settings)
{
    tree = new CTreeWidget(settings, QStringLiteral("CCategoryList"), this);
    tree->setObjectName(QStringLiteral("CCategoryList"));
    tree->header()->hide();
    // The column is as wide as the pane: no name runs past its edge, a long one is elided.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->viewport()->installEventFilter(new ColumnFitsViewport(tree));
    tree->setItemDelegate(new RoomyItemDelegate(tree));
    tree->setTextElideMode(Qt::ElideMiddle);

    m_pSortButton = new QPushButton(QString(""), this);
    m_pSortButton->move(0, kButtonTop);
    m_pSortButton->setToolTip(translateText(QStringLiteral("Category")));

    pExpand = new QToolButton(this);
    pExpand->setToolTip(translateText(QStringLiteral("Expand All")));
    pCollapse = new QToolButton(this);
    pCollapse->setToolTip(translateText(QStringLiteral("Collapse All")));

    // Read by the application style's rules for this pane.
    for (QWidget *b : {static_cast<QWidget *>(m_pSortButton), static_cast<QWidget *>(pExpand),
                       static_cast<QWidget *>(pCollapse)})
        b->setProperty("disableGradientBackground", true);
    m_pSortButton->setProperty("m_pSortButton", true);

    m_pPopupMenu = new AweasomePopupMenuColumnar(nullptr);
    m_pPopupMenu->setTitleText(QStringLiteral("m_pPopupMenu"));
    m_pPopupMenu->setShowIcons(true);
    m_pPopupMenu->setIconScale(kMenuIconScale);
    m_pPopupMenu->setMinimumWidth(kMenuMinimumWidth);
    m_pPopupMenu->setAlignFlag(true);

    connect(tree, &QTreeWidget::itemClicked, this, &CCategoryList::OnItemChangedTreeWrapper);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &CCategoryList::signalItemDoubleClicked);
    connect(m_pSortButton, &QPushButton::clicked, this, &CCategoryList::OnSort);
    connect(pExpand, &QToolButton::clicked, this, &CCategoryList::slotExpandAll);
    connect(pCollapse, &QToolButton::clicked, this, &CCategoryList::slotCollapseAll);
    connectExpandTracking(true);
}

CCategoryList::~CCategoryList()
{
    // The menu has no parent; its rows go with it, before the actions that made them.
    delete m_pPopupMenu;
    m_pPopupMenu = nullptr;
}

void CCategoryList::connectExpandTracking(bool on)
{
    if (on) {
        connect(tree, &QTreeWidget::itemCollapsed, this, &CCategoryList::slotSaveCollapseStateTreeWrapper,
                Qt::UniqueConnection);
        connect(tree, &QTreeWidget::itemExpanded, this, &CCategoryList::slotSaveExpandStateTreeWrapper,
                Qt::UniqueConnection);
    } else {
        disconnect(tree, &QTreeWidget::itemCollapsed, this, &CCategoryList::slotSaveCollapseStateTreeWrapper);
        disconnect(tree, &QTreeWidget::itemExpanded, this, &CCategoryList::slotSaveExpandStateTreeWrapper);
    }
}

void CCategoryList::buildCategoryMenu(CDataFile *document)
{
    QElapsedTimer timer;
    timer.start();
    m_document = document;

    QStringList captions;
    QStringList keys;
    if (document) {
        for (const D::sheaderdata &h : qAsConst(document->doc.docHeader)) {
            if (isCategoryType(h.type)) {
                captions.append(h.caption);
                keys.append(h.key);
            }
        }
    }
    // Making the menu's rows styles each of them: a menu that would list the same fields, with
    // the same last entry, in the same look, stays as it is, its choice with it. The tree is
    // made again all the same, for the items it lists may be others.
    const MenuMaking making{m_pPopupMenu->iconScale(), m_pPopupMenu->menuFont(), m_trailingAction};
    if (m_actionGroup && captions == m_captions && keys == m_keys && making == m_menuMadeWith) {
        const int rebuildsBefore = m_rebuilds;
        bool checked = false;
        for (AweasomeAction *a : qAsConst(m_actions))
            checked = checked || a->isChecked();
        if (!checked && !m_actions.isEmpty())
            m_actions.first()->setCheckedAndTrigger(true, true);
        if (m_rebuilds == rebuildsBefore)
            OnCatChange();
        qCDebug(lcCategoryTree) << "THE TIME  " << timer.elapsed();
        return;
    }
    m_menuMadeWith = making;

    QString previousCaption;
    int previousIndex = -1;
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i)->isChecked()) {
            previousCaption = m_actions.at(i)->caption();
            previousIndex = i;
            break;
        }
    }
    for (AweasomeAction *a : qAsConst(m_actions))
        disconnect(a, &QAction::triggered, this, &CCategoryList::OnCatChange);

    m_pPopupMenu->clearActions();
    m_actions.clear();
    m_captions.clear();
    m_keys.clear();
    // The actions are children of the group and take their menu rows with them; the menu
    // itself only hides rows it is cleared of.
    delete m_actionGroup;
    m_actionGroup = nullptr;
    m_captions = captions;
    m_keys = keys;

    m_actionGroup = new QActionGroup(this);
    for (const QString &caption : qAsConst(m_captions)) {
        auto *a = new AweasomeAction(m_pPopupMenu->iconScale(), kCheckGlyph, caption, m_actionGroup,
                                     m_pPopupMenu->menuFont(), m_actionGroup);
        a->setCheckable(true);
        a->setChecked(false);
        m_pPopupMenu->addAweasomeAction(a);
        m_actions.append(a);
        connect(a, &QAction::triggered, this, &CCategoryList::OnCatChange);
    }
    if (m_trailingAction) {
        if (!m_trailingSeparator) {
            m_trailingSeparator = new AweasomeAction(QString(), QFont(), this);
            m_trailingSeparator->setSeparator(true);
        }
        if (!m_actions.isEmpty())
            m_pPopupMenu->addAweasomeAction(m_trailingSeparator);
        m_pPopupMenu->addAweasomeAction(m_trailingAction);
    }

    const int rebuildsBefore = m_rebuilds;
    bool chosen = false;
    if (!previousCaption.isEmpty() && previousIndex < m_actions.size()
        && m_actions.at(previousIndex)->caption() == previousCaption) {
        m_actions.at(previousIndex)->setCheckedAndTrigger(true, true);
        chosen = true;
    }
    if (!chosen && !m_actions.isEmpty())
        m_actions.first()->setCheckedAndTrigger(true, true);

    // The re-chosen entry's trigger has rebuilt the tree already; nothing has changed since,
    // so a second rebuild would only make the same tree again.
    if (m_rebuilds == rebuildsBefore)
        OnCatChange();
    qCDebug(lcCategoryTree) << "THE TIME  " << timer.elapsed();
}

int CCategoryList::categoryFieldIndex(int menuIndex) const
{
    if (!m_document || menuIndex < 0)
        return -1;
    int seen = 0;
    const QList<D::sheaderdata> &header = m_document->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        if (isCategoryType(header.at(i).type) && seen++ == menuIndex)
            return i;
    }
    return -1;
}

void CCategoryList::OnCatChange()
{
    ++m_rebuilds;
    const int chosenBefore = m_chosenMenuIndex;
    const QString chosenKeyBefore = m_chosenKey;

    m_chosenMenuIndex = -1;
    m_chosenKey.clear();
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i)->isChecked()) {
            m_chosenMenuIndex = i;
            m_chosenKey = m_keys.value(i);
            break;
        }
    }
    m_pSortButton->setText(m_chosenMenuIndex >= 0 ? m_actions.at(m_chosenMenuIndex)->caption() : QString(""));
    // The chosen field is saved with the collection, so choosing another one changes it. A
    // rebuild that keeps the choice (every refill after a search, an edit or a refresh ends in
    // one) changes nothing: marking the collection modified then had a search alone ask to
    // be saved on closing, and autosave write it again. The choice groups the items and
    // changes none of them.
    if (m_document && (m_chosenMenuIndex != chosenBefore || m_chosenKey != chosenKeyBefore))
        m_document->modified.setKeepingItems();

    // Shut in its splitter, the tree is seen by no one: it is made when it opens again
    // (a search over a large collection would otherwise spend half its time on it).
    m_treeStale = isShut();
    if (m_treeStale)
        return;
    fillTree();
}

void CCategoryList::fillTree()
{
    m_treeStale = false;
    // Expanding in code must not be taken for the user's choice (nor move the focus).
    connectExpandTracking(false);
    tree->clear();
    tree->setColumnCount(1);

    auto *top = new QTreeWidgetItem(QStringList(translateText(QStringLiteral("All"))));
    m_groupItemIds.clear();
    const int fieldIndex = categoryFieldIndex(m_chosenMenuIndex);
    if (fieldIndex >= 0) {
        const int rows = fillGroups(top, fieldIndex);
        qCDebug(lcCategoryTree) << "treeIDs size   " << m_groupItemIds.size();
        top->setText(ColText, countedLabel(translateText(QStringLiteral("All")), rows));
    }
    tree->addTopLevelItem(top);
    top->setExpanded(true);
    for (int g = 0; g < top->childCount(); ++g) {
        QTreeWidgetItem *group = top->child(g);
        if (m_expandStates.value(group->text(ColRaw)) == kExpand)
            group->setExpanded(true);
    }
    connectExpandTracking(true);
}

void CCategoryList::setVisibleRecords(CDataFile *document, const QVector<D::slinedata *> &records,
                                      const QList<D::slinedata *> &from)
{
    m_visibleDocument = document;
    m_visibleRecords = records;
    m_visibleFrom = from;
}

void CCategoryList::forgetVisibleRecords()
{
    m_visibleDocument = nullptr;
    m_visibleRecords.clear();
    m_visibleFrom.clear();
}

QVector<D::slinedata *> CCategoryList::visibleRecords() const
{
    const QList<D::slinedata *> &records = m_document->doc.records;
    // The copy keeps the list's data alive, so any change to the document's list moves it to
    // new data: equal first-element addresses mean the very same, unchanged list.
    const bool same = m_visibleDocument == m_document && m_visibleFrom.size() == records.size()
                      && (records.isEmpty() || &records.constFirst() == &m_visibleFrom.constFirst());
    if (same)
        return m_visibleRecords;
    QVector<D::slinedata *> visible;
    visible.reserve(records.size());
    for (D::slinedata *r : records) {
        if (r && m_document->passesCategorySelection(r))
            visible.append(r);
    }
    return visible;
}

void CCategoryList::sortByTitle(QVector<D::slinedata *> &records, QVector<QString> &titles)
{
    const QList<D::slinedata *> &all = m_document->doc.records;
    const int titleField = m_document->doc.titleField;
    TitleOrder &known = m_titleOrder;
    const bool sameList = known.document == m_document && known.titleField == titleField
                          && known.from.size() == all.size()
                          && (all.isEmpty() || &all.constFirst() == &known.from.constFirst());
    if (sameList) {
        // Each record at its place in the known order; any title changed since, and the
        // records are sorted anew.
        QVector<int> listedAt(known.titles.size(), -1);
        bool current = true;
        for (int i = 0; i < records.size() && current; ++i) {
            const auto place = known.placeOf.constFind(records.at(i));
            current = place != known.placeOf.constEnd() && known.titles.at(place.value()) == titles.at(i)
                      && listedAt.at(place.value()) < 0;
            if (current)
                listedAt[place.value()] = i;
        }
        if (current) {
            QVector<D::slinedata *> sortedRecords;
            QVector<QString> sortedTitles;
            sortedRecords.reserve(records.size());
            sortedTitles.reserve(records.size());
            for (int i : qAsConst(listedAt)) {
                if (i < 0)
                    continue;
                sortedRecords.append(records.at(i));
                sortedTitles.append(titles.at(i));
            }
            records.swap(sortedRecords);
            titles.swap(sortedTitles);
            return;
        }
    }

    // Sorted as the tree widget sorts texts, so the order is the one a user expects; equal
    // titles keep the document's order.
    QCollator collator(QLocale::system().collation());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(records.size()));
    for (int i = 0; i < records.size(); ++i)
        keys.push_back(collator.sortKey(titles.at(i)));
    QVector<int> order(records.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QVector<D::slinedata *> sortedRecords(records.size());
    QVector<QString> sortedTitles(records.size());
    for (int i = 0; i < order.size(); ++i) {
        sortedRecords[i] = records.at(order.at(i));
        sortedTitles[i] = titles.at(order.at(i));
    }
    records.swap(sortedRecords);
    titles.swap(sortedTitles);

    // The order of every record is what a later, narrower list can be taken from.
    if (records.size() == all.size()) {
        known.document = m_document;
        known.from = all;
        known.titleField = titleField;
        known.titles = titles;
        known.placeOf.clear();
        known.placeOf.reserve(records.size());
        for (int i = 0; i < records.size(); ++i)
            known.placeOf.insert(records.at(i), i);
        if (known.placeOf.size() != records.size())
            known = TitleOrder();
    }
}

// One pass: the visible records once, each put into its group(s) through a hash of
// values, one sort of the records by title (groups then fill in title order) and one
// of the few groups by value.
int CCategoryList::fillGroups(QTreeWidgetItem *top, int fieldIndex)
{
    CDataFile *doc = m_document;
    const D::sheaderdata &field = doc->doc.docHeader.at(fieldIndex);
    const int type = field.type;
    const QString key = field.key;

    QVector<D::slinedata *> visible = visibleRecords();
    QVector<QString> titles(visible.size());
    for (int i = 0; i < visible.size(); ++i)
        titles[i] = visible.at(i)->fieldValueText(doc->doc.titleField, doc);
    sortByTitle(visible, titles);

    // Sorted as the tree widget sorts texts, so the order is the one a user expects.
    QCollator collator(QLocale::system().collation());
    GroupTable table;
    // The field's own values, each at its own list position: a Tags value names its tag by
    // that position, so a name that repeats must still lead from each position to its group.
    QVector<int> groupOfPosition(field.values.size());
    for (int k = 0; k < field.values.size(); ++k)
        groupOfPosition[k] = table.groupOf(rawGroupValue(field.values.at(k)));
    const int uncategorized = table.groupOf(QString(""));

    if (type == D::FT_TAGS) {
        for (int i = 0; i < visible.size(); ++i) {
            const auto *node = visible.at(i)->findFieldAs<D::sfieldTags>(fieldIndex, D::FT_TAGS, key);
            if (!node || node->value.isEmpty()) {
                table.add(uncategorized, i);
                continue;
            }
            for (int tag : node->value) {
                if (tag >= 0 && tag < groupOfPosition.size())
                    table.add(groupOfPosition.at(tag), i);
            }
        }
    } else {
        // Category values met in the records get a group of their own; a Fixed Category
        // knows only its list. Each distinct text is looked at once.
        QHash<QString, int> groupOfText;
        for (int i = 0; i < visible.size(); ++i) {
            const auto *node = visible.at(i)->findFieldAs<D::sfieldCategory>(fieldIndex, type, key);
            const QString text = node ? node->value : QString();
            auto it = groupOfText.constFind(text);
            if (it == groupOfText.constEnd()) {
                const QString raw = rawGroupValue(text);
                int g = table.find(raw);
                if (g < 0 && type == D::FT_CATEGORY)
                    g = table.groupOf(raw);
                it = groupOfText.insert(text, g);
            }
            if (it.value() >= 0)
                table.add(it.value(), i);
        }
    }

    QVector<Group> &groups = table.groups();
    std::sort(groups.begin(), groups.end(),
              [&collator](const Group &a, const Group &b) { return collator.compare(a.raw, b.raw) < 0; });

    const QString uncategorizedLabel = translateText(kUncategorized);
    QList<QTreeWidgetItem *> groupItems;
    int rows = 0;
    for (const Group &g : qAsConst(groups)) {
        if (g.members.isEmpty())
            continue;
        const QString label = countedLabel(g.raw.isEmpty() ? uncategorizedLabel : g.raw, g.members.size());
        auto *groupItem = new QTreeWidgetItem(QStringList{label, g.raw, QString(), g.raw});
        QList<QTreeWidgetItem *> itemRows;
        itemRows.reserve(g.members.size());
        QVector<int> ids;
        ids.reserve(g.members.size());
        for (int i : g.members) {
            const int id = visible.at(i)->id;
            itemRows.append(new QTreeWidgetItem(QStringList{titles.at(i), g.raw, QString::number(id), g.raw}));
            ids.append(id);
        }
        groupItem->addChildren(itemRows);
        groupItems.append(groupItem);
        m_groupItemIds.append(ids);
        rows += g.members.size();
    }
    top->addChildren(groupItems);
    return rows;
}

void CCategoryList::OnItemChanged(QTreeWidgetItem *item, int)
{
    if (!item) {
        m_selectedFieldIndex = -1;
        m_selectedValue.clear();
        emit itemSelected(-1);
        return;
    }
    int id = -1;
    if (item->parent() && item->parent()->parent()) {
        bool ok = false;
        const int v = item->text(ColId).toInt(&ok);
        if (ok)
            id = v;
    }
    if (item->parent()) {
        m_selectedFieldIndex = m_document ? m_document->headerIndexByKey(m_chosenKey) : -1;
        const QString value = item->text(ColValue);
        m_selectedValue = untranslateText(value) == kUncategorized ? QString("") : value;
    } else {
        m_selectedFieldIndex = -1;
        m_selectedValue.clear();
    }
    emit itemSelected(id);
}

void CCategoryList::OnItemChangedTreeWrapper(QTreeWidgetItem *item, int column)
{
    OnItemChanged(item, column);
    tree->setFocus();
}

void CCategoryList::OnSort()
{
    if (m_pPopupMenu->actionCount() == 0)
        return;
    const QPoint pos = m_pSortButton->mapToGlobal(QPoint(0, 0)) + QPoint(0, kMenuDropPx);
    m_pPopupMenu->setFixedPosition(pos);
    m_pPopupMenu->move(pos);
    m_pPopupMenu->showMenu(true);
    m_expandStates.clear();
}

void CCategoryList::slotExpandAll()
{
    if (m_groupItemIds.isEmpty())
        return;
    if (QTreeWidgetItem *top = tree->topLevelItem(0)) {
        for (int i = 0; i < top->childCount(); ++i)
            m_expandStates.insert(top->child(i)->text(ColRaw), kExpand);
    }
    tree->expandAll();
}

void CCategoryList::slotCollapseAll()
{
    if (m_groupItemIds.isEmpty())
        return;
    tree->collapseAll();
    if (QTreeWidgetItem *top = tree->topLevelItem(0))
        top->setExpanded(true);
    m_expandStates.clear();
}

void CCategoryList::rememberGroupState(QTreeWidgetItem *item, const QString &state, bool focusTree)
{
    if (item)
        m_expandStates.insert(item->text(ColRaw), state);
    if (focusTree)
        tree->setFocus();
}

void CCategoryList::slotSaveExpandState(QTreeWidgetItem *item)
{
    rememberGroupState(item, kExpand, false);
}

void CCategoryList::slotSaveExpandStateTreeWrapper(QTreeWidgetItem *item)
{
    rememberGroupState(item, kExpand, true);
}

void CCategoryList::slotSaveCollapseState(QTreeWidgetItem *item)
{
    rememberGroupState(item, kCollapse, false);
}

void CCategoryList::slotSaveCollapseStateTreeWrapper(QTreeWidgetItem *item)
{
    rememberGroupState(item, kCollapse, true);
}

void CCategoryList::sizeUpdate()
{
    const double s = settings ? settings->uiScale : 1.0;
    const int side = int(kButtonSidePx * s);
    const int w = width();
    const int h = height();
    tree->setGeometry(0, side + 13, w, qMax(0, h - side - 4 - 10));
    m_pSortButton->resize(qMax(0, w - int(2 * kButtonSidePx * s) - 8 + 2), side);
    pExpand->resize(side, side);
    pCollapse->resize(side, side);
    pExpand->move(m_pSortButton->width() + 3, kButtonTop);
    pCollapse->move(m_pSortButton->width() + 2 + side + 4, kButtonTop);
}

void CCategoryList::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

bool CCategoryList::isShut() const
{
    // A splitter shuts a pane by giving it no room: it keeps its size, moved out of sight.
    if (const auto *splitter = qobject_cast<const QSplitter *>(parentWidget())) {
        const int index = splitter->indexOf(const_cast<CCategoryList *>(this));
        if (index >= 0)
            return splitter->sizes().value(index) == 0;
    }
    return width() == 0;
}

void CCategoryList::fillTreeIfOpened()
{
    if (m_treeStale && !isShut())
        fillTree();
}

void CCategoryList::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fillTreeIfOpened();
}

void CCategoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fillTreeIfOpened();
    sizeUpdate();
}
