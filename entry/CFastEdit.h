#pragma once

#include <QLabel>
#include <QSize>

// The panel below the item preview in which the controller shows the entry form for editing in
// place. While fast edit is on, the panel keeps at least the size it had when it was switched on
// (the floor), so a later layout pass cannot squeeze the form under it; and it never moves right
// of its parent's left edge.
class CFastEdit : public QLabel
{
    Q_OBJECT
public:
    explicit CFastEdit(QWidget *parent = nullptr);

    // Switching free resizing off takes the current minimum size as the floor. Switching it on
    // keeps the old floor; it is replaced at the next switch-off.
    void setFreeResize(bool on);
    bool isFreeResize() const { return freeResize; }
    QSize floorSize() const { return floor; }

    // Each dimension below the floor's is raised to it, unless free resizing is on.
    QSize clamped(const QSize &size) const;
    void resizeClamped(const QSize &size);
    void resizeClamped(int w, int h);
    void setMinimumSizeClamped(const QSize &size);
    void setMinimumSizeClamped(int w, int h);
    // Hides QWidget::setMinimumWidth so that the preview's layout pass obeys the floor too.
    void setMinimumWidth(int w);

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    bool freeResize = true;
    QSize floor; // invalid until free resizing is first switched off
};
