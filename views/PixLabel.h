#pragma once

#include <QLabel>

// A label with an integer tag; the row-height label of the list pane uses it to say that its
// unit is to be translated.
class PixLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PixLabel(QWidget *parent = nullptr);

    int tag = 0;
};

// Writes a row height into the label: "  22 px  ", the leading blanks only below 100 so the
// number keeps its place; the unit is translated when the label's tag is non-zero.
void setPixelLabelText(PixLabel *label, int pixels);
