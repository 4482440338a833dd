#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class CAppSettings;
class QPixmap;

// A field chip of the draggable field lists: a field's name on the style's chip picture,
// carrying the field's header index. The chip lists' variants (quick card creator, wizard) each
// derive their own chip class from this one, so that a list can tell its own kind apart.
//
// A chip glides to the place its list gives it: the first target is taken at once; later ones
// are approached in 30 ms steps, half the remaining distance each. A template chip (one that
// stays in a source list while copies of it are dragged away) stops for good once it has arrived.
class FieldChip : public QWidget
{
    Q_OBJECT
public:
    // The MIME type of a dragged chip's payload.
    static const char *mimeType();
    static constexpr int chipWidth = 150;
    static constexpr int chipHeight = 22;
    // The glide timer's period in milliseconds.
    static constexpr int glidePeriod = 30;

    FieldChip(CAppSettings *owner, QWidget *parent = nullptr);
    ~FieldChip() override;

    QString caption;
    bool selected = false;
    bool isTemplate = false;
    int fieldIndex = 0;
    // Copied by drag and drop, used by nothing else.
    int carriedA = 0;
    int carriedB = 0;
    int fieldType = 0;
    int timerId = -1; // -1 while no glide timer runs
    bool arrived = false;
    CAppSettings *owner;

    void setTarget(int x, int y);
    int targetX() const;
    int targetY() const;

    // A variant with a picture of its own draws itself here; the chip's painting and its drag
    // picture both come through it.
    virtual void drawChip(QPainter *painter, bool withBackground);
    // The style's chip picture with the chip drawn on it without background.
    virtual void renderDragPixmap(QPixmap *pixmap);

    // Field index, the two carried integers, caption and field type in a stream of version 12;
    // selection, template and arrival stay behind. A variant that carries more writes its own.
    virtual QByteArray payload() const;
    // Takes over what a payload carries; false (and the chip unchanged) when the data are
    // short or malformed.
    virtual bool readPayload(const QByteArray &data);

signals:
    void itemSel(void *chip);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int tx = 0;
    int ty = 0;
};
