#include "CImageManager.h"

#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "ButtonsWgt.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CEListWidget.h"
#include "CImgAdj.h"
#include "CImgAdjWin.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "ImageManagerList.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOption>
#include <QUrl>

#include <memory>

namespace {

constexpr int kAddGlyph = 0xF067;
constexpr int kEditGlyph = 0xF040;
constexpr int kDeleteGlyph = 0xF068;
constexpr int kMoveFirstGlyph = 0xF0A8;
constexpr int kClearGlyph = 0xF1F8;

const QString kListName = QStringLiteral("CImageManager");
const QString kListStyle =
    QStringLiteral(" CImageManager[CImageManager_=true] CEListWidget[CEListWidget_imgList=true] { border: none; }");
// The settings' folder map entry of the picture chooser.
const QString kOpenImageKey = QStringLiteral("openImage");
const QString kImageFilter = QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)");
// Dropped files are tried when their name ends in one of these, dot or not.
const char *const kDropSuffixes[] = {"bmp", "gif", "png", "jpg", "jpeg", "tif", "tiff"};
// The image editor's page list row of "Crop image", the page it opens on.
constexpr int kCropPageRow = 0;
// Shorter paths cannot name a picture file; they are passed over as if imported.
constexpr int kShortestPath = 3;

bool hasPictureSuffix(const QString &path)
{
    for (const char *suffix : kDropSuffixes)
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

CImageManager::CImageManager(QWidget *parent, int maximum, CStorage *store_, CAppSettings *settings_,
                             QWidget *ownerForm_, double scale_)
    : QWidget(parent)
    , maxImages(qMin(maximum, kMostImages))
    , store(store_)
    , settings(settings_)
    , ownerForm(ownerForm_)
    , scale(scale_)
    , thumbSize(int(80 * scale_), int(80 * scale_))
{
    setProperty("CImageManager_", true);

    m_addButton = makeButton(kAddGlyph, "Add");
    connect(m_addButton, &QAbstractButton::clicked, this, &CImageManager::OnAddImage);
    m_editButton = makeButton(kEditGlyph, "Edit Image");
    connect(m_editButton, &QAbstractButton::clicked, this, &CImageManager::OnChangeImage);
    m_deleteButton = makeButton(kDeleteGlyph, "Del");
    connect(m_deleteButton, &QAbstractButton::clicked, this, &CImageManager::OnDeleteImage);
    m_moveFirstButton = makeButton(kMoveFirstGlyph, "Move to First");
    connect(m_moveFirstButton, &QAbstractButton::clicked, this, &CImageManager::OnMoveFirst);
    m_clearButton = makeButton(kClearGlyph, "Clear");
    connect(m_clearButton, &QAbstractButton::clicked, this, &CImageManager::OnClearAll);

    // The strip shows them in this order, not in the order they were made.
    for (AweasomePushButton *b : {m_addButton, m_deleteButton, m_clearButton, m_editButton, m_moveFirstButton}) {
        for (const auto &owned : m_ownedButtons)
            if (owned->button == b)
                buttons.append(owned.get());
    }
    styleButtonsWgts(buttons, scale);
    if (maxImages == 1) {
        m_clearButton->parentWidget()->hide();
        m_moveFirstButton->parentWidget()->hide();
    }

    list = new ImageManagerList(settings, kListName, this);
    list->setObjectName(kListName);
    styleImageList();
    list->setIconSize(thumbSize);
    list->setEditTriggers(QAbstractItemView::SelectedClicked);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setMovement(QListView::Snap);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSpacing(2);
    list->setResizeMode(QListView::Adjust);
    applyGridSize();
    connect(list, &QListWidget::itemDoubleClicked, this, &CImageManager::OnItemDoubleClicked);
    connect(list, &CEListWidget::signalEdited, this, &CImageManager::OnEditImageName);
    connect(list, &CEListWidget::signalMoved, this, &CImageManager::OnMoved);
    connect(list, &QListWidget::itemPressed, this, &CImageManager::OnSelected);

    separator = new QLabel(this);
    separator->setProperty("asdfwefwefwfe", true);
    separator->setStyleSheet(QStringLiteral("QLabel[asdfwefwefwfe=true] {  border-color: #B6B6B6; }"));

    updateButtons();
    setAcceptDrops(true);
}

CImageManager::~CImageManager() = default;

AweasomePushButton *CImageManager::makeButton(int glyph, const char *tooltip)
{
    auto *holder = new QWidget(this);
    auto *b = new AweasomePushButton(holder, glyph, QColor(QStringLiteral("#B6B6B6")), 0.5, false, true);
    b->setToolTip(tr_(tooltip));
    m_ownedButtons.push_back(std::make_unique<ButtonsWgt>(b));
    return b;
}

void CImageManager::styleImageList()
{
    list->setProperty("CEListWidget_imgList", true);
    list->setStyleSheet(kListStyle);
    list->reapplyStyleSheet();
}

void CImageManager::applyGridSize()
{
    list->setGridSize(QSize(thumbSize.width() + 8, thumbSize.height() + 32));
}

void CImageManager::updateButtons()
{
    const int rows = list->count();
    m_addButton->setEnabled(rows < maxImages);
    for (AweasomePushButton *b : {m_editButton, m_deleteButton, m_clearButton, m_moveFirstButton})
        b->setEnabled(rows > 0);
}

QIcon CImageManager::storedIcon(int id)
{
    const QImage picture = store ? store->cachedImage(id) : QImage();
    if (picture.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(picture.scaled(thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CImageManager::appendRow(const idNameImg &entry, const QIcon &icon)
{
    auto *row = new QListWidgetItem(icon, entry.name);
    row->setData(Qt::UserRole, entry.id);
    row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    list->addItem(row);
    list->setCurrentItem(row);
    row->setSelected(true);
}

void CImageManager::addEntry(const idNameImg &entry)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    entries.append(entry);
    const QImage thumb = store ? store->loadThumbnail(entry.id, 0, thumbSize.width(), thumbSize.height()) : QImage();
    appendRow(entry, thumb.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumb)));
    updateButtons();
    update();
}

void CImageManager::clearEntries()
{
    list->clear();
    entries.clear();
    updateButtons();
    update();
}

void CImageManager::showFileError(const QString &path)
{
    // A good picture the collection cannot keep is not called damaged.
    if (store && store->lastAddFailure() == CStorage::FolderNotWritable) {
        showInfoBox(tr_("Error"),
                    tr_("The picture cannot be stored: the picture folder %1 cannot be written.")
                        .arg(QDir::toNativeSeparators(store->imageSettings.imagesPath())),
                    settings, this);
        return;
    }
    // Translated before the path goes in, so that the language table can match the text.
    showInfoBox(QCoreApplication::applicationName(),
                tr_("The file %1 corrupted or is too large!").arg(path), settings, this);
}

bool CImageManager::addImageFile(const QString &path)
{
    if (!store || !list) {
        showInfoBox(tr_("Error"), tr_("Internal error, please try again"), settings, ownerForm);
        return false;
    }
    if (list->count() >= maxImages) {
        showInfoBox(tr_("Error"), tr_("You have added max number of images!"), settings, ownerForm);
        updateButtons();
        return false;
    }
    if (path.size() > kShortestPath) {
        idNameImg stored(-1, QString());
        {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
            if (scaleOnImport && importSize.isValid()) {
                // An unreadable picture goes to the store too, which then tells why it was refused.
                QImage picture = CStorage::readImageFile(path);
                if (!picture.isNull())
                    picture = picture.scaled(importSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                stored = store->addImage(picture, QString());
            } else {
                // The store keeps a JPEG it need not scale or turn as the very file: written
                // anew, a camera's picture would come out several times its size.
                stored = store->addImageFile(path);
            }
        }
        if (stored.id < 0) {
            showFileError(path);
            return false;
        }
        const idNameImg entry(stored.id, QFileInfo(path).baseName());
        entries.append(entry);
        appendRow(entry, storedIcon(entry.id));
    }
    updateButtons();
    update();
    return true;
}

void CImageManager::importBatch(const QStringList &paths, bool imagesOnly)
{
    CProgressDialog progress(this);
    progress.setModal(true);
    if (settings && settings->appstyle)
        progress.setStyleSheet(settings->appstyle->dialogSheet + settings->appstyle->progressBarSheet);
    progress.setRange(0, paths.size());
    progress.setLabelText(tr_("Loading..."));
    progress.setWindowTitle(tr_("Loading..."));
    progress.show();
    progress.setValue(0);
    QCoreApplication::processEvents();
    for (int i = 0; i < paths.size(); ++i) {
        if (imagesOnly && !hasPictureSuffix(paths.at(i)))
            continue;
        if (!addImageFile(paths.at(i)))
            break;
        progress.setValue(i);
        QCoreApplication::processEvents();
    }
    progress.close();
}

void CImageManager::OnAddImage()
{
    if (list->count() >= maxImages) {
        showInfoBox(tr_("Error"), tr_("You have added max number of images!"), settings, this);
        updateButtons();
        return;
    }
    const QString startFolder = settings ? settings->storedAnswers.value(kOpenImageKey) : QString();
    const QStringList files = ModalSeam::openFileNames(this, tr_("Open Image"), startFolder,
                                                       tr_("Image Files") + kImageFilter);
    if (files.isEmpty())
        return;
    // Only "/" separates folders here; "\" may be part of a file name.
    const QString &first = files.first();
    if (settings)
        settings->storedAnswers.insert(kOpenImageKey, first.left(first.lastIndexOf(QLatin1Char('/')) + 1));
    importBatch(files, false);
}

void CImageManager::OnDeleteImage()
{
    const QString title = tr_("Question");
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to Delete selected Image?");
    const int answer = document ? askQuestionRemembered(document, askDeleteImagesKey, title, text, settings, nullptr)
                                : askQuestion(title, text, settings, nullptr);
    if (answer == 0) {
        const int r = list->currentRow();
        // The picture's file stays in the store: an undone edit of the item may still need it.
        if (r >= 0 && r < entries.size()) {
            entries.removeAt(r);
            delete list->takeItem(r);
        }
    }
    updateButtons();
    update();
}

void CImageManager::OnChangeImage()
{
    const int r = list->currentRow();
    if (r < 0 || r >= entries.size() || !store)
        return;
    QImage picture = store->cachedImage(entries.at(r).id);
    if (picture.isNull())
        return;

    {
        CImgAdjWin dlg(parentWidget(), store, settings);
        dlg.body->setImage(&picture);
        QListWidgetItem *cropPage = dlg.body->pageList->item(kCropPageRow);
        dlg.body->changePage(cropPage, cropPage);
        ModalSeam::exec(&dlg, QStringLiteral("imageEditor"), dlg.windowTitle());
        if (dlg.body->exitCode == 0 && r < entries.size()) {
            // The result shares the editor's memory: it must go before the dialog does.
            const std::unique_ptr<QImage> result(dlg.body->resultImage());
            const idNameImg stored = result ? store->addImage(*result, QString()) : idNameImg(-1, QString());
            if (stored.id < 0) {
                // The entry keeps its old picture, which is still in the store.
                showFileError(QString());
            }
            else {
                // A new file, not an overwrite: the item's saved value still names the old one.
                entries[r].id = stored.id;
                QListWidgetItem *row = list->item(r);
                row->setIcon(QIcon(
                    QPixmap::fromImage(result->scaled(thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
                row->setData(Qt::UserRole, stored.id);
                applyGridSize();
            }
        }
    }
    updateButtons();
    update();
}

void CImageManager::OnClearAll()
{
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to Delete All Images?");
    if (askQuestion(tr_("Question"), text, settings, ownerForm) == 0)
        clearEntries();
}

void CImageManager::OnMoveFirst()
{
    const int r = list->currentRow();
    if (r <= 0 || r >= entries.size())
        return;
    entries.move(r, 0);
    QListWidgetItem *row = list->takeItem(r);
    list->insertItem(0, row);
    // Taking the row out dropped its selection; the same picture stays the selected one.
    list->setCurrentItem(row);
}

void CImageManager::OnEditImageName()
{
    if (list->count() != entries.size())
        return;
    for (int i = 0; i < entries.size(); ++i) {
        const QString text = list->item(i)->text();
        if (text != entries.at(i).name) {
            entries[i].name = text;
            list->reset();
            return;
        }
    }
}

void CImageManager::OnSelected()
{
    pressedRow = list->currentRow();
}

// A drag dropped back onto the list leaves the dragged row's id twice: on the row it came from
// and on the row it landed on (dropped on a row, the list overwrites that row; between rows or on
// empty space, it inserts one). The entries follow the landing row, and the rows are then rebuilt
// from the entries, which also restores the row that was overwritten. Only a row whose id no
// longer matches its entry counts as the landing row, so a picture that an item holds twice is
// not taken for a drop.
void CImageManager::OnMoved()
{
    while (list->count() > entries.size())
        delete list->takeItem(list->count() - 1);

    if (pressedRow >= 0 && pressedRow < list->count()) {
        const int id = list->item(pressedRow)->data(Qt::UserRole).toInt();
        int landed = -1;
        for (int row = 0; row < list->count() && landed < 0; ++row) {
            const int rowId = list->item(row)->data(Qt::UserRole).toInt();
            if (row != pressedRow && rowId == id && entries.at(row).id != id)
                landed = row;
        }
        if (landed >= 0) {
            entries.move(pressedRow, landed);
            for (int k = 0; k < entries.size(); ++k) {
                QListWidgetItem *row = list->item(k);
                row->setText(entries.at(k).name);
                row->setIcon(storedIcon(entries.at(k).id));
                row->setData(Qt::UserRole, entries.at(k).id);
            }
        }
    }
    list->reset();
    pressedRow = -1;
}

void CImageManager::OnItemDoubleClicked(QListWidgetItem *)
{
    // Moving the current row away and back ends a name edit that the first click started.
    const int r = list->currentRow();
    list->setCurrentItem(nullptr);
    list->setCurrentRow(r);
    OnChangeImage();
}

void CImageManager::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->accept();
}

void CImageManager::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CImageManager::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CImageManager::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    importBatch(paths, true);
}

void CImageManager::paintEvent(QPaintEvent *)
{
    const QVariant mark = property("isMassEdit");
    if (mark != list->property("isMassEdit")) {
        list->setProperty("isMassEdit", mark);
        styleImageList();
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
