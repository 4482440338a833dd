#pragma once

#include "CDataFile.h"
#include "FieldChip.h"

#include <QColor>
#include <QFont>
#include <QString>

// A field tile of the layout manager: one entry of a preview layout, shown by its field's
// caption in the column of its area. The tile carries every member of the entry except the
// area, which follows from the column it lies in; a drag carries them all.
class CLMItem : public FieldChip
{
    Q_OBJECT
public:
    CLMItem(CAppSettings *settings, QWidget *parent = nullptr);

    // Carried by drag and drop and never read; the payload keeps its place.
    int reserved = 0;
    QFont titleFont;
    QFont valueFont;
    QColor titleColor;
    QColor valueColor;
    bool titleVisible = false;
    bool valueVisible = false;
    QString separator;
    QString alignment;
    QString imageNamePosition;
    int legacyValue = 0;

    // Takes every member of a layout entry but its area and key.
    void setEntry(const CDataFile::layoutItem &entry);
    // The layout entry the tile stands for, in `area` with the field's `key`.
    CDataFile::layoutItem entry(int area, const QString &key) const;

    // The first target is taken at once, later ones are glided to.
    void moveAnimated(int x, int y) { setTarget(x, y); }

    // "int/x-lm-item" in a stream of version 12: field index, reserved, legacy value, caption,
    // title font, value font, title colour, the two visibilities, separator, value colour,
    // alignment and image name position.
    QByteArray payload() const override;
    bool readPayload(const QByteArray &data) override;
};
