/*
 * Draws a field's caption as a chip, glides it towards the place its list sets and packs its data
 * for drag and drop. setTarget stores the goal and starts one timer, whose ticks move the widget.
 * Painting and the drag picture share drawChip, while payload and readPayload must agree on stream
 * version and field order.
 */
#include "FieldChip.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "GlideStep.h"

#include <QDataStream>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

namespace {
const QColor kFieldChipSelectedPen(255, 50, 50);
const QColor kPen(0, 93, 179);
}

const char *FieldChip::mimeType()
{
    return "int/x-lm-item";
}

FieldChip::FieldChip(CAppSettings *owner, QWidget *parent)
    : QWidget(parent)
    , owner(owner)
{
}

FieldChip::~FieldChip()
{
    if (timerId != -1)
        killTimer(timerId);
}

void FieldChip::setTarget(int x, int y)
{
    tx = x;
    ty = y;
    // Only the first call jumps; once the timer runs, later calls just change the goal that the
    // next tick reads.
    if (timerId == -1) {
        move(x, y);
        timerId = startTimer(glidePeriod, Qt::CoarseTimer);
    }
}

int FieldChip::targetX() const
{
    return tx;
}

int FieldChip::targetY() const
{
    return ty;
}

void FieldChip::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // The timer keeps running after arrival, but a template chip ignores its ticks from then on,
    // so a later setTarget no longer moves it.
    if (isTemplate && arrived)
        return;
    const int nx = glideStep(x(), tx);
    const int ny = glideStep(y(), ty);
    if (nx != x() || ny != y())
        move(nx, ny);
    else if (isTemplate)
        arrived = true;
}

void FieldChip::mousePressEvent(QMouseEvent *event)
{
    emit itemSel(this);
    // The list under the chip records the press and starts the drag.
    event->ignore();
}

void FieldChip::drawChip(QPainter *painter, bool withBackground)
{
    painter->setPen(selected ? kFieldChipSelectedPen : kPen);
    if (withBackground && owner && owner->appstyle)
        painter->drawPixmap(0, 0, owner->appstyle->tileItem);
    painter->setFont(font());
    painter->drawText(QRect(1, 1, width() - 2, height() - 5), Qt::AlignCenter, caption);
}

void FieldChip::renderDragPixmap(QPixmap *pixmap)
{
    if (owner && owner->appstyle && !owner->appstyle->tileItem.isNull()) {
        *pixmap = owner->appstyle->tileItem.copy();
    } else {
        // Without the style's picture the drag still shows the caption.
        *pixmap = QPixmap(size());
        // A new pixmap's contents are undefined until it is filled.
        pixmap->fill(Qt::transparent);
    }
    QPainter painter(pixmap);
    drawChip(&painter, false);
}

void FieldChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawChip(&painter, true);
}

QByteArray FieldChip::payload() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    // A four-letter caption gives 28 bytes: 16 for the four integers, 4 for the string's length
    // and 8 for its UTF-16 text.
    out << qint32(fieldIndex) << qint32(carriedA) << qint32(carriedB) << caption << qint32(fieldType);
    return data;
}

bool FieldChip::readPayload(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_4_6);
    // Read into locals first, so short data leaves the chip's fields as they were.
    qint32 index = 0, a = 0, b = 0, type = 0;
    QString text;
    in >> index >> a >> b >> text >> type;
    if (in.status() != QDataStream::Ok)
        return false;
    fieldIndex = index;
    carriedA = a;
    carriedB = b;
    caption = text;
    fieldType = type;
    return true;
}
