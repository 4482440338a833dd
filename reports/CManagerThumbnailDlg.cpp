#include "CManagerThumbnailDlg.h"

#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CThumbnailSetting.h"
#include "CThumbnailSettingWin.h"
#include "CardTemplateHeader.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "TemplateStream.h"
#include "Translation.h"

#include <QDataStream>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 570;
constexpr int kListRole = 17;
const QRect kListRect(10, 10, 350, 220);
const QRect kPreviewRect(10, 240, 440, 280);
const QSize kToolButtonSize(80, 44);
const QSize kToolIconSize(20, 20);

// Entry 0 of the card settings is the template in use (-1 the built-in card); entry 1 the card
// scales joined by the separator, the built-in card's first and template k's at k + 1.
constexpr int kInUseEntry = 0;
constexpr int kScalesEntry = 1;
const QString kScaleSeparator = QStringLiteral("[,]");

// A hidden editor holding the card template `bytes`, or null when they hold none. `notice`
// then says why to the user where the template reads whole but is refused (its pictures, an
// element no card shows), and stays empty for a damaged one.
std::unique_ptr<CReportCreatorWin> loadTemplate(const QByteArray &bytes, CDataFile *doc, CAppSettings *settings,
                                                QWidget *parent, int cardsMode, QString *notice = nullptr)
{
    std::unique_ptr<CReportCreatorWin> editor(new CReportCreatorWin(doc, settings, parent, cardsMode));
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    if (editor->body->view->load(stream) != 0 || stream.status() != QDataStream::Ok) {
        const CReportPE *view = editor->body->view;
        if (notice && view->pictureBudgetExceeded)
            *notice = tr_("The pictures of this card template are too large: it was not opened.");
        else if (notice && view->geometryRefused)
            *notice = tr_("This card template was not opened:") + QLatin1Char('\n') + view->refusalReason();
        return nullptr;
    }
    return editor;
}

} // namespace

CManagerThumbnailDlg::CManagerThumbnailDlg(CDataFile *doc_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent)
    , doc(doc_)
    , settings(settings_)
{
    buildForm();
    OnUpdateSettingList();
    selectRow(rowInUse());
}

void CManagerThumbnailDlg::buildForm()
{
    doneButton = new QPushButton(tr_("Done"), this);
    doneButton->resize(80, 20);
    doneButton->setProperty("theUpperCase", true);
    connect(doneButton, &QPushButton::clicked, this, &CManagerThumbnailDlg::OnOk);

    list = new AweasomeListWidget(settings, QStringLiteral("CManagerThumbnailDlg"), this);
    list->setObjectName(QStringLiteral("CManagerThumbnailDlg"));
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragEnabled(true);
    list->setDropIndicatorShown(true);
    list->setGeometry(kListRect);
    connect(list, &QListWidget::itemSelectionChanged, this, &CManagerThumbnailDlg::OnItemChanged);

    previewLabel = new QLabel(this);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; border: none; }"));
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));
    previewLabel->setGeometry(kPreviewRect);

    const QString images = settings ? settings->imagesFolder : QString();
    const auto toolButton = [this, &images](const char *caption, const char *picture) {
        auto *b = new QToolButton(this);
        b->setText(tr_(caption));
        b->setIcon(readRegularIcon(images + QString::fromLatin1(picture)));
        b->setIconSize(kToolIconSize);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->resize(kToolButtonSize);
        return b;
    };
    newButton = toolButton("New", "bnew.png");
    editButton = toolButton("Edit", "bedit.png");
    deleteButton = toolButton("Delete", "bdelete.png");
    connect(newButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnNew);
    connect(editButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnEdit);
    connect(deleteButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnDelete);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(list, kListRole);
        for (QToolButton *b : {newButton, editButton, deleteButton})
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
    }

    resize(kWidth, kHeight);
    // A hidden body gets no resize event until it is shown.
    doneButton->move(kWidth / 2 - 40, kHeight - 30);
    newButton->move(370, 10);
    deleteButton->move(370, 60);
    editButton->move(370, 110);
    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(tr_("Cards Manager"));
        wrapper->resize(kWidth, kHeight);
        wrapper->setFixedSize(kWidth, kHeight);
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        QWidget *opener = wrapper->parentWidget();
        centreDialogOver(wrapper, opener ? opener->window() : nullptr, kWidth, kHeight);
    }
}

QList<CTemplateInfo> CManagerThumbnailDlg::getThimbSet(CDataFile *data)
{
    QList<CTemplateInfo> entries;
    if (!data)
        return entries;
    const QList<QByteArray> &stored = data->doc.cardTemplates;
    // The previews of all of them together decode within one budget; past it an entry
    // shows the no-image picture.
    TemplateStream::PictureBudget pixels(TemplateStream::kMaxCardTemplatesPixels);
    for (int position = 0; position < stored.size(); ++position) {
        CTemplateInfo info;
        if (!readCardTemplateHeader(stored.at(position), &info, data->settings))
            continue;
        info.position = position;
        entries.append(info);
    }
    return entries;
}

int CManagerThumbnailDlg::rowInUse() const
{
    if (!doc || doc->doc.cardSettings.size() <= kInUseEntry)
        return DefaultCardRow;
    bool isNumber = false;
    const int inUse = doc->doc.cardSettings.at(kInUseEntry).toInt(&isNumber);
    if (!isNumber)
        return DefaultCardRow;
    for (int i = 0; i < templates.size(); ++i) {
        if (templates.at(i).position == inUse)
            return FirstTemplateRow + i;
    }
    return DefaultCardRow;
}

const CTemplateInfo *CManagerThumbnailDlg::currentTemplate() const
{
    const int index = list->currentRow() - FirstTemplateRow;
    if (!doc || index < 0 || index >= templates.size())
        return nullptr;
    const CTemplateInfo &entry = templates.at(index);
    // The document may have changed under the list; an entry is used only where it still is.
    if (entry.position < 0 || entry.position >= doc->doc.cardTemplates.size())
        return nullptr;
    return &entry;
}

void CManagerThumbnailDlg::selectRow(int row)
{
    const int rows = list->count();
    if (rows == 0)
        return;
    list->setCurrentRow(qBound(0, row, rows - 1));
}

void CManagerThumbnailDlg::OnOk()
{
    result = 0;
    closeWrapper();
}

void CManagerThumbnailDlg::OnCancel()
{
    result = -1;
    closeWrapper();
}

void CManagerThumbnailDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
    else
        close();
}

void CManagerThumbnailDlg::OnUpdateSettingList()
{
    templates = getThimbSet(doc);
    // Filled without reporting each row: the rows stand only once the list is complete.
    list->blockSignals(true);
    list->clear();
    // The built-in card is a card like the others, and the one in use until another is chosen.
    list->addItem(tr_("Default"));
    for (const CTemplateInfo &entry : qAsConst(templates))
        list->addItem(entry.title);
    const int inUse = rowInUse();
    if (QListWidgetItem *item = list->item(inUse)) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setToolTip(tr_("In use"));
    }
    list->blockSignals(false);
    previewLabel->setPixmap(QPixmap());
    updateButtons();
}

void CManagerThumbnailDlg::updateButtons()
{
    // The built-in card is not stored in the collection: there is nothing to edit or delete.
    const bool stored = currentTemplate() != nullptr;
    editButton->setEnabled(stored);
    deleteButton->setEnabled(stored);
}

void CManagerThumbnailDlg::setPreviewRecord(int position)
{
    if (previewRecord == position)
        return;
    previewRecord = position;
    OnItemChanged();
}

int CManagerThumbnailDlg::shownRecord() const
{
    return doc && previewRecord >= 0 && previewRecord < doc->doc.records.size() ? previewRecord : 0;
}

void CManagerThumbnailDlg::OnItemChanged()
{
    updateButtons();
    if (doc && list->currentRow() == DefaultCardRow) {
        std::unique_ptr<CReportCreatorWin> loader(new CReportCreatorWin(doc, settings, this, 1));
        CThumbnailSetting::buildDefaultCard(loader->body->view, doc);
        previewLabel->setPixmap(
            QPixmap::fromImage(slotPrintReport(shownRecord(), doc, loader.get(), 1.0, false, false)));
        return;
    }
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    std::unique_ptr<CReportCreatorWin> loader =
        loadTemplate(doc->doc.cardTemplates.at(entry->position), doc, settings, this, 0);
    // A template that passes the head check but not the full read shows nothing rather than
    // the empty page the failed read leaves behind.
    if (!loader) {
        previewLabel->setPixmap(QPixmap());
        return;
    }
    previewLabel->setPixmap(
        QPixmap::fromImage(slotPrintReport(shownRecord(), doc, loader.get(), 1.0, false, false)));
}

void CManagerThumbnailDlg::OnNew()
{
    int added = 0;
    {
        CThumbnailSettingWin creator(doc, doc->settings ? doc->settings : settings, this);
        creator.body->setPreviewRecord(shownRecord());
        ModalSeam::exec(&creator, QStringLiteral("quickCards"), creator.windowTitle());
        added = creator.body->result;
    }
    if (added != 1)
        return;
    OnUpdateSettingList();
    selectRow(list->count() - 1);
    changed = true;
    doc->modified = true;
}

void CManagerThumbnailDlg::OnEdit()
{
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    const int row = list->currentRow();
    const int position = entry->position;
    const QByteArray before = doc->doc.cardTemplates.at(position);
    QByteArray asOpened;
    {
        QString notice;
        std::unique_ptr<CReportCreatorWin> editor =
            loadTemplate(doc->doc.cardTemplates.at(position), doc, settings, this, 1, &notice);
        // The list admits only templates whose head passes; one damaged further on is not
        // opened, so that saving the editor's empty page cannot replace it.
        if (!editor) {
            // A damaged one was left out of the list's reach before; one whose pictures are
            // too large, or that no card can show, reads whole, so the user is told why nothing
            // opens.
            if (!notice.isEmpty())
                showInfoBox(tr_("Error"), notice, settings, this);
            return;
        }
        editor->body->cardIndex = position;
        editor->body->view->fileName.clear();
        editor->body->refreshPanels();
        editor->body->markStored();
        asOpened = editor->body->storedBytes();
        // The editor's own save writes the template back at cardIndex.
        ModalSeam::exec(editor.get(), QStringLiteral("cardEditor"), editor->windowTitle());
    }
    // Only a template the editor saved changed is a change: a look, or a save of the template as
    // it was opened, leaves the collection as its file holds it (the stored bytes included).
    QList<QByteArray> &cards = doc->doc.cardTemplates;
    if (position < cards.size() && !asOpened.isEmpty() && cards.at(position) == asOpened)
        cards[position] = before;
    if (position < cards.size() && cards.at(position) == before)
        return;
    OnUpdateSettingList();
    selectRow(row);
    changed = true;
    doc->modified = true;
}

void CManagerThumbnailDlg::OnDelete()
{
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    const int row = list->currentRow();
    const int position = entry->position;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete selected item?");
    if (askQuestion(tr_("Question"), text, settings, this) != 0)
        return;
    // The question may have run events; the position is checked again.
    if (position >= doc->doc.cardTemplates.size())
        return;
    doc->doc.cardTemplates.removeAt(position);
    forgetCardSettings(position);
    OnUpdateSettingList();
    selectRow(row);
    changed = true;
    doc->modified = true;
}

void CManagerThumbnailDlg::forgetCardSettings(int position)
{
    QStringList &cardSettings = doc->doc.cardSettings;
    if (cardSettings.size() > kScalesEntry) {
        QStringList scales = cardSettings.at(kScalesEntry).split(kScaleSeparator);
        if (position + 1 < scales.size()) {
            scales.removeAt(position + 1);
            cardSettings[kScalesEntry] = scales.join(kScaleSeparator);
        }
    }
    if (cardSettings.size() > kInUseEntry) {
        bool isNumber = false;
        const int inUse = cardSettings.at(kInUseEntry).toInt(&isNumber);
        if (!isNumber)
            return;
        if (inUse == position)
            cardSettings[kInUseEntry] = QString::number(-1);
        else if (inUse > position)
            cardSettings[kInUseEntry] = QString::number(inUse - 1);
    }
}

void CManagerThumbnailDlg::paintEvent(QPaintEvent *)
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (!style)
        return;
    QPainter painter(this);
    style->paintBackground(&painter, this, 0, false);
}

void CManagerThumbnailDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    doneButton->move(width() / 2 - 40, height() - 30);
    list->setGeometry(kListRect);
    newButton->move(370, 10);
    deleteButton->move(370, 60);
    editButton->move(370, 110);
    previewLabel->setGeometry(kPreviewRect);
}
