#pragma once

#include "FieldChip.h"
#include "StatRecords.h"

#include <QString>

class CAppSettings;

// A statistic data-set tile of the Statistic Manager's lists: one data set's twelve members,
// its name drawn beside the icon of its kind on the style's big tile picture. It glides, is
// selected and dragged as a field chip is; its payload carries the data set instead of a field.
//
// It is also the record the script editor edits: the data set's kind (13 Formula, 14 Script)
// and its script text.
class CSDLItem : public FieldChip
{
    Q_OBJECT
public:
    explicit CSDLItem(CAppSettings *owner, QWidget *parent = nullptr);

    // The data-set kinds whose text is a formula or a script.
    static constexpr int formulaKind = 13;
    static constexpr int scriptKind = 14;
    static constexpr int tileWidth = 150;
    static constexpr int tileHeight = 44;

    // The data set's members (see CStatDataSet); the kind is -1 until one is chosen. `width`
    // and `style` hide QWidget's functions of those names: the tile's own size is size().
    QString name;
    int kind = -1;
    int chartFlag = 0;
    int colorIndex = 0;
    QString groupKey;
    int width = 0;
    QString sourceKey;
    QString quantityKey;
    int outputFormat = 0;
    QString script;
    int style = 0;
    int sorting = 0;

    CStatDataSet dataSet() const;
    void setDataSet(const CStatDataSet &dataSet);

    // Name from (42, 1) in (width - 50) x (height - 5), left-aligned, and the kind's icon at
    // (5, 5); a kind outside the icons (only a damaged setting has one) shows the name alone.
    void drawTile(QPainter *painter, bool withBackground);
    void drawChip(QPainter *painter, bool withBackground) override;
    // The style's big tile picture with the tile drawn on it without background.
    void renderDragPixmap(QPixmap *pixmap) override;

    // Kind, the two carried integers, then name, chart flag, colour, grouping field, width,
    // source and quantity fields, output format, script, style and sorting, in a stream of
    // version 12.
    QByteArray payload() const override;
    bool readPayload(const QByteArray &data) override;
};
