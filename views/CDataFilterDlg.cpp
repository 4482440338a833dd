/*
 * Edits the named filters of a document in place: the list on the right chooses a filter, the tree
 * shows its conditions, and the row of boxes below builds or changes one condition. Choosing a
 * filter refills the tree, and choosing a condition loads it into the boxes. Add, Apply and Delete
 * write straight into the document's filter list and then refill what is shown, so Done only
 * closes the window. Filters and conditions are found by position, so the list and tree must be
 * refilled after every change to the stored lists.
 */
#include "CDataFilterDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeTreeWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "Translation.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

using D = CDataFile;

// Rows of the filter list before the named filters; row r is filter id r.
constexpr int kFirstNamedRow = 2;
// The compare box's first choice, "Contains".
constexpr int kDefaultCompareIndex = 2;
// Add's insertion position when no condition is current: after the last one.
constexpr int kAppendPosition = 1000;

constexpr int kDoneWidth = 80;
constexpr int kDoneHeight = 22;
// Measured from the widget's bottom edge to the button's top: at height 600 the button starts at
// 570 and ends at 592.
constexpr int kDoneBottomOffset = 30;

// Style roles of the editor's widgets.
constexpr int kListRole = 17;
constexpr int kCheckRole = 18;

// The comparison signs read the same in every language.
bool isComparisonSign(const QString &label)
{
    return label == QLatin1String(">") || label == QLatin1String(">=") || label == QLatin1String("<")
           || label == QLatin1String("<=");
}

// An index outside the table gives an empty label, since value() returns an empty string there.
QString compareLabel(int index)
{
    const QString label = D::filterOpTexts().value(index);
    return isComparisonSign(label) ? label : translateText(label);
}

QString logicLabel(int index)
{
    return translateText(D::filterLogicTexts().value(index));
}

// The combo index a stored code is shown at; codes the box cannot show fall back to index 0.
int logicIndex(int code)
{
    // Undoes the + 1 of conditionFromEditor: the choice at index 2 is stored as code 3 and shown
    // at index 2 again.
    return code >= D::FL_OR_NOT && code <= D::FL_AND_NOT ? code - 1 : 0;
}

int compareIndex(int op)
{
    // Same shift as for the logic codes: "Contains" at index 2 is stored as op 3.
    return op >= D::FO_NOT_EQUAL && op <= D::FO_ENDS_WITH ? op - 1 : 0;
}

bool isListedFieldType(int type)
{
    // Fields of these types are left out of the field box, so a position in the box is not a
    // position in the document's header.
    return type != D::FT_NONE5 && type != D::FT_IMAGELIST && type != D::FT_ICON && type != D::FT_12;
}

} // namespace

// Creates and fills all the widgets before connecting any signal, so filling the boxes runs none
// of the slots. The first fill of the filter list comes last, when both lists exist and are
// connected.
CDataFilterDlg::CDataFilterDlg(CDataFile *document_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent), document(document_), settings(settings_)
{
    resize(800, 600);
    const QString prefix = QStringLiteral("CDataFilterDlg");

    conditionTree = new AweasomeTreeWidget(settings, prefix, this);
    conditionTree->setGeometry(10, 10, 550, 460);
    conditionTree->setColumnCount(1);
    conditionTree->header()->hide();

    filterList = new AweasomeListWidget(settings, prefix, this);
    filterList->setMovement(QListView::Static);
    filterList->setFlow(QListView::TopToBottom);
    filterList->setViewMode(QListView::ListMode);
    filterList->setSelectionMode(QAbstractItemView::SingleSelection);
    filterList->setGeometry(590, 10, 200, 460);

    auto button = [this](const char *text, int x, int y, int w) {
        auto *b = new QPushButton(translateText(QString::fromLatin1(text)), this);
        b->setGeometry(x, y, w, 22);
        return b;
    };
    newButton = button("New", 590, 475, 65);
    deleteFilterButton = button("Delete", 658, 475, 65);
    renameButton = button("Rename", 726, 475, 65);
    deleteConditionButton = button("Delete", 10, 475, 100);

    logicCombo = new AweasomeComboBox(false, prefix, settings, this);
    logicCombo->setGeometry(10, 510, 100, 22);
    // The order must stay that of the text table, because a stored logic code is the box index
    // plus 1.
    for (int i = 0; i < D::filterLogicTexts().size(); ++i)
        logicCombo->addItem(logicLabel(i));

    fieldCombo = new AweasomeComboBox(false, prefix, settings, this);
    fieldCombo->setGeometry(120, 510, 150, 22);
    if (document) {
        const QList<D::sheaderdata> &header = document->doc.docHeader;
        for (int i = 0; i < header.size(); ++i) {
            // Each entry carries its header index as data. If header field 1 is skipped, field 2
            // stands at box position 1 but still carries 2, which is what a condition stores.
            if (isListedFieldType(header.at(i).type))
                fieldCombo->addItem(header.at(i).caption, i);
        }
    }

    compareCombo = new AweasomeComboBox(false, prefix, settings, this);
    compareCombo->setGeometry(280, 510, 150, 22);
    for (int i = 0; i < D::filterOpTexts().size(); ++i)
        compareCombo->addItem(compareLabel(i));
    // Needed after the filling, since the first item added to an empty combo box becomes the
    // current one.
    compareCombo->setCurrentIndex(kDefaultCompareIndex);

    valueEdit = new QLineEdit(this);
    valueEdit->setGeometry(440, 510, 240, 22);

    caseCheck = new AweasomeCheckBox(translateText(QStringLiteral("Case Sensitive")), this);
    caseCheck->setGeometry(440, 535, 150, 22);

    applyButton = button("Apply", 690, 510, 100);
    addButton = button("Add", 690, 540, 100);
    doneButton = button("Done", 0, 0, kDoneWidth);
    // Qt holds back the resize event of a hidden widget until it is shown, so the button gets its
    // first place here.
    placeDoneButton();

    // Without settings or a style in them, the widgets keep the plain Qt look.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(conditionTree, kListRole);
        style->applyStyleSheet(filterList, kListRole);
        for (QPushButton *b : {newButton, deleteFilterButton, renameButton, deleteConditionButton, applyButton, addButton})
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
        for (AweasomeComboBox *c : {logicCombo, fieldCombo, compareCombo})
            style->applyStyleSheet(c, CAppStyle::choiceListRole);
        style->applyStyleSheet(valueEdit, CAppStyle::entryRole);
        style->applyStyleSheet(caseCheck, kCheckRole);
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);
    }
    for (AweasomeComboBox *c : {logicCombo, fieldCombo, compareCombo})
        c->updateStyleSheet();

    connect(doneButton, &QPushButton::clicked, this, &CDataFilterDlg::OnExit);
    connect(conditionTree, &QTreeWidget::currentItemChanged, this, &CDataFilterDlg::OnItemChanged);
    connect(filterList, &QListWidget::itemSelectionChanged, this, &CDataFilterDlg::OnFilterItemChanged);
    connect(newButton, &QPushButton::clicked, this, &CDataFilterDlg::OnNew);
    connect(renameButton, &QPushButton::clicked, this, &CDataFilterDlg::OnRenameFolter);
    connect(deleteFilterButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelete);
    connect(addButton, &QPushButton::clicked, this, &CDataFilterDlg::OnAddElem);
    connect(deleteConditionButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelElem);
    connect(applyButton, &QPushButton::clicked, this, &CDataFilterDlg::OnUpdateElem);
    // Notes that the user picked a logic, which OnUpdateElem needs to know. A stored code the box
    // cannot show appears as index 0, and Apply would otherwise overwrite it with that. Changes
    // made while a condition is being loaded do not count.
    connect(logicCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!m_loadingCondition)
            m_logicChosen = true;
    });

    fillFilterList(0);
}

// Builds one tree row, such as "Year" > "1990" with the quotes included. The first condition shows
// no logic word, as nothing precedes it to be joined with. A field index outside the header gives
// an empty caption in the quotes instead of failing.
QString CDataFilterDlg::conditionText(const CDataFile *document, const D::sFormulaElement &condition, bool first)
{
    QString text;
    if (!first)
        text += logicLabel(logicIndex(condition.logic)) + QLatin1Char(' ');
    QString caption;
    if (document && condition.fieldIndex >= 0 && condition.fieldIndex < document->doc.docHeader.size())
        caption = document->doc.docHeader.at(condition.fieldIndex).caption;
    text += QLatin1Char('"') + caption + QLatin1String("\" ");
    text += compareLabel(compareIndex(condition.op)) + QLatin1Char(' ');
    text += QLatin1Char('"') + condition.value + QLatin1Char('"');
    return text;
}

// Null for None and Search (rows 0 and 1 give n = -2 and -1), for no current row and for no
// document; row 3 gives filter 1. The pointer leads into the document's own list, so edits through
// it are lasting, and it must be fetched again after filters are added or removed.
D::sFilter *CDataFilterDlg::chosenFilter() const
{
    const int n = filterList->currentRow() - kFirstNamedRow;
    if (!document || n < 0 || n >= document->doc.filters.size())
        return nullptr;
    return &document->doc.filters[n];
}

// Gives the current row's position in the filter's conditions, or -1. The range is checked against
// the filter passed in, because the tree can still show another filter's rows while the list is
// changing. A null filter also gives -1, so callers that test the index need no separate test of
// the filter.
int CDataFilterDlg::currentCondition(const D::sFilter *filter) const
{
    const QTreeWidgetItem *item = conditionTree->currentItem();
    if (!filter || !item)
        return -1;
    bool ok = false;
    const int i = item->data(0, Qt::UserRole).toInt(&ok);
    return ok && i >= 0 && i < filter->conditions.size() ? i : -1;
}

// Call it after the document's filters have changed: rows are made in their order, and
// chosenFilter relies on row minus 2 being the filter's index.
void CDataFilterDlg::fillFilterList(int currentRow)
{
    filterList->clear();
    filterList->addItem(translateText(QStringLiteral("None")));
    filterList->addItem(translateText(QStringLiteral("Search")));
    if (document) {
        for (const D::sFilter &f : qAsConst(document->doc.filters))
            filterList->addItem(f.name);
    }
    filterList->setCurrentRow(currentRow);
    // The selection signal refills the tree; an unchanged selection would not send it.
    fillTree();
}

void CDataFilterDlg::fillTree()
{
    conditionTree->clear();
    if (const D::sFilter *filter = chosenFilter()) {
        for (int i = 0; i < filter->conditions.size(); ++i) {
            auto *item = new QTreeWidgetItem(conditionTree);
            item->setText(0, conditionText(document, filter->conditions.at(i), i == 0));
            // The condition's index, which currentCondition reads back; it holds only until the
            // conditions change, hence the refill after each edit.
            item->setData(0, Qt::UserRole, i);
        }
    }
    // Each refill starts without a current condition, so a following Add appends.
    conditionTree->setCurrentItem(nullptr);
    // Called directly, since setting no current item sends no signal when there was none before.
    updateButtons();
}

// New stays enabled throughout, as it needs no chosen filter. Apply and the condition's Delete
// need a current condition as well as a named filter.
void CDataFilterDlg::updateButtons()
{
    const bool named = filterList->currentRow() >= kFirstNamedRow;
    const bool condition = named && conditionTree->currentItem();
    deleteFilterButton->setEnabled(named);
    renameButton->setEnabled(named);
    addButton->setEnabled(named);
    applyButton->setEnabled(condition);
    deleteConditionButton->setEnabled(condition);
}

// Builds a condition from the boxes without touching the document; Add stores it whole, Apply
// takes it over member by member.
D::sFormulaElement CDataFilterDlg::conditionFromEditor() const
{
    D::sFormulaElement c;
    // With an empty field box this is 0, which would name the header's first field, so both
    // callers check the box's count before using it.
    c.fieldIndex = fieldCombo->currentData().toInt();
    c.op = compareCombo->currentIndex() + 1;
    c.logic = logicCombo->currentIndex() + 1;
    c.value = valueEdit->text();
    // Folded whether or not a search is active now: the condition outlives this moment, and
    // a later search with folding on compares against the folded copy.
    c.setValue(c.value);
    c.caseSensitive = caseCheck->isChecked();
    return c;
}

// Closes the window that holds this widget, not the widget itself; without a parent, nothing
// happens.
void CDataFilterDlg::OnExit()
{
    if (QWidget *w = parentWidget())
        w->close();
}

// Loads the newly current condition into the boxes. With none current the boxes keep their
// contents, so after an Add or Apply the same entries can serve for the next condition.
void CDataFilterDlg::OnItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    const D::sFilter *filter = chosenFilter();
    const int i = current ? currentCondition(filter) : -1;
    if (i >= 0) {
        const D::sFormulaElement &c = filter->conditions.at(i);
        // Keeps the setCurrentIndex on the logic box below from passing for a choice by the user.
        m_loadingCondition = true;
        // A field the box does not list keeps the box's previous choice.
        const int field = fieldCombo->findData(c.fieldIndex);
        if (field >= 0)
            fieldCombo->setCurrentIndex(field);
        compareCombo->setCurrentIndex(compareIndex(c.op));
        logicCombo->setCurrentIndex(logicIndex(c.logic));
        valueEdit->setText(c.value);
        caseCheck->setChecked(c.caseSensitive);
        m_loadingCondition = false;
    }
    // A logic picked while another condition was current must not be written into this one.
    m_logicChosen = false;
    updateButtons();
}

void CDataFilterDlg::OnFilterItemChanged()
{
    fillTree();
}

// Appends an empty filter; a nonzero answer or an empty name leaves everything as it was. With two
// filters present the new one gets index 2 and row 2 + 3 - 1 = 4.
void CDataFilterDlg::OnNew()
{
    QString name;
    if (askNewFilterName(settings, &name, this) != 0 || name.isEmpty() || !document)
        return;
    D::sFilter filter;
    filter.name = name;
    document->doc.filters.append(filter);
    // The new filter is the one chosen, so that its conditions can be added at once.
    fillFilterList(kFirstNamedRow + document->doc.filters.size() - 1);
}

void CDataFilterDlg::OnRenameFolter()
{
    D::sFilter *filter = chosenFilter();
    if (!filter)
        return;
    // Remembered because the refill clears the list and loses the current row.
    const int row = filterList->currentRow();
    QString name = filter->name;
    if (askNewName(settings, &name, this) != 0 || name.isEmpty())
        return;
    filter->name = name;
    fillFilterList(row);
}

void CDataFilterDlg::OnDelete()
{
    if (!chosenFilter())
        return;
    // Taken before the list is cleared, which leaves no current row to work it out from. The test
    // above has made sure that the document exists and n is in range.
    const int n = filterList->currentRow() - kFirstNamedRow;
    if (askQuestion(translateText(QStringLiteral("Question")),
                    translateText(QStringLiteral("Do you want to delete selected Filter?")), settings, this)
        != 0)
        return;
    // Emptied first, so that no row still stands for a filter while the stored list gets shorter;
    // the refill then chooses None.
    filterList->clear();
    document->doc.filters.removeAt(n);
    fillFilterList(0);
}

// Inserts after the current condition: with four conditions and number 1 current, the new one
// becomes number 2 and the rest move down. With the last or none current it goes to the end. The
// refill drops the current condition, so further Adds append.
void CDataFilterDlg::OnAddElem()
{
    D::sFilter *filter = chosenFilter();
    if (!filter || fieldCombo->count() == 0)
        return;
    const D::sFormulaElement c = conditionFromEditor();
    const int current = currentCondition(filter);
    const int position = current >= 0 ? current + 1 : kAppendPosition;
    if (position >= filter->conditions.size())
        filter->conditions.append(c);
    else
        filter->conditions.insert(position, c);
    fillTree();
}

void CDataFilterDlg::OnAddGroup()
{
    // Groups can be read, evaluated and saved, but not edited here.
}

// Removes one condition after asking. When the first goes, the next is shown without its logic
// word but keeps its stored logic code.
void CDataFilterDlg::OnDelElem()
{
    D::sFilter *filter = chosenFilter();
    const int i = currentCondition(filter);
    if (i < 0)
        return;
    if (askQuestion(translateText(QStringLiteral("Question")),
                    translateText(QStringLiteral("Do you want to delete selected Equation?")), settings, this)
        != 0)
        return;
    filter->conditions.removeAt(i);
    fillTree();
}

// Changes the current condition member by member instead of replacing it, so that a field or logic
// the user could not or did not choose keeps its stored value.
void CDataFilterDlg::OnUpdateElem()
{
    D::sFilter *filter = chosenFilter();
    const int i = currentCondition(filter);
    if (i < 0)
        return;
    const D::sFormulaElement built = conditionFromEditor();
    D::sFormulaElement &c = filter->conditions[i];
    // Without a listed field there is no choice to write; the stored field stays.
    if (fieldCombo->count() > 0)
        c.fieldIndex = built.fieldIndex;
    c.op = built.op;
    if (m_logicChosen)
        c.logic = built.logic;
    c.caseSensitive = built.caseSensitive;
    // The value and its folded copy must change together, or a folding search would go on
    // comparing with the old text.
    c.value = built.value;
    c.foldedValue = built.foldedValue;
    fillTree();
}

void CDataFilterDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&painter, this, 0, false);
}

void CDataFilterDlg::resizeEvent(QResizeEvent *event)
{
    placeDoneButton();
    dialogResizedHook(this, event);
}

// Centres the button along the bottom edge: at 800 by 600 it stands at x = (800 - 80) / 2 = 360
// and y = 570.
void CDataFilterDlg::placeDoneButton()
{
    if (doneButton)
        doneButton->setGeometry((width() - kDoneWidth) / 2, height() - kDoneBottomOffset, kDoneWidth, kDoneHeight);
}
