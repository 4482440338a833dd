/*
 * Glides a tile to its target and paints it. moveTo stores the target and starts the timer if
 * needed; each tick takes one step per axis until the position equals the target, which stops the
 * timer.
 */
#include "CILItem.h"

#include "GlideStep.h"

#include <QImage>
#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kGlideIntervalMs = 30;
const QColor kSelectedPen(255, 50, 50);
const QColor kPlainPen(0, 93, 179);
}

CILItem::CILItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
{
}

CILItem::~CILItem()
{
    stopGlide();
}

void CILItem::moveTo(int x, int y)
{
    targetX = x;
    targetY = y;
    if (!placed) {
        placed = true;
        move(x, y);
    }
    if (pos() == QPoint(x, y)) {
        stopGlide();
        return;
    }
    // A timer already running picks up the new target at its next tick, so a second one is not
    // started. A held tile only remembers its target.
    if (timerId == -1 && !held)
        timerId = startTimer(kGlideIntervalMs);
}

void CILItem::stopGlide()
{
    if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
    }
}

void CILItem::timerEvent(QTimerEvent *event)
{
    // Timers other than the glide belong to the base class.
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // A held tile is placed by its list; the list sends it on again when it lets go.
    if (held) {
        stopGlide();
        return;
    }
    const QPoint next(glideStep(x(), targetX), glideStep(y(), targetY));
    if (next != pos())
        move(next);
    if (next == QPoint(targetX, targetY))
        stopGlide();
}

void CILItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (image && !image->isNull())
        p.drawImage(0, 0, *image);
    p.setPen(selected ? kSelectedPen : kPlainPen);
    p.setFont(QFont(QStringLiteral("Times"), 10));
    const int w = width();
    const int h = height();
    if (!subText.isEmpty()) {
        p.drawText(QRect(4, 4, w - 8, h - 20), Qt::AlignCenter | Qt::TextWordWrap, text);
        p.drawText(QRect(20, h - 20, w - 28, 14), Qt::AlignRight | Qt::AlignVCenter, subText);
    } else {
        p.drawText(QRect(4, 4, w - 8, h - 12), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void CILItem::mousePressEvent(QMouseEvent *event)
{
    // The list records the press first; the base handler then ignores the event, which lets it
    // travel on to the parent.
    emit startDD(this);
    QWidget::mousePressEvent(event);
}
