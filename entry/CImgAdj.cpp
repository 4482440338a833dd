/*
 * Lets the user crop, turn and recolour one picture, with a live view above a list of tool pages.
 * Four buffers carry the state: pageStart and result at full size, previewStart and preview at a
 * reduced size for quick redrawing. Slider changes are computed from the start buffers into the
 * other two, so moves on one page replace each other; changing the page copies the results into
 * the start buffers, so work from different pages adds up. Turns and crops replace all four at
 * once. The owner calls setImage first, and after OnOk or OnCancel has closed the window it reads
 * exitCode and resultImage.
 */
#include "CImgAdj.h"

#include "AweasomeCheckBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "NumericHelpers.h"
#include "RegularFile.h"
#include "ScrollBarStyle.h"
#include "StyleSheetText.h"
#include "Translation.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>

#include <cstdlib>

namespace {

// Longest side of the preview in pixels; it bounds the work done for each slider step while a
// slider is dragged.
constexpr int kPreviewSide = 800;
constexpr int kMinCrop = 17; // a crop is at least this many picture pixels each way

// Stack pages and modes by page-list row: crop, rotate and flip, brightness, colour, HSV.
constexpr int kStackOfRow[5] = {4, 1, 0, 2, 3};
// Mode numbers differ from stack indexes: crop is stack page 4 but mode 3. Modes 0 to 2 are the
// slider pages, which recompute relies on. A new page needs an entry in both tables and in the
// constructor's rows, and a wider row check in changePage.
constexpr int kModeOfRow[5] = {3, 4, 2, 0, 1};

// Passed to turnOrFlip as a plain int; RotateCcw is handled there by the default branch.
enum Turn { FlipH, FlipV, RotateCw, RotateCcw };

} // namespace

// Builds the whole window. Settings may be null, in which case the widgets stay unstyled and the
// icon folder is empty. The child widgets belong to their Qt parents, so nothing here needs
// deleting by hand.
CImgAdj::CImgAdj(QWidget *parent, CStorage *store_, CAppSettings *settings_)
    : QWidget(parent)
    , settings(settings_)
    , store(store_)
{
    // Set before the children are made, because the size label and the scale marks copy font()
    // when they are created.
    setFont(QFont(QStringLiteral("Arial"), 7, QFont::Normal));
    // Without tracking, move events would come only with a button held, and mouseMoveEvent could
    // not find the crop edge under an idle cursor.
    setMouseTracking(true);
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // run before the children below exist.
    resize(800, 640);
    CAppStyle *style = settings ? settings->appstyle : nullptr;

    pageList = new AweasomeListWidget(settings, QStringLiteral("CImgAdj"), this);
    pageList->setIconSize(QSize(24, 24));
    pageList->setMovement(QListView::Static);
    pageList->setMaximumWidth(250);
    pageList->setSpacing(1);
    pageList->setFlow(QListView::TopToBottom);
    if (style) {
        style->applyStyleSheet(pageList, 4);
        // The property is what the selectors in the sheets below match on, so they apply to this
        // list alone.
        pageList->setProperty("contentsWidget", true);
        pageList->appendStyleSheet(QStringLiteral("QListWidget[contentsWidget=\"true\"]::item { color: black; }"));
        pageList->appendStyleSheet(QStringLiteral("QListWidget[contentsWidget=\"true\"]::item:selected { background: %1; }")
                                       .arg(styleColorString(settings)));
        pageList->appendStyleSheet(QStringLiteral("QListWidget[contentsWidget=\"true\"]::item:hover { background: %1; }")
                                       .arg(rgbString(style->tintedColor(QStringLiteral("bbbbbb"), 0))));
    }
    const QString images = settings ? settings->imagesFolder : QString();
    // The order must agree with kStackOfRow and kModeOfRow, which are indexed by the row number.
    const struct { const char *text; const char *icon; } rows[5] = {
        {"Crop image", "iad5.png"},
        {"Rotate and Flip", "iad2.png"},
        {"Brightness and Contrast", "iad1.png"},
        {"RGB", "iad3.png"},
        {"HSV", "iad4.png"},
    };
    for (const auto &r : rows) {
        // Passing the list as parent appends the item and hands it over to the list.
        auto *item = new QListWidgetItem(readRegularIcon(QDir(images).filePath(QLatin1String(r.icon))),
                                         translateText(QLatin1String(r.text)), pageList);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    stack = new QStackedWidget(this);
    if (style)
        style->applyStyleSheet(stack, CAppStyle::transparentRole);
    QWidget *pages[5];
    // Pages are added in array order, so an index into this array is also the stack index used by
    // kStackOfRow.
    for (auto &p : pages) {
        p = new QWidget(stack);
        stack->addWidget(p);
    }
    QWidget *brightPage = pages[0], *rotatePage = pages[1], *colourPage = pages[2], *hsvPage = pages[3],
            *cropPage = pages[4];

    redSlider = addSlider(colourPage, QStringLiteral("Red"), 70, 12, 10, 17, 0);
    greenSlider = addSlider(colourPage, QStringLiteral("Green"), 70, 55, 10, 60, 1);
    blueSlider = addSlider(colourPage, QStringLiteral("Blue"), 70, 98, 10, 103, 2);
    hueSlider = addSlider(hsvPage, QStringLiteral("Hue"), 82, 12, 6, 17, 0);
    saturationSlider = addSlider(hsvPage, QStringLiteral("Saturation"), 82, 55, 6, 60, 1);
    lightnessSlider = addSlider(hsvPage, QStringLiteral("Lightness"), 82, 98, 6, 103, 2);
    brightnessSlider = addSlider(brightPage, QStringLiteral("Brightness"), 90, 12, 10, 17, 0);
    contrastSlider = addSlider(brightPage, QStringLiteral("Contrast"), 90, 55, 10, 60, 1);

    // Radio buttons with the same parent exclude each other in Qt, so these three need no button
    // group.
    freeRadio = new QRadioButton(translateText(QStringLiteral("Free")), hsvPage);
    freeRadio->setGeometry(360, 10, 100, 20);
    freeRadio->setChecked(true);
    greyRadio = new QRadioButton(translateText(QStringLiteral("Greyscale")), hsvPage);
    greyRadio->setGeometry(360, 35, 100, 20);
    sepiaRadio = new QRadioButton(translateText(QStringLiteral("Sepia")), hsvPage);
    sepiaRadio->setGeometry(360, 60, 100, 20);
    colorizeCheck = new AweasomeCheckBox(translateText(QStringLiteral("Colorize")), hsvPage);
    colorizeCheck->setGeometry(360, 85, 230, 24);
    connect(freeRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVFree);
    connect(greyRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVGrey);
    connect(sepiaRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVSepia);
    // The kit's own clicked: a mouse press on the box emits that one, never the base's.
    connect(colorizeCheck, &AweasomeCheckBox::clicked, this, &CImgAdj::OnRepaint);

    // Shared by the turn and crop buttons; the slot is a member pointer, so a wrong name fails at
    // compile time.
    auto button = [&](QWidget *page, const char *text, QRect geometry, void (CImgAdj::*slot)()) {
        auto *b = new QPushButton(translateText(QLatin1String(text)), page);
        b->setGeometry(geometry);
        connect(b, &QPushButton::clicked, this, slot);
        if (style)
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
        return b;
    };
    flipHButton = button(rotatePage, "FlipH", QRect(10, 15, 48, 20), &CImgAdj::OnBut51);
    flipVButton = button(rotatePage, "FlipV", QRect(80, 15, 48, 20), &CImgAdj::OnBut52);
    rotateCwButton = button(rotatePage, "Rotate CW", QRect(150, 15, 100, 20), &CImgAdj::OnBut54);
    rotateCcwButton = button(rotatePage, "Rotate CCW", QRect(270, 15, 100, 20), &CImgAdj::OnBut55);
    sizeLabel = new QLabel(cropPage);
    sizeLabel->setGeometry(10, 10, 100, 25);
    sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sizeLabel->setFont(font());
    cropButton = button(cropPage, "Crop", QRect(10, 40, 80, 20), &CImgAdj::OnBut61);

    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    connect(okButton, &QPushButton::clicked, this, &CImgAdj::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CImgAdj::OnCancel);
    if (style) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }

    // The first row is chosen before the signal is connected below, so changePage does not run for
    // it while no picture is loaded.
    pageList->setCurrentRow(0);
    pageList->item(0)->setSelected(true);
    stack->setCurrentIndex(kStackOfRow[0]);
    connect(pageList, &QListWidget::currentItemChanged, this, &CImgAdj::changePage);
}

CImgAdj::~CImgAdj() = default;

// Makes one slider with its caption and its row of marks. Zero is the neutral position of the
// range -100 to 100. The three signals work together: pressed and released keep sliderHeld up to
// date, and the value change uses it to decide whether the full-size picture is computed too.
QSlider *CImgAdj::addSlider(QWidget *page, const QString &caption, int sliderX, int sliderY, int captionX,
                            int captionY, int row)
{
    const QString text = translateText(caption);
    auto *slider = new QSlider(Qt::Horizontal, page);
    slider->setObjectName(text);
    slider->setRange(-100, 100);
    slider->setValue(0);
    slider->setPageStep(10);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setGeometry(sliderX, sliderY, 230, 24);
    auto *label = new QLabel(text + QLatin1Char(':'), page);
    label->adjustSize();
    label->move(captionX, captionY);
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(label, CAppStyle::transparentRole);
    // Rows are 43 pixels apart, matching the slider positions 12, 55 and 98 that the constructor
    // passes.
    addScaleLabels(page, sliderX, row * 43);
    connect(slider, &QSlider::valueChanged, this, &CImgAdj::OnSliderValChanged);
    connect(slider, &QSlider::sliderPressed, this, &CImgAdj::OnSliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &CImgAdj::OnSliderReleased);
    return slider;
}

void CImgAdj::addScaleLabels(QWidget *page, int x, int y)
{
    static const char *const marks[21] = {"-", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0",
                                          "1", "2", "3", "4", "5", "6", "7", "8", "9", "+"};
    for (int k = 0; k < 21; ++k) {
        auto *label = new QLabel(QLatin1String(marks[k]), page);
        label->setFont(font());
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // Multiplying before dividing keeps the marks spread over the slider: the last one, k =
        // 20, lands at 4600 / 21 = 219, where a rounded step of 10 would put it at 200.
        label->setGeometry(x + k * 230 / 21, y, 230 / 21 + 2, 12);
    }
}

// Keeps the page list, the tool pages and the buttons at the bottom. At a height of 640 the list
// starts at 450, while the picture view drawn by paintEvent ends at 440, so a change to these
// offsets has to be matched there and in viewScale.
void CImgAdj::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    const int w = width();
    const int h = height();
    pageList->setGeometry(10, h - 190, 280, 150);
    stack->setGeometry(305, h - 185, w - 320, 140);
    okButton->setGeometry(320, h - 30, 70, 22);
    cancelButton->setGeometry(400, h - 30, 70, 22);
    QWidget::resizeEvent(event);
}

// Loads the picture to be edited; a null pointer is ignored and leaves the current state alone. If
// a buffer cannot be made, the editor reports it and closes as cancelled.
void CImgAdj::setImage(QImage *picture)
{
    if (!picture)
        return;
    // Built aside and taken over only when every step worked, so a failure leaves nothing
    // half-loaded behind.
    CPixelBuffer start, full, shownStart, shown;
    if (!start.fromImage(picture, false) || !full.copyFrom(start) || !rebuildPreview(full, shownStart, shown)) {
        closeAsCancelled(23);
        return;
    }
    pageStart.swap(start);
    result.swap(full);
    previewStart.swap(shownStart);
    preview.swap(shown);
    update();
    // A picture without pixels passes the steps above, since rebuildPreview accepts an empty
    // source, and is caught here.
    if (pageStart.isEmpty() || result.isEmpty())
        closeAsCancelled(24);
}

// Gives the full-size result, which lags behind the view while a slider is held down. The caller
// has to delete the image, as rebuildPreview and paintEvent do with theirs, and must expect null
// when it could not be made.
QImage *CImgAdj::resultImage() const
{
    return result.toImage();
}

// Draws the source into a smaller image and fills both preview buffers with the same pixels, so
// that no adjustment is pending. Pictures that already fit keep their size and are not enlarged.
// An empty source counts as success and leaves both buffers untouched; false means that an image
// or a buffer could not be made.
bool CImgAdj::rebuildPreview(const CPixelBuffer &source, CPixelBuffer &start, CPixelBuffer &shown) const
{
    if (source.isEmpty())
        return true;
    const double s = aspectFitScale(source.width, source.height, kPreviewSide, kPreviewSide);
    int pw = source.width;
    int ph = source.height;
    if (s < 1) {
        // A very thin picture keeps at least one pixel across.
        pw = qMax(1, int(source.width * s));
        // For a picture of 4000 by 2 the scale is 0.2, and int(0.4) would give a height of 0.
        ph = qMax(1, int(source.height * s));
    }
    QImage *whole = source.toImage();
    if (!whole)
        return false;
    QImage scaled(pw, ph, QImage::Format_ARGB32);
    if (scaled.isNull()) {
        delete whole;
        return false;
    }
    {
        // The inner block ends the painter before the scaled image is read below.
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(scaled.rect(), *whole);
    }
    delete whole;
    return start.fromImage(&scaled, false) && shown.copyFrom(start);
}

// Makes the current results the starting point of the next page, then switches to it. The order
// matters: resetting the sliders fires their value signals and recomputes from the start buffers,
// so doing it before the commit would wipe the work of the page being left.
void CImgAdj::changePage(QListWidgetItem *current, QListWidgetItem *)
{
    const int row = current ? pageList->row(current) : -1;
    if (row < 0 || row > 4)
        return;
    // Commit first: if the copies cannot be made the page stays as it was, with its work.
    CPixelBuffer committed, committedPreview;
    if (!committed.copyFrom(result) || !committedPreview.copyFrom(preview)) {
        // Looks up the row that belongs to the current mode, for example row 4 for mode 1, so that
        // the list can show the page that is still open.
        const int back = [this] {
            for (int r = 0; r < 5; ++r)
                if (kModeOfRow[r] == mode)
                    return r;
            return 0;
        }();
        // With signals on, moving the selection back would call changePage again.
        const bool blocked = pageList->blockSignals(true);
        pageList->setCurrentRow(back);
        pageList->blockSignals(blocked);
        showMemoryError(100);
        return;
    }
    mode = kModeOfRow[row];
    stack->setCurrentIndex(kStackOfRow[row]);
    if (mode == 3) {
        // An x of -1 marks a crop point as unset, so the crop page opens without a rectangle left
        // from before.
        cropP1.setX(-1);
        dragging = false;
    }
    if (!committed.isEmpty())
        pageStart.swap(committed);
    if (!committedPreview.isEmpty())
        previewStart.swap(committedPreview);
    resetSliders();
    update();
}

// A slider that moves here triggers a recompute through its value signal; one already at zero
// stays quiet.
void CImgAdj::resetSliders()
{
    for (QSlider *s : {redSlider, greenSlider, blueSlider, hueSlider, saturationSlider, lightnessSlider,
                       brightnessSlider, contrastSlider})
        s->setValue(0);
}

// Computes the current page's sliders from the start buffer into the result, at preview or full
// size. Because the source is not the previous result, dragging a slider back and forth does not
// degrade the picture. Returns true when there is nothing to do, so false means that the
// adjustment failed.
bool CImgAdj::applyAdjustment(bool reduced)
{
    const CPixelBuffer &source = reduced ? previewStart : pageStart;
    CPixelBuffer &destination = reduced ? preview : result;
    if (source.isEmpty())
        return true;
    switch (mode) {
    case 0:
        // The channels go in as blue, green, red. A slider at 0 passes 100, and the ends pass 0
        // and 200.
        return adjustChannels(blueSlider->value() + 100, greenSlider->value() + 100, redSlider->value() + 100,
                              source, destination);
    case 1:
        // The hue slider is stretched to a range of -180 to 180, so 50 becomes 90; the other two
        // are shifted to 0 to 200.
        return adjustHsv(hueSlider->value() * 180 / 100, saturationSlider->value() + 100,
                         lightnessSlider->value() + 100, colorizeCheck->isChecked(), source, destination);
    case 2:
        return adjustBrightnessContrast(brightnessSlider->value(), contrastSlider->value() + 200, source,
                                        destination);
    default:
        return true;
    }
}

// The preview comes first and the full size follows only if asked for and if the preview
// succeeded. On the crop and turn pages there are no sliders to apply, so the call just repaints.
// A failure is reported but leaves the editor open.
void CImgAdj::recompute(bool fullSize)
{
    if (mode <= 2) {
        bool ok = applyAdjustment(true);
        if (ok && fullSize)
            ok = applyAdjustment(false);
        if (!ok)
            showMemoryError(100);
    }
    update();
}

void CImgAdj::OnSliderValChanged(int)
{
    // During a drag only the preview follows. Changes by keyboard, by wheel or from code come
    // without a held slider and update the full size as well.
    recompute(!sliderHeld);
}

void CImgAdj::OnSliderPressed()
{
    sliderHeld = true;
}

void CImgAdj::OnSliderReleased()
{
    sliderHeld = false;
    // Brings the full-size result level with the preview, which was all that the drag updated.
    recompute(true);
}

// Unlocks every HSV control but keeps the slider values that Greyscale or Sepia set.
void CImgAdj::OnHSVFree()
{
    hueSlider->setEnabled(true);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeCheck->setEnabled(true);
    OnSliderValChanged(0);
}

void CImgAdj::OnHSVGrey()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(false);
    lightnessSlider->setEnabled(true);
    colorizeCheck->setChecked(false);
    colorizeCheck->setEnabled(false);
    // Read before setValue: a real change of the slider recomputes through its signal, and setting
    // the same value again sends none.
    const int before = saturationSlider->value();
    saturationSlider->setValue(-100);
    // Colorize may have changed while the slider already stood there.
    if (before == -100)
        OnSliderValChanged(0);
}

void CImgAdj::OnHSVSepia()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeCheck->setChecked(true);
    colorizeCheck->setEnabled(false);
    // Both values must already match for the explicit call to be needed, since a change in either
    // slider recomputes by itself. Hue 5 reaches adjustHsv as 5 * 180 / 100 = 9, and saturation
    // -10 as 90.
    const bool unchanged = hueSlider->value() == 5 && saturationSlider->value() == -10;
    hueSlider->setValue(5);
    saturationSlider->setValue(-10);
    if (unchanged)
        OnSliderValChanged(0);
}

// Toggling Colorize shows its effect at once rather than at the next slider movement.
void CImgAdj::OnRepaint()
{
    if (mode == 1)
        recompute(true);
    else
        update();
}

// Turns or mirrors the full-size picture and the preview, and makes the outcome the new start as
// well, so repeated clicks add up: two clockwise turns give a half turn. The code is the number
// shown in the error box if it fails, after which the editor closes as cancelled.
void CImgAdj::turnOrFlip(int kind, int code)
{
    // Both pairs are computed aside and taken over together, so a failure on the second
    // leaves neither half-turned.
    CPixelBuffer full, fullStart, shown, shownStart;
    auto apply = [kind](const CPixelBuffer &from, CPixelBuffer &to) {
        switch (kind) {
        case FlipH: return mirrorBuffer(from, to);
        case FlipV: return flipBuffer(from, to);
        case RotateCw: return rotateBuffer(from, to, true);
        default: return rotateBuffer(from, to, false);
        }
    };
    if (pageStart.isEmpty())
        return;
    // An empty preview is skipped rather than treated as a failure, and the swap below leaves it
    // alone in the same way.
    if (!apply(pageStart, full) || !fullStart.copyFrom(full)
        || (!previewStart.isEmpty() && (!apply(previewStart, shown) || !shownStart.copyFrom(shown)))) {
        closeAsCancelled(code);
        return;
    }
    result.swap(full);
    pageStart.swap(fullStart);
    if (!shown.isEmpty()) {
        preview.swap(shown);
        previewStart.swap(shownStart);
    }
    update();
}

void CImgAdj::OnBut51() { turnOrFlip(FlipH, 6); }
void CImgAdj::OnBut52() { turnOrFlip(FlipV, 8); }
void CImgAdj::OnBut54() { turnOrFlip(RotateCw, 12); }
void CImgAdj::OnBut55() { turnOrFlip(RotateCcw, 14); }

// Cuts the picture to the crop rectangle, whose points are in full-size picture pixels and may
// have been drawn in any direction: (300, 40) and (100, 200) give left 100, top 40 and a size of
// 200 by 160. Without a complete rectangle, or with one that is too small, nothing happens. On a
// memory failure the picture and the rectangle stay as they were.
void CImgAdj::OnBut61()
{
    if (cropP1.x() == -1 || cropP2.x() == -1 || result.isEmpty())
        return;
    const int left = qMin(cropP1.x(), cropP2.x());
    const int right = qMax(cropP1.x(), cropP2.x());
    const int top = qMin(cropP1.y(), cropP2.y());
    const int bottom = qMax(cropP1.y(), cropP2.y());
    const int w = right - left;
    const int h = bottom - top;
    if (w < kMinCrop || h < kMinCrop)
        return;
    CPixelBuffer cut, cutResult, shownStart, shown;
    if (!cut.allocate(w, h)) {
        showMemoryError(100);
        return;
    }
    copyRegion(left, top, cut, result);
    // Everything that can fail is done before the first swap, so the four buffers change together.
    if (!cutResult.copyFrom(cut) || !rebuildPreview(cutResult, shownStart, shown)) {
        showMemoryError(100);
        return;
    }
    pageStart.swap(cut);
    result.swap(cutResult);
    previewStart.swap(shownStart);
    preview.swap(shown);
    // The old points refer to the uncropped picture and would mark the wrong area in the new one.
    cropP1.setX(-1);
    cropP2.setX(-1);
    update();
}

void CImgAdj::OnCancel()
{
    // Set before closing, because the owner may get control back as soon as the window closes.
    exitCode = -1;
    if (auto *dialog = qobject_cast<QDialog *>(parentWidget()))
        dialog->reject();
    else
        window()->close();
}

void CImgAdj::OnOk()
{
    exitCode = 0;
    if (auto *dialog = qobject_cast<QDialog *>(parentWidget()))
        dialog->accept();
    else
        window()->close();
}

// Shows a text such as "Error 100: Not enough memory"; the number tells which step failed.
void CImgAdj::showMemoryError(int code)
{
    const QString error = translateText(QStringLiteral("Error"));
    showInfoBox(error,
                error + QLatin1Char(' ') + QString::number(code) + QStringLiteral(": ")
                    + translateText(QStringLiteral("Not enough memory")),
                settings, this);
}

void CImgAdj::closeAsCancelled(int code)
{
    // Set before the box opens: its event loop can repaint this widget, and paintEvent checks the
    // flag so as not to queue a second report.
    failedClosed = true;
    showMemoryError(code);
    OnCancel();
}

// Gives the screen pixels per picture pixel and the top left corner of the drawn picture. It works
// from the size of result, not of the preview, so painting and mouse handling share full-size
// coordinates. The area is the view rectangle of paintEvent less a one-pixel frame: at 800 by 640
// it is 778 by 408. Callers treat a scale of zero or less as nothing to draw or map.
double CImgAdj::viewScale(int *left, int *top) const
{
    int offX = 0;
    int offY = 0;
    const double s = aspectFitScale(result.width, result.height, width() - 22, height() - 232, &offX, &offY);
    if (left)
        *left = 10 + offX + 1;
    if (top)
        *top = 30 + offY + 1;
    return s;
}

// Converts a widget position to picture pixels: with left 111 and scale 0.5, x 161 becomes 100. It
// does not limit the outcome, so callers keep the position inside the picture first.
QPoint CImgAdj::mapToPicture(int x, int y) const
{
    int left = 0;
    int top = 0;
    const double s = viewScale(&left, &top);
    if (s <= 0)
        return QPoint(0, 0);
    return QPoint(int((x - left) / s), int((y - top) / s));
}

// Describes the crop rectangle once both points are set, otherwise the whole picture; the points
// may lie either way round, hence the absolute values.
QString CImgAdj::sizeText() const
{
    if (cropP1.x() != -1 && cropP2.x() != -1)
        return QStringLiteral("Size: ") + QString::number(std::abs(cropP1.x() - cropP2.x())) + QLatin1Char('x')
               + QString::number(std::abs(cropP1.y() - cropP2.y()));
    return translateText(QStringLiteral("Size")) + QStringLiteral(": ") + QString::number(result.width)
           + QLatin1Char('x') + QString::number(result.height);
}

void CImgAdj::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&painter, this, 1, false);
    const QRect view(10, 30, width() - 20, height() - 230);
    painter.fillRect(view, QColor(230, 230, 230));
    int left = 0;
    int top = 0;
    const double s = viewScale(&left, &top);
    if (!preview.isEmpty() && s > 0) {
        QImage *shown = preview.toImage();
        if (!shown) {
            // The box must not be run from inside a paint event; report once, afterwards.
            if (!paintFailureQueued && !failedClosed) {
                paintFailureQueued = true;
                QMetaObject::invokeMethod(this, [this] { closeAsCancelled(20); }, Qt::QueuedConnection);
            }
            return;
        }
        // The preview is stretched to the area of the full-size picture, which keeps the crop
        // rectangle, held in full-size pixels, in line with what is seen.
        painter.drawImage(QRectF(left, top, result.width * s, result.height * s), *shown);
        delete shown;
    }
    if (cropP1.x() != -1 && cropP2.x() != -1) {
        painter.setPen(QPen(QColor(30, 250, 100), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(int(left + cropP1.x() * s), int(top + cropP1.y() * s), int((cropP2.x() - cropP1.x()) * s),
                         int((cropP2.y() - cropP1.y()) * s));
    }
    // Refreshed here so that each update() after a crop, a turn or a drag also corrects the size
    // shown.
    sizeLabel->setText(sizeText());
    painter.setPen(QPen(QColor(50, 50, 50), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(view);
}

void CImgAdj::mousePressEvent(QMouseEvent *event)
{
    // The grab keeps move events coming when a drag leaves the widget; mouseReleaseEvent gives it
    // back.
    if (isVisible())
        grabMouse();
    if (mode != 3)
        return;
    // These flags come from the last mouse move, so a press on an edge or inside adjusts the
    // existing rectangle instead of starting a new one.
    if (overP1X || overP2X || overP1Y || overP2Y || overInside) {
        dragging = true;
        dragAnchor = event->pos();
        return;
    }
    int left = 0;
    int top = 0;
    const double s = viewScale(&left, &top);
    const int x = event->pos().x();
    const int y = event->pos().y();
    if (s > 0 && x > left && y > top && x < left + result.width * s && y < top + result.height * s) {
        dragging = true;
        // The second point stays unset until the mouse moves, so a click alone leaves no
        // rectangle.
        cropP2.setX(-1);
        cropP1 = mapToPicture(x, y);
        update();
    }
}

void CImgAdj::mouseReleaseEvent(QMouseEvent *event)
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (mode == 3)
        dragging = false;
    QWidget::mouseReleaseEvent(event);
}

// On the crop page this either carries on a drag or, with no drag running, finds out which part of
// the rectangle lies under the cursor, for the next press and for the cursor shape.
void CImgAdj::mouseMoveEvent(QMouseEvent *event)
{
    int left = 0;
    int top = 0;
    const double s = viewScale(&left, &top);
    if (mode == 3 && s > 0) {
        // Frozen during a drag, so the edge that was picked up stays picked up even if the cursor
        // runs ahead of it.
        if (!dragging)
            overP1X = overP2X = overP1Y = overP2Y = overInside = false;
        const double right = left + result.width * s;
        const double bottom = top + result.height * s;
        int x = event->pos().x();
        int y = event->pos().y();
        // Limiting the position to the drawn picture lets a drag outside it run along the border.
        // The far border itself is allowed, so a point may equal the picture's width or height.
        if (x < left)
            x = left;
        else if (x > right)
            x = int(right);
        if (y < top)
            y = top;
        else if (y > bottom)
            y = int(bottom);
        const QPoint pixel = mapToPicture(x, y);
        const int ix = pixel.x();
        const int iy = pixel.y();
        const int pw = result.width;
        const int ph = result.height;

        if (dragging) {
            // The side edges are tested first, so a grab at a corner moves only the x of one
            // point.
            if (overP1X) {
                cropP1.setX(ix);
            }
            else if (overP2X) {
                cropP2.setX(ix);
            }
            else if (overP1Y) {
                cropP1.setY(iy);
            }
            else if (overP2Y) {
                cropP2.setY(iy);
            }
            else if (overInside) {
                // Screen distance becomes picture distance: at scale 0.5, ten screen pixels move
                // the rectangle by 20.
                int dx = int((x - dragAnchor.x()) / s);
                int dy = int((y - dragAnchor.y()) / s);
                if (cropP1.x() + dx < 0)
                    dx = -cropP1.x();
                if (cropP2.x() + dx > pw)
                    dx = pw - cropP2.x();
                if (cropP1.y() + dy < 0)
                    dy = -cropP1.y();
                if (cropP2.y() + dy > ph)
                    dy = ph - cropP2.y();
                const QPoint a = cropP1 + QPoint(dx, dy);
                const QPoint b = cropP2 + QPoint(dx, dy);
                // The limits above hold the first point at the low borders and the second at the
                // high ones. For a rectangle drawn the other way round, this test refuses a step
                // that would push a point outside.
                auto inside = [pw, ph](QPoint p) { return p.x() >= 0 && p.x() <= pw && p.y() >= 0 && p.y() <= ph; };
                if (inside(a) && inside(b)) {
                    cropP1 = a;
                    cropP2 = b;
                }
                dragAnchor = QPoint(x, y);
            }
            else {
                // No edge or inside was picked up, so this is a new rectangle and its second point
                // follows the cursor.
                cropP2 = QPoint(ix, iy);
            }
            update();
        }
        else if (cropP1.x() != -1 && cropP2.x() != -1) {
            // About five screen pixels expressed in picture pixels, and at least 2: scale 0.5
            // gives 10, while scale 4 would give 1 and is raised to 2.
            const int tol = qMax(2, int(5 / s));
            const int x1 = cropP1.x(), y1 = cropP1.y(), x2 = cropP2.x(), y2 = cropP2.y();
            const int minX = qMin(x1, x2), maxX = qMax(x1, x2), minY = qMin(y1, y2), maxY = qMax(y1, y2);
            const bool inY = minY - tol < iy && iy < maxY + tol;
            const bool inX = minX - tol < ix && ix < maxX + tol;
            // The flags follow the points, not the sides: after a drag from right to left, overP1X
            // stands for the right edge. An edge counts only along its own length plus the
            // tolerance.
            overP1X = x1 - tol < ix && ix < x1 + tol && inY;
            overP2X = x2 - tol < ix && ix < x2 + tol && inY;
            overP1Y = y1 - tol < iy && iy < y1 + tol && inX;
            overP2Y = y2 - tol < iy && iy < y2 + tol && inX;
            if (!overP1X && !overP2X && !overP1Y && !overP2Y)
                overInside = minX < ix && ix < maxX && minY < iy && iy < maxY;
        }
        if (overP1X || overP2X)
            setCursor(Qt::SizeHorCursor);
        else if (overP1Y || overP2Y)
            setCursor(Qt::SizeVerCursor);
        else if (overInside)
            setCursor(Qt::OpenHandCursor);
        else
            setCursor(Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}
