#include "CRatingWidget.h"

#include "MassEditMarker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace {
// The stars start this far from the left edge, and are this much lower than the widget.
constexpr int kLeftMargin = 6;
constexpr int kHeightMargin = 8;
// The star's points are spaced with this rounded value of pi, which gives the star its
// slightly open look; a true pi would change every painted star.
constexpr double kStarPi = 3.14;
}

CRatingWidget::CRatingWidget(bool *resetModifier_, QWidget *parent)
    : QWidget(parent), resetModifier(resetModifier_)
{
    m_ownStyleSheet = QStringLiteral(
        "CRatingWidget[CRatingWidget_=true] { border: none; border-radius: 0px; border-bottom: 1px solid #6086C5;  } ");
    setProperty("CRatingWidget_", true);
    setStyleSheet(m_ownStyleSheet);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);

    starPolygon << QPointF(1.0, 0.5);
    for (int i = 1; i < 5; ++i)
        starPolygon << QPointF(0.5 + 0.5 * std::cos(0.8 * i * kStarPi), 0.5 + 0.5 * std::sin(0.8 * i * kStarPi));
    diamondPolygon << QPointF(0.4, 0.5) << QPointF(0.5, 0.4) << QPointF(0.6, 0.5) << QPointF(0.5, 0.6)
                   << QPointF(0.4, 0.5);
}

void CRatingWidget::setRating(int value)
{
    m_rating = value;
    update();
}

void CRatingWidget::setStarColor(const QColor &colour, bool useDefault)
{
    starColor = colour;
    useDefaultColor = useDefault;
    update();
}

QColor CRatingWidget::fillColor() const
{
    return useDefaultColor ? QColor(144, 186, 36) : starColor;
}

QColor CRatingWidget::hoverColor()
{
    return QColor(150, 50, 50);
}

int CRatingWidget::starSize() const
{
    // A widget 8 pixels high or less has no room for stars; they shrink to 1 pixel rather
    // than dividing by zero.
    return qMax(1, height() - kHeightMargin);
}

void CRatingWidget::addStyleSheet(const QString &rule)
{
    setStyleSheet(styleSheet() + rule);
}

int CRatingWidget::starsAt(int x) const
{
    const int s = starSize();
    return qBound(0, (x + s / 4) / s, m_maxStars);
}

void CRatingWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QBrush fill(fillColor(), Qt::SolidPattern);
    const QBrush hover(hoverColor(), Qt::SolidPattern);
    const int s = starSize();
    p.translate(kLeftMargin, (height() - s) / 2);
    p.scale(s, s);
    for (int i = 0; i < m_maxStars; ++i) {
        if (i < m_rating) {
            p.setBrush(fill);
            p.drawPolygon(starPolygon, Qt::WindingFill);
        }
        if (editable && i < m_hoverStars) {
            p.setBrush(hover);
            p.drawPolygon(diamondPolygon, Qt::WindingFill);
        }
        p.translate(1.0, 0.0);
    }
}

void CRatingWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!editable)
        return;
    m_hoverStars = starsAt(e->pos().x());
    update();
}

void CRatingWidget::leaveEvent(QEvent *)
{
    m_hoverStars = 0;
    update();
}

void CRatingWidget::mousePressEvent(QMouseEvent *e)
{
    if (!editable)
        return;
    // A press that no move preceded (the first click after the window appeared) still sets
    // the stars under the mouse.
    m_hoverStars = starsAt(e->pos().x());
    if (isMassEditMarked(this)) {
        // Every button sets the rating, so every button marks the change; only a left click
        // with Control takes it back.
        if (e->button() == Qt::LeftButton && resetModifier && *resetModifier)
            resetMassEditMarker(this);
        else
            markMassEditEdited(this);
    }
    m_rating = m_hoverStars;
    update();
    emit ratingChosen();
}

void CRatingWidget::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    emit focusOut();
}
