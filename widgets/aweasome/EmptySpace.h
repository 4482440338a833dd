/*
 * Declares a spacer widget that pins its size through equal minimum and maximum values and
 * switches to painting itself when it is given a colour.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A fixed-size spacer; with a fill colour it paints itself as a coloured band.
class EmptySpace : public QWidget
{
public:
    EmptySpace(const QSize &size, QWidget *parent = nullptr);
    EmptySpace(int width, int height, QWidget *parent = nullptr);
    EmptySpace(const QColor &colour, int width, int height, QWidget *parent = nullptr);

    void setSpaceSize(const QSize &size);
    void setSpaceSize(int width, int height);
    void setSpaceHeight(int height);
    void setColor(const QColor &colour);

    QColor color() const { return m_fillColour; }
    bool isFilled() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Each flag decides whether setSpaceSize pins that dimension or merely resizes it.
    bool m_fixedWidth = true;
    bool m_fixedHeight = true;
    QColor m_fillColour;
    // Set by setColor and never cleared.
    bool m_fill = false;
};
