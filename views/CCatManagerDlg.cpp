/*
 * Edits the value list of one Tags field of a document: adds, renames, deletes, moves and sorts
 * its values. The list shows the values in their own order, so a row number is also a value's
 * position, which the handlers rely on. Each edit goes straight into the document and then
 * rebuilds the list through OnCurrentIndexChanged(). Deleting and reordering also shift the
 * positions kept in m_positionMaps, which follow the values present when a field was first shown.
 * Moves and sorts share applyOrder(), and the name checks of add and rename share acceptName().
 */
#include "CCatManagerDlg.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "TagPositions.h"
#include "Translation.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <numeric>

namespace {

using D = CDataFile;

// Longest name Add accepts; Rename allows far less, so renamed values stay short.
constexpr int kAddNameLimit = 128;
constexpr int kRenameNameLimit = 22;
// askNewName's answer for a confirmed empty name.
constexpr int kEmptyNameAnswer = 101;

// Entry i holds i, the order that moves nothing; a count of 0 gives an empty vector.
QVector<int> identityOrder(int count)
{
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

CCatManagerDlg::CCatManagerDlg(CDataFile *document_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent), document(document_), settings(settings_)
{
    resize(250, 510);

    fieldCombo = new AweasomeComboBox(false, QStringLiteral("CCatManagerDlg"), settings, this);
    fieldCombo->setGeometry(10, 10, 230, 22);

    valueList = new AweasomeListWidget(settings, QStringLiteral("CCatManagerDlg"), this);
    valueList->setMovement(QListView::Static);
    valueList->setFlow(QListView::TopToBottom);
    valueList->setViewMode(QListView::ListMode);
    valueList->setSelectionMode(QAbstractItemView::SingleSelection);
    valueList->setGeometry(10, 40, 230, 315);

    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(10, 360, 230, 22);

    auto button = [this](const char *text, int x, int y, int w) {
        auto *b = new QPushButton(translateText(QString::fromLatin1(text)), this);
        b->setGeometry(x, y, w, 20);
        return b;
    };
    addButton = button("Add", 10, 390, 110);
    delButton = button("Del", 130, 390, 110);
    upButton = button("Up", 10, 420, 50);
    downButton = button("Down", 65, 420, 50);
    renameButton = button("Rename Selected", 120, 420, 120);
    azButton = button("A-Z", 10, 450, 50);
    zaButton = button("Z-A", 65, 450, 50);
    okButton = button("Ok", 85, 480, 80);
    cancelButton = button("Cancel", 0, 0, 80);
    cancelButton->hide();

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(fieldCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(valueList, 12);
        style->applyStyleSheet(nameEdit, CAppStyle::entryRole);
        for (QPushButton *b : {addButton, delButton, upButton, downButton, renameButton, azButton, zaButton})
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }
    fieldCombo->updateStyleSheet();

    connect(okButton, &QPushButton::clicked, this, &CCatManagerDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CCatManagerDlg::OnCancel);
    connect(addButton, &QPushButton::clicked, this, &CCatManagerDlg::OnAddCat);
    connect(delButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDelCat);
    connect(renameButton, &QPushButton::clicked, this, &CCatManagerDlg::OnReplaceSelCat);
    connect(upButton, &QPushButton::clicked, this, qOverload<>(&CCatManagerDlg::OnUpSelCat));
    connect(downButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDownSelCat);
    connect(azButton, &QPushButton::clicked, this, qOverload<>(&CCatManagerDlg::OnAZSelCat));
    connect(zaButton, &QPushButton::clicked, this, &CCatManagerDlg::OnZASelCat);
    connect(valueList, &QListWidget::itemClicked, this, &CCatManagerDlg::slotUpdateButtons);
    // Keyboard moves and rebuilds change the current row too; the buttons must follow.
    connect(valueList, &QListWidget::currentItemChanged, this, &CCatManagerDlg::slotUpdateButtons);

    // Each entry carries its field's index in the header, which can differ from its row: Tags
    // fields at 2 and 5 become rows 0 and 1.
    if (document) {
        const QList<D::sheaderdata> &header = document->doc.docHeader;
        for (int i = 0; i < header.size(); ++i) {
            if (header.at(i).type == D::FT_TAGS)
                fieldCombo->addItem(header.at(i).caption, i);
        }
    }
    connect(fieldCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CCatManagerDlg::OnCurrentIndexChanged);
    // A QComboBox makes its first added item current by itself, so setCurrentIndex(0) may emit
    // nothing; the direct call fills the list either way.
    if (fieldCombo->count() > 0) {
        fieldCombo->setCurrentIndex(0);
        OnCurrentIndexChanged(0);
    }
    slotUpdateButtons();
}

void CCatManagerDlg::selectField(int headerIndex)
{
    // A field that is not in the chooser gives -1 and leaves the choice alone. A real change emits
    // currentIndexChanged, which rebuilds the list.
    const int index = fieldCombo->findData(headerIndex);
    if (index >= 0)
        fieldCombo->setCurrentIndex(index);
}

void CCatManagerDlg::disableFieldChooser()
{
    // Stops only the user; selectField() still changes the field.
    fieldCombo->setEnabled(false);
}

int CCatManagerDlg::currentField() const
{
    if (fieldCombo->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int field = fieldCombo->currentData().toInt(&ok);
    return ok ? field : -1;
}

// Entry i tells where the value that stood at i when the field was first shown stands now: after
// swapping the first two of three values the map is 1, 0, 2. A field that was never shown gives an
// empty map, and values added later have no entry.
QVector<int> CCatManagerDlg::positionMap(int headerIndex) const
{
    return m_positionMaps.value(headerIndex);
}

void CCatManagerDlg::OnOk()
{
    closeWrapper();
}

void CCatManagerDlg::OnCancel()
{
    // The edits are already in the document, so this undoes none of them.
    closeWrapper();
}

void CCatManagerDlg::closeWrapper()
{
    if (QWidget *w = parentWidget())
        w->close();
}

void CCatManagerDlg::OnCurrentIndexChanged(int index)
{
    Q_UNUSED(index);
    valueList->clear();
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field)) {
        slotUpdateButtons();
        return;
    }
    const QStringList &values = document->doc.docHeader.at(field).values;
    // Made once per field: a rebuild after an edit must not reset the map, or the moves recorded
    // so far would be lost.
    if (!m_positionMaps.contains(field))
        m_positionMaps.insert(field, identityOrder(values.size()));

    const QVector<int> counts = TagPositions::usageCounts(document, field);
    for (int p = 0; p < values.size(); ++p) {
        auto *item = new QListWidgetItem(values.at(p) + QLatin1Char('(') + QString::number(counts.value(p))
                                         + QLatin1Char(')'));
        // Keeps the bare name, since the item's text has the count attached, as in "Red(3)";
        // slotUpdateButtons() reads the name from here.
        item->setData(Qt::ToolTipRole, values.at(p));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        valueList->addItem(item);
    }
    slotUpdateButtons();
}

void CCatManagerDlg::slotUpdateButtons()
{
    const QListWidgetItem *current = valueList->currentItem();
    // Without a current row the edit keeps what the user typed for Add.
    if (current)
        nameEdit->setText(current->data(Qt::ToolTipRole).toString());
    for (QPushButton *b : {delButton, renameButton, upButton, downButton})
        b->setEnabled(current != nullptr);
    for (QPushButton *b : {addButton, azButton, zaButton, okButton})
        b->setEnabled(true);
}

bool CCatManagerDlg::isRefused(const QString &name, int limit) const
{
    const int field = currentField();
    const QStringList values = TagPositions::isTagsField(document, field)
        ? document->doc.docHeader.at(field).values
        : QStringList();
    // The limit itself is allowed: with 22, a name of 22 characters passes and one of 23 is
    // refused. "red" passes beside "Red", and a value's own present name counts as taken.
    return name.isEmpty() || name.size() > limit || values.contains(name, Qt::CaseSensitive);
}

void CCatManagerDlg::showWrongName()
{
    showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Wrong category name!")),
                settings, this);
}

// Asks until the name passes isRefused(), so true means that *name is non-empty, within the limit
// and not yet in the list. False means the user gave up, and the caller must change nothing.
bool CCatManagerDlg::acceptName(QString *name, int limit, bool adding)
{
    bool asked = false;
    while (isRefused(*name, limit)) {
        // A name refused right after it was asked for is told about; the first refusal is not.
        if (asked)
            showWrongName();
        QString answer = *name;
        const int result = askNewName(settings, &answer, this);
        if (result == -1)
            return false;
        if (adding && result == kEmptyNameAnswer) {
            showWrongName();
            name->clear();
            asked = false; // already told; the box simply comes again
            continue;
        }
        // A rename gives up on any result but 0, a confirmed empty name included.
        if (!adding && result != 0)
            return false;
        *name = answer;
        asked = true;
    }
    return true;
}

void CCatManagerDlg::OnAddCat()
{
    QString name = nameEdit->text();
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field))
        return;
    if (!acceptName(&name, kAddNameLimit, true))
        return;
    // Appended, so no existing position moves and no record needs rewriting.
    document->doc.docHeader[field].values.append(name);
    m_changed = true;
    document->updateDocumentState();
    OnCurrentIndexChanged(fieldCombo->currentIndex());
    nameEdit->clear();
}

void CCatManagerDlg::OnReplaceSelCat()
{
    QListWidgetItem *current = valueList->currentItem();
    if (!current)
        return;
    const int row = valueList->row(current);
    QString name = nameEdit->text();
    if (name.isEmpty() && askNewName(settings, &name, this) != 0)
        return;
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field))
        return;
    if (!acceptName(&name, kRenameNameLimit, false))
        return;
    QStringList &values = document->doc.docHeader[field].values;
    // Rows are in value order, so the row is the value's position; a name that occurs twice
    // in a collection's list is renamed where the user pointed, not at its first place.
    if (row < 0 || row >= values.size())
        return;
    if (values.at(row) != name)
        m_changed = true;
    // Only the text changes, not the position, so the position map needs no update.
    values[row] = name;
    document->updateDocumentState();
    OnCurrentIndexChanged(fieldCombo->currentIndex());
    nameEdit->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::OnDelCat()
{
    // Ticked rows win over the current one: with rows 1 and 3 ticked and row 0 current, only 1 and
    // 3 go. The current row counts only when nothing is ticked.
    QList<int> positions;
    for (int row = 0; row < valueList->count(); ++row) {
        if (valueList->item(row)->checkState() == Qt::Checked)
            positions.append(row);
    }
    if (positions.isEmpty() && valueList->currentItem())
        positions.append(valueList->currentRow());
    if (positions.isEmpty())
        return;

    const QString text = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translateText(QStringLiteral("Do You want to delete selected categories?"));
    if (askQuestion(translateText(QStringLiteral("Question")), text, settings, this) != 0)
        return;
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field))
        return;

    TagPositions::deleteValues(document, field, positions);
    m_changed = true;
    // The map's entries and the deleted positions both refer to the list as it was before the
    // deletion. Without this step positionMap() would go on giving the old places.
    QVector<int> &map = m_positionMaps[field];
    for (int &p : map)
        p = TagPositions::positionAfterDelete(p, positions);

    document->updateDocumentState();
    OnCurrentIndexChanged(fieldCombo->currentIndex());
    nameEdit->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::OnUpSelCat(bool isDown)
{
    QListWidgetItem *current = valueList->currentItem();
    if (!current)
        return;
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field))
        return;
    const int count = document->doc.docHeader.at(field).values.size();
    const int row = valueList->row(current);
    const int target = isDown ? row + 1 : row - 1;
    // The first row cannot go up nor the last one down: with 4 values, row 3 moved down gives
    // target 4 and stops here.
    if (row < 0 || row >= count || target < 0 || target >= count)
        return;
    QVector<int> order = identityOrder(count);
    // Moving row 2 of 4 up gives the order 0, 2, 1, 3.
    std::swap(order[row], order[target]);
    applyOrder(field, order);
    // The rebuild made new items and dropped the selection; selecting the moved value again lets
    // repeated clicks carry it further.
    valueList->setCurrentRow(target);
    slotUpdateButtons();
}

// The button is connected to this overload, so the checked flag of clicked() cannot arrive as
// isDown.
void CCatManagerDlg::OnUpSelCat()
{
    OnUpSelCat(false);
}

void CCatManagerDlg::OnDownSelCat()
{
    OnUpSelCat(true);
}

void CCatManagerDlg::OnAZSelCat(bool isZA)
{
    const int field = currentField();
    if (!TagPositions::isTagsField(document, field))
        return;
    const QStringList &values = document->doc.docHeader.at(field).values;
    // Positions are sorted, not the values: entry k becomes the old position of the value that
    // belongs at k. The values "b", "c", "a" give 2, 0, 1 for A-Z and 1, 0, 2 for Z-A.
    QVector<int> order = identityOrder(values.size());
    // QString's operator< compares UTF-16 code units, so "Z" sorts before "a". Stable, so
    // equal values keep their order and the result does not depend on the sort's internals.
    std::stable_sort(order.begin(), order.end(), [&values, isZA](int a, int b) {
        // Z-A swaps the operands instead of reversing the result, so equal values keep their order
        // there too.
        return isZA ? values.at(b) < values.at(a) : values.at(a) < values.at(b);
    });
    applyOrder(field, order);
    slotUpdateButtons();
}

void CCatManagerDlg::OnAZSelCat()
{
    OnAZSelCat(false);
}

void CCatManagerDlg::OnZASelCat()
{
    OnAZSelCat(true);
}

// The order lists the old positions in their new sequence and has one entry for each value of the
// field.
void CCatManagerDlg::applyOrder(int field, const QVector<int> &order)
{
    // A sort that finds the values in order moves nothing.
    if (order != identityOrder(order.size()))
        m_changed = true;
    TagPositions::reorderValues(document, field, order);
    QVector<int> &map = m_positionMaps[field];
    for (int &p : map) {
        // Negative entries are no list positions and stay as they are.
        if (p >= 0)
            p = TagPositions::positionAfterReorder(p, order);
    }
    OnCurrentIndexChanged(fieldCombo->currentIndex());
}

void CCatManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without settings or a style object nothing is painted here.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&painter, this, 0, false);
}

void CCatManagerDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
