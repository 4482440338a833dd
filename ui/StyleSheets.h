#pragma once

#include <QString>

// The program's style sheets as the untinted colour scheme holds them. Every sheet is a
// concatenation of shared blocks, so a rule (the scroll bars, the line edits) looks the same
// in every window whose sheet contains its block. Colours meant to follow the colour scheme
// are written as '#' and six hexadecimal digits; named colours stay as they are.

// Markers (inert comments) that the sheets' users replace.
inline constexpr char kStyleModMarker[] = "/*STYLE_MOD*/";          // a field's font rule
inline constexpr char kFontScaleMarker[] = "/*FONT_SCALE_12PX*/";    // font size 12 x interface scale
inline constexpr char kTreeItemHeightMarker[] = "/*TREE_ITEM_HEIGHT_22PX*/"; // item height 22 x scale

// The fifteen role sheets a colour scheme holds its own copy of.
struct SchemeRoleSheets
{
    QString panelSheet;
    QString dialogSheet;
    QString transparentSheet;
    QString sidePaneSheet;
    QString toolButtonSheet;
    QString transparentModSheet;
    QString okButtonSheet;
    QString cancelButtonSheet;
    QString flatButtonSheet;
    QString treeSheet;
    QString gradientPanelSheet;
    QString captionLabelSheet;
    QString yellowTextButtonSheet;
    QString greyTextButtonSheet;
    QString tabBarSheet;
};

// The role sheets plus the two that no scheme tints.
struct RoleSheetTexts : SchemeRoleSheets
{
    QString progressBarSheet;
    QString closeButtonSheet;
};

// Builds every sheet with image URLs inside imagesFolder (which must end in '/').
RoleSheetTexts buildRoleSheets(const QString &imagesFolder);

// Replaces the font-size and tree-item-height markers with their sizes at the interface
// scale ("font-size: 18px;" and "height: 33px;" at 1.5). Other markers stay.
QString applyScaleMarkers(QString sheet, double scale);
