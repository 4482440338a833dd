/*
 * Builds the form for a new collection, checks the entries and, outside mode 2, fills the caller's
 * document with the built-in structure. The constructor places the controls at fixed positions and
 * then fills the picture list, from the template's own picture in mode 1 and from the stock images
 * otherwise. Create runs the checks, the structure build, the result and the closing of the parent
 * window in that order; a failed check leaves the window open. The outcome stays in result,
 * documentPath and the preview combos for the caller to read.
 */
#include "CNewFileDlg.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "NewCollectionCheck.h"
#include "RegularFile.h"
#include "StampCollectionStructure.h"
#include "Translation.h"

#include <QDataStream>
#include <QDir>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kNewFileDlgWidth = 800;
constexpr int kNewFileDlgHeight = 580;
constexpr int kLocationOnlyHeight = 150;
// The page's geometry and the captions painted on the body both start from this offset, so a
// caption stays in line with its field.
constexpr int kPageX = 16;
constexpr int kPageY = 15;
// The file names have a fixed 0 before the number, ctstamp01.png to ctstamp07.png; a count of 10
// would ask for ctstamp010.png.
constexpr int kNewFileDlgStockPictures = 7;
const QString kDefaultBase = QStringLiteral("mystampcollection");

} // namespace

CNewFileDlg::CNewFileDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode, QByteArray *templateBytes)
    : QWidget(parent), doc(doc), settings(settings), mode(mode), templateBytes(templateBytes)
{
    // The wrapper takes its fixed size from this one. In mode 2 the collection name box ends at 15
    // + 70 + 22 = 107, just above the buttons at 150 - 30 = 120.
    resize(kNewFileDlgWidth, mode == 2 ? kLocationOnlyHeight : kNewFileDlgHeight);

    page = new QWidget(this);
    page->setGeometry(kPageX, kPageY, 768, kNewFileDlgHeight);
    // The captions are painted on the body underneath, so an opaque page would hide them.
    page->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));

    // Created after the page so that they stack above it: the page reaches down over the button
    // row and would otherwise take the clicks.
    createButton = new QPushButton(translateText(QStringLiteral("Create")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    createButton->resize(80, 20);
    cancelButton->resize(80, 20);
    connect(createButton, &QPushButton::clicked, this, &CNewFileDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CNewFileDlg::OnCancel);
    // A hidden body gets no resize event until it is shown.
    placeButtons();

    browseButton = new QPushButton(QStringLiteral("..."), page);
    browseButton->setGeometry(720, 20, 40, 20);
    connect(browseButton, &QPushButton::clicked, this, &CNewFileDlg::OnBrowse);

    const QString documents = settings ? settings->documentsFolder() : QDir::homePath() + QLatin1Char('/');
    QDir().mkpath(documents);

    folderEdit = new QLineEdit(NewCollectionCheck::asFolder(documents), page);
    folderEdit->setReadOnly(true);
    folderEdit->setGeometry(210, 20, 500, 22);
    fileNameEdit = new QLineEdit(page);
    fileNameEdit->setGeometry(0, 20, 200, 22);
    // Needs both edits above, as it reads the folder from one and writes the name into the other.
    makeUniqueFileName();
    collectionNameEdit = new QLineEdit(page);
    collectionNameEdit->setGeometry(0, 70, 760, 22);

    pictureList = new AweasomeListWidget(settings, QStringLiteral("CNewFileDlg"), page);
    pictureList->setViewMode(QListView::IconMode);
    pictureList->setIconSize(QSize(kCollectionPictureSide, kCollectionPictureSide));
    pictureList->setMovement(QListView::Static);
    pictureList->setFlow(QListView::LeftToRight);
    pictureList->setSelectionMode(QAbstractItemView::SingleSelection);
    pictureList->setSpacing(2);
    pictureList->setGeometry(0, 163, 760, 300);
    pictureList->setVisible(mode != 2);
    customIconButton = new QPushButton(translateText(QStringLiteral("Custom Icon")), page);
    customIconButton->setGeometry(0, 490, 180, 20);
    customIconButton->setVisible(mode != 2);
    connect(customIconButton, &QPushButton::clicked, this, &CNewFileDlg::OnCustomIcon);
    showAllButton = new QPushButton(translateText(QStringLiteral("Show All")), page);
    showAllButton->setGeometry(190, 490, 180, 20);
    showAllButton->hide();
    connect(showAllButton, &QPushButton::clicked, this, &CNewFileDlg::slotShowAllIcon);

    previewCountCombo = new AweasomeComboBox(false, QStringLiteral("CNewFileDlg"), settings, page);
    previewCountCombo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    previewCountCombo->setCurrentIndex(0);
    previewCountCombo->setGeometry(710, 470, 50, 22);
    previewCountCombo->setVisible(mode != 2);
    previewQualityCombo = new AweasomeComboBox(false, QStringLiteral("CNewFileDlg"), settings, page);
    previewQualityCombo->addItem(translateText(QStringLiteral("Low")), QSize(256, 256));
    previewQualityCombo->addItem(translateText(QStringLiteral("Medium")), QSize(384, 384));
    previewQualityCombo->addItem(translateText(QStringLiteral("High")), QSize(512, 512));
    // Medium is preselected, so previewQuality() gives 2 until the user picks another size.
    previewQualityCombo->setCurrentIndex(1);
    previewQualityCombo->setGeometry(685, 500, 75, 22);
    // The two choices stand without captions in the dialog's fixed layout: their tooltips say
    // what they set.
    previewCountCombo->setToolTip(translateText(QStringLiteral("Pictures of an item shown in the list")));
    previewCountCombo->setAccessibleName(previewCountCombo->toolTip());
    previewQualityCombo->setToolTip(translateText(QStringLiteral("Size of the thumbnails made for the list and the cards")));
    previewQualityCombo->setAccessibleName(previewQualityCombo->toolTip());

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(createButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (QWidget *w : {static_cast<QWidget *>(browseButton), static_cast<QWidget *>(customIconButton),
                           static_cast<QWidget *>(showAllButton)})
            style->applyStyleSheet(w, CAppStyle::plainButtonRole);
        style->applyStyleSheet(previewCountCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(previewQualityCombo, CAppStyle::choiceListRole);
        for (QWidget *w : {fileNameEdit, folderEdit, collectionNameEdit})
            style->applyStyleSheet(w, CAppStyle::entryRole);
        style->applyStyleSheet(pictureList, 4);
    }
    previewCountCombo->updateStyleSheet();
    previewQualityCombo->updateStyleSheet();

    // Must follow the creation of the list and the combos: mode 1 also sets the preview count from
    // the template.
    OnColTypeChanged(0);
    if (mode == 1) {
        showAllButton->show();
        previewCountCombo->show();
    }
}

// Without settings this is empty, and the picture files are then looked up by their bare names.
QString CNewFileDlg::imagesFolder() const
{
    return settings ? NewCollectionCheck::asFolder(settings->imagesFolder) : QString();
}

// The combo's index counts from 0, the returned value from 1: index 2, shown as "3", gives 3.
// OnColTypeChanged() takes the reverse step for a template.
int CNewFileDlg::previewCount() const { return previewCountCombo->currentIndex() + 1; }
int CNewFileDlg::previewQuality() const { return previewQualityCombo->currentIndex() + 1; }

void CNewFileDlg::addTile(const QImage &image, const QString &text)
{
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), text);
    pictureList->addItem(item);
}

void CNewFileDlg::addStockPictures(const QString &textBase)
{
    for (int n = 1; n <= kNewFileDlgStockPictures; ++n) {
        const QImage image =
            stretchedCollectionPicture(readRegularImage(imagesFolder() + QStringLiteral("ctstamp0%1.png").arg(n)));
        if (image.isNull())
            continue;
        // The label follows the number of tiles, not n, so a skipped picture leaves no gap:
        // without ctstamp02.png, ctstamp03.png becomes number 2.
        addTile(image, textBase + QString::number(pictureList->count() + 1));
    }
}

void CNewFileDlg::OnColTypeChanged(int)
{
    if (mode == 1) {
        // The template's picture enters at its stored size, after whatever the list holds.
        if (templateBytes) {
            // A temporary document reads the template, so the caller's document stays untouched
            // until Create.
            CDataFile light(nullptr, nullptr, true);
            QDataStream s(*templateBytes);
            // The stream version decides how Qt types are decoded, so it has to be set before the
            // first read.
            s.setVersion(QDataStream::Qt_4_8);
            // A template that fails to load leaves the list and the preview count as they were.
            if (light.load(s, QString(), QString()) == CDataFile::LOAD_OK) {
                // Turns a count from 1 to 3 into an index and keeps odd values in range: 0 gives
                // -1 and then 0, 5 gives 4 and then 2.
                previewCountCombo->setCurrentIndex(qBound(0, int(light.doc.thumbSize) - 1, 2));
                addTile(light.doc.picture, QString());
            }
        }
    } else {
        pictureList->clear();
        addStockPictures(translateText(QStringLiteral("Stamps")) + QLatin1Char(' '));
    }
    // The structure build takes the current tile, so the first one is made current without waiting
    // for a click.
    if (pictureList->count() > 0)
        pictureList->setCurrentRow(0);
}

void CNewFileDlg::slotShowAllIcon()
{
    // Works once per dialog, since nothing enables the button again. The list is rebuilt from
    // nothing, so icons added through Custom Icon before this go too.
    showAllButton->setEnabled(false);
    pictureList->clear();
    CDocHeadInfo info;
    // The header reader gets a pointer to a local copy, so the borrowed template bytes cannot
    // change through it.
    QByteArray bytes = templateBytes ? *templateBytes : QByteArray();
    readDocumentHeader(QString(), &info, imagesFolder() + QStringLiteral("noimage.png"), &bytes);
    addTile(info.picture, QString());
    // The header's picture already holds the first place, so these labels start at "Custom 2".
    addStockPictures(QStringLiteral("Custom "));
    if (pictureList->count() > 0)
        pictureList->setCurrentRow(0);
}

void CNewFileDlg::OnCustomIcon()
{
    const QString path = ModalSeam::openFileName(
        this, translateText(QStringLiteral("Open Image")), QString(),
        translateText(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    // Stops on an empty path and on anything as short as a bare drive such as "C:/".
    if (path.size() <= 3)
        return;
    const QImage image = CStorage::readImageFile(path);
    if (image.isNull())
        return;
    // The count is taken before the tile goes in: with 7 tiles the new one is "Custom 8" and
    // becomes current at row 7.
    addTile(stretchedCollectionPicture(image), QStringLiteral("Custom ") + QString::number(pictureList->count() + 1));
    pictureList->setCurrentRow(pictureList->count() - 1);
}

void CNewFileDlg::OnBrowse()
{
    const QString folder =
        ModalSeam::existingDirectory(this, translateText(QStringLiteral("Add DataBase")), QString());
    if (folder.isEmpty())
        return;
    // Only the folder changes; the file name stays as it is, and Create checks the two together.
    folderEdit->setText(NewCollectionCheck::asFolder(folder));
}

void CNewFileDlg::makeUniqueFileName()
{
    QString base;
    if (mode == 2) {
        base = fileNameEdit->text();
    } else {
        // The first call fills the box, so later calls in modes 0 and 1 do nothing until the user
        // empties it.
        if (!fileNameEdit->text().isEmpty())
            return;
        base = kDefaultBase;
    }
    fileNameEdit->setText(NewCollectionCheck::proposeFileName(folderEdit->text(), base));
}

bool CNewFileDlg::validateNewCollection()
{
    const NewCollectionCheck check(folderEdit->text(), fileNameEdit->text(), collectionNameEdit->text());
    if (!check.ok()) {
        QStringList lines = NewCollectionCheck::messageLines(check.problem());
        // Each line is translated by itself, before joining, because the lines are separate
        // translation texts.
        for (QString &line : lines)
            line = translateText(line);
        showInfoBox(translateText(QStringLiteral("Error")), lines.join(QStringLiteral("\r\n")), settings, this);
        return false;
    }
    documentPath = check.documentPath();
    // Written only after the check has passed, so a refused Create leaves the user's folder in the
    // field. Mode 2 keeps the chosen folder on show.
    if (mode != 2)
        folderEdit->setText(check.collectionFolder());
    return true;
}

// With no current tile a null image is passed on. The leading :: in the call selects the free
// function; without it the name would mean this method.
void CNewFileDlg::buildStampCollectionStructure()
{
    QImage tile;
    if (QListWidgetItem *item = pictureList->currentItem()) {
        const QSize side(kCollectionPictureSide, kCollectionPictureSide);
        // actualSize() never exceeds the size asked for: a larger picture is scaled down in
        // proportion, while a smaller one, possible for a template's picture, keeps its own size.
        tile = item->icon().pixmap(item->icon().actualSize(side)).toImage();
    }
    ::buildStampCollectionStructure(*doc, collectionNameEdit->text(), tile, imagesFolder());
}

void CNewFileDlg::OnOk()
{
    if (!validateNewCollection())
        return;
    if (mode != 2)
        buildStampCollectionStructure();
    // Set after the document is filled and before the window closes, so a caller that resumes on
    // closing finds both ready.
    result = 0;
    if (QWidget *w = parentWidget())
        w->close();
}

// Leaves result alone: it is still the initial -1, as only an accepted Create sets 0.
void CNewFileDlg::OnCancel()
{
    if (QWidget *w = parentWidget())
        w->close();
}

void CNewFileDlg::OnExit()
{
    result = -1;
    if (QWidget *w = parentWidget())
        w->close();
}

void CNewFileDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->paintBackground(&p, this, 0, false);
        style->setCaptionFont(&p);
    }
    // Here y counts from the page's top, like the fields' positions: caption 50 covers 65 to 85 on
    // the body, and its name box starts at 15 + 70 = 85.
    auto caption = [&p, this](int y, const char *text) {
        p.drawText(QRect(kPageX, kPageY + y, width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                   translateText(QString::fromLatin1(text)));
    };
    caption(0, "Choose database location");
    caption(50, "Enter Collection Name");
    if (mode != 2)
        caption(140, "Choose Icon");
}

void CNewFileDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    placeButtons();
}

// Keeps the pair around the middle of the bottom edge: at 800 by 580 Cancel starts at x 210 and
// Create at 410, both at y 550.
void CNewFileDlg::placeButtons()
{
    const int y = height() - 30;
    createButton->move(width() / 2 + 10, y);
    cancelButton->move(width() / 2 - 190, y);
}
