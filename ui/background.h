#pragma once

#include <QColor>
#include <QImage>
#include <QtGlobal>

// A page background as the colour dialog returns it and the card and report templates keep it.
struct background
{
    QColor color;
    QImage image; // null: no picture
    // -1 cancelled; 1 picture at its own size; 2 picture stretched to the area;
    // 3 colour only, "1:1" chosen; 4 colour only, "Fit Size" chosen; 0 no placement chosen.
    // Owners set it before reading it; it starts at 0 only so that a copy is never garbage.
    qint8 mode = 0;
};
