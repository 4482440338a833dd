#pragma once

#include <QPointF>

class CPWItem; // a row of the report editor's property table

// Geometry helpers shared by the report and card editor, the image editor and the item grid.
// Pure functions; any thread.

// x rounded to n decimals, halves toward plus infinity; a negative n rounds to tens,
// hundreds and so on.
double roundToDecimals(double x, int n);

// The angle in whole degrees, 0..360, turning from the ray vertex->first to the ray
// vertex->second. Each ray's angle is measured from the positive y axis toward the positive
// x axis (on screen: from straight down toward the right). 0 when either point is the vertex.
double angleAtVertex(QPointF vertex, QPointF first, QPointF second);

// The scale that fits a source rectangle into a target one with its aspect ratio kept (it may
// enlarge), and the offsets (truncated) that centre the scaled source. Either offset pointer
// may be null. A source without area (a picture that failed to load) gives scale 0 and
// offsets 0.
double aspectFitScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                      int *offsetX = nullptr, int *offsetY = nullptr);

// Called by the report editor's property table after placing a row's editor (with -1 or 6).
// Does nothing: a single place to watch the table being filled.
void propertyRowHook(CPWItem *row, int kind);
