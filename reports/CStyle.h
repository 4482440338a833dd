#pragma once

#include <QColor>
#include <QImage>

// The editor's outline colour and the pictures of the selection handles and placeholders.
// Built with the colour and null pictures; the owner assigns the pictures (see
// StylePictures.h for taking them from the application style).
class CStyle
{
public:
    // Outline and selection-mark colour.
    QColor color{180, 180, 180, 255};
    // "scale-s.png": the resize handle at the bottom-right corner.
    QImage resizeHandle;
    // "rotate-s.png": the rotation handle.
    QImage rotateHandle;
    // "move-s.png": the move bar on the top edge.
    QImage moveHandle;
    // "scale-i.png": the right content grip.
    QImage gripRight;
    // "scale-res-i.png": the left content grip.
    QImage gripLeft;
    // "datafield-i.png": the editor's marker of field values.
    QImage fieldMarker;
    // "datafieldtitle-i.png": the editor's marker of labels.
    QImage labelMarker;
    // "repimage.png": the editor's placeholder of field pictures.
    QImage picturePlaceholder;
};
