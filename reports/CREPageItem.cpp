/*
 * Keeps the geometry, text and ownership of one page element, which is a pair: a frame that places
 * the element and a content item, its partner, that the frame owns. A frame's transform carries
 * only position and scale, because its turn goes into the outline; a content item turns through
 * its transform instead. Both record the same angle, which recordTurn and fitToRect copy to the
 * partner. The selection code derives handles and marks from the mapped outline, and two free
 * functions correct a rectangle against the page without touching an element.
 */
#include "CREPageItem.h"

#include "CDataFile.h"
#include "CDrawMode.h"
#include "CStyle.h"
#include "SearchFolding.h"
#include "TemplateStream.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// In the units of the page size. It is enforced before the cuts at the page edges, so a cut may
// leave a shorter side.
constexpr double kMinimumSide = 15.0;

// A transform's scale along one axis as a divisor; a collapsed axis (scale 0) cannot be
// divided by, so a move along it is dropped instead of filling the transform with infinities.
bool usableScale(double factor)
{
    return std::isfinite(factor) && factor != 0.0;
}

// A turn by `angle` degrees about the point c.
QTransform turnAbout(const QPointF &c, double angle)
{
    QTransform turn;
    // Qt applies the last call first: c goes to the origin, the turn happens there, then c goes
    // back. With c = (10, 10) and 90 degrees the point (20, 10) becomes (10, 20).
    turn.translate(c.x(), c.y());
    turn.rotate(angle);
    turn.translate(-c.x(), -c.y());
    return turn;
}

} // namespace

CREPageItem::CREPageItem(CDataFile *doc)
    : doc(doc)
{
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(16);
    font.setWeight(50);
    font.setItalic(false);
}

// Only the partner is deleted. frameItem is a plain back pointer, so deleting a content item
// leaves its frame alone.
CREPageItem::~CREPageItem()
{
    delete partner;
    partner = nullptr;
}

// Takes ownership of the content and deletes the previous one; null just drops it. Passing the
// current partner must return early, or the item about to be stored would be deleted. Size and
// angle are not copied here.
void CREPageItem::setPartner(CREPageItem *content)
{
    if (content == partner)
        return;
    delete partner;
    partner = content;
    if (partner)
        partner->frameItem = this;
}

void CREPageItem::applyText(const QString &text)
{
    displayText_ = text;
    // Any non-empty value switches the property on. Folding works in place, so it runs on a copy
    // and the displayed text keeps its marks; with the property off, foldedText is not touched.
    if (doc && !doc->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()) {
        foldedText = displayText_;
        foldSearchText(foldedText);
    }
}

// True when the key should name a field but the collection has none for it. Without a collection,
// with an empty key (a barcode of its own text) or with a system key such as #date, the answer is
// false whatever the kind.
bool CREPageItem::namesRemovedField() const
{
    if (!doc || key.isEmpty() || key.startsWith(QLatin1Char('#')))
        return false;
    switch (kind) {
    case REKindField:
        // A card of the title-only kind shows the title field whatever key its item holds.
        if (doc->doc.cardSettings.size() == 1 && doc->doc.cardSettings.first() == QLatin1String("-1"))
            return false;
        break;
    case REKindLabel:
        if (literalText)
            return false;
        break;
    case REKindBarcode:
    case REKindImageField:
    case REKindIconField:
        break;
    default:
        return false;
    }
    return doc->headerIndexByKey(key) < 0;
}

void CREPageItem::setSize(QSizeF value)
{
    size = value;
    validSize();
}

// A side of exactly 0 takes the other's length: 0 x 40 becomes 40 x 40, while 0 x 0 stays as it
// is. The member itself is changed, not just the result.
QSizeF CREPageItem::validSize()
{
    if (size.width() == 0)
        size.setWidth(size.height());
    else if (size.height() == 0)
        size.setHeight(size.width());
    return size;
}

// Moves by a distance measured outside the item's own scale. QTransform::translate works in local
// units, hence the division: at scale 2 a move by 10 translates by 5.
void CREPageItem::moveBy(double dx, double dy)
{
    // A content item's turn is taken out for the move and put back after it, so that the shift
    // follows the unturned axes. At 90 degrees m11 would otherwise be 0 and the horizontal part
    // would be dropped.
    if (kind != REKindFrame)
        transform_.rotate(-rotation_);
    const double sx = std::abs(transform_.m11());
    const double sy = std::abs(transform_.m22());
    transform_.translate(usableScale(sx) ? dx / sx : 0.0, usableScale(sy) ? dy / sy : 0.0);
    if (kind != REKindFrame)
        transform_.rotate(rotation_);
}

// Unlike moveBy this takes local units: at scale 2, a dx of 10 shifts the item by 20.
void CREPageItem::translate(double dx, double dy)
{
    transform_.translate(dx, dy);
}

void CREPageItem::rotate(double angle, bool record)
{
    // Turning the outline keeps the frame's transform free of rotation, so moveBy can read the
    // scales straight from m11 and m22.
    if (kind == REKindFrame) {
        outline_ = turnAbout(outline_.boundingRect().center(), angle).map(outline_);
    } else {
        transform_.rotate(angle);
    }
    if (record)
        recordTurn(angle);
}

// Adds to the recorded angle and wraps it once, so the step must not exceed a full turn: 350 + 20
// gives 10. A sum of exactly 360 stays 360. The partner only gets the number; its transform is not
// turned here.
void CREPageItem::recordTurn(double angle)
{
    rotation_ += angle;
    if (rotation_ < 0)
        rotation_ += 360;
    if (rotation_ > 360)
        rotation_ -= 360;
    if (partner)
        partner->rotation_ = rotation_;
}

// Gives the largest and the smallest factor by which the transform stretches a length in any
// direction, turns and shears included. Both are 0 when they cannot be computed, which
// isDrawableTransform rejects.
void CREPageItem::scaleRange(const QTransform &transform, double *most, double *least)
{
    const double a = transform.m11();
    const double b = transform.m12();
    const double c = transform.m21();
    const double d = transform.m22();
    *most = 0.0;
    *least = 0.0;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return;
    // The squares of the two sum to the squares of the four parts; their product is the
    // determinant's size.
    const double sum = a * a + b * b + c * c + d * d;
    // For scales 3 and 2: sum is 13, product 6 and spread sqrt(169 - 144) = 5, so most is sqrt(18
    // / 2) = 3 and least 6 / 3 = 2.
    const double product = std::fabs(a * d - b * c);
    // With equal scales rounding can push the difference just below 0, and its root would be NaN.
    const double spread = std::sqrt(std::max(0.0, sum * sum - 4.0 * product * product));
    *most = std::sqrt((sum + spread) / 2.0);
    *least = *most > 0.0 ? product / *most : 0.0;
    // Finite parts can still overflow when squared, for example 1e200.
    if (!std::isfinite(*most) || !std::isfinite(*least)) {
        *most = 0.0;
        *least = 0.0;
    }
}

bool CREPageItem::isDrawableTransform(const QTransform &transform)
{
    // Only affine transforms pass; perspective parts are refused.
    if (transform.m13() != 0.0 || transform.m23() != 0.0 || transform.m33() != 1.0)
        return false;
    if (!TemplateStream::isSaneLength(transform.dx()) || !TemplateStream::isSaneLength(transform.dy()))
        return false;
    double most = 0.0;
    double least = 0.0;
    scaleRange(transform, &most, &least);
    // A hair of slack, so that a bound made exactly (a frame stretched by a quarter one way and
    // four times the other) is not lost to rounding.
    constexpr double slack = 1.0 + 1e-9;
    // Bounds the scale both ways and the ratio between the two directions. A collapsed axis has
    // least = 0 and fails the second test.
    return most <= kMaxScale * slack && least * slack >= 1.0 / kMaxScale && most <= least * kMaxStretch * slack;
}

// Fits a frame to a rectangle in one of two ways. Without squareRotation only the transform
// changes, and outline, size and angle stay. With it the angle snaps to a quarter turn, the scale
// is dropped, and outline and size are rebuilt from the rectangle, for the partner too.
void CREPageItem::fitToRect(const QRectF &rect, bool squareRotation)
{
    if (kind != REKindFrame)
        return;

    if (!squareRotation) {
        const QRectF o = outline_.boundingRect();
        // An outline without width or height has no scale to fit by; keep the element as it is.
        if (o.width() == 0 || o.height() == 0)
            return;
        QTransform t;
        // Read from the last call back: the outline's corner goes to the origin, is scaled, then
        // moved to the rectangle. An outline of 100 x 50 and a rectangle of 200 x 100 at (20, 30)
        // give scale 2 and the shift (20, 30).
        t.translate(rect.left(), rect.top());
        t.scale(rect.width() / o.width(), rect.height() / o.height());
        t.translate(-o.left(), -o.top());
        // Past what drawing takes the element keeps its last size: the drag goes no further.
        if (isDrawableTransform(t))
            transform_ = t;
        return;
    }

    // The limits belong to the lower quarter: 45 gives 0 and 46 gives 90, 315 gives 270 and 316
    // gives 0. A recorded 360 also ends as 0.
    if (rotation_ > 315)
        rotation_ = 0;
    else if (rotation_ > 225)
        rotation_ = 270;
    else if (rotation_ > 135)
        rotation_ = 180;
    else if (rotation_ > 45)
        rotation_ = 90;
    else
        rotation_ = 0;
    const bool exchanged = rotation_ == 90 || rotation_ == 270;

    transform_ = QTransform();
    transform_.translate(rect.left(), rect.top());

    QPainterPath path;
    // At 90 and 270 the sides are exchanged, so that the outline has the rectangle's width and
    // height once turned: for 200 x 100 it starts as 100 x 200. `size` keeps these unturned sides.
    path.addRect(exchanged ? QRectF(0, 0, rect.height(), rect.width()) : QRectF(0, 0, rect.width(), rect.height()));
    outline_ = path;
    size = outline_.boundingRect().size();

    // rotation_ already holds the final angle; recording the turn would add it a second time.
    rotate(rotation_, false);

    if (partner) {
        // The turn about the centre has left the centre in place, so the content turns about the
        // same point as the outline did.
        partner->transform_ = turnAbout(outline_.boundingRect().center(), rotation_);
        partner->size = size;
        partner->rotation_ = rotation_;
    }
}

QRectF CREPageItem::mappedRect() const
{
    return transform_.map(outline_).boundingRect();
}

// Uses the stored size, not the outline, so a frame's turn does not show in it; mappedRect
// includes the turn.
QRectF CREPageItem::mappedSizeRect() const
{
    return transform_.mapRect(QRectF(0, 0, size.width(), size.height()));
}

// Fills the eleven handle areas: 0 to 3 the corners (top left, top right, bottom left, bottom
// right), 4 and 5 the middles of the left and right sides, 6 the bottom middle, 7 the strip along
// the top, 8 the rotate handle, 9 and 10 the right and left grips. constrainResizeRect tests
// handle numbers that fit this order.
void CREPageItem::handleRects(QRectF (&rects)[11], const QRectF &footprint, const QTransform &view,
                              const CStyle &style) const
{
    // A view without scale on an axis would make the handles infinite; treat it as 1:1.
    const double m11 = usableScale(view.m11()) ? view.m11() : 1.0;
    const double m22 = usableScale(view.m22()) ? view.m22() : 1.0;
    // Dividing by the view's scale keeps the handles the same size on screen: at scale 2, hx is 4
    // units, which is 8 pixels.
    const double hx = 8 / m11;
    const double hy = 8 / m22;
    const QRectF f = footprint.adjusted(-2 / m11, -2 / m22, 1 / m11, 1 / m22);
    const double L = f.left();
    const double T = f.top();
    const double R = f.right();
    const double B = f.bottom();
    const double W = f.width();
    const double H = f.height();
    const double cx = f.center().x();
    const double cy = f.center().y();

    rects[0] = QRectF(L - hx, T - hy, 2 * hx, 2 * hy);
    rects[1] = QRectF(R - hx, T - hy, 2 * hx, 2 * hy);
    rects[2] = QRectF(L - hx, B - hy, 2 * hx, 2 * hy);
    rects[3] = QRectF(R - hx, B - hy, 2 * hx, 2 * hy);
    rects[4] = QRectF(L - hx, cy - hy, 2 * hx, 2 * hy);
    rects[5] = QRectF(R - hx, cy - hy, 2 * hx, 2 * hy);
    rects[6] = QRectF(cx - hx, B - hy, 2 * hx, 2 * hy);
    rects[7] = QRectF(L + hx, T, W - 2 * hx, 3 * hy);
    rects[8] = QRectF(R + 3 / m11, B - 15 / m11, 15 / m11, 15 / m22);

    const QImage &g = style.gripLeft;
    const QImage &s = style.gripRight;
    if (W * m11 > 3 * g.width() && H * m22 > 2 * g.height() && !lockedContent) {
        // The right grip is placed by the left one's width, as the marks are drawn.
        rects[9] = QRectF(cx + W / 4 - g.width() / (2 * m11), cy - s.height() / (2 * m22), s.width() / m11,
                          s.height() / m22);
        rects[10] = QRectF(cx - W / 4 - g.width() / (2 * m11), cy - g.height() / (2 * m22), g.width() / m11,
                           g.height() / m22);
    } else {
        // An empty rectangle contains no point, so a grip that is left out cannot be hit.
        rects[9] = QRectF(0, 0, 0, 0);
        rects[10] = QRectF(0, 0, 0, 0);
    }
}

void CREPageItem::drawSelection(QPainter *painter, const CDrawMode &mode, const CStyle &style,
                                bool outlineOnly) const
{
    if (!painter)
        return;
    if (outlineOnly && !mode.boundaries)
        return;

    // Must be computed before resetTransform, which drops the mapping to pixels. The margins are
    // those handleRects adds to the footprint.
    const QRectF r = painter->transform().mapRect(mappedRect()).adjusted(-2, -2, 1, 1);
    // The marks are drawn in viewport pixels; the caller's transform is given back afterwards,
    // so a page can draw the marks of several frames in a row.
    painter->save();
    painter->resetTransform();
    painter->setPen(QPen(style.color, 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);

    if (outlineOnly) {
        painter->drawRect(r);
        painter->restore();
        return;
    }

    const QImage &m = style.moveHandle;
    const QImage &sc = style.resizeHandle;
    const QImage &ro = style.rotateHandle;
    const QImage &g = style.gripLeft;
    const QImage &s = style.gripRight;

    if (r.width() > 3 * m.width() && r.height() > 2 * m.height())
        painter->drawImage(QPointF(r.left() + r.width() / 2 - m.width() / 2, r.top() - m.height() / 2 - 1), m);
    // Pictures need a frame more than three times their width and twice their height. Where the
    // resize picture does not fit, a plain corner square takes its place below.
    const bool scaleDrawn = r.width() > 3 * sc.width() && r.height() > 2 * sc.height();
    if (scaleDrawn)
        painter->drawImage(QPointF(r.right() - sc.width() + 2, r.bottom() - sc.height() + 1), sc);
    painter->drawImage(QPointF(r.right() + ro.width() / 4, r.bottom() - ro.height() + 1), ro);
    if (partner && r.width() > 3 * g.width() && r.height() > 2 * g.height() && !lockedContent) {
        const QPointF c = r.center();
        painter->drawImage(QPointF(c.x() - r.width() / 4 - g.width() / 2, c.y() - g.height() / 2), g);
        painter->drawImage(QPointF(c.x() + r.width() / 4 - g.width() / 2, c.y() - s.height() / 2), s);
    }

    painter->drawRect(r);
    painter->drawRect(QRectF(r.left(), r.bottom() - 8, 8, 8));
    painter->drawRect(QRectF(r.left(), r.top(), 8, 8));
    painter->drawRect(QRectF(r.right() - 8, r.top(), 8, 8));
    if (!scaleDrawn)
        painter->drawRect(QRectF(r.right() - 8, r.bottom() - 8, 8, 8));
    // Two corner squares and the ellipse take 24 pixels of a side; above 27 they stay clear of
    // each other.
    if (r.height() > 27) {
        painter->drawEllipse(QRectF(r.left() - 3, r.top() + r.height() / 2 - 4, 6, 8));
        painter->drawEllipse(QRectF(r.right() - 3, r.top() + r.height() / 2 - 4, 6, 8));
    }
    if (r.width() > 27)
        painter->drawEllipse(QRectF(r.left() + r.width() / 2 - 4, r.bottom() - 3, 8, 6));
    painter->drawLine(QPointF(r.left(), r.top() - 2), QPointF(r.right(), r.top() - 2));
    painter->restore();
}

// Shifts the rectangle without resizing it. The tests read the original, so one wider than the
// page gets both corrections: -10 to 120 on a page 100 wide moves by 10, then by -20, and ends at
// -20 to 110.
QRectF keepRectInPage(const QRectF &rect, const QSizeF &page)
{
    QRectF r = rect;
    if (rect.left() < 0)
        r.translate(-rect.left(), 0);
    if (rect.right() > page.width())
        r.translate(page.width() - rect.right(), 0);
    if (rect.top() < 0)
        r.translate(0, -rect.top());
    if (rect.bottom() > page.height())
        r.translate(0, page.height() - rect.bottom());
    return r;
}

// Brings a resized rectangle up to the minimum side, then cuts it at the page edges and shortens
// the other side in proportion. An aspect of 0 means the rectangle's own ratio of width to height.
QRectF constrainResizeRect(const QRectF &rect, const QSizeF &page, int handle, double aspect)
{
    if (aspect == 0 && rect.height() != 0)
        aspect = rect.width() / rect.height();
    // A flat or degenerate rectangle has no proportion to keep: cut the edges one to one.
    if (!std::isfinite(aspect) || aspect <= 0)
        aspect = 1.0;

    QRectF r = rect;
    if (r.right() < r.left() + kMinimumSide) {
        // Handles 1, 3 and 5 drag the right edge, so that edge gives way; otherwise the left one
        // does. This also catches an edge dragged past the opposite one.
        if (handle == 1 || handle == 3 || handle == 5)
            r.setRight(r.left() + kMinimumSide);
        else
            r.setLeft(r.right() - kMinimumSide);
    }
    if (r.bottom() < r.top() + kMinimumSide) {
        if (handle == 0 || handle == 1)
            r.setTop(r.bottom() - kMinimumSide);
        else
            r.setBottom(r.top() + kMinimumSide);
    }
    if (r.width() < kMinimumSide)
        r.setWidth(kMinimumSide);
    if (r.height() < kMinimumSide)
        r.setHeight(kMinimumSide);

    if (r.left() < 0) {
        // With aspect 2, a 100 x 50 rectangle starting at -20 loses 20 of its width and 10 of its
        // height and becomes 80 x 40. For handle 0 the height is taken from the top, so the bottom
        // right corner stays put.
        const double cut = -r.left();
        r.setLeft(0);
        if (handle == 0)
            r.setTop(r.top() + cut / aspect);
        else
            r.setBottom(r.bottom() - cut / aspect);
    }
    if (r.right() > page.width()) {
        const double cut = r.right() - page.width();
        r.setRight(page.width());
        if (handle == 1)
            r.setTop(r.top() + cut / aspect);
        else
            r.setBottom(r.bottom() - cut / aspect);
    }
    if (r.top() < 0) {
        // Here the height is cut and the width follows, hence the multiplication: 10 over the top
        // at aspect 2 costs 20 of width. Each cut works on the result of the ones before it.
        const double cut = -r.top();
        r.setTop(0);
        if (handle == 0)
            r.setLeft(r.left() + cut * aspect);
        else
            r.setRight(r.right() - cut * aspect);
    }
    if (r.bottom() > page.height()) {
        const double cut = r.bottom() - page.height();
        r.setBottom(page.height());
        // Handle 3 drags the bottom right corner, so its right edge gives way and the left stays;
        // for the others the left edge moves in.
        if (handle == 3)
            r.setRight(r.right() - cut * aspect);
        else
            r.setLeft(r.left() + cut * aspect);
    }
    return r;
}
