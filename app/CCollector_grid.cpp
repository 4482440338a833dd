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
#include "MyTableWidgetItem.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>

#include <cstring>

using D = CDataFile;

namespace {

// Progress marks of a refill: the records run from the third mark to the last but two.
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
        NameSlot &slot = authorSlots[int(qHash(firstAuthor) & (kSlots - 1))];
        if (!slot.used || slot.name != firstAuthor) {
            slot.sortValue = QStringList(authorSortName(firstAuthor));
            slot.name = firstAuthor;
            slot.used = true;
        }
        return QVariant(slot.sortValue);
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

void CCollector::buildGridPanes()
{
    listWidget = new CListWidget(m_pStorage, settings, datafile, &fastSearchParam, innerSplitter);
    catList = new CCategoryList(settings, outerSplitter);
    catList->setContextMenuPolicy(Qt::CustomContextMenu);
    gridHeader = listWidget->dataGrid->horizontalHeader();
    listWidget->setScaleAnchors(ribbon ? ribbon->listArrowButton() : nullptr,
                                ribbon ? ribbon->cardsArrowButton() : nullptr);
}

void CCollector::refillViews(bool keepSort, bool showProgress, const QString &text)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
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
        progress->show();
        progress->setValue(0);
        // Lets the dialog paint before the work holds the event loop.
        waitMs(kProgressPaintWaitMs);
    }
    const auto setProgress = [&progress](double value) {
        if (progress)
            progress->setValue(value);
    };

    const auto rev = doc->props.constFind(kReverseAuthors);
    m_reverseAuthorNames = rev != doc->props.constEnd() && rev.value() == QLatin1String("true");

    if (keepSort)
        storeSortAndCategory();

    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    const int recordCount = doc->records.size();
    const int rowHeight = int(thumbSize * uiScale);
    // No repaint per cell; the grid paints once when the refill is done.
    GridTexts texts(columns, doc->dateFormat.dateFormat);
    const bool updatesWereOn = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    grid->setSortingEnabled(false);
    // The cells of the previous fill are taken over where the columns are the same: making and
    // deleting hundreds of thousands of cells costs more than the fill's own work. What the
    // grid looks like afterwards is what a grid emptied and filled anew would look like.
    m_refillReusesCells = columns.size() > 0 && grid->columnCount() == columns.size();
    const int rowsWithCells = grid->rowCount();
    if (m_refillReusesCells) {
        startRefillOverCells(grid);
    } else {
        grid->dropSpareCells();
        grid->clear();
        grid->setColumnCount(0);
        grid->setRowCount(0);
    }
    // Every row takes this height as it is made; no row is sized on its own.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(qMax(1, rowHeight));
    grid->setColumnCount(columns.size());
    if (m_refillReusesCells)
        grid->keepCellsAsSpare(recordCount, rowsWithCells);
    grid->setRowCount(recordCount);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    setProgress(1);

    for (int i = 0; i < columns.size(); ++i) {
        const D::sFieldSummary &column = columns.at(i);
        grid->setColumnWidth(i, column.width);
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

    setProgress(3);
    const double step = recordCount > 0 ? (kProgressRecordsEnd - 3.0) / recordCount : 0.0;
    double reached = 3.0;
    double fraction = 0.0;

    const int selectedField = catList ? catList->selectedFieldIndex() : -1;
    const QString selectedValue = catList ? catList->selectedValue() : QString();
    const bool selectedIsTags = selectedField >= 0 && selectedField < doc->docHeader.size()
                                && doc->docHeader.at(selectedField).type == D::FT_TAGS;

    m_gridTexts = &texts;
    int row = 0;
    // Placing a cell makes the model report that cell to everyone listening, one signal a
    // cell; the rows are reported together instead, before anything else may run (the
    // progress dialog lets events through) and at the end.
    QAbstractItemModel *model = grid->model();
    QSignalBlocker quietModel(model);
    int unreported = 0;
    const auto reportRows = [&] {
        quietModel.unblock();
        if (row > unreported && model->columnCount() > 0)
            emit model->dataChanged(model->index(unreported, 0), model->index(row - 1, model->columnCount() - 1));
        unreported = row;
    };
    // Which records pass the selection and filter is the tree's question too: it is answered
    // here once and handed over, so the tree's rebuilds do not judge every record again.
    QVector<D::slinedata *> passing;
    passing.reserve(recordCount);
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
        if (shown) {
            fillItemRow(row, n);
            ++row;
        }
        if (progress) {
            reached += step;
            fraction += step;
            if (fraction >= 1.0) {
                fraction -= 1.0;
                reportRows();
                progress->setValue(reached);
                waitMs(1);
                quietModel.reblock();
            }
        }
    }

    reportRows();
    m_gridTexts = nullptr;
    if (catList)
        catList->setVisibleRecords(datafile, passing, doc->records);

    setProgress(kProgressRecordsEnd);
    if (m_refillReusesCells)
        grid->keepCellsAsSpare(row, qMin(rowsWithCells, recordCount));
    m_refillReusesCells = false;
    grid->setRowCount(row);
    // Switching sorting on sorts by the header's indicator; with the sort kept, the indicator
    // is put on the stored column first (a column past the last means the last), so the rows
    // are sorted once, not twice.
    if (keepSort && header->count() > 0) {
        const int column = qMin(doc->sortState & CDataFile::sdocdata::SORT_COLUMN_MASK, header->count() - 1);
        header->setSortIndicator(column, (doc->sortState & CDataFile::sdocdata::SORT_DESCENDING) ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    const int indicator = header->sortIndicatorSection();
    if (indicator >= 0 && indicator < header->count()) {
        grid->setSortingEnabled(true);
    } else {
        // No column to sort by: switching sorting on would still rebuild the table's cell
        // order (every cell, for nothing). The table skips that for a section below -1, so
        // the indicator stands there for the moment, unseen by anyone listening.
        const QSignalBlocker quiet(header);
        const Qt::SortOrder order = header->sortIndicatorOrder();
        header->setSortIndicator(-2, order);
        grid->setSortingEnabled(true);
        header->setSortIndicator(indicator, order);
    }
    grid->setIconSize(QSize(doc->thumbSize * kThumbnailWidthStep - 2, int(thumbSize * uiScale - 2.0)));
    setProgress(99);

    grid->setUpdatesEnabled(updatesWereOn);
    // The values may have changed: the item is rendered again. An item a filter, search or
    // category took out of the list leaves no row current, and the preview greets instead.
    restoreCurrentItem(keptItemId);
    showCurrentItem(true);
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

void CCollector::fillItemRow(int row, int recordIndex)
{
    if (!datafile || recordIndex < 0 || recordIndex >= doc->records.size())
        return;
    D::slinedata *record = doc->records.at(recordIndex);
    if (!record)
        return;
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    for (int c = 0; c < columns.size(); ++c) {
        const D::sFieldSummary &column = columns.at(c);
        const int f = column.headerIndex;
        if (f < 0 || f >= record->fieldCount()) {
            // No cell here; one left by the previous fill would show another item's value.
            if (m_refillReusesCells)
                delete listWidget->dataGrid->takeItem(row, c);
            continue;
        }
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
    if (f < 0 || f >= doc->docHeader.size()) {
        if (m_refillReusesCells)
            delete grid->takeItem(row, column);
        return;
    }
    const D::sheaderdata &field = doc->docHeader.at(f);
    const int itemId = doc->records.at(recordIndex)->id;

    bool known = false;
    const Qt::Alignment alignment = cellAlignment(field.align, &known);
    const QVariant alignmentValue = known ? QVariant(int(alignment)) : QVariant();
    const QVariant idValue = column == 0 ? QVariant(itemId) : QVariant();
    QTableWidgetItem *placed = grid->item(row, column);
    if (m_refillReusesCells && placed) {
        auto *cell = dynamic_cast<MyTableWidgetItem *>(placed);
        if (cell && cell->refill(datafile, text, sortValue, field.key, alignmentValue, idValue))
            return;
    } else if (auto *existing = dynamic_cast<CTableWidgetItem *>(placed)) {
        existing->setItemText(text);
        existing->setData(GridRoles::SortValue, sortValue);
        existing->setData(GridRoles::FieldKey, field.key);
        if (column == 0)
            existing->setData(GridRoles::ItemId, itemId);
        return;
    }
    // A spare cell of an earlier fill, or a new one; either is given its values before it is
    // placed, so nothing is reported cell by cell.
    MyTableWidgetItem *item = m_refillReusesCells ? grid->takeSpareCell() : nullptr;
    if (!item) {
        item = new MyTableWidgetItem(datafile, 0);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    item->refill(datafile, text, sortValue, field.key, alignmentValue, idValue);
    grid->setItem(row, column, item);
}
