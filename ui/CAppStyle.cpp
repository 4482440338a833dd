/*
 * Loads the program's pictures once, at construction, and afterwards serves style sheets by role
 * and a few painting helpers. The constructor settles the data path, loads the general images,
 * builds the untinted sheets, derives the schemes from them and selects the first one. From then
 * on styleSheetForRole picks one of the inherited sheets, which belong to the current scheme, and
 * adds button rules to it. The painting helpers change the painter they are given and do not
 * restore it, so a caller that needs its old pen, font or render hints must save them.
 */
#include "CAppStyle.h"

#include "StyleSheetText.h"
#include "StyleSheets.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// Ends in a slash because file names are appended to it directly.
const char kImagesSubfolder[] = "images/";
const int kStatIconCount = 15;

// A missing file gives a null icon rather than one that fails only when painted.
QIcon iconFrom(const QString &path)
{
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QPixmap pixmapFrom(const QString &path)
{
    // A file that cannot be read gives a null image and so a null pixmap.
    return QPixmap::fromImage(QImage(path));
}

QColor pixelOrInvalid(const QImage &image, int x, int y)
{
    // A null image has no valid position, so a corner picture that failed to load gives an invalid
    // colour and no pixel is read.
    return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
}

} // namespace

CAppStyle::CAppStyle(QString path)
    : dataPath(path)
{
    // An empty path stays empty: a slash alone would point at the root of the file system.
    if (!dataPath.isEmpty() && !dataPath.endsWith(QLatin1Char('/')))
        dataPath += QLatin1Char('/');
    const QString images = dataPath + QLatin1String(kImagesSubfolder);

    loadImages(images);

    const RoleSheetTexts silver = buildRoleSheets(images);
    progressBarSheet = silver.progressBarSheet;
    closeButtonSheet = silver.closeButtonSheet;
    // Has to come before setScheme, which selects from the schemes made here.
    buildSchemes(silver);
    setScheme(0);

    loadPageImages(images);
}

void CAppStyle::loadImages(const QString &images)
{
    iconShowOn = iconFrom(images + "shon.png");
    iconShowOff = iconFrom(images + "shoff.png");
    iconResize = iconFrom(images + "rszbut.png");
    iconTagsOn = iconFrom(images + "tagson.png");
    iconTags = iconFrom(images + "tags.png");
    iconTextBold = iconFrom(images + "text-bold.png");
    iconTextItalic = iconFrom(images + "text-italic.png");
    iconTextUnderline = iconFrom(images + "text-under.png");
    iconTextLeft = iconFrom(images + "text-left.png");
    iconTextRight = iconFrom(images + "text-right.png");
    iconTextCenter = iconFrom(images + "text-center.png");

    tileContainer = pixmapFrom(images + "lmcont.png");
    tileContainer100 = pixmapFrom(images + "lmcont100.png");
    tileContainer160 = pixmapFrom(images + "lmcont160.png");
    tileContainer190 = pixmapFrom(images + "lmcont190.png");
    tileContainer300 = pixmapFrom(images + "lmcont300.png");
    tileItem = pixmapFrom(images + "lmitem.png");
    tileItemBig = pixmapFrom(images + "lmitembig.png");

    iconListItem = QImage(images + "ilitem.png");
    iconListContainer = QImage(images + "ilcont.png");

    // The position in this table becomes the index in statIcons, so the order matters. The length
    // is fixed: an extra name does not compile, while a missing one leaves a null pointer at the
    // end.
    static const char *const statFiles[kStatIconCount] = {
        "statcomp32.png", "statcomp32.png", "statcomp32.png", "statcomp32.png",
        "statcomp32.png", "statcomp32.png", "statcomp32.png", "statcomp32.png",
        "pchart32.png", "lchart32.png", "cchart32.png", "sum32.png",
        "average32.png", "formula32.png", "script32.png",
    };
    // Emptied first, so that loading again would not push the pictures to indexes beyond 14.
    statIcons.clear();
    for (const char *file : statFiles)
        statIcons.append(pixmapFrom(images + QLatin1String(file)));
}

void CAppStyle::loadPageImages(const QString &images)
{
    // The member hides the nested struct of the same name, and auto avoids having to spell out the
    // type.
    auto &p = pageImages;
    loadImage(images + "repage-left.png", &p.edgeLeft);
    loadImage(images + "repage-right.png", &p.edgeRight);
    loadImage(images + "repage-top.png", &p.edgeTop);
    loadImage(images + "repage-bot.png", &p.edgeBottom);
    loadImage(images + "repage-lt.png", &p.cornerTopLeft);
    loadImage(images + "repage-rt.png", &p.cornerTopRight);
    loadImage(images + "repage-lb.png", &p.cornerBottomLeft);
    loadImage(images + "repage-rb.png", &p.cornerBottomRight);

    // The four corners are drawn at one size, that of the top-left corner.
    const int w = p.cornerTopLeft.width();
    const int h = p.cornerTopLeft.height();
    // Each colour is the outermost pixel of its corner. With a top-left picture of 16 by 16 the
    // pixels read are (0, 0), (15, 0), (0, 15) and (15, 15); another corner picture too small to
    // have its pixel gives an invalid colour.
    p.cornerColorTopLeft = pixelOrInvalid(p.cornerTopLeft, 0, 0);
    p.cornerColorTopRight = pixelOrInvalid(p.cornerTopRight, w - 1, 0);
    p.cornerColorBottomLeft = pixelOrInvalid(p.cornerBottomLeft, 0, h - 1);
    p.cornerColorBottomRight = pixelOrInvalid(p.cornerBottomRight, w - 1, h - 1);
    p.paperColor = QColor(255, 255, 255, 255);

    loadImage(images + "move-s.png", &p.handleMove);
    loadImage(images + "rotate-s.png", &p.handleRotate);
    loadImage(images + "scale-s.png", &p.handleScale);
    loadImage(images + "scale-i.png", &p.iconScale);
    loadImage(images + "scale-res-i.png", &p.iconScaleReset);
    loadImage(images + "datafield-i.png", &p.iconDataField);
    loadImage(images + "datafieldtitle-i.png", &p.iconDataFieldTitle);
    loadImage(images + "repimage.png", &p.iconImage);
}

bool CAppStyle::loadImage(QString path, QImage *target)
{
    // Loaded into a local image first, so a failure leaves the target null and not with its former
    // picture. A null target only tests whether the file loads.
    QImage fresh;
    const bool ok = fresh.load(path);
    if (target)
        *target = ok ? fresh : QImage();
    return ok;
}

void CAppStyle::applyStyleSheet(QWidget *widget, int role)
{
    // keepSheetRole must stop here: styleSheetForRole returns a null string for it, and setting
    // that would erase the widget's own sheet.
    if (!widget || role == keepSheetRole)
        return;
    widget->setStyleSheet(styleSheetForRole(role));
}

QString CAppStyle::styleSheetForRole(int role)
{
    // The normal, hover and pressed shades, from light to dark. They are worked out on each call,
    // so a widget styled before a scheme change keeps its old shades until its role is applied
    // again.
    const QString n = rgbString(tintedColor(QStringLiteral("AAAAAA"), 0));
    const QString h = rgbString(tintedColor(QStringLiteral("888888"), 0));
    const QString p = rgbString(tintedColor(QStringLiteral("666666"), 0));
    const QString buttonRules = QStringLiteral(" QPushButton { color: white; background: ") + n
        + QStringLiteral(";  border-radius: 2px; }             QPushButton:hover { background: ") + h
        + QStringLiteral("; border-radius: 2px; }              QPushButton:pressed { background: ") + p
        + QStringLiteral(";  }");

    QString sheet;
    switch (role) {
    case keepSheetRole:
        return QString();
    case buttonRulesRole:
    case buttonRulesRole + 1:
    case buttonRulesRole + 2:
        // The sheet stays empty, so the result is the button rules alone.
        break;
    case dialogRole:
    case entryRole:
        sheet = dialogSheet;
        break;
    case transparentRole:
        sheet = transparentSheet;
        break;
    case sidePaneRole:
    case sidePaneRole + 1:
    case sidePaneRole + 2:
        sheet = sidePaneSheet;
        break;
    case toolButtonRole:
        sheet = toolButtonSheet;
        break;
    case transparentModRole:
        sheet = transparentModSheet;
        break;
    case flatButtonRole:
        sheet = flatButtonSheet;
        break;
    case acceptButtonRole:
        sheet = okButtonSheet;
        break;
    case rejectButtonRole:
        sheet = cancelButtonSheet;
        break;
    case treeRole:
        sheet = treeSheet;
        break;
    case yellowTextButtonRole:
        sheet = yellowTextButtonSheet;
        break;
    case greyTextButtonRole:
        sheet = greyTextButtonSheet;
        break;
    case tabBarRole:
        sheet = tabBarSheet;
        break;
    case gradientPanelRole:
        sheet = gradientPanelSheet;
        break;
    case captionLabelRole:
        sheet = captionLabelSheet;
        break;
    default:
        // plainButtonRole and choiceListRole arrive here too, along with unknown codes. A new role
        // without a case of its own would get this sheet without any warning.
        sheet = panelSheet;
        break;
    }
    // The button rules go last because, between equally specific selectors, the later rule wins.
    return sheet + buttonRules;
}

void CAppStyle::paintBackground(QPainter *painter, QWidget *widget, int mode, bool grip)
{
    if (!painter || !widget)
        return;
    const int w = widget->width();
    const int h = widget->height();

    if (mode == 0) {
        painter->fillRect(0, 0, w, h, tintToScheme(QColor(128, 128, 128)));
        // Overrides the argument: in this mode the grip is drawn even when the caller passed
        // false.
        grip = true;
    } else {
        // A plain QWidget subclass with its own paint event does not get its style sheet
        // background by itself; drawing PE_Widget with an option filled from the widget supplies
        // it.
        QStyleOption option(1, QStyleOption::SO_Default);
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, painter, widget);
    }
    if (!grip)
        return;

    // Three dots in the bottom-right corner: outlined on whole pixels, filled half a pixel up-left.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(tintToScheme(QColor(242, 242, 242)));
    // In a widget of 100 by 100 the outlines start at (94, 94), (90, 94) and (94, 90), which
    // leaves the inner corner at (90, 90) empty and forms a triangle.
    painter->drawEllipse(w - 6, h - 6, 2, 2);
    painter->drawEllipse(w - 10, h - 6, 2, 2);
    painter->drawEllipse(w - 6, h - 10, 2, 2);
    QPainterPath dots;
    dots.addEllipse(w - 6.5, h - 6.5, 2.0, 2.0);
    dots.addEllipse(w - 10.5, h - 6.5, 2.0, 2.0);
    dots.addEllipse(w - 6.5, h - 10.5, 2.0, 2.0);
    // Filled after the outlines, so the dark dots cover part of the light rings and leave a
    // highlight at their lower right.
    painter->fillPath(dots, QBrush(tintToScheme(QColor(104, 104, 104)), Qt::SolidPattern));
}

void CAppStyle::setTitleFont(QPainter *painter)
{
    if (!painter)
        return;
    QFont font(QStringLiteral("Verdana"));
    // A size in points grows with the resolution of the paint device, unlike the pixel size in
    // setCaptionFont.
    font.setPointSize(12);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setBold(false);
    painter->setFont(font);
    painter->setPen(QPen(QColor(40, 40, 40), 1));
}

void CAppStyle::setCaptionFont(QPainter *painter)
{
    if (!painter)
        return;
    QFont font(QStringLiteral("Arial"));
    // Fixed in pixels, so the caption keeps its height whatever the device's resolution.
    font.setPixelSize(15);
    font.setBold(false);
    painter->setFont(font);
    painter->setPen(QPen(QColor(40, 40, 40), 1));
}
