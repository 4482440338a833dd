#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class CTEPageItem;

// One of the eight squares around a selected form-editor tile; dragging it resizes the tile in
// whole grid steps. Index 0 is the top-left corner, the rest follow clockwise (1 top middle,
// 2 top-right, 3 right middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left middle).
// It lies on the tile's parent (the page), beside the tile.
class CTEPageItemHandle : public QWidget
{
    Q_OBJECT
public:
    CTEPageItemHandle(CTEPageItem *tile, int index);

    static constexpr int kSide = 8;

    // Truncated towards zero to whole grid steps (23 gives 16, 24 gives 24).
    int snapX(int value) const;
    int snapY(int value) const;

    // Refuses a geometry whose size would exceed the tile's maximum; below the minimum (at
    // least two grid steps) the size grows back with the opposite edge kept where it is.
    void setItemGeometry(int x, int y, int width, int height);
    // Keeps the top-left corner; no maximum test, the tile's own limits clamp.
    void resizeItem(int width, int height);
    void updateCursor();

    int index() const { return m_index; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool movesLeft() const;
    bool movesTop() const;
    bool movesRight() const;
    bool movesBottom() const;

    int gridX = 8;
    int gridY = 8;
    CTEPageItem *tile; // borrowed; the tile owns its handles
    int m_index;
    QPoint pressPoint;  // in page coordinates
    QRect pressGeometry; // the tile's at the press
};
