/*
 * Lets the user choose a colour, and optionally a background picture with its placement, in a
 * window of fixed size. The colour lives in hue, sat and val, and the spin boxes, the markers and
 * the preview are derived from them. A click on a swatch, the spectrum or the value line changes
 * those fields and ends in slotUpdate, which refreshes every editor, while a typed number goes
 * through slotStRGB or slotStHSV, which refill the opposite three boxes. The picture half fills
 * ground.image, and slotOk combines colour, picture and placement into ground for the caller to
 * read.
 */
#include "CColorDialog.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "AweasomeCheckBox.h"
#include "AweasomeSpinBox.h"
#include "CModLabel.h"
#include "CStorage.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kDialogWidth = 465;
constexpr int kDialogHeight = 325;
constexpr int kSpectrumWidth = 190;
constexpr int kSpectrumHeight = 187;
// Pictures are kept between these bounds (aspect ratio kept).
constexpr int kMaxPictureSide = 1024;
constexpr int kMinPictureSide = 8;
const char kBlackBorder[] = "border-width: 1px; border-style: solid; border-color: #000000;";
const char kImageFilter[] = "Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)";

QLabel *makeCaption(const QString &text, const QRect &geometry, Qt::Alignment align, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(align);
    return label;
}

// A picture scaled to fit a square with its aspect ratio kept, never below one pixel a side
// (a 1 x 3000 strip would otherwise vanish).
QImage fitPicture(const QImage &image, int side)
{
    // QSize::scaled fits in whole numbers: 4000 x 3000 into 1024 gives 1024 x 768, while 1 x 3000
    // gives a width of 0, which the next step lifts to 1. Small pictures grow the same way, so 4 x
    // 2 into 8 becomes 8 x 4.
    QSize size = image.size().scaled(side, side, Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(1, 1));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The entries carry no alpha byte; the QColor constructor that takes a QRgb ignores alpha and
// makes the colour opaque. The order is also the layout, so moving an entry moves its swatch.
const QRgb CColorDialog::basicColors[48] = {
    0xFF8080, 0xFF0000, 0x804040, 0x800000, 0x400000, 0x000000, // column 0
    0xFFFF80, 0xFFFF00, 0xFF8040, 0xFF8000, 0x804000, 0x808000, //
    0x80FF80, 0x80FF00, 0x00FF00, 0x008000, 0x004000, 0x808040, //
    0x00FF80, 0x00FF40, 0x008080, 0x008040, 0x004040, 0x808080, //
    0x80FFFF, 0x00FFFF, 0x004080, 0x0000FF, 0x000080, 0x408080, //
    0x0080FF, 0x0080C0, 0x8080FF, 0x0000A0, 0x000040, 0xC0C0C0, //
    0xFF80C0, 0x8080C0, 0x800040, 0x800080, 0x400040, 0x400040, //
    0xFF80FF, 0xFF00FF, 0xFF0080, 0x8000FF, 0x400080, 0xFFFFFF, // column 7
};

// Widgets come first, then the images and scales that depend on their sizes. The picture widgets
// are created even with colorOnly, because slotAddImage, slotSetImage and slotOk use them without
// a null check.
CColorDialog::CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent)
    : QDialog(parent)
    , settings(settings)
    , colorOnly(colorOnly)
{
    // Reads as cancelled until slotOk or slotSetGround writes another mode.
    ground.mode = -1;
    resize(kDialogWidth, kDialogHeight);
    setMinimumSize(kDialogWidth, kDialogHeight);
    setMaximumSize(kDialogWidth, kDialogHeight);
    setWindowFlags(Qt::Tool);
    setWindowTitle(translateText(colorOnly ? QStringLiteral("Select Color") : QStringLiteral("Background")));
    // Set before the style sheet, whose selector tests this property: Qt does not re-evaluate a
    // sheet by itself when a property changes later.
    setProperty("CColorDialog_", true);
    setStyleSheet(styleSheet() + QStringLiteral("CColorDialog[CColorDialog_=true] { background: white; }"));

    basicColorsCaption = makeCaption(translateText(QStringLiteral("Basic colors")), QRect(10, 2, 160, 20),
                                     Qt::AlignLeft | Qt::AlignVCenter, this);
    for (int k = 0; k < 48; ++k) {
        auto *swatch = new CModLabel(this);
        swatch->rgb = basicColors[k];
        basicColorLabels.append(swatch);
        // Entry 13, for example, is column 2, row 1, and so lands at (61, 47).
        swatch->setGeometry(9 + 26 * (k / 6), 25 + 22 * (k % 6), 19, 16);
        const QColor c(swatch->rgb);
        swatch->setStyleSheet(QStringLiteral("background-color : rgb(%1, %2, %3); ")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue())
                              + QLatin1String(kBlackBorder));
        connect(swatch, QOverload<QColor &>::of(&CModLabel::signalClick), this, &CColorDialog::slotSelBasicColor);
    }

    spectrumLabel = new CModLabel(this);
    spectrumLabel->setGeometry(229, 8, kSpectrumWidth, kSpectrumHeight);
    valueLabel = new CModLabel(this);
    valueLabel->setGeometry(435, 8, 22, kSpectrumHeight);
    previewLabel = new QLabel(this);
    previewLabel->setGeometry(229, 202, 28, 83);
    previewLabel->setStyleSheet(QLatin1String(kBlackBorder));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    hueCaption = makeCaption(translateText(QStringLiteral("Hue")) + ":", QRect(240, 207, 50, 25), right, this);
    satCaption = makeCaption(translateText(QStringLiteral("Sat")) + ":", QRect(240, 237, 50, 25), right, this);
    valCaption = makeCaption(translateText(QStringLiteral("Val")) + ":", QRect(240, 269, 50, 25), right, this);
    const QString prefix = QStringLiteral("CColorDialog");
    // The minimum of 0 means that the hue -1 of a grey is shown as 0 in the hue box, while the
    // field hue keeps -1.
    auto spin = [&](QPoint pos, int maximum) {
        auto *box = new AweasomeSpinBox(prefix, settings, this);
        box->setGeometry(QRect(pos, QSize(57, 25)));
        box->setMinimum(0);
        box->setMaximum(maximum);
        return box;
    };
    hueSpin = spin(QPoint(295, 202), 359);
    satSpin = spin(QPoint(295, 232), 255);
    valSpin = spin(QPoint(295, 262), 255);
    redCaption = makeCaption(translateText(QStringLiteral("Red:")), QRect(347, 207, 50, 25), right, this);
    greenCaption = makeCaption(translateText(QStringLiteral("Green:")), QRect(347, 237, 50, 25), right, this);
    blueCaption = makeCaption(translateText(QStringLiteral("Blue:")), QRect(347, 269, 50, 25), right, this);
    redSpin = spin(QPoint(402, 202), 255);
    greenSpin = spin(QPoint(402, 232), 255);
    blueSpin = spin(QPoint(402, 262), 255);

    okButton = new QPushButton(translateText(QStringLiteral("OK")), this);
    okButton->setGeometry(290, 295, 74, 21);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    cancelButton->setGeometry(374, 295, 74, 21);
    if (settings && settings->appstyle) {
        settings->appstyle->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        settings->appstyle->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }
    connect(okButton, &QPushButton::clicked, this, &CColorDialog::slotOk);
    connect(cancelButton, &QPushButton::clicked, this, &CColorDialog::slotCancel);

    // Takes its size from the label, so the label's geometry must be set by now; buildSpectrum
    // writes pixels up to the last column and row of that size.
    spectrumImage = QImage(spectrumLabel->size(), QImage::Format_RGB32);
    buildMarkers();
    // Both scales must be set before buildSpectrum divides by them. They are about 1.89 hue
    // degrees and 1.37 saturation steps per pixel.
    huePerPixel = 360.0 / kSpectrumWidth;
    satPerPixel = 256.0 / kSpectrumHeight;
    buildSpectrum();
    ground.image = QImage();

    previewCaption = makeCaption(translateText(QStringLiteral("Preview")), QRect(10, 160, 100, 110),
                                 Qt::AlignCenter, this);
    imageLabel = new QLabel(this);
    imageLabel->setGeometry(10, 160, 100, 110);
    imageLabel->setStyleSheet(QLatin1String(kBlackBorder));
    addImageCheck = new AweasomeCheckBox(translateText(QStringLiteral("Add Image")), this);
    addImageCheck->setGeometry(120, 170, 110, 20);
    connect(addImageCheck, &AweasomeCheckBox::clicked, this, &CColorDialog::slotAddImage);
    openImageButton = new QPushButton(translateText(QStringLiteral("Open Image")), this);
    openImageButton->setGeometry(120, 195, 100, 21);
    connect(openImageButton, &QPushButton::clicked, this, &CColorDialog::slotLoadImage);
    actualSizeRadio = new QRadioButton(translateText(QStringLiteral("1:1")), this);
    actualSizeRadio->setGeometry(120, 223, 110, 20);
    fitSizeRadio = new QRadioButton(translateText(QStringLiteral("Fit Size")), this);
    fitSizeRadio->setGeometry(120, 248, 110, 20);
    fitSizeRadio->setChecked(true);
    // Hidden, but still in force: the box stays unticked and "Fit Size" checked, so an accepted
    // colour-only dialog normally reports mode 4, and callers should test for -1 rather than for
    // one particular mode.
    if (colorOnly) {
        for (QWidget *w : {static_cast<QWidget *>(previewCaption), static_cast<QWidget *>(imageLabel),
                           static_cast<QWidget *>(addImageCheck), static_cast<QWidget *>(openImageButton),
                           static_cast<QWidget *>(actualSizeRadio), static_cast<QWidget *>(fitSizeRadio)})
            w->hide();
    }
    connect(actualSizeRadio, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    connect(fitSizeRadio, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);

    // Matches the unticked check box. The slotUpdate after it fills the spin boxes from the
    // default colour and connects the editors for the first time.
    slotAddImage(false);
    slotUpdate();
}

void CColorDialog::buildMarkers()
{
    valueMarker = QImage(10, 20, QImage::Format_ARGB32);
    valueMarker.fill(Qt::transparent);
    // A triangle pointing left, its tip at (1, 10).
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 20; ++y) {
            // Column x holds the rows strictly between 10 - x and 10 + x: none at x = 0, row 10
            // alone at x = 1, rows 2 to 18 at x = 9.
            if (10 - x < y && y < 10 + x)
                valueMarker.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
    crossMarker = QImage(19, 19, QImage::Format_ARGB32);
    crossMarker.fill(Qt::transparent);
    // Four bars three pixels wide around a hollow 9 x 9 centre, so the chosen colour stays visible.
    auto inBar = [](int i) { return i >= 8 && i <= 10; };
    auto inCentre = [](int i) { return i >= 5 && i <= 13; };
    for (int x = 0; x < 19; ++x) {
        for (int y = 0; y < 19; ++y) {
            // Leaves four arms of five pixels, at 0 to 4 and 14 to 18 on each axis: (9, 2) is
            // black, (9, 9) stays transparent.
            if ((inBar(x) || inBar(y)) && !(inCentre(x) && inCentre(y)))
                crossMarker.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
}

// Walks over colours instead of pixels. This leaves no gaps because both scales are above 1, so
// each pixel is hit at least once and the last colour to reach it stays. The largest indexes are
// int(359 / 1.89) = 189 and int(255 / 1.37) = 186, just inside the 190 x 187 image; a field wider
// than 360 or taller than 256 pixels would need a loop over pixels.
void CColorDialog::buildSpectrum()
{
    // Saturation falls from the top to the bottom while the value falls from 255 to 127.
    for (int h = 0; h < 360; ++h) {
        for (int s = 0; s < 256; ++s) {
            const int x = int(h / huePerPixel);
            const int y = int(s / satPerPixel);
            spectrumImage.setPixel(x, y, QColor::fromHsv(h, 255 - s, int(255 - s * 0.5)).rgb());
        }
    }
}

QColor CColorDialog::currentColor() const
{
    return QColor::fromHsv(hue, sat, val);
}

// Paints from hue, sat and val alone and leaves the spin boxes untouched, so it can run while one
// of them is being edited. The inner blocks end each painter before its picture is handed on.
void CColorDialog::redraw()
{
    QPixmap field(spectrumLabel->size());
    {
        QPainter p(&field);
        p.drawImage(0, 0, spectrumImage);
        // The 9 is the middle of the 19-pixel cross, which puts its centre on the chosen point. A
        // hue of -1 ends up at the left edge, and parts outside the field are clipped.
        p.drawImage(int(hue / huePerPixel - 9), int((255 - sat) / satPerPixel - 9), crossMarker);
    }
    QImage line(valueLabel->size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the ramp and marker do not cover all of it.
    line.fill(Qt::transparent);
    {
        QPainter p(&line);
        // Minus 10 brings the tip, in row 10 of the marker, level with the value: for 127, int(128
        // / 1.37 - 10) = 83, so the tip is in row 93.
        p.drawImage(12, int((255 - val) / satPerPixel - 10), valueMarker);
        for (int i = 0; i < 256; ++i) {
            // 256 values share 187 rows, so some rows are drawn twice and the darker value stays.
            const int y = int(i / satPerPixel);
            p.setPen(QColor::fromHsv(hue, sat, 255 - i));
            p.drawLine(0, y, 10, y);
        }
    }
    QPixmap preview(previewLabel->size());
    preview.fill(currentColor());
    spectrumLabel->setPixmap(field);
    valueLabel->setPixmap(QPixmap::fromImage(line));
    previewLabel->setPixmap(preview);
}

// Brackets each programmatic rewrite of the spin boxes. Without it, setValue on the red box would
// run slotStRGB with the old green and blue still in place, and replace the colour by that
// mixture. UniqueConnection keeps a repeated call with true from doubling a connection, and
// disconnecting what is not connected does no harm. A new editor has to be added to both branches.
void CColorDialog::connectEditors(bool on)
{
    const auto pointSignal = QOverload<QPoint>::of(&CModLabel::signalClick);
    const auto spinSignal = QOverload<int>::of(&QSpinBox::valueChanged);
    if (on) {
        connect(spectrumLabel, pointSignal, this, &CColorDialog::slotClickSpector, Qt::UniqueConnection);
        connect(valueLabel, pointSignal, this, &CColorDialog::slotClickSpectorLine, Qt::UniqueConnection);
        for (AweasomeSpinBox *box : {hueSpin, satSpin, valSpin})
            connect(box, spinSignal, this, &CColorDialog::slotStHSV, Qt::UniqueConnection);
        for (AweasomeSpinBox *box : {redSpin, greenSpin, blueSpin})
            connect(box, spinSignal, this, &CColorDialog::slotStRGB, Qt::UniqueConnection);
    } else {
        disconnect(spectrumLabel, pointSignal, this, &CColorDialog::slotClickSpector);
        disconnect(valueLabel, pointSignal, this, &CColorDialog::slotClickSpectorLine);
        for (AweasomeSpinBox *box : {hueSpin, satSpin, valSpin})
            disconnect(box, spinSignal, this, &CColorDialog::slotStHSV);
        for (AweasomeSpinBox *box : {redSpin, greenSpin, blueSpin})
            disconnect(box, spinSignal, this, &CColorDialog::slotStRGB);
    }
}

// Inverts the scales used by redraw: a click at (100, 50) gives hue 189 and saturation 186. The
// value stays as it was, although the field is drawn darker towards the bottom. Positions outside
// the label are clamped by the setters.
void CColorDialog::slotClickSpector(QPoint pos)
{
    alotSetHue(int(pos.x() * huePerPixel));
    slotSetSat(int(255 - pos.y() * satPerPixel));
}

void CColorDialog::slotClickSpectorLine(QPoint pos)
{
    slotSetVal(int(255 - pos.y() * satPerPixel));
}

// getHsv reports hue -1 for a grey swatch, and fromHsv accepts that again as achromatic.
void CColorDialog::slotSelBasicColor(QColor &color)
{
    color.getHsv(&hue, &sat, &val);
    slotUpdate();
}

// Rewrites just the HSV boxes, so the RGB box in use keeps its text and cursor. Typing 128 in all
// three gives hue -1, saturation 0 and value 128.
void CColorDialog::slotStRGB()
{
    slotSetColor(QColor(redSpin->value(), greenSpin->value(), blueSpin->value()));
    connectEditors(false);
    hueSpin->setValue(hue);
    satSpin->setValue(sat);
    valSpin->setValue(val);
    connectEditors(true);
    redraw();
}

// The counterpart of slotStRGB. The colour is built as HSV, so getHsv returns the typed numbers
// without a detour through RGB: a hue entered while the saturation is 0 is kept.
void CColorDialog::slotStHSV()
{
    slotSetColor(QColor::fromHsv(hueSpin->value(), satSpin->value(), valSpin->value()));
    connectEditors(false);
    const QColor c = currentColor();
    redSpin->setValue(c.red());
    greenSpin->setValue(c.green());
    blueSpin->setValue(c.blue());
    connectEditors(true);
    redraw();
}

// Leaves the check box itself enabled, since it is the way to switch the picture back on, and
// keeps ground.image, so unticking loses nothing.
void CColorDialog::slotAddImage(bool isChecked)
{
    for (QWidget *w : {static_cast<QWidget *>(previewCaption), static_cast<QWidget *>(imageLabel),
                       static_cast<QWidget *>(openImageButton), static_cast<QWidget *>(actualSizeRadio),
                       static_cast<QWidget *>(fitSizeRadio)})
        w->setEnabled(isChecked);
}

void CColorDialog::slotLoadImage()
{
    const QString path = ModalSeam::openFileName(this, translateText(QStringLiteral("Open File")), imageFolder,
                                                 QLatin1String(kImageFilter));
    // An empty path means the chooser was cancelled; the earlier picture stays.
    if (path.isEmpty())
        return;
    QImage image = CStorage::readImageFile(path);
    if (!image.isNull()) {
        if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
            image = fitPicture(image, kMaxPictureSide);
        else if (image.width() < kMinPictureSide || image.height() < kMinPictureSide)
            image = fitPicture(image, kMinPictureSide);
    }
    // A null image is stored too, and slotOk then refuses to accept while "Add Image" is ticked.
    ground.image = image;
    slotSetImage();
}

void CColorDialog::slotSetImage()
{
    if (ground.image.isNull())
        return;
    if (actualSizeRadio->isChecked())
        imageLabel->setPixmap(QPixmap::fromImage(ground.image));
    else if (fitSizeRadio->isChecked())
        imageLabel->setPixmap(QPixmap::fromImage(
            ground.image.scaled(imageLabel->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// Modes 1 and 2 mean a picture at actual size or fitted; 3 and 4 record the same two placements
// with the picture switched off. The image stays in ground in either case, so slotSetGround can
// bring the choice back.
void CColorDialog::slotOk()
{
    ground.mode = 0;
    ground.color = QColor::fromHsv(hue, sat, val, 255);
    if (addImageCheck->isChecked()) {
        // Returns without accept, so the dialog stays open for the user to pick a picture or
        // untick the box.
        if (ground.image.isNull()) {
            showInfoBox(translateText(QStringLiteral("Warning")),
                              translateText(QStringLiteral("Image not selected")), settings, this);
            return;
        }
        if (actualSizeRadio->isChecked())
            ground.mode = 1;
        else if (fitSizeRadio->isChecked())
            ground.mode = 2;
    } else {
        if (actualSizeRadio->isChecked())
            ground.mode = 3;
        else if (fitSizeRadio->isChecked())
            ground.mode = 4;
    }
    accept();
}

void CColorDialog::slotCancel()
{
    // Needed because slotSetGround may have copied another mode in.
    ground.mode = -1;
    reject();
}

// Clamping to 0..359 also gives a grey with hue -1 a real hue again.
void CColorDialog::alotSetHue(int value)
{
    hue = qBound(0, value, 359);
    slotUpdate();
}

void CColorDialog::slotSetSat(int value)
{
    sat = qBound(0, value, 255);
    slotUpdate();
}

void CColorDialog::slotSetVal(int value)
{
    val = qBound(0, value, 255);
    slotUpdate();
}

// Does not fill the spin boxes; slotStRGB and slotStHSV do that for their opposite group, and
// other callers follow with slotUpdate.
void CColorDialog::slotSetColor(QColor color)
{
    color.getHsv(&hue, &sat, &val);
    redraw();
}

// Decodes the mode as slotOk encodes it: mode 3 leaves the box unticked but selects 1:1. Without a
// picture the placement is not restored.
void CColorDialog::slotSetGround(background &gro)
{
    ground = gro;
    slotSetColor(gro.color);
    if (!gro.image.isNull()) {
        if (gro.mode == 1 || gro.mode == 2) {
            addImageCheck->setChecked(true);
            // Called directly because setChecked does not emit clicked, the signal this slot is
            // connected to; slotSetImage below is called for the same reason.
            slotAddImage(true);
        }
        if (gro.mode == 1 || gro.mode == 3)
            actualSizeRadio->setChecked(true);
        else if (gro.mode == 2 || gro.mode == 4)
            fitSizeRadio->setChecked(true);
        slotSetImage();
    }
    slotUpdate();
}

// Brings every editor in line with hue, sat and val, and leaves the connections on whatever their
// state was before.
void CColorDialog::slotUpdate()
{
    connectEditors(false);
    const QColor c = currentColor();
    redSpin->setValue(c.red());
    greenSpin->setValue(c.green());
    blueSpin->setValue(c.blue());
    hueSpin->setValue(hue);
    satSpin->setValue(sat);
    valSpin->setValue(val);
    connectEditors(true);
    redraw();
}
