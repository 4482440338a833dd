// Search as you type: every edit of the ribbon's search box becomes the document's Search
// filter at once, and the views are refilled only once the typing pauses. The "Search
// Settings" dialog chooses the fields searched and the comparison.
#include "CCollector.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "BoxWidgets.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CInfoDlg.h"
#include "CInfoDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CTab.h"
#include "PlatformMemory.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "Translation.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimerEvent>

#include <memory>

using D = CDataFile;

namespace {

const QString kSearchedString = QStringLiteral("searchedString");
const QString kCollectorSearchIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");
const QString kFieldIdKey = QStringLiteral("fastSearchParam.fieldid");
const QString kOpKey = QStringLiteral("fastSearchParam.op");
// Joins the keys of a search over several fields in "fastSearchParam.fieldid".
const QString kKeySeparator = QStringLiteral("[,]");

// The search settings of two property maps agree. The searched text is left out: it follows
// the search box, whose typing never marks the collection changed; a key one map lacks
// counts as empty.
bool sameSearchSettings(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    QSet<QString> keys;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it)
        keys.insert(it.key());
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        keys.insert(it.key());
    keys.remove(kSearchedString);
    for (const QString &key : qAsConst(keys)) {
        if (a.value(key) != b.value(key))
            return false;
    }
    return true;
}

// Folding every text for a diacritic-free search is dearer, so typing gets a longer pause.
const int kSearchDelayMs = 500;
const int kFoldedSearchDelayMs = 1000;
const int kDialogWidth = 400;
// Marks the dialog for the application sheets' rules of its combo box.
const char *const kDialogProperty = "dlg_2133332";
const QString kCollectorSearchComboSelector = QStringLiteral("ZT CCollector CInfoDlgWin[dlg_2133332=true] CInfoDlg");
const int kListRole = 12;
const int kButtonRole = 2;

// The comparison list of the dialog in list order; its code is the position + 1. The symbol
// entries are shown as they stand, the others translated.
struct Comparison
{
    const char *text;
    bool translated;
};
const Comparison kComparisons[] = {
    {"Equal", true}, {"Not Equal", true}, {"Contains", true}, {"Not Contains", true}, {">", false},
    {">=", false},   {"<", false},        {"<=", false},      {"Starts with", true}, {"Ends with", true},
};
const int kComparisonCount = int(sizeof kComparisons / sizeof kComparisons[0]);

int comboIndexOfCode(int code)
{
    return code >= 2 && code <= kComparisonCount ? code - 1 : 0;
}

int codeOfComboIndex(int index)
{
    return index >= 1 && index < kComparisonCount ? index + 1 : 1;
}

// Image List, Icon and the types 5 and 12 have no text to search.
bool isSearchableType(int type)
{
    switch (type) {
    case D::FT_NUMBER:
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
    case D::FT_TAGS:
    case D::FT_RATING:
    case D::FT_AUTHORS:
    case D::FT_FORMULA:
    case D::FT_LOCATION:
    case D::FT_TIME:
        return true;
    default:
        return false;
    }
}

bool propertySet(const QMap<QString, QString> &props, const QString &key)
{
    const auto it = props.constFind(key);
    return it != props.constEnd() && !it.value().isEmpty();
}

void setItemChecked(CheckboxListWidgetItem *item, bool checked)
{
    item->setLocked(false);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked, false);
    item->setLocked(true);
}

} // namespace

void CCollector::slotOnSearch(QString val)
{
    doc->props[kSearchedString] = val;
    const bool folding = propertySet(doc->props, kCollectorSearchIgnoreDiaeresis);
    if (!val.isEmpty()) {
        fastSearchParam.value = val;
        if (folding)
            fastSearchParam.setValue(val);
        else
            fastSearchParam.foldedValue = val;
        QVector<D::sFormulaElement> &conditions = datafile->searchFilter.conditions;
        conditions.clear();
        if (fastSearchParam.extraTexts.isEmpty()) {
            conditions.append(fastSearchParam);
        } else {
            for (const QString &key : qAsConst(fastSearchParam.extraTexts)) {
                D::sFormulaElement c;
                c.logic = fastSearchParam.logic;
                c.op = fastSearchParam.op;
                c.value = fastSearchParam.value;
                c.foldedValue = fastSearchParam.foldedValue;
                c.caseSensitive = fastSearchParam.caseSensitive;
                // A key the document no longer has stays a condition that matches nothing.
                c.fieldIndex = datafile->headerIndexByKey(key);
                conditions.append(c);
            }
        }
        datafile->filterId = 1;
    } else {
        datafile->filterId = 0;
    }
    searchFocus = true;
    if (searchTimerId != -1)
        killTimer(searchTimerId);
    searchTimerId = startTimer(folding ? kFoldedSearchDelayMs : kSearchDelayMs, Qt::CoarseTimer);
    // The focus stays in the search box while the user types.
    updateControlStatus(false, true);
}

void CCollector::timerEvent(QTimerEvent *event)
{
    if (searchTimerId == -1 || event->timerId() != searchTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(searchTimerId);
    searchTimerId = -1;

    // Only a folded search is slow enough to show progress; its text stays untranslated.
    const bool slow = datafile->searchFoldingApplies();
    refillViews(true, slow, slow ? QStringLiteral("Searching...") : QString(""));
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (catList && grid && grid->rowCount() == 0)
        catList->OnItemChanged(nullptr, 0);
    selectAfterListChange();
    // The cards are drawn from the grid's rows: they show the search only once rebuilt.
    if (cardViewShown())
        OnThumb();
    if (catList)
        catList->buildCategoryMenu(datafile);
    showCurrentItem(false);
    // The refill's working lists (a slot a row, shown and parked) are free again; their pages
    // go back, so that a search keeps only the rows it parks, and a cleared one nothing.
    PlatformMemory::releaseFreedMemory();
    if (searchFocus) {
        searchFocus = false;
        if (ribbon && ribbon->searchBox())
            ribbon->searchBox()->textField()->setFocus();
    }
}

bool CCollector::selectFirsItem()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || grid->rowCount() == 0)
        return false;
    // The row shown on top, which a sorted grid keeps as its first row.
    const int position = recordOfGridRow(grid->verticalHeader()->logicalIndex(0));
    if (position < 0)
        return false;
    onSelectItem(position);
    return true;
}

void CCollector::slotOnSearchSetting()
{
    const auto fieldText = [this] {
        return fastSearchParam.extraTexts.isEmpty() ? QString::number(fastSearchParam.fieldIndex)
                                                    : fastSearchParam.extraTexts.join(kKeySeparator);
    };
    // Only what the dialog leaves different marks the collection changed. A search key the
    // collection lacks stands for the search as it is set now, before and after.
    const QString fieldNow = fieldText();
    const QString opNow = QString::number(fastSearchParam.op);
    const auto settled = [&fieldNow, &opNow](QMap<QString, QString> props) {
        if (!props.contains(kFieldIdKey))
            props.insert(kFieldIdKey, fieldNow);
        if (!props.contains(kOpKey))
            props.insert(kOpKey, opNow);
        return props;
    };
    const QMap<QString, QString> before = settled(doc->props);
    const auto markIfChanged = [this, &before, &settled] {
        // The settings choose what a search compares, never what an item shows.
        if (!sameSearchSettings(before, settled(doc->props)))
            datafile->modified.setKeepingItems();
    };

    QStringList keys;
    D::FILTERS_OP op = D::FO_CONTAINS;
    const bool hadDiaeresis = doc->props.contains(kCollectorSearchIgnoreDiaeresis);
    const QString diaeresisBefore = doc->props.value(kCollectorSearchIgnoreDiaeresis);
    if (slotSearchSetting(keys, op) != 0) {
        // Cancel (or the window's close) takes back the diaeresis tick, which the box wrote
        // into the collection as it was ticked.
        if (hadDiaeresis)
            doc->props.insert(kCollectorSearchIgnoreDiaeresis, diaeresisBefore);
        else
            doc->props.remove(kCollectorSearchIgnoreDiaeresis);
        markIfChanged();
        return;
    }

    if (keys.isEmpty()) {
        fastSearchParam.fieldIndex = 0;
        fastSearchParam.extraTexts.clear();
    } else if (keys.size() == 1) {
        fastSearchParam.extraTexts.clear();
        fastSearchParam.fieldIndex = qMax(0, datafile->headerIndexByKey(keys.first()));
    } else {
        fastSearchParam.fieldIndex = 0;
        fastSearchParam.extraTexts = keys;
    }
    fastSearchParam.op = op;

    doc->props[kFieldIdKey] = fieldText();
    doc->props[kOpKey] = QString::number(fastSearchParam.op);

    const AweasomeFastSearch *box = ribbon ? ribbon->searchBox() : nullptr;
    slotOnSearch(box ? box->textField()->text() : QString(""));
    markIfChanged();
}

int CCollector::slotSearchSetting(QStringList &fieldId, CDataFile::FILTERS_OP &op)
{
    // A key the document lacks leaves the current value: reading it as 0 would make the
    // comparison code 0, which no condition knows and which lets every record through.
    const auto fieldIdIt = doc->props.constFind(kFieldIdKey);
    if (fieldIdIt != doc->props.constEnd()) {
        if (fieldIdIt.value().contains(kKeySeparator)) {
            fastSearchParam.fieldIndex = 0;
            fastSearchParam.extraTexts = fieldIdIt.value().split(kKeySeparator);
        } else {
            fastSearchParam.extraTexts.clear();
            fastSearchParam.fieldIndex = fieldIdIt.value().toInt();
        }
    }
    const auto opIt = doc->props.constFind(kOpKey);
    if (opIt != doc->props.constEnd())
        fastSearchParam.op = opIt.value().toInt();

    std::unique_ptr<CInfoDlgWin> win(new CInfoDlgWin(settings, this, 1, kDialogWidth));
    win->setProperty(kDialogProperty, true);
    win->setWindowTitle(translateText(QStringLiteral("Search Settings")));
    CInfoDlg *body = win->body;
    body->label->setGeometry(20, 5, 380, 40);
    body->label->setAlignment(Qt::AlignVCenter);
    body->label->setText(translateText(QStringLiteral("Field (s):")));

    auto *list = new CheckBoxCEListWidget(settings, QStringLiteral("CInfoDlg"), body);
    list->setGeometry(185, 10, 200, 175);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    applyRole(list, settings, kListRole);
    searchFieldList = list;

    QPushButton *all = createBoxButton(translateText(QStringLiteral("All")), 70, 25, kButtonRole, settings, body, this,
                                       SLOT(OnClearSelSearchFiled()));
    all->move(15, 70);
    all->setProperty("capitalizeBtnText", true);
    QPushButton *none = createBoxButton(translateText(QStringLiteral("None")), 70, 25, kButtonRole, settings, body,
                                        this, SLOT(OnSelAllSearchFiled()));
    none->move(95, 70);
    none->setProperty("capitalizeBtnText", true);

    auto *combo = new AweasomeComboBox(false, kCollectorSearchComboSelector, settings, body);
    combo->setGeometry(15, 40, 150, 22);
    applyRole(combo, settings, CAppStyle::choiceListRole);
    combo->updateStyleSheet();
    for (const Comparison &c : kComparisons)
        combo->addItem(c.translated ? translateText(QString::fromLatin1(c.text)) : QString::fromLatin1(c.text));
    combo->setCurrentIndex(comboIndexOfCode(fastSearchParam.op));

    auto *diaeresis = new AweasomeCheckBox(kCollectorSearchIgnoreDiaeresis, body);
    diaeresis->setGeometry(15, 120, 150, 25);
    diaeresis->setChecked(doc->props.value(kCollectorSearchIgnoreDiaeresis).toInt() != 0);
    // The collection keeps the tick however it changes: a mouse press emits only the kit's own
    // clicked signal and a key only the base's, and the base's alone, connected here before,
    // lost every tick made with the mouse.
    connect(diaeresis, &QAbstractButton::toggled, this, &CCollector::ignoreDiaeresisChecked);

    CheckboxListWidgetItem *singleFieldEntry = nullptr;
    for (int i = 0; i < doc->docHeader.size(); ++i) {
        const D::sheaderdata &h = doc->docHeader.at(i);
        if (!isSearchableType(h.type))
            continue;
        auto *item = new CheckboxListWidgetItem(h.caption);
        item->setData(Qt::ToolTipRole, h.key);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        setItemChecked(item, fastSearchParam.extraTexts.contains(h.key));
        if (i == fastSearchParam.fieldIndex)
            singleFieldEntry = item;
        list->addCheckItem(item, false);
    }
    if (fastSearchParam.extraTexts.isEmpty() && list->count() > 0) {
        auto *first = static_cast<CheckboxListWidgetItem *>(list->item(0));
        setItemChecked(singleFieldEntry ? singleFieldEntry : first, true);
    }

    const int result = win->runModal(QStringLiteral("searchSettings"));
    // Emptied whatever the answer; after OK the search that follows sets it again.
    doc->props[kSearchedString] = QString("");

    fieldId.clear();
    for (int i = 0; i < list->count(); ++i) {
        const auto *item = static_cast<CheckboxListWidgetItem *>(list->item(i));
        if (item->isChecked())
            fieldId << item->data(Qt::ToolTipRole).toString();
    }
    op = D::FILTERS_OP(codeOfComboIndex(combo->currentIndex()));
    win.reset();
    searchFieldList = nullptr;
    return result;
}

void CCollector::OnClearSelSearchFiled()
{
    if (searchFieldList)
        searchFieldList->setAllChecked(true, false);
}

void CCollector::OnSelAllSearchFiled()
{
    if (searchFieldList)
        searchFieldList->setAllChecked(false, false);
}

void CCollector::ignoreDiaeresisChecked(bool checked)
{
    doc->props[kCollectorSearchIgnoreDiaeresis] = checked ? QStringLiteral("1") : QString("");
}
