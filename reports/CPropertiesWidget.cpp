/*
 * Shows a list of property rows as a table and carries the edits made there back into the row
 * objects. setItems empties the old table, then buildEditor gives each row a text cell, a button
 * or a combo box according to its kind. Typed text arrives in OnItemsChanged through the table's
 * itemChanged, while buttons and combo boxes reach OnItemsActions through a signal of their row;
 * both ways end in one dataChanged. Color and font rows open a modal dialog on the way, during
 * which the table may be refilled.
 */
#include "CPropertiesWidget.h"

#include "AweasomeComboBox.h"
#include "AweasomeTableWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CColorDialog.h"
#include "CPWItem.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyleOption>

namespace {
constexpr int kRowHeight = 22;
const char *const kPropertiesWidgetComboPrefix = "CPropertiesWidget";

// The alignment choice's entries in order, and the Qt flags each one stands for.
const int kAlignmentFlags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

// The comparison is exact, so combined flags match no entry: AlignRight | AlignVCenter gives 0,
// and the choice then shows Left.
int alignmentEntry(int flags)
{
    for (int i = 0; i < 3; ++i) {
        if (kAlignmentFlags[i] == flags)
            return i;
    }
    return 0;
}

// Disconnecting first keeps the widget silent during the time between this call and its deferred
// deletion. Null is accepted, because a row has at most one of its two editors.
void releaseWidget(QWidget *w)
{
    if (!w)
        return;
    w->disconnect();
    w->hide();
    w->deleteLater();
}
} // namespace

CPropertiesWidget::CPropertiesWidget(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , doc(doc)
    , settings(settings)
{
    table = new AweasomeTableWidget(settings, QStringLiteral("CPropertiesWidget"), this);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The columns must exist before clearItems runs below: a header item for a column outside the
    // count is not stored.
    table->setColumnCount(2);
    table->setRowCount(0);
    table->verticalHeader()->hide();
    // The style's smallest row would otherwise overrule the rows' own height.
    table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    clearItems();
}

CPropertiesWidget::~CPropertiesWidget()
{
    // The table is a child widget and still alive here, so it can be reset and the rows released
    // before the base class destroys it.
    clearItems();
}

void CPropertiesWidget::clearItems()
{
    resetTable({});
}

void CPropertiesWidget::resetTable(const QList<CPWItem *> &keep)
{
    // Clearing and refilling must not count as edits. The connection stays off until setItems has
    // filled the table again; in the constructor there is none yet and the call does nothing.
    disconnect(table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);

    const QSet<CPWItem *> kept(keep.begin(), keep.end());
    QSet<CPWItem *> released;
    for (CPWItem *row : qAsConst(items)) {
        if (!row)
            continue;
        releaseWidget(row->button);
        releaseWidget(row->combo);
        row->button = nullptr;
        row->combo = nullptr;
        // Kept rows are cut off too. buildEditor connects itemButtonClicked anew, and a second
        // connection would run OnItemsActions twice for one edit.
        row->disconnect(this);
        // A row listed twice is released once.
        if (!kept.contains(row) && !released.contains(row)) {
            released.insert(row);
            row->deleteLater();
        }
    }
    items.clear();

    table->clear();
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(translateText(QStringLiteral("Property"))));
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(translateText(QStringLiteral("Value"))));
    table->setRowCount(0);
}

// The list is taken by value, so even `items` itself may be passed: resetTable clears the member,
// not this copy.
void CPropertiesWidget::setItems(QList<CPWItem *> rows)
{
    resetTable(rows);
    items = rows;
    table->setRowCount(items.size());
    for (int i = 0; i < items.size(); ++i) {
        CPWItem *row = items.at(i);
        table->setRowHeight(i, kRowHeight);
        // A null row still takes its line, with an empty label and no editor, so that table row i
        // stays items.at(i), which OnItemsChanged relies on.
        auto *label = new QTableWidgetItem(row ? row->name : QString());
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(i, 0, label);
        if (row)
            buildEditor(row, i);
    }
    // Connected last, so that the cells set above do not emit dataChanged.
    connect(table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
}

void CPropertiesWidget::buildEditor(CPWItem *row, int position)
{
    // Left over from an earlier showing elsewhere.
    releaseWidget(row->button);
    releaseWidget(row->combo);
    row->button = nullptr;
    row->combo = nullptr;

    switch (row->kind) {
    case CPWItem::Text: {
        auto *cell = new QTableWidgetItem(row->value);
        cell->setFlags(Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(position, 1, cell);
        break;
    }
    case CPWItem::Color:
    case CPWItem::Font: {
        auto *button = new QPushButton(QStringLiteral("..."));
        row->button = button;
        // The click goes to the row first, and this widget listens to the row, because
        // OnItemsActions needs to know which row was used.
        connect(button, &QPushButton::clicked, row, &CPWItem::OnItemButton);
        connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
        table->setCellWidget(position, 1, button);
        break;
    }
    case CPWItem::Alignment:
    case CPWItem::Choice:
    case CPWItem::EditableChoice: {
        // Created without a parent; setCellWidget below hands it to the table.
        auto *combo = new AweasomeComboBox(true, QLatin1String(kPropertiesWidgetComboPrefix), settings, nullptr);
        row->combo = combo;
        if (row->kind == CPWItem::Alignment) {
            combo->addItems({translateText(QStringLiteral("Left")), translateText(QStringLiteral("Center")),
                             translateText(QStringLiteral("Right"))});
        } else {
            combo->addItems(row->choices);
        }
        if (settings && settings->appstyle)
            settings->appstyle->applyStyleSheet(combo, CAppStyle::choiceListRole);
        combo->updateStyleSheet();
        // The editor shows the value before anything listens, so building emits nothing.
        if (row->kind == CPWItem::Alignment) {
            combo->setCurrentIndex(alignmentEntry(row->alignment));
        } else {
            // An index outside the choices shows the first one. With 3 choices and index 7, entry
            // 0 is shown while row->index stays 7 until the next edit.
            const bool inRange = row->index >= 0 && row->index < row->choices.size();
            combo->setCurrentIndex(inRange ? row->index : 0);
            if (row->kind == CPWItem::EditableChoice) {
                // The order matters: setEditText has no effect on a combo box that is not
                // editable, and a later index change would replace the text. The text need not be
                // one of the choices.
                combo->setEditable(true);
                combo->setEditText(row->value);
            }
        }
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), row, &CPWItem::OnItemCombo);
        connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
        table->setCellWidget(position, 1, combo);
        break;
    }
    default:
        break;
    }
}

// The argument is not used: every Text row is read again from its cell, which is why
// OnItemsActions can pass null.
void CPropertiesWidget::OnItemsChanged(QTableWidgetItem *)
{
    for (int i = 0; i < items.size(); ++i) {
        CPWItem *row = items.at(i);
        if (!row || row->kind != CPWItem::Text)
            continue;
        if (QTableWidgetItem *cell = table->item(i, 1))
            row->value = cell->text();
    }
    // Must stay the last step, since the owner may replace `items` while this is being delivered.
    emit dataChanged();
}

void CPropertiesWidget::OnItemsActions(CPWItem *row)
{
    // A row that has left the table is not dereferenced, but the owner is still notified.
    if (!row || !items.contains(row)) {
        OnItemsChanged(nullptr);
        return;
    }
    switch (row->kind) {
    case CPWItem::Color:
        runColorDialog(row);
        break;
    case CPWItem::Font:
        runFontDialog(row);
        break;
    case CPWItem::Alignment:
        if (row->combo) {
            const int entry = row->combo->currentIndex();
            // A combo box without a current entry reports -1, which becomes Left here and entry 0
            // for a Choice row.
            row->alignment = entry >= 0 && entry < 3 ? kAlignmentFlags[entry] : int(Qt::AlignLeft);
        }
        break;
    case CPWItem::Choice:
        if (row->combo) {
            const int entry = row->combo->currentIndex();
            row->index = entry >= 0 && entry < row->combo->count() ? entry : 0;
        }
        break;
    case CPWItem::EditableChoice:
        if (row->combo)
            row->value = row->combo->currentText();
        break;
    default:
        break;
    }
    // After a dialog `row` may already be deleted, so nothing from here on may use it. A cancelled
    // dialog comes through here as well and also emits dataChanged.
    OnItemsChanged(nullptr);
}

void CPropertiesWidget::runColorDialog(CPWItem *row)
{
    // The row may be released while the dialog's own loop runs (a refill from a timer).
    QPointer<CPWItem> guard(row);
    // The dialog has no parent, so the delete at the end is what frees it.
    auto *dlg = new CColorDialog(settings, true, nullptr);
    dlg->slotSetColor(row->color);
    dlg->slotUpdate();
    dlg->setWindowModality(Qt::ApplicationModal);
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    // Mode -1: cancelled, or closed without a choice.
    if (guard && dlg->ground.mode != -1)
        guard->color = dlg->ground.color.toRgb(); // comparable with the owner's colours
    dlg->hide();
    delete dlg;
}

void CPropertiesWidget::runFontDialog(CPWItem *row)
{
    QPointer<CPWItem> guard(row);
    // The dialog's owner is the third widget up from here. If the chain is shorter, owner is null
    // and the dialog gets no parent.
    QWidget *owner = parentWidget();
    owner = owner ? owner->parentWidget() : nullptr;
    owner = owner ? owner->parentWidget() : nullptr;
    auto *dlg = new CTextDlgWin(doc, settings, owner);
    dlg->body->setTextFont(row->font);
    // The first row of the table decides whether the font row's own text is the sample.
    const CPWItem *first = items.value(0);
    dlg->body->setText(first && !first->value.isEmpty() ? row->value : translateText(QStringLiteral("Text")));
    ModalSeam::exec(dlg, QStringLiteral("text"), dlg->windowTitle());
    // Any result other than 0 leaves the row's font as it was.
    if (guard && dlg->body->result == 0)
        guard->font = dlg->body->textFont();
    delete dlg;
}

void CPropertiesWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // The columns share the width 2 to 3. At w = 300 the table is 295 wide and the columns 115 and
    // 165, which leaves 15 pixels for the frame and the permanent scroll bar.
    table->setGeometry(3, 2, w - 5, height() - 4);
    table->setColumnWidth(0, int(w * 0.4 - 5));
    table->setColumnWidth(1, int(w * 0.6 - 15));
}

// A plain QWidget subclass does not paint a style sheet's background or border by itself; drawing
// PE_Widget does it.
void CPropertiesWidget::paintEvent(QPaintEvent *)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}
