#include "CCategoryManager.h"

#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "ButtonsWgt.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "MassEditMarker.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "TagPositions.h"
#include "Translation.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

using D = CDataFile;

constexpr int kSelectAllGlyph = 0xF067;
constexpr int kSelectNoneGlyph = 0xF068;
constexpr int kAddGlyph = 0xF2BB;
constexpr int kManagerGlyph = 0xF013;
// The entry form shows the names with trailing blanks, clear of the painted check mark.
const QString kTrailingBlanks = QStringLiteral("       ");
} // namespace

CCategoryManager::CCategoryManager(bool *resetFlag_, CDataFile *document_, CAppSettings *settings_, int fieldIndex,
                                   QWidget *parent, double scale_)
    : QWidget(parent)
    , scale(scale_)
    , m_fieldIndex(fieldIndex)
    , document(document_)
    , settings(settings_)
    , resetFlag(resetFlag_ ? resetFlag_ : &ownFlag)
{
    setProperty("CCategoryManager_", true);

    m_selectAllButton = makeButton(kSelectAllGlyph, "Select All", 1);
    connect(m_selectAllButton, &QAbstractButton::clicked, this, &CCategoryManager::OnSelAll);
    m_selectNoneButton = makeButton(kSelectNoneGlyph, "Select None", 2);
    connect(m_selectNoneButton, &QAbstractButton::clicked, this, &CCategoryManager::OnSelNone);
    m_addButton = makeButton(kAddGlyph, "Add", 2);
    connect(m_addButton, &QAbstractButton::clicked, this, &CCategoryManager::OnAddCat);
    m_addButton->hide();
    m_managerButton = makeButton(kManagerGlyph, "Manager", 2);
    connect(m_managerButton, &QAbstractButton::clicked, this, &CCategoryManager::OnDeleteCat);
    m_managerButton->setSecondOptionFlag(true);

    styleButtonsWgts(buttons, scale);

    // The list carries no marker of its own: its clicks mark this widget, which the form reads.
    list = new CheckBoxCEListWidget(settings, resetFlag, QStringLiteral("CCategoryManager"), this, this);
    list->setObjectName(QStringLiteral("CCategoryManager"));
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);

    separator = new QLabel(this);
    separator->setProperty("asdfwefwefwfe", true);
    separator->setStyleSheet(QStringLiteral("QLabel[asdfwefwefwfe=true] {  border-color: #B6B6B6; }"));
    separator->setFixedHeight(1);
}

CCategoryManager::~CCategoryManager() = default;

AweasomePushButton *CCategoryManager::makeButton(int glyph, const char *tooltip, int entries)
{
    auto *holder = new QWidget(this);
    auto *b = new AweasomePushButton(holder, glyph, QColor(QStringLiteral("#B6B6B6")), 0.5, false, false);
    b->setToolTip(translateText(QString::fromLatin1(tooltip)));
    m_ownedButtons.push_back(std::make_unique<ButtonsWgt>(b));
    for (int i = 0; i < entries; ++i)
        buttons.append(m_ownedButtons.back().get());
    return b;
}

void CCategoryManager::setCategories(const QStringList &names, const QList<int> &checkedIndexes, bool rowWidgetsOnly)
{
    list->clear();
    checked = checkedIndexes;
    QFont font;
    font.setPixelSize(qMax(1, int(12 * scale)));
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new CheckboxListWidgetItem(rowWidgetsOnly ? names.at(i) : names.at(i) + kTrailingBlanks);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setLocked(false);
        item->setCheckState(checkedIndexes.contains(i) ? Qt::Checked : Qt::Unchecked, false);
        item->setLocked(true);
        item->setFont(font);
        list->addCheckItem(item, rowWidgetsOnly);
    }
    updateSelectButtons();
}

void CCategoryManager::collectChecked()
{
    checked.clear();
    for (int row = 0; row < list->count(); ++row) {
        const auto *item = dynamic_cast<const CheckboxListWidgetItem *>(list->item(row));
        if (item && item->isChecked())
            checked.append(row);
    }
}

void CCategoryManager::clearChecks()
{
    if (beginButtonAction())
        list->setAllChecked(false, false);
}

bool CCategoryManager::isMassEdit() const
{
    return isMassEditMarked(this);
}

void CCategoryManager::slotEditedEvent()
{
    if (!isMassEdit())
        return;
    setMassEditMarker(this, *resetFlag ? "true" : "true|edited");
}

void CCategoryManager::ready()
{
    resetMassEditMarker(this);
}

bool CCategoryManager::beginButtonAction()
{
    slotEditedEvent();
    if (property("isMassEdit").toString() == QLatin1String("true"))
        return false;
    *resetFlag = false;
    return true;
}

// In a box too low to show a row of the list, the buttons would tick or clear tags nobody
// sees: they do nothing there.
void CCategoryManager::OnSelAll()
{
    if (listShowsRows() && beginButtonAction())
        list->setAllChecked(true, false);
}

void CCategoryManager::OnSelNone()
{
    if (listShowsRows())
        clearChecks();
}

void CCategoryManager::OnAddCat()
{
    if (beginButtonAction() && document)
        document->modified = true;
}

void CCategoryManager::OnDeleteCat()
{
    // Opening the manager changes no tick, so it sets no edited mark: with one, a mass edit's
    // OK would write the form's ticks into every selected item. A Control-click still only
    // takes the field's change back, as on the other buttons.
    if (isMassEdit() && *resetFlag) {
        ready();
        return;
    }
    *resetFlag = false;
    // The template editor's sample (field -1) has no field of the document to manage.
    if (!TagPositions::isTagsField(document, m_fieldIndex))
        return;

    collectChecked();
    const QList<int> ticksBefore = checked;

    QVector<int> oldToNew;
    {
        CCatManagerDlgWin dlg(document, settings, parentWidget());
        dlg.body->selectField(m_fieldIndex);
        dlg.body->disableFieldChooser();
        ModalSeam::exec(&dlg, QStringLiteral("categoryManager"), dlg.windowTitle());
        // Opened and closed with nothing done, it leaves the collection as it was.
        if (dlg.body->changedDocument())
            document->modified = true;
        oldToNew = dlg.body->positionMap(m_fieldIndex);
    }

    const D::sheaderdata &h = document->doc.docHeader.at(m_fieldIndex);
    const QStringList names = h.values;
    // The dialog rewrote the document's records and its template record; any other record
    // (a mass edit's combined record) still holds the old positions, so the ticks are carried
    // over through the table instead of being read back from it.
    const bool recordRewritten = record
        && (record == document->doc.templateRecord || document->doc.records.contains(record));
    if (recordRewritten) {
        const D::sfielddata *node = record->findField(m_fieldIndex, D::FT_TAGS, document->doc.headerKey(m_fieldIndex));
        const QList<int> stored = node ? record->intList(m_fieldIndex, D::FT_TAGS, node->key()) : QList<int>();
        setCategories(names, stored, false);
        collectChecked();
    }
    else if (record || isMassEdit()) {
        QList<int> ticks;
        for (int t : ticksBefore) {
            const int now = (t >= 0 && t < oldToNew.size()) ? oldToNew.at(t) : -1;
            if (now >= 0 && !ticks.contains(now))
                ticks.append(now);
        }
        std::sort(ticks.begin(), ticks.end());
        setCategories(names, ticks, false);
        collectChecked();
    }
    emit positionsRemapped(m_fieldIndex, oldToNew);
}

void CCategoryManager::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CCategoryManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        slotEditedEvent();
    QWidget::mousePressEvent(event);
}

void CCategoryManager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void CCategoryManager::layoutButtons()
{
    const int w = width();
    const int h = height();
    const double s = scale;
    const int b = int(18 * s + 6);
    list->move(4, 1);
    list->resize(w - 5, listHeight());

    const int percent = uiScalePercent();
    const double s2 = buttonStripScale(s, percent);
    const int m = percent == 75 ? 1 : 4;
    int xOffset = 5;
    int factor = 1;
    int yOffset = -3;
    if (s2 > 1.5) {
        factor = 6;
        yOffset = -9;
    }
    else if (s2 > 1) {
        factor = 4;
        yOffset = percent == 75 ? -3 : -7;
        if (isNarrowScreen())
            xOffset = -5;
    }

    const int n = buttons.size();
    if (n > 0) {
        const int slot = 120 / n;
        const int y = h - b + yOffset;
        for (int i = 0; i < n; ++i) {
            ButtonsWgt *entry = buttons.at(i);
            if (!entry || !entry->wgt || !entry->button)
                continue;
            const int bw = entry->button->width();
            entry->wgt->move(int(xOffset + m * factor + (i * slot + (slot - bw) / 2) * s), y);
            const int over = entry->wgt->x() + bw - w;
            if (entry->wgt->x() <= w && over >= 0) {
                entry->wgt->resize(qMax(0, bw - over - 2), entry->wgt->height());
            }
            else {
                entry->wgt->resize(entry->button->size());
                if (i == n - 1 && over < 0)
                    entry->wgt->move(int(w - bw * s - 3), y);
            }
        }
    }
    separator->move(m, int(h - 28 * s - 1));
    separator->resize(w - m - 5, 1);
    updateSelectButtons();
}

void CCategoryManager::updateSelectButtons()
{
    const bool shows = listShowsRows();
    m_selectAllButton->setEnabled(shows);
    m_selectNoneButton->setEnabled(shows);
}

bool CCategoryManager::listShowsRows() const
{
    // Worked out from the box's own height, which a resize sets at once, also before the
    // widget is shown and laid out; a row is at least a line of the list's text.
    return listHeight() - 2 * list->frameWidth() >= list->fontMetrics().height();
}

int CCategoryManager::listHeight() const
{
    return height() - int(18 * scale + 6) - 6;
}
