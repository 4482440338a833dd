#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "CDataFile.h"

// Preview layouts in their text form, one line per layout:
//     name "&" entries ["&" templateName]
// entries separated by "#", the fields of an entry by "|":
//     area | titleColor | key | number | titleFont | valueFont | titleVisible |
//     valueVisible | namePosition | valueColor | alignment | imageNamePosition
// colours as six lower-case hex digits, fonts as QFont::toString, visibility as
// "visible"/"hidden". Older files hold 4-field entries (area | style | key or index |
// number) that CDataFile::decodeLayouts converts.

// Parses the document's layout lines into `out`. A damaged line (no "&") or entry (fewer
// than 11 fields) is skipped on its own, and so is a line left with no entry by that;
// the other layouts are kept. False when anything damaged was skipped.
bool parseLayoutLines(CDataFile *df, QList<CDataFile::layoutType> &out);

// Replaces the document's layout lines by the text form of `in`.
void writeLayoutLines(CDataFile *df, const QList<CDataFile::layoutType> &in);

// True when `layouts` holds a layout named "Default" in any case.
bool hasDefaultLayout(const QList<CDataFile::layoutType> &layouts);

// ---- Per-layout preview settings in the document's properties -----------------------
// Key: "item_preview[,]" layout "[,]" template "[,]" area, the area one of "header",
// "headerr", "left", "center", "right", "bottom". Value: width "[,]" widthDefault "[|]"
// colour "[,]" colourDefault, the flags "true" (the default applies) or "false".

QString itemPreviewSettingString(const QMap<QString, QString> &map, const QString &layout, const QString &templ,
                                 const QString &area);
// A colour "default" is stored as "#000000", a width "default" as "100".
void storeItemPreviewSetting(QMap<QString, QString> &map, const QString &layout, const QString &templ,
                             const QString &area, bool widthDefault, bool colourDefault, const QString &colour,
                             const QString &width);
// Removes every setting of the layout (when it is deleted).
void removeItemPreviewSetting(QMap<QString, QString> &map, const QString &layout);
// The width (First) or colour (Second) of a stored value: "default" when the value is
// empty or malformed, or when its flag is "true" and `raw` is false.
QString itemPreviewSettingFirst(const QString &value, bool raw);
QString itemPreviewSettingSecond(const QString &value, bool raw);
// The style the preview gives an area for a stored value: "background-color: " colour "; "
// and "width: " width "; ", each only when it is not "default". Only what the settings dialog
// writes is taken, a colour by name or in "#" form and a width in pixels or percent; anything
// else (another property, a function such as url()) is left out, so the document's
// properties can neither restyle the page beyond that nor make it load anything.
QString itemPreviewAreaStyle(const QString &value);
