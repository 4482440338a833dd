#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "StyleSheets.h"

class QPainter;
class QWidget;

// The one style object of the application: images of the program data folder, the style
// sheets by role in the current colour scheme, and the painting helpers every window shares.
// Created by the settings object with the program data folder and reached as settings->appstyle.
// The inherited role sheets are those of the current scheme (see setScheme). GUI thread only.
class CAppStyle : public SchemeRoleSheets
{
public:
    // Images and colours of the report page editor.
    struct pageImages
    {
        QImage edgeLeft;
        QImage edgeRight;
        QImage edgeTop;
        QImage edgeBottom;
        QImage cornerTopLeft;
        QImage cornerTopRight;
        QImage cornerBottomLeft;
        QImage cornerBottomRight;
        QColor cornerColorTopLeft;
        QColor cornerColorTopRight;
        QColor cornerColorBottomLeft;
        QColor cornerColorBottomRight;
        QColor paperColor;
        QImage handleScale;
        QImage handleRotate;
        QImage handleMove;
        QImage iconScale;
        QImage iconScaleReset;
        QImage iconDataField;
        QImage iconDataFieldTitle;
        QImage iconImage;
    } pageImages;

    // One colour scheme: its copies of the fifteen role sheets and how it tints.
    struct colorScheme : SchemeRoleSheets
    {
        QColor baseColor = QColor(255, 255, 255, 255);
        // 0: tinted colours keep their lightness; otherwise their HSV value is lightness * valuePercent / 100.
        int valuePercent = 0;
        bool untinted = false;
    };

    // Program data folder, always ending in '/'; the images are in dataPath + "images/".
    QString dataPath;
    QString closeButtonSheet;

    // Never tinted: the same in every scheme.
    QString progressBarSheet;

    // The seven schemes in menu order; index 0 ("Silver") is untinted.
    QList<colorScheme> schemes;

    QIcon iconShowOn;
    QIcon iconShowOff;
    QIcon iconResize;
    QIcon iconTagsOn;
    QIcon iconTags;
    QIcon iconTextBold;
    QIcon iconTextItalic;
    QIcon iconTextUnderline;
    QIcon iconTextLeft;
    QIcon iconTextRight;
    QIcon iconTextCenter;

    QPixmap tileContainer;
    QPixmap tileContainer100;
    QPixmap tileContainer160;
    QPixmap tileContainer190;
    QPixmap tileContainer300;
    QPixmap tileItem;
    QPixmap tileItemBig;

    // 15 entries by statistics kind; 0..7 share one picture.
    QList<QPixmap> statIcons;

    QImage iconListItem;
    QImage iconListContainer;

    QColor themeColor;
    int schemeIndex = 0;
    QStringList schemeNames;

    // Builds every image, sheet and scheme. A missing image stays null; never fails.
    explicit CAppStyle(QString dataPath);

    // An index out of range selects the first scheme. Restyles nothing by itself.
    void setScheme(int index);

    // The role codes of applyStyleSheet. The numbers are the design's and callers may pass them
    // as plain ints; a code not named here (31, -1, ...) gets panelSheet.
    enum StyleRole : int {
        dialogRole = 0,            // dialogSheet
        plainButtonRole = 1,       // panelSheet
        keepSheetRole = 3,         // the widget's own sheet stays untouched
        buttonRulesRole = 6,       // 6, 7 and 8: the push-button rules alone
        transparentRole = 9,       // transparentSheet
        entryRole = 10,            // dialogSheet
        choiceListRole = 14,       // panelSheet
        sidePaneRole = 15,         // 15, 16 and 17: sidePaneSheet
        toolButtonRole = 19,       // toolButtonSheet
        transparentModRole = 20,   // transparentModSheet
        flatButtonRole = 22,       // flatButtonSheet
        acceptButtonRole = 23,     // okButtonSheet
        rejectButtonRole = 24,     // cancelButtonSheet
        treeRole = 25,             // treeSheet
        yellowTextButtonRole = 26, // yellowTextButtonSheet
        greyTextButtonRole = 27,   // greyTextButtonSheet
        tabBarRole = 28,           // tabBarSheet
        gradientPanelRole = 29,    // gradientPanelSheet
        captionLabelRole = 30,     // captionLabelSheet
    };

    // Sets the role's sheet followed by the tinted push-button rules; keepSheetRole leaves the
    // sheet alone.
    void applyStyleSheet(QWidget *widget, int role);
    // The sheet applyStyleSheet gives a widget of that role; null for keepSheetRole.
    QString styleSheetForRole(int role);

    // Mode 0 fills with the scheme's grey and always draws the grip; other modes let the
    // widget's style sheet paint, with the grip only when asked for.
    void paintBackground(QPainter *painter, QWidget *widget, int mode, bool grip);

    void setTitleFont(QPainter *painter);
    void setCaptionFont(QPainter *painter);

    // Loads into a fresh image (null when loading failed) and reports success.
    bool loadImage(QString path, QImage *target);

    // Tint of six hexadecimal digits (no '#') towards base: keeps the lightness, takes the hue
    // and saturation of base.
    QColor tintColor(QColor base, QString hex, int valuePercent);
    QColor tintedColor(QString hex, int valuePercent);
    QColor tintToScheme(QColor color);
    // Rewrites every colour written as '#' and exactly six hexadecimal digits (lower case after);
    // any other '#', and everything inside url(...), stays as written.
    QString tintStyleSheet(QString sheet, QColor base, int valuePercent);
    QString schemeStyleSheet(QString sheet);
    QString previewScrollbarStyle();

private:
    void loadImages(const QString &imagesFolder);
    void loadPageImages(const QString &imagesFolder);
    void buildSchemes(const RoleSheetTexts &silver);
    const colorScheme &currentScheme() const;
};
