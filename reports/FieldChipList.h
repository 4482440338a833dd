#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class CAppSettings;
class FieldChip;

// The content widget of a draggable field list: keeps the chips in display order, lays them out
// in one column, starts a drag when a chip is pulled and takes drops of chips from lists of its
// own kind. A list either accepts drops (a target list) or not (a source list: a drop there only
// ends the drag as a move, so the dragged chip leaves its target list).
//
// The variants differ only in the hooks: the chip class a drop creates, which drag sources count
// as their own kind, and whether a drop ends with signalRel().
class FieldChipList : public QWidget
{
    Q_OBJECT
public:
    // The column's measures, which the variants choose: the row pitch and the size of a chip.
    struct Metrics
    {
        int rowPitch;
        int chipWidth;
        int chipHeight;
    };
    // The field chips' column: 150 x 22 chips on a 24-pixel pitch.
    static constexpr Metrics fieldChipMetrics{24, 150, 22};
    static constexpr int chipLeft = 6;
    static constexpr int chipTop = 4;
    // Room on either side of the chips.
    static constexpr int sideMargins = 8;

    // The style sheet of the label that frames a list in the wizards and the statistics dialog:
    // transparent, with a one-pixel border in the style's tint of grey "aaaaaa" (plain grey
    // without a style), drawn only on a label marked with the "werbkw_2" property.
    static QString frameSheet(const CAppSettings *settings);

    FieldChipList(CAppSettings *owner, bool acceptsDrops, QWidget *parent = nullptr,
                  Metrics metrics = fieldChipMetrics);

    CAppSettings *owner;
    const Metrics metrics;
    QPoint pressPos;
    // Display order; a null entry is the drop gap. The owning dialog appends its chips here.
    QList<FieldChip *> items;
    bool acceptsDrops;

    // Height (entries + 1) rows, gaps included; the current height when empty; never below the
    // viewport. Width: a chip and its margins. Sends every chip to its row.
    void layoutItems();
    // Removes every gap, then opens one at the row under (x, y) when the point lies strictly
    // inside the widget. (-1000, -1000) only removes.
    void setDropGap(int x, int y);
    void placeItem(FieldChip *chip, int row);
    void startDrag();

signals:
    void itemSel(void *chip);
    void signalRel();

public slots:
    void OnItemSel(void *v);

protected:
    // A fresh chip of the variant's class, child of this list.
    virtual FieldChip *newItem() = 0;
    // Whether a drag from `source` may be dropped here.
    virtual bool isOwnKind(const QObject *source) const = 0;
    // Whether a drop, taken or not, ends with signalRel().
    virtual bool relaysDrops() const = 0;
    // Called once a drag started here has ended and the list is laid out again, whatever
    // became of the dragged chip.
    virtual void dragFinished() {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
