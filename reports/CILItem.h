#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class QImage;

// One tile of a CIconList: a picture with a caption (and an optional small second line) that
// glides to the place its list sends it to. The first placement is immediate; every later one
// glides from where the tile stands, halving the remaining distance every 30 ms. The glide
// timer runs only while the tile is on its way.
class CILItem : public QWidget
{
    Q_OBJECT
public:
    CILItem(CAppSettings *settings, QWidget *parent = nullptr);
    ~CILItem() override;

    QString text;
    QString subText;
    const QImage *image = nullptr; // the owning list's tile picture; not owned
    bool selected = false;
    int tagB = 0;
    int tagA = -1;
    void *userData = nullptr; // the owner's object for this tile; not owned
    int timerId = -1;         // the glide timer, -1 while the tile rests
    bool held = false;        // being dragged: no gliding
    CAppSettings *settings;
    int targetX = 0;
    int targetY = 0;

    // The place to glide to, in the parent's coordinates.
    void moveTo(int x, int y);

signals:
    void startDD(void *tile);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void stopGlide();

    bool placed = false; // the first moveTo has put the tile in place
};
