/*
 * Edits a collection's settings on two pages that share one row of buttons. The constructor builds
 * both pages, fills them from the document and ends on the first; Next and Back only switch what
 * is shown, so edits stay in the widgets meanwhile. The document is written in OnOk alone, which
 * then closes the parent window, while Cancel closes it with `result` still at -1. The caption
 * table and the document's header list are tied by order alone, so filling and reading back must
 * skip the same fields.
 */
#include "CDBStructureDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeTableWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "NewCollectionCheck.h"
#include "RegularFile.h"
#include "StampCollectionStructure.h"
#include "Translation.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kDBStructureDlgWidth = 700;
constexpr int kDBStructureDlgHeight = 620;
// The first page's offset inside the body. paintEvent adds the same offset to its captions, so the
// two move together.
constexpr int kStep1X = 16;
constexpr int kStep1Y = 10;
// How many numbered files OnShowAll tries, from ctstamp01.png to ctstamp07.png.
constexpr int kStockPictures = 7;
// A chooser answer this short names no image file.
constexpr int kShortestPath = 4;
// The largest stored image sizes on offer, the default first; a size not among them selects it.
const int kImageSides[] = {4096, 320, 640, 800, 1024, 1280, 1600, 2048, 3072};

enum CaptionColumn { IdColumn, NameColumn, TypeColumn };

// Page 0 marks a field that is on no form. fillCaptionTable and OnOk both filter with this test;
// if they differed, captions would be written to the wrong fields.
bool onAForm(const CDataFile::sheaderdata &field) { return field.page != 0; }

} // namespace

CDBStructureDlg::CDBStructureDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), doc(doc), settings(settings)
{
    // The widget is still hidden, so no resize event arrives here; resizeEvent calls placeButtons,
    // which needs the buttons made further down.
    resize(kDBStructureDlgWidth, kDBStructureDlgHeight);

    step1 = new QWidget(this);
    step1->setGeometry(kStep1X, kStep1Y, 768, 620);
    // Transparent, so that the background and captions painted by the body's paintEvent show
    // through the page.
    step1->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    step1->hide();
    step2 = new QWidget(this);
    step2->setGeometry(6, 10, 788, 560);
    step2->setStyleSheet(
        QStringLiteral("QWidget { background: transparent; border: none; } QMenu { background: white; }"));
    step2->hide();

    // The buttons are children of the body, not of a page, so hiding a page leaves them alone;
    // OnStep1, OnStep2 and OnCurLang choose which are shown.
    const auto button = [this](const char *text) {
        auto *b = new QPushButton(translateText(QString::fromLatin1(text)), this);
        b->resize(80, 20);
        return b;
    };
    finishButton = button("Finish");
    cancelButton = button("Cancel");
    backButton = button("Back");
    backButton->hide();
    nextButton = button("Next");
    connect(finishButton, &QPushButton::clicked, this, &CDBStructureDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCancel);
    connect(backButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep1);
    connect(nextButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep2);

    nameEdit = new QLineEdit(step1);
    nameEdit->resize(450, 22);

    const QString prefix = QStringLiteral("CDBStructureDlg");
    imageSizeCombo = new AweasomeComboBox(false, prefix, settings, step1);
    imageSizeCombo->resize(150, 22);

    localizeCheck = new AweasomeCheckBox(translateText(QStringLiteral("Localize to Current Language ?")), step1);
    localizeCheck->setGeometry(0, 520, 250, 22);
    connect(localizeCheck, &QAbstractButton::toggled, this, &CDBStructureDlg::OnCurLang);
    const QString language = settings ? settings->language : QString();
    // The names are localised once; after that, or in English, there is nothing to offer.
    const bool localized = doc && doc->doc.props.value(QStringLiteral("localized")) == QLatin1String("true");
    if (language.isEmpty() || language == QLatin1String("English") || localized)
        localizeCheck->hide();

    previewCountCombo = new AweasomeComboBox(false, prefix, settings, step1);
    previewCountCombo->resize(50, 22);
    previewCountCombo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    previewQualityCombo = new AweasomeComboBox(false, prefix, settings, step1);
    previewQualityCombo->resize(50, 22);
    previewQualityCombo->addItem(translateText(QStringLiteral("Low")), QSize(256, 256));
    previewQualityCombo->addItem(translateText(QStringLiteral("Medium")), QSize(384, 384));
    previewQualityCombo->addItem(translateText(QStringLiteral("High")), QSize(512, 512));
    previewQualityCombo->resize(80, 22);
    if (doc) {
        // A stored value outside 1..3 shows its nearest choice rather than none.
        previewCountCombo->setCurrentIndex(qBound(0, int(doc->doc.thumbSize) - 1, 2));
        // The stored quality counts from 1 and the list from 0: a stored 2 gives index 1,
        // "Medium", and a stored 0 gives -1, which is bounded to 0, "Low".
        previewQualityCombo->setCurrentIndex(qBound(0, int(doc->doc.previewQuality) - 1, 2));
    }

    pictureList = new AweasomeListWidget(settings, prefix, step1);
    pictureList->resize(668, 400);
    pictureList->setViewMode(QListView::IconMode);
    pictureList->setIconSize(QSize(128, 128));
    pictureList->setMovement(QListView::Static);
    pictureList->setFlow(QListView::LeftToRight);
    pictureList->setSelectionMode(QAbstractItemView::SingleSelection);
    pictureList->setSpacing(2);
    customIconButton = new QPushButton(translateText(QStringLiteral("Custom Icon")), step1);
    customIconButton->resize(180, 20);
    connect(customIconButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCustomIcon);
    showAllButton = new QPushButton(translateText(QStringLiteral("Show All")), step1);
    showAllButton->resize(100, 20);
    connect(showAllButton, &QPushButton::clicked, this, &CDBStructureDlg::OnShowAll);

    captionTable = new AweasomeTableWidget(settings, prefix, step2);
    captionTable->setGeometry(10, 5, 670, 500);
    titleFieldCombo = new AweasomeComboBox(false, prefix, settings, step1);
    titleFieldCombo->resize(125, 20);

    const QList<AweasomeComboBox *> combos{imageSizeCombo, previewCountCombo, previewQualityCombo, titleFieldCombo};
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        for (QWidget *w : {finishButton, backButton, nextButton})
            style->applyStyleSheet(w, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(customIconButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(showAllButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(nameEdit, CAppStyle::entryRole);
        for (AweasomeComboBox *combo : combos)
            style->applyStyleSheet(combo, CAppStyle::choiceListRole);
        style->applyStyleSheet(pictureList, 4);
    }
    // The second step's own transparent sheet would otherwise reach the table and leave its
    // black text on the painted grey; the dialog sheet gives it the white face of the first
    // step's list. The last rule styles the table's in-place cell editor.
    QString tableSheet;
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(captionTable, CAppStyle::dialogRole);
        tableSheet = captionTable->styleSheet();
    }
    captionTable->setStyleSheet(tableSheet + QStringLiteral(" QLineEdit { color: black; background-color: white; }"));
    for (AweasomeComboBox *combo : combos)
        combo->updateStyleSheet();

    // A hidden body gets no resize event until it is shown.
    placeButtons();
    nameEdit->move(0, 30);
    imageSizeCombo->move(480, 30);
    pictureList->move(0, 80);
    customIconButton->move(0, 490);
    showAllButton->move(200, 490);
    previewCountCombo->move(620, 490);
    previewQualityCombo->move(590, 520);
    titleFieldCombo->move(545, 550);

    // Each entry carries its size as a QSize, which the search below compares and OnOk stores; the
    // text is only for display. A stored 1024x1024 is found at index 4.
    for (int side : kImageSides)
        imageSizeCombo->addItem(QStringLiteral("%1x%1").arg(side), QSize(side, side));
    imageSizeCombo->setCurrentIndex(0);
    if (doc) {
        for (int i = 0; i < imageSizeCombo->count(); ++i) {
            if (imageSizeCombo->itemData(i).toSize() == doc->doc.imageSize) {
                imageSizeCombo->setCurrentIndex(i);
                break;
            }
        }
        // The document's present picture is the first tile and is selected, so a Finish without
        // another choice keeps it.
        addTile(doc->doc.picture, QString());
        pictureList->setCurrentRow(0);
        nameEdit->setText(doc->doc.docName);
    }
    fillCaptionTable();
    // Last, because the Finish button was created without being hidden and is not to show beside
    // Next on the first page.
    OnStep1();
}

// Empties the table and gives it one row for each field that is on a form, in the order of
// docHeader. OnOk finds the fields again by that order, so the rows must not be sorted or removed.
// Without a document only the headings are set.
void CDBStructureDlg::fillCaptionTable()
{
    captionTable->setColumnCount(3);
    captionTable->clearContents();
    captionTable->setRowCount(0);
    captionTable->setColumnWidth(IdColumn, 120);
    captionTable->setColumnWidth(NameColumn, 380);
    captionTable->setColumnWidth(TypeColumn, 120);
    captionTable->setHorizontalHeaderLabels({translateText(QStringLiteral("ID")),
                                             translateText(QStringLiteral("Name")),
                                             translateText(QStringLiteral("Type"))});
    captionTable->clearSelection();
    if (!doc)
        return;
    // ID and type can be selected but not edited; the name cell alone gets the editable flag, and
    // it is the only column OnOk reads back.
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (const CDataFile::sheaderdata &field : qAsConst(doc->doc.docHeader)) {
        if (!onAForm(field))
            continue;
        const int row = captionTable->rowCount();
        captionTable->insertRow(row);
        const auto cell = [this, row](int column, const QString &text, Qt::ItemFlags flags) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(flags);
            captionTable->setItem(row, column, item);
        };
        cell(IdColumn, field.key, fixed);
        cell(NameColumn, field.caption, fixed | Qt::ItemIsEditable);
        cell(TypeColumn, fieldTypeName(field.type), fixed);
    }
}

// Appends a tile, which the list then owns. A null image still makes a tile, with an empty icon,
// so callers that don't want one test the image first.
void CDBStructureDlg::addTile(const QImage &image, const QString &text)
{
    pictureList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(image)), text));
}

void CDBStructureDlg::OnStep1()
{
    step1->show();
    step2->hide();
    nextButton->show();
    backButton->hide();
    finishButton->hide();
    update();
}

void CDBStructureDlg::OnStep2()
{
    step1->hide();
    step2->show();
    nextButton->hide();
    backButton->show();
    finishButton->show();
    update();
}

// A ticked box swaps Next for Finish, so the dialog can be confirmed from the first page without
// visiting the captions; clearing it brings Next back. The two buttons share one position, so only
// one of them may be visible.
void CDBStructureDlg::OnCurLang(bool isChecked)
{
    finishButton->setVisible(isChecked);
    nextButton->setVisible(!isChecked);
}

// Rebuilds the list from the document's picture and the stock pictures. Clearing also removes
// tiles added by OnCustomIcon and resets the selection to the first tile. The button is disabled
// at the end, so this happens once per dialog.
void CDBStructureDlg::OnShowAll()
{
    pictureList->clear();
    if (doc)
        addTile(doc->doc.picture, QString());
    const QString folder = settings ? NewCollectionCheck::asFolder(settings->imagesFolder) : QString();
    for (int n = 1; n <= kStockPictures; ++n) {
        // The number is padded to two digits: 3 asks for ctstamp03.png.
        const QImage image = stretchedCollectionPicture(
            readRegularImage(folder + QStringLiteral("ctstamp%1.png").arg(n, 2, 10, QLatin1Char('0'))));
        // A stock file that can't be read is skipped and leaves no empty tile.
        if (image.isNull())
            continue;
        // The number follows the tiles already in the list, not the file: with a document its own
        // picture is tile 1, so the first stock picture is labelled "Custom 2".
        addTile(image, QStringLiteral("Custom ") + QString::number(pictureList->count() + 1));
    }
    if (pictureList->count() > 0)
        pictureList->setCurrentRow(0);
    showAllButton->setEnabled(false);
}

void CDBStructureDlg::OnCustomIcon()
{
    const QString path = ModalSeam::openFileName(
        this, translateText(QStringLiteral("Open Image")), QString(),
        translateText(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (path.size() <= kShortestPath)
        return;
    const QImage image = CStorage::readImageFile(path);
    // A file that gives no image leaves the list and its selection as they were.
    if (image.isNull())
        return;
    addTile(stretchedCollectionPicture(image), QString());
    // Selecting the new tile is what makes it the choice, since OnOk takes the current item. The
    // document's picture is unchanged until then.
    pictureList->setCurrentRow(pictureList->count() - 1);
}

void CDBStructureDlg::OnOk()
{
    QString bare = nameEdit->text();
    // Spaces are removed only from this copy, for the check: a name of three spaces is refused,
    // while "My Stamps" is later stored as typed.
    bare.remove(QLatin1Char(' '));
    if (bare.isEmpty()) {
        showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Wrong collection name!")),
                    settings, this);
        return;
    }
    // Set before closing on both paths below, so the caller can tell a confirmed dialog from one
    // that was cancelled or closed, where it stays -1. A refused name returns earlier and leaves
    // it alone.
    result = 0;
    if (!doc) {
        OnExit();
        return;
    }

    if (QListWidgetItem *item = pictureList->currentItem()) {
        const QIcon icon = item->icon();
        const QSize side(kCollectionPictureSide, kCollectionPictureSide);
        // actualSize never exceeds the size asked for, so a smaller picture is stored at its own
        // size and not enlarged.
        doc->doc.picture = icon.pixmap(icon.actualSize(side)).toImage();
    }

    CStorage *store = doc->storage;
    const QVariant chosen = imageSizeCombo->currentData();
    bool sizeChanged = false;
    if (imageSizeCombo->currentIndex() >= 0 && chosen.toSize().isValid()) {
        // Compared before the assignment below, which would make the two sizes equal and hide the
        // change.
        sizeChanged = doc->doc.imageSize != chosen.toSize();
        doc->doc.imageSize = chosen.toSize();
        // The store needs the new limit before the pass over the folder, which reads maxImageSize
        // from it.
        if (store)
            store->imageSettings.maxImageSize = chosen.toSize();
    }
    // Every confirmation passes over the stored images: a collection whose images were stored
    // under a larger limit (or none) is brought within the current one. A folder another
    // collection file shares holds that collection's pictures too: they are left alone, and
    // a new size says so.
    if (store && !store->imageSettings.imagesPath().isEmpty()) {
        // An empty text means that no other collection shares the folder, and only then are its
        // images re-saved.
        const QString shared = CDataFile::sharedImagesText(doc->openDocumentPath());
        if (shared.isEmpty()) {
            const QString failed =
                resaveFolderImages(store->imageSettings.imagesPath(), store->imageSettings.maxImageSize, settings, this);
            // Those pictures keep their size; the user learns which, and why.
            if (!failed.isEmpty())
                showInfoBox(translateText(QStringLiteral("Error")),
                            translateText(QStringLiteral("These pictures could not be made smaller:")) + QLatin1Char('\n')
                                + failed,
                            settings, this);
        } else if (sizeChanged)
            CDataFile::refuseSharedImages(doc->openDocumentPath(), settings, this);
    }

    doc->doc.docName = nameEdit->text();

    // Counts table rows, not fields. With fields on pages 1, 0 and 2, the first takes row 0, the
    // second is skipped and the third takes row 1.
    int row = 0;
    for (CDataFile::sheaderdata &field : doc->doc.docHeader) {
        if (!onAForm(field))
            continue;
        // A missing cell leaves the field's caption as it was, but its row is still counted.
        if (const QTableWidgetItem *item = captionTable->item(row, NameColumn))
            field.caption = item->text();
        ++row;
    }
    // The grid's columns carry the captions too.
    doc->updateDocumentState();
    OnExit();
}

// Closes the window around the body and leaves `result` alone, so OnOk and OnCancel can share it.
void CDBStructureDlg::OnExit()
{
    if (QWidget *w = parentWidget())
        w->close();
}

void CDBStructureDlg::OnCancel()
{
    OnExit();
}

void CDBStructureDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style)
        style->paintBackground(&p, this, 0, false);
    // The captions belong to the first page. On the second they would show through its transparent
    // background, which is why both step methods end with update().
    if (!step1->isVisible())
        return;
    if (style)
        style->setCaptionFont(&p);
    const auto caption = [&p](const QRect &r, Qt::Alignment align, const char *text) {
        // The rectangles are in the first page's coordinates: "Choose Icon" at 60 is painted at 70
        // and ends at 90, just where the picture list begins.
        p.drawText(r.translated(kStep1X, kStep1Y), align | Qt::AlignVCenter, translateText(QString::fromLatin1(text)));
    };
    caption(QRect(0, 10, width(), 20), Qt::AlignLeft, "Collection Name");
    caption(QRect(480, 10, width(), 20), Qt::AlignLeft, "Max Image Size");
    caption(QRect(0, 60, width(), 20), Qt::AlignLeft, "Choose Icon");
    caption(QRect(410, 490, 200, 20), Qt::AlignRight, "Images for preview:");
    caption(QRect(385, 520, 200, 20), Qt::AlignRight, "Preview quality:");
    caption(QRect(342, 550, 200, 20), Qt::AlignRight, "Title field:");
}

void CDBStructureDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    placeButtons();
}

// Places the row 30 above the lower edge, around the middle. At 700 by 620 that is y 590, with
// Cancel at x 215, Back at 310, and Next and Finish both at 400.
void CDBStructureDlg::placeButtons()
{
    const int y = height() - 30;
    cancelButton->move(width() / 2 - 135, y);
    backButton->move(width() / 2 - 40, y);
    nextButton->move(width() / 2 + 50, y);
    finishButton->move(width() / 2 + 50, y);
}
