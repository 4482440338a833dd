// Filling the item grid from the document: the columns of the listed fields in their visual
// order, one row per visible item, one typed cell per field, and the sort state kept across
// a refill.
#include "CCollector.h"

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CCustomHeaderView.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "GridRoles.h"
#include "ItemChangeMark.h"
#include "MyTableWidgetItem.h"
#include "ScreenHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QDataStream>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

using D = CDataFile;

namespace {

// Progress marks of a refill: the records are filled from the third mark on and their rows
// placed up to the last but two.
constexpr int kProgressRecordsFilled = 90;
constexpr int kProgressRecordsEnd = 98;
constexpr int kProgressPaintWaitMs = 100;
constexpr int kThumbnailWidthStep = 80;
const QString kReverseAuthors = QStringLiteral("rew_author_name");

// Sets a flag for a scope and restores it on every way out, so a refill nested in another
// command leaves it as it found it.
class RefillFlag
{
public:
    explicit RefillFlag(bool &flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~RefillFlag() { m_flag = m_before; }
    RefillFlag(const RefillFlag &) = delete;
    RefillFlag &operator=(const RefillFlag &) = delete;

private:
    bool &m_flag;
    bool m_before;
};

// The sort text of an author: surname first, whatever the display setting ("Ann Mary Smith"
// sorts as "Smith Ann", "Ann Smith" as "Smith Ann"); words after the third are dropped.
QString authorSortName(const QString &name)
{
    const QStringList words = name.simplified().split(QLatin1Char(' '));
    if (words.size() >= 3)
        return words.at(2) + QLatin1Char(' ') + words.at(0);
    if (words.size() == 2)
        return words.at(1) + QLatin1Char(' ') + words.at(0);
    return words.value(0);
}

Qt::Alignment cellAlignment(qint8 align, bool *known)
{
    *known = true;
    switch (align) {
    case 0:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        *known = false;
        return Qt::Alignment();
    }
}

} // namespace

// Dates, ratings, times and numbers recur across a collection: a text is shared by the cells
// of its column that show the same value, so a refill writes far fewer new strings (and holds
// less memory) than it has cells. Each column remembers the texts in a fixed table of slots
// chosen by the value, the last text made for a slot kept: a look-up is one comparison, and
// a column of values that never recur costs a slot write, not a growing hash.
struct CCollector::GridTexts
{
    static constexpr int kSlotBits = 12;
    static constexpr int kSlots = 1 << kSlotBits;

    // The tables are made here, before the grid lets go of its cells: a large allocation
    // right after hundreds of thousands of small blocks were freed makes the heap merge them
    // all at once, and every allocation of the fill after that is slower.
    GridTexts(const QVector<D::sFieldSummary> &columns, const QString &dateFormat)
        : perColumn(columns.size()), dateParts(dateFormatParts(dateFormat))
    {
        for (int c = 0; c < columns.size(); ++c) {
            switch (columns.at(c).type) {
            case D::FT_NUMBER:
            case D::FT_INTEGER:
            case D::FT_RATING:
            case D::FT_TIME:
            case D::FT_DATE:
            case D::FT_TAGS:
            case D::FT_FORMULA:
                perColumn[c].resize(kSlots);
                break;
            case D::FT_AUTHORS:
                authorSlots.resize(kSlots);
                break;
            default:
                break;
            }
        }
    }

    static int slotOf(quint64 value)
    {
        return int((value * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }

    template <typename Make>
    QString text(int column, quint64 value, Make make)
    {
        QVector<ValueSlot> &columnSlots = perColumn[column];
        if (columnSlots.isEmpty())
            return make();
        ValueSlot &slot = columnSlots[slotOf(value)];
        if (!slot.used || slot.value != value) {
            slot.text = make();
            slot.value = value;
            slot.used = true;
        }
        return slot.text;
    }

    // The sort value of an author list: a one-element list of its first author's sort name.
    QVariant authorSortValue(const QString &firstAuthor)
    {
        if (authorSlots.isEmpty())
            return QStringList(authorSortName(firstAuthor));
        return QVariant(authorSortList(firstAuthor));
    }
    // The list itself, valid until the next look-up; only where the slots are made.
    const QStringList &authorSortList(const QString &firstAuthor)
    {
        NameSlot &slot = authorSlots[int(qHash(firstAuthor) & (kSlots - 1))];
        if (!slot.used || slot.name != firstAuthor) {
            slot.sortValue = QStringList(authorSortName(firstAuthor));
            slot.name = firstAuthor;
            slot.used = true;
        }
        return slot.sortValue;
    }

    struct ValueSlot
    {
        quint64 value = 0;
        bool used = false;
        QString text;
    };
    struct NameSlot
    {
        QString name;
        bool used = false;
        QStringList sortValue;
    };
    QVector<QVector<ValueSlot>> perColumn;
    QVector<NameSlot> authorSlots;
    // The document's date format, read once for the refill.
    QStringList dateParts;
};

namespace {

// Up to four tag positions below 2^15 packed into one key (the count in the top bits);
// false for any other list.
bool tagKey(const QList<int> &tags, quint64 *key)
{
    if (tags.size() > 4)
        return false;
    quint64 k = quint64(tags.size()) << 60;
    for (int i = 0; i < tags.size(); ++i) {
        const int t = tags.at(i);
        if (t < 0 || t >= (1 << 15))
            return false;
        k |= quint64(t) << (15 * i);
    }
    *key = k;
    return true;
}

} // namespace

// The rows of one refill. Each slot holds one row of cells: first the rows the grid showed
// (in its order), then, as the fill lists their items, rows taken back from the parked ones or
// made for items that had none. A cell a slot holds is owned by the slot until it is placed or
// handed back.
struct CCollector::GridRows
{
    struct Shown
    {
        int record;
        int slot;
    };
    int columns = 0;
    bool folding = false;
    // The document's settings are those the previous fill wrote its cells under.
    bool keepCurrentCells = false;
    // The item change mark when the fill began, and whether the grid's cells showed their items
    // at it (nothing changed since the last fill).
    quint64 mark = 0;
    bool gridCurrent = false;
    // The column the rows are sorted by (-1: none), the sub-sort's column that orders the rows
    // equal in it (-1: none), and whether this fill wrote any listed row's cell in either:
    // while it wrote none, the listed rows stand in the order they had.
    int sortColumn = -1;
    int subColumn = -1;
    Qt::SortOrder subOrder = Qt::AscendingOrder;
    bool sortCellsWritten = false;
    std::vector<int> itemIds;                 // by slot
    // By slot: the row's cells are known to show its item as they stand (a row of the grid or a
    // parked one, under the same settings, with nothing changed since it was filled): nothing of
    // them is compared. Only ever set while keepCurrentCells holds.
    std::vector<char> current;
    std::vector<MyTableWidgetItem *> cells;   // columns a slot
    // By slot: where the row stood before, for the sort (the grid's rows, then the parked
    // ones in their order, then new rows in document order).
    std::vector<qint64> before;
    std::vector<int> slotOfRecord;            // by record index, for the grid's rows; -1: none
    int gridRows = 0;                         // slots taken from the grid
    std::vector<Shown> shown;                 // in document order
    QVector<QVariant> alignments;             // by column
    CDataGrid *grid = nullptr;

    int addSlot(int itemId, qint64 place)
    {
        itemIds.push_back(itemId);
        before.push_back(place);
        current.push_back(0);
        cells.resize(cells.size() + size_t(columns), nullptr);
        return int(itemIds.size()) - 1;
    }
    MyTableWidgetItem *&cell(int slot, int column) { return cells[size_t(slot) * size_t(columns) + size_t(column)]; }
};

void CCollector::buildGridPanes()
{
    listWidget = new CListWidget(m_pStorage, settings, datafile, &fastSearchParam, innerSplitter);
    catList = new CCategoryList(settings, outerSplitter);
    catList->setContextMenuPolicy(Qt::CustomContextMenu);
    gridHeader = listWidget->dataGrid->horizontalHeader();
    listWidget->dataGrid->setColumnCellMaker([this](int column) { makeGridColumnCells(column); });
    // A click on a column's title sorts the rows in OnGridMouseClicked, with the sub-sort.
    listWidget->dataGrid->setHeaderSortsRows(false);
    listWidget->setScaleAnchors(ribbon ? ribbon->listArrowButton() : nullptr,
                                ribbon ? ribbon->cardsArrowButton() : nullptr);
}

void CCollector::refillViews(bool keepSort, const std::function<void(double percent)> &step)
{
    m_refillStep = step;
    refillViews(keepSort, false, QString());
}

CCollector::ItemsAdding CCollector::startAddingItems() const
{
    ItemsAdding adding;
    adding.firstRecord = datafile ? doc->records.size() : 0;
    // An item whose formulas are due changes when they are worked out, whoever asks for it
    // (the statistics after an add do): nothing is then known to stay as it is.
    if (datafile && noFormulasDueBefore(adding.firstRecord))
        adding.markBefore = ItemChangeMark::current();
    return adding;
}

bool CCollector::noFormulasDueBefore(int firstRecord) const
{
    if (!datafile || firstRecord < 0 || firstRecord > doc->records.size())
        return false;
    // Without a Formula field nothing is worked out, and every record stays marked due.
    if (datafile->headerIndexByType(D::FT_FORMULA) < 0)
        return true;
    for (int n = 0; n < firstRecord; ++n) {
        if (doc->records.at(n)->formulasOutdated)
            return false;
    }
    return true;
}

void CCollector::keepGridMarksOverAdding(const ItemsAdding &adding)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    const quint64 now = ItemChangeMark::current();
    // 0 is "not known", for the marks as for the note.
    if (adding.markBefore == 0)
        return;
    if (m_gridCellsMark == adding.markBefore)
        m_gridCellsMark = now;
    if (grid && grid->parkedRows().mark == adding.markBefore)
        grid->parkedRows().mark = now;
}

void CCollector::refreshViewsAfterAdding(const ItemsAdding &adding, const std::function<void(double)> &step)
{
    m_refillStep = step;
    m_refillAdding = &adding;
    refillViews(true, false, QString());
    if (catList)
        catList->buildCategoryMenu(datafile);
    if (cardViewShown())
        OnThumb();
}

void CCollector::refillViews(bool keepSort, bool showProgress, const QString &text)
{
    // A refill started by a step of this one reports to nobody, nor takes its added items.
    std::function<void(double)> step;
    step.swap(m_refillStep);
    const ItemsAdding *adding = m_refillAdding;
    m_refillAdding = nullptr;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    // The formulas worked out below are the added items' alone while no other item's are due.
    const bool onlyAddedDue = adding && noFormulasDueBefore(adding->firstRecord);
    // The items a command wrote show what their formulas give for the new values.
    recalcChangedFormulas();
    if (onlyAddedDue)
        keepGridMarksOverAdding(*adding);
    const RefillFlag refilling(m_refillingGrid);
    // The item of the current row stays current when the refilled grid still lists it.
    const int keptItemId = currentGridItemId();
    QHeaderView *header = grid->horizontalHeader();
    const double uiScale = settings ? settings->uiScale : 1.0;

    std::unique_ptr<CProgressDialog> progress;
    if (showProgress) {
        progress = std::make_unique<CProgressDialog>(text, translateText(QStringLiteral("Cancel")), 0, 100, this,
                                                     Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                         | Qt::WindowCloseButtonHint);
        if (settings && settings->appstyle)
            progress->setStyleSheet(settings->appstyle->progressBarSheet);
        progress->hideCancelButton();
        progress->setWindowModality(Qt::WindowModal);
        progress->setPercentDecimals(1);
        centreDialog(progress.get(), this, progress->width(), progress->height());
        progress->show();
        progress->setValue(0);
        // Lets the dialog paint before the work holds the event loop.
        waitMs(kProgressPaintWaitMs);
    }
    if (progress)
        step = nullptr;
    const auto setProgress = [&progress, &step](double value) {
        if (progress)
            progress->setValue(value);
        else if (step)
            step(value);
    };

    const auto rev = doc->props.constFind(kReverseAuthors);
    m_reverseAuthorNames = rev != doc->props.constEnd() && rev.value() == QLatin1String("true");

    if (keepSort)
        storeSortAndCategory();

    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    const int recordCount = doc->records.size();
    const int rowHeight = gridRowHeight();
    // No repaint per cell; the grid paints once when the refill is done.
    GridTexts texts(columns, doc->dateFormat.dateFormat);
    const bool updatesWereOn = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    grid->setSortingEnabled(false);
    // The cells of the previous fill are taken over where the columns are the same: making and
    // deleting hundreds of thousands of cells costs more than the fill's own work, and a cell
    // that still shows its item's value is kept as it is. What the grid looks like afterwards
    // is what a grid emptied and filled anew would look like.
    const bool sameColumns = columns.size() > 0 && grid->columnCount() == columns.size();
    GridRows rows;
    rows.columns = columns.size();
    rows.folding = datafile->searchFoldingApplies();
    const QByteArray fillSettings = gridFillSettings();
    rows.keepCurrentCells = sameColumns && fillSettings == m_gridFillSettings;
    m_gridFillSettings.clear();
    rows.mark = ItemChangeMark::current();
    // A mark is never 0, which stands for "not known".
    rows.gridCurrent =
        rows.keepCurrentCells && m_gridCellsMark == rows.mark && m_gridCellsFolding == rows.folding;
    m_gridCellsMark = 0;
    if (sameColumns) {
        // A row is parked with the cells it had, made under the settings of an earlier fill: a
        // fill under other settings neither takes back nor parks one (placeGridRows).
        if (!rows.keepCurrentCells)
            grid->spareParkedRows();
        startRefillOverCells(grid);
        // Taking the cells of every row is a step of its own: at 100,000 rows it holds the
        // window longer than any hundredth of the fill below.
        std::function<void(double)> taking;
        if (progress) {
            taking = [&progress](double taken) {
                progress->setValue(taken);
                waitMs(1);
            };
        } else if (step) {
            taking = step;
        }
        takeGridRows(grid, &rows, taking);
    } else {
        grid->dropSpareCells();
        grid->dropParkedRows();
        grid->clear();
        grid->setColumnCount(0);
        // The rows a header click sorted are gone unread.
        if (m_gridOrder.fromGridRows)
            forgetGridOrder();
    }
    grid->setRowCount(0);
    // The rows placed below get room for themselves: a fill of fewer rows than the last (a
    // search, a filter, every item deleted) does not keep the room of the larger one.
    grid->releaseRowRoom();
    // Every row takes this height as it is made; no row is sized on its own.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(qMax(1, rowHeight));
    grid->setColumnCount(columns.size());
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    setProgress(1);

    for (int i = 0; i < columns.size(); ++i) {
        const D::sFieldSummary &column = columns.at(i);
        grid->setColumnWidth(i, gridColumnWidth(column.width));
        auto *item = dynamic_cast<CTableWidgetItem *>(grid->horizontalHeaderItem(i));
        if (!item) {
            item = new CTableWidgetItem(datafile, 0);
            grid->setHorizontalHeaderItem(i, item);
        }
        item->datafile = datafile;
        item->setItemText(column.caption);
        item->setData(GridRoles::FieldIndex, column.headerIndex);
        grid->setColumnHidden(i, column.gridPosition == 0);
    }
    grid->clearSelection();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    setProgress(2);

    // Visible columns into ascending order of their grid position, equal positions in field
    // order; hidden ones keep their places.
    QVector<int> places;
    QVector<int> positions;
    for (int k = 0; k < header->count(); ++k) {
        if (header->isSectionHidden(k))
            continue;
        places << header->visualIndex(k);
        const QTableWidgetItem *item = grid->horizontalHeaderItem(k);
        const int field = item ? item->data(GridRoles::FieldIndex).toInt() : -1;
        int position = 0;
        for (const D::sFieldSummary &column : columns) {
            if (column.headerIndex == field) {
                position = column.gridPosition;
                break;
            }
        }
        positions << position;
    }
    const int sections = header->count();
    for (int pass = 0; pass < places.size(); ++pass) {
        for (int i = 0; i + 1 < places.size(); ++i) {
            if (positions[i] > positions[i + 1] && places[i] < sections && places[i + 1] < sections) {
                header->swapSections(places[i], places[i + 1]);
                std::swap(positions[i], positions[i + 1]);
            }
        }
    }

    // The rows are sorted by the header's indicator once filled; with the sort kept, the
    // indicator is put on the stored column first (a column past the last means the last).
    if (keepSort && header->count() > 0) {
        const int column = qMin(doc->sortState & CDataFile::sdocdata::SORT_COLUMN_MASK, header->count() - 1);
        header->setSortIndicator(column, (doc->sortState & CDataFile::sdocdata::SORT_DESCENDING) ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    const int indicator = header->sortIndicatorSection();
    const Qt::SortOrder indicatorOrder = header->sortIndicatorOrder();
    const int sortColumn = indicator >= 0 && indicator < header->count() ? indicator : -1;

    // Cells are made for the columns shown, for column 0 (its cells carry the item ids) and
    // for the column the rows are sorted by. Nothing reads a hidden column's cells: they are
    // made when it is shown or sorted by (CDataGrid::makeColumnCells).
    rows.sortColumn = sortColumn;
    // Rows equal in the sort column stand in the sub-sort's order, as the ribbon shows it: every
    // refill keeps it, not only the sort that chose it.
    if (sortColumn >= 0)
        gridSubSort(&rows.subColumn, &rows.subOrder);
    if (rows.subColumn == sortColumn)
        rows.subColumn = -1;
    std::vector<bool> made(size_t(columns.size()), false);
    for (int c = 0; c < columns.size(); ++c) {
        made[size_t(c)] = c == 0 || c == sortColumn || c == rows.subColumn || !grid->isColumnHidden(c);
        grid->setColumnCellsLeftOut(c, !made[size_t(c)]);
    }

    setProgress(3);
    const double share = recordCount > 0 ? (kProgressRecordsFilled - 3.0) / recordCount : 0.0;
    double reached = 3.0;
    double fraction = 0.0;

    const int selectedField = catList ? catList->selectedFieldIndex() : -1;
    const QString selectedValue = catList ? catList->selectedValue() : QString();
    const bool selectedIsTags = selectedField >= 0 && selectedField < doc->docHeader.size()
                                && doc->docHeader.at(selectedField).type == D::FT_TAGS;

    m_gridTexts = &texts;
    // Which records pass the selection and filter is the tree's question too: it is answered
    // here once and handed over, so the tree's rebuilds do not judge every record again.
    QVector<D::slinedata *> passing;
    passing.reserve(recordCount);
    // Parked rows that showed their items at this fill's mark are taken back as they stand.
    const CDataGrid::ParkedRows &parkedBefore = grid->parkedRows();
    const bool parkedCurrent =
        rows.keepCurrentCells && parkedBefore.mark == rows.mark && parkedBefore.folding == rows.folding;
    rows.shown.reserve(size_t(recordCount));
    GridFillCounts counts;
    for (int n = 0; n < recordCount; ++n) {
        D::slinedata *record = doc->records.at(n);
        bool shown = datafile->passesCategorySelection(record);
        if (shown && record)
            passing.append(record);
        if (shown && selectedField >= 0) {
            const QString t = datafile->fieldText(record, selectedField, false, false);
            if (selectedValue.isEmpty())
                shown = t.isEmpty();
            else
                shown = t == selectedValue || (selectedIsTags && t.contains(selectedValue));
        }
        if (shown && record) {
            int slot = size_t(n) < rows.slotOfRecord.size() ? rows.slotOfRecord[size_t(n)] : -1;
            if (slot < 0) {
                // The item's parked row, or a new one.
                CDataGrid::ParkedRows &parked = grid->parkedRows();
                const qint64 parkedRows = qint64(parked.itemIds.size());
                slot = rows.addSlot(record->id, rows.gridRows + parkedRows + n);
                const int parkedAt =
                    parked.columns == rows.columns ? parked.takeBack(record->id, &rows.cell(slot, 0)) : -1;
                if (parkedAt >= 0) {
                    rows.before[size_t(slot)] = rows.gridRows + parkedAt;
                    rows.current[size_t(slot)] = parkedCurrent;
                }
            }
            rows.shown.push_back({n, slot});
            if (rows.current[size_t(slot)])
                ++counts.taken;
            else if (rows.columns > 0 && rows.cell(slot, 0))
                ++counts.compared;
            else
                ++counts.made;
            fillGridRow(&rows, slot, n, made);
        }
        if (progress || step) {
            reached += share;
            fraction += share;
            if (fraction >= 1.0) {
                fraction -= 1.0;
                if (progress) {
                    progress->setValue(reached);
                    waitMs(1);
                } else {
                    step(reached);
                }
            }
        }
    }
    m_gridTexts = nullptr;
    m_lastGridFill = counts;
    if (catList)
        catList->setVisibleRecords(datafile, passing, doc->records);

    std::function<void(double)> placing;
    if (progress) {
        placing = [&progress](double placed) {
            progress->setValue(kProgressRecordsFilled + placed * (kProgressRecordsEnd - kProgressRecordsFilled));
            waitMs(1);
        };
    } else if (step) {
        placing = [&step](double placed) {
            step(kProgressRecordsFilled + placed * (kProgressRecordsEnd - kProgressRecordsFilled));
        };
    }
    setProgress(kProgressRecordsFilled);
    placeGridRows(grid, &rows, sortColumn, indicatorOrder, made, placing);
    // Spare cells are kept for the places a later fill could need them in: the items with no
    // row and no parked row, and the hidden columns of the rows. The rest go, and the blocks
    // they leave free with them: after every item was deleted the grid keeps nothing.
    {
        const qint64 madeColumns = std::count(made.begin(), made.end(), true);
        const qint64 rowsHeld = qint64(grid->rowCount()) + grid->parkedRows().count();
        const qint64 places = qMax<qint64>(0, recordCount - rowsHeld) * columns.size()
                              + qint64(grid->rowCount()) * (columns.size() - madeColumns);
        grid->keepSpareCells(size_t(places));
        MyTableWidgetItem::releaseFreeMemory();
    }
    setProgress(kProgressRecordsEnd);
    m_gridFillSettings = fillSettings;
    // Every cell placed shows its item at the fill's mark, unless items changed meanwhile.
    m_gridCellsMark = ItemChangeMark::current() == rows.mark ? rows.mark : 0;
    m_gridCellsFolding = rows.folding;
    // Sorting on, without the table sorting again: the rows stand in its order already. The
    // table skips its sort for a section below -1, so the indicator stands there for the
    // moment, unseen by anyone listening.
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(-2, indicatorOrder);
        grid->setSortingEnabled(true);
        header->setSortIndicator(indicator, indicatorOrder);
    }
    grid->setIconSize(QSize(doc->thumbSize * kThumbnailWidthStep - 2, int(thumbSize * uiScale - 2.0)));
    setProgress(99);

    grid->setUpdatesEnabled(updatesWereOn);
    // The values may have changed: the item is rendered again. An item a filter, search or
    // category took out of the list leaves no row current, and the preview greets instead.
    restoreCurrentItem(keptItemId);
    showCurrentItem(true);
    showFastEditItemAsStored();
    setProgress(100);
    if (progress)
        progress->close();
}

// An emptied grid loses its cells' selection and current cell without a word, is scrolled
// to its start, has its columns back in their own order and no sort column: the same state,
// with the cells kept.
void CCollector::startRefillOverCells(QTableWidget *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    const QSignalBlocker quietHeader(header);
    grid->reset();
    for (int i = 0; i < header->count(); ++i) {
        const int visual = header->visualIndex(i);
        if (visual != i)
            header->moveSection(visual, i);
    }
    header->setSortIndicator(-1, header->sortIndicatorOrder());
    grid->verticalScrollBar()->setValue(0);
    grid->horizontalScrollBar()->setValue(0);
}

namespace {

// A cell a fill can take over: the grid's own kind, holding nothing a fill does not write.
MyTableWidgetItem *takeableCell(QTableWidgetItem *item)
{
    if (!item)
        return nullptr;
    // The grid's own cells are all of one class: its check is a comparison, not a search of
    // the class tree (a fill takes hundreds of thousands).
    auto *cell = typeid(*item) == typeid(MyTableWidgetItem) ? static_cast<MyTableWidgetItem *>(item)
                                                           : dynamic_cast<MyTableWidgetItem *>(item);
    if (cell && cell->canRefill())
        return cell;
    delete item;
    return nullptr;
}

} // namespace

void CCollector::takeGridRows(QTableWidget *table, GridRows *rows, const std::function<void(double)> &progress)
{
    auto *grid = static_cast<CDataGrid *>(table);
    rows->grid = grid;
    const int columns = rows->columns;
    const int count = grid->rowCount();
    // The rows shown and those parked, which the fill may take back: the slots are made once.
    const size_t slotCount = size_t(count) + size_t(qMax(0, grid->parkedRows().count()));
    rows->itemIds.reserve(slotCount);
    rows->before.reserve(slotCount);
    rows->cells.reserve(slotCount * size_t(columns));
    rows->slotOfRecord.assign(size_t(doc->records.size()), -1);
    {
        // Taking a cell out reports its place as changed: nobody needs to hear of the rows
        // going, the refill reports the rows it places.
        const QSignalBlocker quietModel(grid->model());
        // A column the last fill left out holds no cells: nothing is taken from it.
        std::vector<int> holding;
        for (int c = 0; c < columns; ++c) {
            if (!grid->columnCellsLeftOut(c))
                holding.push_back(c);
        }
        for (int r = 0; r < count; ++r) {
            bool isNumber = false;
            const QTableWidgetItem *first = grid->item(r, 0);
            const int id = first ? first->data(GridRoles::ItemId).toInt(&isNumber) : 0;
            const int slot = rows->addSlot(isNumber ? id : -1, r);
            // A row whose cells were all written by the last fill, and by nothing since, shows
            // its item while nothing changed.
            bool filled = rows->gridCurrent;
            for (const int c : holding) {
                MyTableWidgetItem *cell = takeableCell(grid->takeItem(r, c));
                filled = filled && (!cell || cell->filledByFill());
                rows->cell(slot, c) = cell;
            }
            rows->current[size_t(slot)] = filled;
            if (progress && (r + 1) % qMax(1, count / 100) == 0 && r + 1 < count)
                progress(double(r + 1) / count);
        }
    }
    rows->gridRows = count;
    CDataGrid::ParkedRows &parked = grid->parkedRows();
    if (parked.columns != columns) {
        grid->dropParkedRows();
        grid->parkedRows().columns = columns;
    }
    // Each row's item; a row of an item the document no longer has, or a second row of one,
    // gives its cells up.
    bool everyItemOnce = count == doc->records.size();
    for (int slot = 0; slot < count; ++slot) {
        const int id = rows->itemIds[size_t(slot)];
        const int n = id >= 0 ? datafile->recordIndexById(id) : -1;
        if (n >= 0 && n < int(rows->slotOfRecord.size()) && rows->slotOfRecord[size_t(n)] < 0) {
            rows->slotOfRecord[size_t(n)] = slot;
            continue;
        }
        rows->itemIds[size_t(slot)] = -1;
        everyItemOnce = false;
        for (int c = 0; c < columns; ++c) {
            grid->putSpareCell(rows->cell(slot, c));
            rows->cell(slot, c) = nullptr;
        }
    }
    // Rows a header click sorted, each item once: the place of each item is its row.
    if (m_gridOrder.fromGridRows) {
        if (everyItemOnce)
            m_gridOrder.rankOfRecord = rows->slotOfRecord;
        else
            forgetGridOrder();
        m_gridOrder.fromGridRows = false;
    }
}

void CCollector::fillGridRow(GridRows *rows, int slot, int recordIndex, const std::vector<bool> &made)
{
    D::slinedata *record = doc->records.at(recordIndex);
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    CDataGrid *grid = listWidget->dataGrid;
    if (rows->alignments.isEmpty()) {
        rows->alignments.resize(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const int f = columns.at(c).headerIndex;
            bool known = false;
            const Qt::Alignment alignment =
                f >= 0 && f < doc->docHeader.size() ? cellAlignment(doc->docHeader.at(f).align, &known) : Qt::Alignment();
            if (known)
                rows->alignments[c] = int(alignment);
        }
    }
    const bool current = rows->current[size_t(slot)];
    for (int c = 0; c < rows->columns; ++c) {
        MyTableWidgetItem *&cell = rows->cell(slot, c);
        if (!made[size_t(c)]) {
            // Not placed now: a hidden column's cell is made again when it is shown.
            if (cell) {
                grid->putSpareCell(cell);
                cell = nullptr;
            }
            continue;
        }
        if (cell && current) {
            // Neither the item nor the settings changed since the cell was written: it is not
            // looked at (at a hundred thousand rows the look is most of a cleared search).
            continue;
        }
        const QString *same = nullptr;
        if (cell && rows->keepCurrentCells && gridCellCurrent(cell, record, c, &same)) {
            // A collection read again holds equal texts in new strings: the cell takes the new
            // one, so that the old collection's memory is not held by the texts of the grid.
            if (same)
                cell->shareText(*same);
            cell->keepSearchTextFor(datafile, rows->folding);
            continue;
        }
        QString text;
        QVariant sortValue;
        const int f = columns.at(c).headerIndex;
        const bool orders = c == rows->sortColumn || c == rows->subColumn;
        if (f < 0 || f >= doc->docHeader.size() || !gridCellValues(record, c, &text, &sortValue)) {
            rows->sortCellsWritten = rows->sortCellsWritten || (cell && orders);
            grid->putSpareCell(cell);
            cell = nullptr;
            continue;
        }
        if (orders)
            rows->sortCellsWritten = true;
        if (!cell)
            cell = grid->takeSpareCell();
        if (!cell) {
            cell = new MyTableWidgetItem(datafile, 0);
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        cell->refill(datafile, text, sortValue, doc->docHeader.at(f).key, rows->alignments.at(c),
                     c == 0 ? QVariant(record->id) : QVariant(), rows->folding);
    }
}

namespace {

// Merge sort that takes the runs already in order as they stand: rows that kept their
// order from the previous fill are merged, not sorted again. `afterPass`, when given, is called
// after each pass over the items (some seventeen for a hundred thousand in no order).
template <typename T, typename Less>
void sortByRuns(std::vector<T> &items, Less less, const std::function<void()> &afterPass = {})
{
    const size_t n = items.size();
    if (n < 2)
        return;
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < n; ++i) {
        if (less(items[i], items[i - 1]))
            bounds.push_back(i);
    }
    bounds.push_back(n);
    std::vector<T> merged(n);
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        size_t j = 0;
        for (; j + 2 < bounds.size(); j += 2) {
            std::merge(items.begin() + long(bounds[j]), items.begin() + long(bounds[j + 1]),
                       items.begin() + long(bounds[j + 1]), items.begin() + long(bounds[j + 2]),
                       merged.begin() + long(bounds[j]), less);
            next.push_back(bounds[j + 2]);
        }
        if (j + 1 < bounds.size() - 1 || (j + 1 == bounds.size() - 1 && bounds[j] < n)) {
            std::copy(items.begin() + long(bounds[j]), items.end(), merged.begin() + long(bounds[j]));
            next.push_back(n);
        }
        items.swap(merged);
        bounds.swap(next);
        if (afterPass && bounds.size() > 2)
            afterPass();
    }
}

} // namespace

void CCollector::placeGridRows(QTableWidget *table, GridRows *rows, int sortColumn, Qt::SortOrder order,
                               const std::vector<bool> &made, const std::function<void(double)> &progress)
{
    auto *grid = static_cast<CDataGrid *>(table);
    std::vector<GridRows::Shown> &shown = rows->shown;
    const QList<D::slinedata *> &records = doc->records;
    const bool ranked = m_gridOrder.column == sortColumn && m_gridOrder.order == order
                        && m_gridOrder.subColumn == rows->subColumn
                        && (rows->subColumn < 0 || m_gridOrder.subOrder == rows->subOrder)
                        && m_gridOrder.from.size() == records.size()
                        && (records.isEmpty() || &records.constFirst() == &m_gridOrder.from.constFirst())
                        && m_gridOrder.rankOfRecord.size() == size_t(records.size());
    if (sortColumn >= 0 && ranked && !rows->sortCellsWritten) {
        // The rows' sort cells are the very ones the order of every item was taken from, in
        // the same list of items: the listed ones go in that order, nothing compared.
        std::vector<int> atRank(size_t(records.size()), -1);
        for (size_t i = 0; i < shown.size(); ++i)
            atRank[size_t(m_gridOrder.rankOfRecord[size_t(shown[i].record)])] = int(i);
        std::vector<GridRows::Shown> sorted;
        sorted.reserve(shown.size());
        for (int i : atRank) {
            if (i >= 0)
                sorted.push_back(shown[size_t(i)]);
        }
        shown.swap(sorted);
    } else if (sortColumn >= 0) {
        // The table's own order: rows by the sort column's cells, equal ones by the sub-sort
        // column's the same way, equal ones again (and rows without a cell in either, which
        // come last) in document order. Taken from the slots' order, in which the rows a fill
        // took over stand as the previous fill sorted them.
        std::sort(shown.begin(), shown.end(), [rows](const GridRows::Shown &a, const GridRows::Shown &b) {
            return rows->before[size_t(a.slot)] < rows->before[size_t(b.slot)];
        });
        // <0, 0 or >0 as row a stands before, with or after row b in `column` sorted in `order`.
        const auto compareIn = [rows](const GridRows::Shown &a, const GridRows::Shown &b, int column,
                                      Qt::SortOrder columnOrder) {
            const MyTableWidgetItem *x = rows->cell(a.slot, column);
            const MyTableWidgetItem *y = rows->cell(b.slot, column);
            if (!x || !y)
                return x ? -1 : (y ? 1 : 0);
            return columnOrder == Qt::AscendingOrder ? x->compare(*y) : y->compare(*x);
        };
        const int subColumn = rows->subColumn;
        const Qt::SortOrder subOrder = rows->subOrder;
        sortByRuns(shown, [&compareIn, sortColumn, order, subColumn, subOrder](const GridRows::Shown &a,
                                                                            const GridRows::Shown &b) {
            int before = compareIn(a, b, sortColumn, order);
            if (before == 0 && subColumn >= 0)
                before = compareIn(a, b, subColumn, subOrder);
            return before != 0 ? before < 0 : a.record < b.record;
        }, progress ? std::function<void()>([&progress] { progress(0.0); }) : std::function<void()>());
    }
    // The order of every item, for a later fill of some of them (a search cleared again).
    if (sortColumn >= 0 && shown.size() == size_t(records.size())) {
        if (!ranked || rows->sortCellsWritten) {
            m_gridOrder.column = sortColumn;
            m_gridOrder.order = order;
            m_gridOrder.subColumn = rows->subColumn;
            m_gridOrder.subOrder = rows->subOrder;
            m_gridOrder.from = records;
            // Made anew, not assigned over: an order of fewer items (none, after every item was
            // deleted) does not keep the room of the larger one.
            m_gridOrder.rankOfRecord = std::vector<int>(size_t(records.size()), 0);
            for (size_t r = 0; r < shown.size(); ++r)
                m_gridOrder.rankOfRecord[size_t(shown[r].record)] = int(r);
        }
    } else if (sortColumn < 0 || rows->sortCellsWritten || !ranked) {
        forgetGridOrder();
    }

    const int count = int(shown.size());
    grid->setRowCount(count);
    QAbstractItemModel *model = grid->model();
    // Placing a cell reports that cell to everyone listening, one signal a cell: the rows are
    // reported together instead, before anything else may run and at the end.
    QSignalBlocker quietModel(model);
    int unreported = 0;
    const auto reportRows = [&](int upTo) {
        quietModel.unblock();
        if (upTo > unreported && model->columnCount() > 0)
            emit model->dataChanged(model->index(unreported, 0), model->index(upTo - 1, model->columnCount() - 1));
        unreported = upTo;
    };
    const int progressStep = qMax(1, count / 8);
    std::vector<bool> placed(rows->itemIds.size(), false);
    for (int r = 0; r < count; ++r) {
        const int slot = shown[size_t(r)].slot;
        placed[size_t(slot)] = true;
        for (int c = 0; c < rows->columns; ++c) {
            if (!made[size_t(c)])
                continue;
            MyTableWidgetItem *&cell = rows->cell(slot, c);
            if (cell) {
                grid->setItem(r, c, cell);
                cell = nullptr;
            }
        }
        if (progress && (r + 1) % progressStep == 0 && r + 1 < count) {
            reportRows(r + 1);
            progress(double(r + 1) / count);
            quietModel.reblock();
        }
    }
    // The rows of items not listed now wait for a later fill, after those parked before.
    CDataGrid::ParkedRows &parked = grid->parkedRows();
    if (parked.itemIds.empty())
        parked.columns = rows->columns;
    // A row not placed is parked when its cells can serve a later fill: the fill's settings
    // are those its cells were made under, and its item is still in the document. The cells of
    // the others become spare ones.
    const bool parking = rows->keepCurrentCells && parked.columns == rows->columns;
    const auto parks = [&](size_t slot) { return parking && !placed[slot] && rows->itemIds[slot] >= 0; };
    // Room for all of them at once: grown row by row, the store left its outgrown copies (as
    // large as itself together) in the heap for good. Room for rows that do not park (the
    // rows of deleted items) would be kept for nothing.
    size_t parkingRows = 0;
    for (size_t slot = 0; slot < placed.size(); ++slot)
        parkingRows += parks(slot) ? 1 : 0;
    if (parkingRows > 0)
        parked.reserveRows(parked.itemIds.size() + parkingRows);
    // The store shows its items at this fill's mark when every row in it did: those parked
    // before only when their mark is this one, those parked now when they were known to.
    bool parkedCurrent = parked.count() == 0 || (parked.mark == rows->mark && parked.folding == rows->folding);
    for (size_t slot = 0; slot < placed.size(); ++slot) {
        if (placed[slot])
            continue;
        MyTableWidgetItem **rowCells = &rows->cell(int(slot), 0);
        if (parks(slot) && parked.park(rows->itemIds[slot], rowCells)) {
            parkedCurrent = parkedCurrent && rows->current[slot];
            continue;
        }
        for (int c = 0; c < rows->columns; ++c)
            grid->putSpareCell(rowCells[c]);
    }
    parked.mark = parkedCurrent && ItemChangeMark::current() == rows->mark ? rows->mark : 0;
    parked.folding = rows->folding;
    // Rows of items gone from the document give their cells up once the parked rows outnumber
    // the items.
    if (parked.count() > doc->records.size()) {
        for (size_t row = 0; row < parked.itemIds.size(); ++row) {
            const int id = parked.itemIds[row];
            if (id < 0 || datafile->recordIndexById(id) >= 0)
                continue;
            std::vector<MyTableWidgetItem *> taken(size_t(parked.columns), nullptr);
            parked.takeBack(id, taken.data());
            for (MyTableWidgetItem *cell : taken)
                grid->putSpareCell(cell);
        }
    }
    parked.pack();
    reportRows(count);
}

bool CCollector::gridCellValues(D::slinedata *record, int c, QString *textOut, QVariant *sortOut)
{
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    const D::sFieldSummary &column = columns.at(c);
    const int f = column.headerIndex;
    if (!record || f < 0 || f >= record->fieldCount())
        return false;
    const QString &key = column.key;
    QString text = QStringLiteral("");
    QVariant sortValue;
    // Each node is read where the column says it lies; findField looks there first.
    const D::sfielddata *node = record->findField(f, column.type, key);
    switch (column.type) {
    case D::FT_NUMBER: {
        const double v = node ? static_cast<const D::sfieldNumber *>(node)->value : 0.0;
        const auto make = [&] { return datafile->fieldText(record, f, true, false); };
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        text = m_gridTexts ? m_gridTexts->text(c, bits, make) : make();
        sortValue = v;
        break;
    }
    case D::FT_INTEGER:
    case D::FT_RATING:
    case D::FT_TIME: {
        const int v = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        const auto make = [&] { return datafile->fieldText(record, f, true, false); };
        text = m_gridTexts ? m_gridTexts->text(c, quint32(v), make) : make();
        sortValue = v;
        break;
    }
    case D::FT_DATE: {
        const int v = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        if (m_gridTexts) {
            const QStringList &parts = m_gridTexts->dateParts;
            text = m_gridTexts->text(c, quint32(v),
                                     [&] { return formatDateText(v >> 16, (v >> 8) & 0xFF, v & 0xFF, parts); });
        } else {
            text = formatDateText(v >> 16, (v >> 8) & 0xFF, v & 0xFF, doc->dateFormat.dateFormat);
        }
        sortValue = v;
        break;
    }
    case D::FT_TAGS: {
        const auto make = [&] { return datafile->fieldText(record, f, true, false); };
        quint64 tags = 0;
        const bool packed = m_gridTexts && node && tagKey(static_cast<const D::sfieldTags *>(node)->value, &tags);
        text = packed ? m_gridTexts->text(c, tags, make) : make();
        sortValue = text;
        break;
    }
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        // The node's own string, as the document's text of the field would return it.
        if (node && record->hasFieldAt(f) && f < doc->docHeader.size()
            && doc->docHeader.at(f).type == column.type && doc->docHeader.at(f).key == key)
            text = column.type == D::FT_STRING || column.type == D::FT_TEXT
                       ? static_cast<const D::sfieldString *>(node)->value
                       : static_cast<const D::sfieldCategory *>(node)->value;
        else
            text = datafile->fieldText(record, f, true, false);
        sortValue = text;
        break;
    case D::FT_LOCATION:
        text = datafile->fieldText(record, f, true, false);
        sortValue = text;
        break;
    case D::FT_ICON:
        sortValue = QStringLiteral("");
        break;
    case D::FT_AUTHORS: {
        text = datafile->fieldText(record, f, true, false);
        const QStringList names = node ? static_cast<const D::sfieldAuthors *>(node)->value : QStringList();
        const QString first = names.isEmpty() ? QString() : names.constFirst();
        if (names.isEmpty())
            sortValue = QStringList(QStringLiteral(" "));
        else
            sortValue =
                m_gridTexts ? m_gridTexts->authorSortValue(first) : QVariant(QStringList(authorSortName(first)));
        break;
    }
    case D::FT_FORMULA: {
        const auto *formula = static_cast<const D::sfieldFormula *>(node);
        const auto make = [&] { return datafile->fieldText(record, f, true, false); };
        // A result text is shown as it is (unless the field shows currency); only numbers
        // are formatted, and those recur.
        const bool currency =
            f < doc->docHeader.size() && (doc->docHeader.at(f).flags & D::sheaderdata::FLAG_CURRENCY);
        const bool formatted = !formula || formula->resultText.isEmpty() || currency;
        if (formatted && m_gridTexts) {
            const double v = formula ? formula->value : 0.0;
            quint64 bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            text = m_gridTexts->text(c, bits, make);
        } else {
            text = make();
        }
        if (formula && !formula->resultText.isEmpty())
            sortValue = formula->resultText;
        else
            sortValue = formula ? formula->value : 0.0;
        break;
    }
    default: // Image List, 5 and 12: no text, no sort value
        break;
    }
    *textOut = text;
    *sortOut = sortValue;
    return true;
}

bool CCollector::gridCellCurrent(const MyTableWidgetItem *cell, D::slinedata *record, int c,
                                 const QString **same) const
{
    if (!cell->filledByFill())
        return false;
    const D::sFieldSummary &column = datafile->fieldSummaries.at(c);
    const int f = column.headerIndex;
    if (f < 0 || f >= record->fieldCount() || f >= doc->docHeader.size() || record->isFieldNull(f))
        return false;
    const D::sfielddata *node = record->findField(f, column.type, column.key);
    const QVariant &sort = cell->filledSortValue();
    const int kind = sort.userType();
    switch (column.type) {
    case D::FT_NUMBER: {
        const double v = node ? static_cast<const D::sfieldNumber *>(node)->value : 0.0;
        if (kind != QMetaType::Double)
            return false;
        const double was = *static_cast<const double *>(sort.constData());
        return std::memcmp(&was, &v, sizeof v) == 0;
    }
    case D::FT_INTEGER:
    case D::FT_RATING:
    case D::FT_TIME:
    case D::FT_DATE: {
        const int v = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        return kind == QMetaType::Int && *static_cast<const int *>(sort.constData()) == v;
    }
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: {
        // The node's own string, where a fill takes it from.
        if (!node || !record->hasFieldAt(f) || doc->docHeader.at(f).type != column.type
            || doc->docHeader.at(f).key != column.key || kind != QMetaType::QString)
            return false;
        const QString &value = column.type == D::FT_STRING || column.type == D::FT_TEXT
                                   ? static_cast<const D::sfieldString *>(node)->value
                                   : static_cast<const D::sfieldCategory *>(node)->value;
        const QString *shown = cell->filledText();
        const QString &sortText = *static_cast<const QString *>(sort.constData());
        // A fill gives both roles one string: the second comparison then looks at no characters.
        if (!shown || sortText != value || *shown != sortText)
            return false;
        *same = &value;
        return true;
    }
    case D::FT_ICON:
        return kind == QMetaType::QString && static_cast<const QString *>(sort.constData())->isEmpty();
    case D::FT_FORMULA: {
        if (!node || doc->docHeader.at(f).type != column.type || doc->docHeader.at(f).key != column.key)
            return false;
        const auto *formula = static_cast<const D::sfieldFormula *>(node);
        // A number's text follows from it and the settings, as a Number's does. A result text
        // is shown as it stands, unless the field shows currency: the text is then the number's,
        // which the cell does not hold.
        if (formula->resultText.isEmpty()) {
            if (kind != QMetaType::Double)
                return false;
            const double was = *static_cast<const double *>(sort.constData());
            return std::memcmp(&was, &formula->value, sizeof was) == 0;
        }
        const QString *shown = cell->filledText();
        if ((doc->docHeader.at(f).flags & D::sheaderdata::FLAG_CURRENCY) || kind != QMetaType::QString || !shown
            || *static_cast<const QString *>(sort.constData()) != formula->resultText || *shown != formula->resultText)
            return false;
        *same = &formula->resultText;
        return true;
    }
    case D::FT_TAGS:
    case D::FT_AUTHORS:
    case D::FT_LOCATION: {
        // Texts made of several values: compared with the values where they stand.
        const QString *shown = cell->filledText();
        if (!node || doc->docHeader.at(f).type != column.type || doc->docHeader.at(f).key != column.key || !shown)
            return false;
        const QString &text = *shown;
        if (column.type == D::FT_AUTHORS) {
            const QStringList &names = static_cast<const D::sfieldAuthors *>(node)->value;
            if (kind != QMetaType::QStringList)
                return false;
            const QStringList &was = *static_cast<const QStringList *>(sort.constData());
            if (names.isEmpty() ? was != QStringList(QStringLiteral(" "))
                : m_gridTexts && !m_gridTexts->authorSlots.isEmpty()
                    ? was != m_gridTexts->authorSortList(names.constFirst())
                    : was != QStringList(authorSortName(names.constFirst())))
                return false;
        } else if (kind != QMetaType::QString || *static_cast<const QString *>(sort.constData()) != text) {
            return false;
        }
        return datafile->fieldTextStill(record, f, text);
    }
    default: // Image List, 5 and 12: no text, no sort value
        return sort.isNull();
    }
}

QByteArray CCollector::gridFillSettings() const
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const D::sDateFormat &format = doc->dateFormat;
    stream << quintptr(datafile) << format.currencyPosition << format.currencySymbol << format.numberMode
           << format.dateFormat << m_reverseAuthorNames;
    for (const D::sFieldSummary &column : datafile->fieldSummaries) {
        stream << column.headerIndex << column.type << column.key;
        const int f = column.headerIndex;
        if (f >= 0 && f < doc->docHeader.size()) {
            const D::sheaderdata &field = doc->docHeader.at(f);
            stream << field.type << field.key << field.align << field.flags << field.values;
        }
    }
    return out;
}

void CCollector::fillItemRow(int row, int recordIndex)
{
    if (!datafile || recordIndex < 0 || recordIndex >= doc->records.size())
        return;
    D::slinedata *record = doc->records.at(recordIndex);
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!record || !grid)
        return;
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    for (int c = 0; c < columns.size(); ++c) {
        // A column left out has no cells in any row until it is shown.
        if (grid->columnCellsLeftOut(c))
            continue;
        QString text;
        QVariant sortValue;
        if (gridCellValues(record, c, &text, &sortValue))
            setItemCell(row, c, recordIndex, text, sortValue);
    }
}

void CCollector::setItemCell(int row, int column, int recordIndex, const QString &text, const QVariant &sortValue)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    if (!grid || column < 0 || column >= columns.size() || recordIndex < 0 || recordIndex >= doc->records.size())
        return;
    const int f = columns.at(column).headerIndex;
    if (f < 0 || f >= doc->docHeader.size())
        return;
    const D::sheaderdata &field = doc->docHeader.at(f);
    const int itemId = doc->records.at(recordIndex)->id;

    // A cell written here was not sorted with the others.
    if (column == m_gridOrder.column || column == m_gridOrder.subColumn)
        forgetGridOrder();
    if (auto *existing = dynamic_cast<CTableWidgetItem *>(grid->item(row, column))) {
        existing->setItemText(text);
        existing->setData(GridRoles::SortValue, sortValue);
        existing->setData(GridRoles::FieldKey, field.key);
        if (column == 0)
            existing->setData(GridRoles::ItemId, itemId);
        return;
    }
    bool known = false;
    const Qt::Alignment alignment = cellAlignment(field.align, &known);
    // A spare cell of an earlier fill, or a new one; either is given its values before it is
    // placed, so nothing is reported cell by cell.
    MyTableWidgetItem *item = grid->takeSpareCell();
    if (!item) {
        item = new MyTableWidgetItem(datafile, 0);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    item->refill(datafile, text, sortValue, field.key, known ? QVariant(int(alignment)) : QVariant(),
                 column == 0 ? QVariant(itemId) : QVariant());
    grid->setItem(row, column, item);
}

void CCollector::forgetGridOrder()
{
    m_gridOrder = GridOrder();
}

void CCollector::takeGridOrderFromRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder)
{
    forgetGridOrder();
    if (column < 0)
        return;
    m_gridOrder.column = column;
    m_gridOrder.order = order;
    m_gridOrder.subColumn = subColumn == column ? -1 : subColumn;
    m_gridOrder.subOrder = subOrder;
    m_gridOrder.from = doc->records;
    m_gridOrder.fromGridRows = true;
}

void CCollector::makeGridColumnCells(int column)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    // A refill makes the cells it places itself.
    if (!grid || !datafile || m_refillingGrid || column < 0 || column >= datafile->fieldSummaries.size()
        || grid->columnCount() != datafile->fieldSummaries.size())
        return;
    const int f = datafile->fieldSummaries.at(column).headerIndex;
    if (f < 0 || f >= doc->docHeader.size())
        return;
    const D::sheaderdata &field = doc->docHeader.at(f);
    bool known = false;
    const Qt::Alignment alignmentValue = cellAlignment(field.align, &known);
    const QVariant alignment = known ? QVariant(int(alignmentValue)) : QVariant();
    const bool folding = datafile->searchFoldingApplies();
    QHeaderView *header = grid->horizontalHeader();
    QAbstractItemModel *model = grid->model();
    const int rows = grid->rowCount();
    {
        const QSignalBlocker quietModel(model);
        // A cell placed in the column the table keeps sorted would move its row at once.
        const QSignalBlocker quietHeader(header);
        const int indicator = header->sortIndicatorSection();
        const Qt::SortOrder order = header->sortIndicatorOrder();
        if (indicator == column)
            header->setSortIndicator(-2, order);
        for (int r = 0; r < rows; ++r) {
            const int n = recordOfGridRow(r);
            QString text;
            QVariant sortValue;
            if (n < 0 || !gridCellValues(doc->records.at(n), column, &text, &sortValue)) {
                delete grid->takeItem(r, column);
                continue;
            }
            auto *cell = dynamic_cast<MyTableWidgetItem *>(grid->item(r, column));
            if (cell && cell->refill(datafile, text, sortValue, field.key, alignment,
                                     column == 0 ? QVariant(doc->records.at(n)->id) : QVariant(), folding))
                continue;
            MyTableWidgetItem *fresh = grid->takeSpareCell();
            if (!fresh) {
                fresh = new MyTableWidgetItem(datafile, 0);
                fresh->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            }
            fresh->refill(datafile, text, sortValue, field.key, alignment,
                          column == 0 ? QVariant(doc->records.at(n)->id) : QVariant(), folding);
            grid->setItem(r, column, fresh);
        }
        if (indicator == column)
            header->setSortIndicator(indicator, order);
    }
    if (rows > 0)
        emit model->dataChanged(model->index(0, column), model->index(rows - 1, column));
}
