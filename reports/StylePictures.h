#pragma once

#include "CAppStyle.h"
#include "CStyle.h"

// Copies the application style's report-page pictures into a drawing style, in the order the
// style keeps them. Header-only, so the report data library itself needs no widget library.
inline void fillStylePictures(CStyle &style, const CAppStyle &app)
{
    const auto &pictures = app.pageImages;
    style.resizeHandle = pictures.handleScale;
    style.rotateHandle = pictures.handleRotate;
    style.moveHandle = pictures.handleMove;
    style.gripRight = pictures.iconScale;
    style.gripLeft = pictures.iconScaleReset;
    style.fieldMarker = pictures.iconDataField;
    style.labelMarker = pictures.iconDataFieldTitle;
    style.picturePlaceholder = pictures.iconImage;
}
