// Renders the interface images the style object and the style sheets name and, given a second
// folder, the card backgrounds of the quick card creator.
// Usage: zt_make_images <output folder> [<card backgrounds folder>]
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include "CardBackgrounds.h"

#include <cmath>
#include <functional>

namespace {

const QColor kInk(70, 70, 70);
// The same value stands in the chevron file names in main() as "4fadd8", so a new colour here
// would no longer agree with those names.
const QColor kAccent(0x4f, 0xad, 0xd8); // the blue of the drop-down chevrons
const QColor kAccentDark(0x2f, 0x7f, 0xaf);
const QColor kPaleFill(235, 235, 235);

using Painter = std::function<void(QPainter &, int w, int h)>;

// Starts true and is only ever cleared: by render() when a picture cannot be saved, and by main()
// when the card backgrounds fail. main() turns it into the exit code.
bool g_ok = true;
// Set once in main() before the first render() call; render() puts the slash between it and the
// file name.
QString g_out;

// Creates the image, lets `draw` paint on it and saves it as a PNG. The drawing function receives
// the size, so one function can serve several sizes. A failed save is reported and remembered in
// g_ok, and the run goes on with the next picture.
void render(const QString &name, int w, int h, const Painter &draw, bool opaque = false)
{
    // The alpha channel is needed for the transparent background and for the stamps, which punch
    // their holes by clearing pixels.
    QImage image(w, h, QImage::Format_ARGB32);
    // The pixels of a new QImage are undefined, so this fill is needed for the transparent case
    // too.
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p, w, h);
    p.end();
    if (!image.save(g_out + QLatin1Char('/') + name, "PNG")) {
        QTextStream(stderr) << "cannot write " << name << '\n';
        g_ok = false;
    }
}

void letter(QPainter &p, int w, int h, const QString &text, bool bold, bool italic, bool underline)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    // Three quarters of the height leaves room around the glyph: 12 pixels in a 16 pixel icon. The
    // font is looked up by name, so the exact shape depends on the fonts installed.
    f.setPixelSize(h * 3 / 4);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
}

// Four lines of a paragraph aligned left, right or centre.
void paragraph(QPainter &p, int w, int h, Qt::Alignment align)
{
    // Flat caps end a line at its given coordinates. The default square cap would add a pixel at
    // both ends of a line this wide and blur the differences in length.
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
    const int lengths[4] = {w - 4, w - 10, w - 6, w - 12};
    for (int i = 0; i < 4; ++i) {
        // Multiplying before dividing spreads the rounding: for a height of 16 the lines lie at 4,
        // 6, 9 and 12.
        const int y = 4 + i * (h - 8) / 3;
        const int len = lengths[i];
        int x = 2;
        // For a width of 16 the lengths are 12, 6, 10 and 4. Aligned right they start at 2, 8, 4
        // and 10, so they end at 14; centred they start at 2, 5, 3 and 6.
        if (align == Qt::AlignRight)
            x = w - 2 - len;
        else if (align == Qt::AlignHCenter)
            x = (w - len) / 2;
        p.drawLine(x, y, x + len, y);
    }
}

void eye(QPainter &p, int w, int h, bool open)
{
    QPainterPath lid;
    lid.moveTo(2, h / 2.0);
    // A quadratic curve gets only halfway to its control point. At height 16 the lid therefore
    // peaks at y = 5, not 2, and the iris of radius 2.7 around y = 8 just fits between the lids.
    lid.quadTo(w / 2.0, 2, w - 2, h / 2.0);
    lid.quadTo(w / 2.0, h - 2, 2, h / 2.0);
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lid);
    p.setBrush(open ? kAccent : kPaleFill);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), h / 6.0, h / 6.0);
    // The closed eye differs by its pale iris and this slash, which is drawn last so that it
    // crosses the iris.
    if (!open)
        p.drawLine(3, h - 3, w - 3, 3);
}

// A label with its point to the right: at 16 pixels the straight edges run to x = 8.8 and the tip
// is at 13. The hole is painted white and not cut out, so it stays white on a coloured tool bar.
void tag(QPainter &p, int w, int h, bool on)
{
    QPainterPath t;
    t.moveTo(3, 3);
    t.lineTo(w * 0.55, 3);
    t.lineTo(w - 3, h * 0.5);
    t.lineTo(w * 0.55, h - 3);
    t.lineTo(3, h - 3);
    t.closeSubpath();
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(on ? kAccent : kPaleFill);
    p.drawPath(t);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(w * 0.3, h * 0.5), 2, 2);
}

void tile(QPainter &p, int w, int h, const QColor &fill, bool dashed)
{
    // Without antialiasing the grey outline stays one sharp pixel wide. The setting stays off on
    // this painter, so a caller that draws curves afterwards must switch it on again.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(150, 150, 150), 1, dashed ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(fill);
    // A pen of width 1 adds one pixel to the rectangle's size, so w - 1 and h - 1 make the outline
    // end on the last column and row; w and h would push it off the picture.
    p.drawRect(0, 0, w - 1, h - 1);
}

void chevron(QPainter &p, int w, int h, const QColor &c)
{
    // The pen grows with the picture, 3.3 pixels at a width of 20. The points keep 18 percent away
    // from the sides so that the round ends are not cut off.
    p.setPen(QPen(c, w / 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF v;
    v << QPointF(w * 0.18, h * 0.35) << QPointF(w * 0.5, h * 0.67) << QPointF(w * 0.82, h * 0.35);
    p.drawPolyline(v);
}

// Points down: at 10 by 10 the base runs from (1, 3) to (9, 3) and the tip is at (5, 8).
void triangle(QPainter &p, int w, int h, const QColor &c)
{
    QPolygonF t;
    t << QPointF(1, h * 0.3) << QPointF(w - 1, h * 0.3) << QPointF(w / 2.0, h * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(t);
}

// A soft page shadow that fades outwards; edges are one tile repeated along the page.
void pageShadow(QPainter &p, int w, int h, bool horizontalFade, bool fadeFromLowEnd)
{
    // With antialiasing a line of width 1 at a whole coordinate would spread over two columns and
    // spoil the steps of the fade.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int n = horizontalFade ? w : h;
    for (int i = 0; i < n; ++i) {
        // fadeFromLowEnd makes the left or top side transparent and the opposite side darkest;
        // otherwise the order is reversed.
        const int d = fadeFromLowEnd ? i : n - 1 - i;
        // Over 8 pixels the alpha values are 0, 12, 25, 38, 51, 64, 77 and 90. qMax keeps a tile
        // of one pixel from dividing by zero.
        const int alpha = 90 * d / qMax(1, n - 1);
        p.setPen(QColor(0, 0, 0, alpha));
        if (horizontalFade)
            p.drawLine(i, 0, i, h - 1);
        else
            p.drawLine(0, i, w - 1, i);
    }
}

// (cx, cy) is the darkest pixel, the one that touches the page's corner; the shadow fades with the
// distance from it.
void pageCorner(QPainter &p, int w, int h, int cx, int cy)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double dist = std::sqrt(dx * dx + dy * dy) / w;
            // The clamp is needed in the far corner of the tile: with the centre at (7, 7), pixel
            // (0, 0) is 9.9 away, more than the width of 8, and its alpha would be negative.
            const int alpha = qBound(0, int(90 * (1.0 - dist)), 90);
            p.setPen(QColor(0, 0, 0, alpha));
            p.drawPoint(x, y);
        }
    }
}

void chartBars(QPainter &p, int w, int h)
{
    p.setPen(Qt::NoPen);
    const QColor colors[3] = {kAccent, QColor(0x99, 0xc7, 0x01), QColor(0xfb, 0xc2, 0x70)};
    const double heights[3] = {0.5, 0.8, 0.35};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colors[i]);
        // At 32 pixels the plot is 24 wide, so a bar gets 8 and is drawn 6 wide with a gap of 2.
        // The bars stand on y = 28 and are 12, 19.2 and 8.4 high; the axis runs just below them at
        // 29.
        const double bw = (w - 8) / 3.0;
        p.drawRect(QRectF(4 + i * bw + 1, h - 4 - heights[i] * (h - 8), bw - 2, heights[i] * (h - 8)));
    }
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(3, h - 3, w - 3, h - 3);
}

// The text is centred on the whole picture, which has the same centre as the coloured box. Its
// size is half the height, so longer texts than the two or three characters used here would soon
// run over the sides.
void symbolIcon(QPainter &p, int w, int h, const QString &text, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 5, 5);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(h / 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
}

void handle(QPainter &p, int w, int h, const QColor &c)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(c);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
}

// A postage stamp: a white perforated edge around a coloured picture with a small motif.
void stamp(QPainter &p, int w, int h, QColor colour, int motif)
{
    const int r = 4; // perforation radius
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 6, w - 12, h - 12));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::transparent);
    // Clear mode makes the covered pixels fully transparent whatever the brush colour is. A brush
    // must still be set, as an ellipse without one has no filled area to clear.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // The step of 12 with holes 8 wide leaves teeth of 4. At 96 pixels the centres run 6, 18 and
    // so on to 90, so holes sit on all four corners; that works only while the size less 12 is a
    // multiple of 12.
    for (int x = 6; x <= w - 6; x += 3 * r)
        for (int y : {6, h - 6})
            p.drawEllipse(QPoint(x, y), r, r);
    for (int y = 6; y <= h - 6; y += 3 * r)
        for (int x : {6, w - 6})
            p.drawEllipse(QPoint(x, y), r, r);
    // Without going back to normal drawing, the picture below would punch a window into the stamp.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF inner(16, 16, w - 32, h - 32);
    p.setBrush(colour);
    p.drawRect(inner);
    p.setBrush(colour.lighter(170));
    const QPointF c = inner.center();
    // main() passes 1 to 7, so stamps 1, 4 and 7 show a triangle, 2 and 5 a rectangle, 3 and 6 a
    // circle.
    switch (motif % 3) {
    case 0:
        p.drawEllipse(c, inner.width() / 4, inner.width() / 4);
        break;
    case 1:
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(inner.left() + 6, inner.bottom() - 6),
                                                 QPointF(c.x(), inner.top() + 8),
                                                 QPointF(inner.right() - 6, inner.bottom() - 6)}));
        break;
    default:
        p.drawRect(QRectF(c.x() - inner.width() / 4, c.y() - inner.height() / 6, inner.width() / 2, inner.height() / 3));
        break;
    }
}

// A form page: a sheet with a few entry lines; `n` short marks tell the pages apart.
void formPage(QPainter &p, int w, int h, int n)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaleFill);
    // The half-pixel coordinates put the one-pixel frame squarely on pixels, so that antialiasing
    // does not blur it.
    p.drawRect(QRectF(4.5, 2.5, w - 9, h - 5));
    p.setPen(QPen(kAccentDark, 2, Qt::SolidLine, Qt::FlatCap));
    // The lines lie at y = 8, 13, 18 and 23. Every second one is 6 pixels shorter, which at a
    // width of 32 makes the right ends alternate between 24 and 18.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(8, 8 + i * 5), QPointF(w - 8 - (i % 2) * 6, 8 + i * 5));
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
    // The marks stand 4 pixels apart near the bottom of the sheet. searchPage() passes 0 to get
    // the sheet without marks.
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(8 + i * 4, h - 7), QPointF(8 + i * 4, h - 4));
}

// The program's icon: a perforated stamp in the accent blue carrying a white "Z".
void programIcon(QPainter &p, int w, int h)
{
    // The measures below derive from this radius, so the mark keeps its shape at any square size:
    // r is 10.7 at 256 pixels and 4 at 96.
    const qreal r = w / 24.0; // perforation radius
    const QRectF sheet(r * 2, r * 2, w - r * 4, h - r * 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    // As in stamp(), the holes are made by clearing pixels, and the mode must be set back before
    // the inner picture is drawn.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (qreal x = sheet.left(); x <= sheet.right() + 0.5; x += 3 * r)
        for (qreal y : {sheet.top(), sheet.bottom()})
            p.drawEllipse(QPointF(x, y), r, r);
    for (qreal y = sheet.top(); y <= sheet.bottom() + 0.5; y += 3 * r)
        for (qreal x : {sheet.left(), sheet.right()})
            p.drawEllipse(QPointF(x, y), r, r);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The holes reach r into the sheet, so an inset of 2.5 r keeps a white rim of 1.5 r between
    // them and the blue. At 96 pixels the inner square runs from 18 to 78.
    const QRectF inner = sheet.adjusted(r * 2.5, r * 2.5, -r * 2.5, -r * 2.5);
    QLinearGradient fill(inner.topLeft(), inner.bottomRight());
    fill.setColorAt(0, kAccent);
    fill.setColorAt(1, kAccentDark);
    p.setBrush(fill);
    p.drawRect(inner);
    // The letter as a path, so that it does not depend on the fonts installed.
    const qreal m = inner.width() * 0.22;
    const QRectF z = inner.adjusted(m, m, -m, -m);
    const qreal bar = z.height() * 0.18;
    QPainterPath letter;
    letter.moveTo(z.left(), z.top());
    letter.lineTo(z.right(), z.top());
    letter.lineTo(z.right(), z.top() + bar);
    // The path runs clockwise round the outline. This slanted edge and the one going back up are
    // both shortened by 1.3 bars, which makes them parallel and gives the diagonal an even
    // thickness, about 7.9 pixels at a size of 96.
    letter.lineTo(z.left() + bar * 1.3, z.bottom() - bar);
    letter.lineTo(z.right(), z.bottom() - bar);
    letter.lineTo(z.right(), z.bottom());
    letter.lineTo(z.left(), z.bottom());
    letter.lineTo(z.left(), z.bottom() - bar);
    letter.lineTo(z.right() - bar * 1.3, z.top() + bar);
    letter.lineTo(z.left(), z.top() + bar);
    letter.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(letter);
}

// The entry form's fixed pages: a framed picture ("Manage images") and a magnifier over a sheet
// ("Web search"), drawn like the form pages.
void picturePage(QPainter &p, int w, int h)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaleFill);
    p.drawRect(QRectF(2.5, 5.5, w - 5, h - 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentDark);
    QPolygonF hill;
    // The peaks are fixed positions meant for a 32 pixel picture; only the two foot points follow
    // the size. Another size would need new peaks.
    hill << QPointF(5, h - 8) << QPointF(12, 13) << QPointF(18, 19) << QPointF(22, 15) << QPointF(w - 5, h - 8);
    p.drawPolygon(hill);
    p.drawEllipse(QPointF(23, 11), 2.5, 2.5);
}

void searchPage(QPainter &p, int w, int h)
{
    // The sheet comes first because the white glass has to hide the entry lines beneath it.
    formPage(p, w, h, 0);
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(w / 2.0 + 1, h / 2.0 - 1), 6, 6);
    // At 32 pixels the glass has its centre at (17, 15) and radius 6. The handle starts 4.5 right
    // of and below the centre, 6.4 away, so it meets the rim without entering the glass.
    p.drawLine(QPointF(w / 2.0 + 5.5, h / 2.0 + 3.5), QPointF(w - 6, h - 5));
}


// The "Create New" chooser's buttons: a globe (templates from the web), a fresh form (the
// standard structure) and a collection file copied onto a new one (an existing collection).
void globe(QPainter &p, int w, int h)
{
    const QRectF ball(w * 0.12, h * 0.12, w * 0.76, h * 0.76);
    p.setPen(QPen(kAccentDark, w / 32.0));
    p.setBrush(kAccent);
    p.drawEllipse(ball);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, w / 40.0));
    const QPointF c = ball.center();
    // The meridians are ellipses of full height, 25 and 60 percent as wide as the ball. The
    // straight line after them is the middle meridian.
    for (qreal f : {0.25, 0.6})
        p.drawEllipse(c, ball.width() / 2 * f, ball.height() / 2);
    p.drawLine(QPointF(c.x(), ball.top()), QPointF(c.x(), ball.bottom()));
    for (qreal f : {-0.5, 0.0, 0.5}) {
        const qreal y = c.y() + f * ball.height() / 2;
        // Half the chord at that height, from the circle's equation: half a radius above or below
        // the centre it is 0.87 of the radius, so the parallels end on the outline. This holds for
        // a square picture only, where the ball is a circle.
        const qreal half = std::sqrt(1 - f * f) * ball.width() / 2;
        p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
}

// Draws a page with its upper right corner folded: the outline cuts the corner off and two lines
// add the flap. The fold is as high as it is wide, so the cut runs at 45 degrees. The pen and
// brush stay set on the painter, and callers choose their own before drawing on.
void sheet(QPainter &p, const QRectF &r, const QColor &fill, qreal pen)
{
    const qreal fold = r.width() * 0.28;
    QPolygonF outline;
    outline << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
            << r.bottomRight() << r.bottomLeft();
    p.setPen(QPen(kInk, pen));
    p.setBrush(fill);
    p.drawPolygon(outline);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void newForm(QPainter &p, int w, int h)
{
    const QRectF r(w * 0.2, h * 0.1, w * 0.6, h * 0.8);
    sheet(p, r, Qt::white, w / 40.0);
    p.setPen(QPen(kAccentDark, h / 24.0, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        // The lines lie at 38, 51, 64 and 77 percent of the sheet's height; the first is well
        // below the fold, which takes 28 percent of the width. The odd ones end earlier, like
        // those in formPage().
        const qreal y = r.top() + r.height() * (0.38 + i * 0.13);
        p.drawLine(QPointF(r.left() + r.width() * 0.15, y), QPointF(r.right() - r.width() * (0.15 + (i % 2) * 0.2), y));
    }
    // The plus of something new, bottom right.
    const QPointF c(w * 0.76, h * 0.76);
    // The disc is drawn after the sheet because it overlaps the lower right corner. The arms of
    // the plus are half the disc's radius long.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x99, 0xc7, 0x01));
    p.drawEllipse(c, w * 0.16, h * 0.16);
    p.setPen(QPen(Qt::white, w / 16.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - QPointF(w * 0.08, 0), c + QPointF(w * 0.08, 0));
    p.drawLine(c - QPointF(0, h * 0.08), c + QPointF(0, h * 0.08));
}

void copiedCollection(QPainter &p, int w, int h)
{
    // The rear sheet must come first; the opaque white of the front one then hides the part where
    // they overlap.
    sheet(p, QRectF(w * 0.1, h * 0.08, w * 0.5, h * 0.62), kPaleFill, w / 40.0);
    const QRectF front(w * 0.4, h * 0.3, w * 0.5, h * 0.62);
    sheet(p, front, Qt::white, w / 40.0);
    // A small picture on the copy: the collection's images come along.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // The frame is measured from the front sheet and starts at 40 percent of its height, clear of
    // the fold. The hill is measured from the frame in turn, so moving `front` moves the whole
    // picture along.
    const QRectF frame(front.left() + front.width() * 0.15, front.top() + front.height() * 0.4, front.width() * 0.7,
                       front.height() * 0.45);
    p.drawRect(frame);
    p.setBrush(kAccentDark);
    QPolygonF hill;
    hill << frame.bottomLeft() << QPointF(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.3)
         << QPointF(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.65)
         << QPointF(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.5) << frame.bottomRight();
    p.drawPolygon(hill);
}
} // namespace

// The report creator's tool bar: a magnifier with a sign in its glass.
void magnifier(QPainter &p, int w, int h, const QString &sign)
{
    const QPointF c(w * 0.42, h * 0.42);
    const double r = w * 0.3;
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    // 0.72 of the radius both ways is 1.02 radii from the centre, so the handle begins at the rim.
    p.drawLine(c + QPointF(r * 0.72, r * 0.72), QPointF(w - 2.5, h - 2.5));
    p.setPen(QPen(kAccentDark, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double a = r * 0.5;
    // "+" gets both strokes, "-" only the horizontal one and "1" only the vertical one. Any other
    // sign leaves the glass empty.
    if (sign == "+" || sign == "-")
        p.drawLine(c - QPointF(a, 0), c + QPointF(a, 0));
    if (sign == "+")
        p.drawLine(c - QPointF(0, a), c + QPointF(0, a));
    if (sign == "1")
        p.drawLine(c - QPointF(0, a), c + QPointF(0, a));
}

// Two overlapping sheets; the upper one is drawn filled when `frontFilled`.
void stacked(QPainter &p, int w, int h, bool frontFilled)
{
    const QRectF back(2.5, 2.5, w * 0.55, h * 0.55);
    const QRectF front(w * 0.4, h * 0.4, w * 0.55, h * 0.55);
    p.setPen(QPen(kInk, 1.2));
    // When filled, the blue front sheet is painted over the white one and hides its corner.
    // Otherwise the rear sheet is the blue one, and the front is only a dashed outline through
    // which it stays visible.
    if (frontFilled) {
        p.setBrush(Qt::white);
        p.drawRect(back);
        p.setBrush(kAccent);
        p.drawRect(front);
    } else {
        p.setBrush(kAccent);
        p.drawRect(back);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kInk, 1.2, Qt::DashLine));
        p.drawRect(front);
    }
}

int main(int argc, char **argv)
{
    // Must come before the application object, which loads the platform plugin. A platform already
    // chosen in the environment is kept; without one the tool runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted after QGuiApplication was constructed, because that removes the options it knows
    // from argc and argv. What is left is the program name and the folders.
    if (argc < 2) {
        QTextStream(stderr) << "usage: zt_make_images <output folder> [<card backgrounds folder>]\n";
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_out)) {
        QTextStream(stderr) << "cannot create " << g_out << '\n';
        return 1;
    }

    // The program's icon.
    render("znticon.png", 256, 256, [](QPainter &p, int w, int h) { programIcon(p, w, h); });
    // The About box's picture: the same mark, at the size the box gives its picture.
    render("logo.png", 96, 96, [](QPainter &p, int w, int h) { programIcon(p, w, h); });

    // Toolbar and editor icons.
    render("shon.png", 16, 16, [](QPainter &p, int w, int h) { eye(p, w, h, true); });
    render("shoff.png", 16, 16, [](QPainter &p, int w, int h) { eye(p, w, h, false); });
    render("rszbut.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.5));
        // A diagonal with an arrow head at both ends; the heads are pairs of 5 pixel strokes along
        // the edges, meeting at (13, 3) and (3, 13).
        p.drawLine(3, h - 3, w - 3, 3);
        p.drawLine(w - 8, 3, w - 3, 3);
        p.drawLine(w - 3, 3, w - 3, 8);
        p.drawLine(3, h - 8, 3, h - 3);
        p.drawLine(3, h - 3, 8, h - 3);
    });
    render("tagson.png", 16, 16, [](QPainter &p, int w, int h) { tag(p, w, h, true); });
    render("tags.png", 16, 16, [](QPainter &p, int w, int h) { tag(p, w, h, false); });
    render("text-bold.png", 16, 16, [](QPainter &p, int w, int h) { letter(p, w, h, "B", true, false, false); });
    render("text-italic.png", 16, 16, [](QPainter &p, int w, int h) { letter(p, w, h, "I", false, true, false); });
    render("text-under.png", 16, 16, [](QPainter &p, int w, int h) { letter(p, w, h, "U", false, false, true); });
    render("text-left.png", 16, 16, [](QPainter &p, int w, int h) { paragraph(p, w, h, Qt::AlignLeft); });
    render("text-right.png", 16, 16, [](QPainter &p, int w, int h) { paragraph(p, w, h, Qt::AlignRight); });
    render("text-center.png", 16, 16, [](QPainter &p, int w, int h) { paragraph(p, w, h, Qt::AlignHCenter); });

    // Layout manager tiles: containers by width, items small and big.
    const QColor container(225, 232, 240);
    const QColor item(245, 245, 245);
    // The tile lambdas take the two colours by reference. That works because render() calls them
    // before it returns and does not keep them.
    render("lmcont.png", 130, 40, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });
    render("lmcont100.png", 100, 40, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });
    render("lmcont160.png", 160, 40, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });
    render("lmcont190.png", 190, 40, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });
    render("lmcont300.png", 300, 40, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });
    render("lmitem.png", 150, 22, [&](QPainter &p, int w, int h) { tile(p, w, h, item, false); });
    render("lmitembig.png", 150, 44, [&](QPainter &p, int w, int h) { tile(p, w, h, item, false); });

    // Icon list.
    render("ilitem.png", 64, 64, [&](QPainter &p, int w, int h) {
        tile(p, w, h, item, false);
        // tile() switched antialiasing off, and the circle would be jagged without it.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
    });
    render("ilcont.png", 80, 80, [&](QPainter &p, int w, int h) { tile(p, w, h, container, true); });

    // Statistics.
    render("statcomp32.png", 32, 32, [](QPainter &p, int w, int h) { chartBars(p, w, h); });
    render("pchart32.png", 32, 32, [](QPainter &p, int w, int h) {
        const QRectF r(3, 3, w - 6, h - 6);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(kAccent);
        // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // slices cover 90 to 310, 310 to 400 and 40 to 90 degrees, and the spans 220, 90 and 50
        // add up to 360.
        p.drawPie(r, 90 * 16, 220 * 16);
        p.setBrush(QColor(0x99, 0xc7, 0x01));
        p.drawPie(r, 310 * 16, 90 * 16);
        p.setBrush(QColor(0xfb, 0xc2, 0x70));
        p.drawPie(r, 40 * 16, 50 * 16);
    });
    render("lchart32.png", 32, 32, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(3, h - 3, w - 3, h - 3);
        p.drawLine(3, 3, 3, h - 3);
        p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF line;
        // y grows downwards, so the curve rises from (5, 24) over a dip at (18, 20) to its top at
        // (28, 6).
        line << QPointF(5, h - 8) << QPointF(12, h - 16) << QPointF(18, h - 12) << QPointF(w - 4, 6);
        p.drawPolyline(line);
    });
    render("cchart32.png", 32, 32, [](QPainter &p, int w, int h) {
        p.setPen(Qt::NoPen);
        const double lengths[3] = {0.8, 0.5, 0.65};
        const QColor colors[3] = {kAccent, QColor(0x99, 0xc7, 0x01), QColor(0xfb, 0xc2, 0x70)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colors[i]);
            // Bars 6 high every 8 pixels, starting at y = 5. Their lengths are shares of 24
            // pixels: 19.2, 12 and 15.6.
            p.drawRect(QRectF(4, 5 + i * 8, lengths[i] * (w - 8), 6));
        }
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(3, 3, 3, h - 3);
    });
    // The sigma is given by its code point, so it does not depend on the encoding of the source
    // text.
    render("sum32.png", 32, 32, [](QPainter &p, int w, int h) { symbolIcon(p, w, h, QString(QChar(0x03a3)), kAccent); });
    render("average32.png", 32, 32, [](QPainter &p, int w, int h) { symbolIcon(p, w, h, QString(QChar(0x00f8)), QColor(0x99, 0xc7, 0x01)); });
    render("formula32.png", 32, 32, [](QPainter &p, int w, int h) { symbolIcon(p, w, h, "fx", QColor(0x80, 0x80, 0x80)); });
    render("script32.png", 32, 32, [](QPainter &p, int w, int h) { symbolIcon(p, w, h, "{ }", QColor(0x30, 0x62, 0x75)); });

    // Report page frame: shadow edges and corners around a white page.
    const int edge = 8;
    // The dark end has to face the page: the left and top tiles darken towards their last pixel,
    // the right and bottom tiles towards their first.
    render("repage-left.png", edge, edge, [](QPainter &p, int w, int h) { pageShadow(p, w, h, true, true); });
    render("repage-right.png", edge, edge, [](QPainter &p, int w, int h) { pageShadow(p, w, h, true, false); });
    render("repage-top.png", edge, edge, [](QPainter &p, int w, int h) { pageShadow(p, w, h, false, true); });
    render("repage-bot.png", edge, edge, [](QPainter &p, int w, int h) { pageShadow(p, w, h, false, false); });
    // The darkest pixel is the one next to the page, so the upper left tile has it at its lower
    // right, and the other three are mirrored accordingly.
    render("repage-lt.png", edge, edge, [](QPainter &p, int w, int h) { pageCorner(p, w, h, w - 1, h - 1); });
    render("repage-rt.png", edge, edge, [](QPainter &p, int w, int h) { pageCorner(p, w, h, 0, h - 1); });
    render("repage-lb.png", edge, edge, [](QPainter &p, int w, int h) { pageCorner(p, w, h, w - 1, 0); });
    render("repage-rb.png", edge, edge, [](QPainter &p, int w, int h) { pageCorner(p, w, h, 0, 0); });

    // Report item handles and editor icons.
    render("scale-s.png", 10, 10, [](QPainter &p, int w, int h) { handle(p, w, h, kAccent); });
    render("rotate-s.png", 10, 10, [](QPainter &p, int w, int h) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0x99, 0xc7, 0x01));
        p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
    });
    render("move-s.png", 10, 10, [](QPainter &p, int w, int h) { handle(p, w, h, QColor(0xfb, 0xc2, 0x70)); });
    render("scale-i.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 6, 8, 8));
        p.drawRect(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(9, 7), QPointF(w - 3, 3));
    });
    render("scale-res-i.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, w - 4, h - 4));
        // The arc starts at 30 degrees and covers 300, which leaves a gap of 60 degrees on the
        // right.
        p.drawArc(QRectF(5, 5, 6, 6), 30 * 16, 300 * 16);
    });
    render("datafield-i.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 4.5, w - 3, h - 9));
        p.drawLine(QPointF(4, h / 2.0), QPointF(w - 6, h / 2.0));
    });
    render("datafieldtitle-i.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaleFill);
        p.drawRect(QRectF(1.5, 4.5, w - 3, h - 9));
        letter(p, w, h, "T", true, false, false);
    });
    render("repimage.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, w - 3, h - 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x99, 0xc7, 0x01));
        QPolygonF hill;
        hill << QPointF(2, h - 3) << QPointF(7, 7) << QPointF(11, 11) << QPointF(w - 2, h - 3);
        p.drawPolygon(hill);
        p.setBrush(QColor(0xfb, 0xc2, 0x70));
        p.drawEllipse(QPointF(w - 5, 6), 1.5, 1.5);
    });

    // Pages of the image editor: brightness, rotate and flip, colour balance, hue wheel, crop.
    render("iad1.png", 24, 24, [](QPainter &p, int w, int h) {
        const QPointF c(w / 2.0, h / 2.0);
        p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            // Eight rays 45 degrees apart, from 8 to 11 pixels off the centre; the disc has radius
            // 5.5, so they stand clear of it.
            const double a = i * M_PI / 4;
            p.drawLine(c + QPointF(8 * std::cos(a), 8 * std::sin(a)), c + QPointF(11 * std::cos(a), 11 * std::sin(a)));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(c, 5.5, 5.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // From twelve o'clock anticlockwise through 180 degrees, which darkens the left half of
        // the disc.
        p.drawPie(QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11), 90 * 16, 180 * 16);
    });
    render("iad2.png", 24, 24, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kAccentDark, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc leaves 80 degrees open on the right. Its start at 30 degrees is about (19, 8),
        // where the arrow head is placed.
        p.drawArc(QRectF(4, 4, w - 8, h - 8), 30 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentDark);
        QPolygonF head;
        head << QPointF(w - 2, 6) << QPointF(w - 3, 13) << QPointF(w - 9, 9);
        p.drawPolygon(head);
    });
    render("iad3.png", 24, 24, [](QPainter &p, int, int) {
        p.setPen(Qt::NoPen);
        // Multiply darkens the colours where the circles overlap, which shows them mixing. On the
        // transparent background a circle keeps its own colour. The positions are fixed for 24
        // pixels, so the size is not used.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setBrush(QColor(255, 90, 90));
        p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
        p.setBrush(QColor(90, 200, 90));
        p.drawEllipse(QPointF(15, 9), 6.5, 6.5);
        p.setBrush(QColor(90, 120, 255));
        p.drawEllipse(QPointF(12, 15), 6.5, 6.5);
    });
    render("iad4.png", 24, 24, [](QPainter &p, int w, int h) {
        QConicalGradient wheel(QPointF(w / 2.0, h / 2.0), 0);
        // Seven stops 60 degrees of hue apart. The remainder turns the last hue, 360, into 0:
        // fromHsv() takes no hue above 359, and the first and last stops must match or the wheel
        // would show a seam.
        for (int i = 0; i <= 6; ++i)
            wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 240));
        p.setPen(QPen(kInk, 1));
        p.setBrush(wheel);
        p.drawEllipse(QRectF(2.5, 2.5, w - 5, h - 5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(w / 2.0, h / 2.0), 3.5, 3.5);
    });
    render("iad5.png", 24, 24, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(7, 2), QPointF(7, h - 7));
        p.drawLine(QPointF(7, h - 7), QPointF(w - 2, h - 7));
        p.drawLine(QPointF(2, 7), QPointF(w - 7, 7));
        p.drawLine(QPointF(w - 7, 7), QPointF(w - 7, h - 2));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 110));
        // The strokes are 2 wide around 7 and 17, so the tinted square from 8 to 16 just fills the
        // space between them. Its colour is translucent.
        p.drawRect(QRectF(8, 8, w - 16, h - 16));
    });

    // The webcam's On button: a camera in the button's green with its lens lit.
    render("camon.png", 48, 48, [](QPainter &p, int w, int h) {
        const QColor green(0x1d, 0x9e, 0x74);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(w * 0.32, h * 0.2, w * 0.36, h * 0.14), 2, 2);
        p.drawRoundedRect(QRectF(3, h * 0.28, w - 6, h * 0.56), 6, 6);
        p.setBrush(Qt::white);
        // The body runs from 28 to 84 percent of the height, so 56 percent is its middle.
        const QPointF lens(w / 2.0, h * 0.56);
        p.drawEllipse(lens, w * 0.2, w * 0.2);
        p.setBrush(green.lighter(150));
        p.drawEllipse(lens, w * 0.12, w * 0.12);
        p.setBrush(QColor(0x99, 0xc7, 0x01));
        p.drawEllipse(QPointF(w * 0.82, h * 0.38), 2.5, 2.5);
    });

    // Placeholder for a collection without a picture.
    render("noimage.png", 128, 128, [](QPainter &p, int w, int h) {
        // The only picture rendered with `opaque` set: what surrounds the rounded box is white
        // instead of transparent.
        p.setPen(QPen(QColor(190, 190, 190), 3));
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(8, 20, w - 16, h - 40), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 205, 205));
        QPolygonF hill;
        hill << QPointF(16, h - 28) << QPointF(50, 56) << QPointF(72, 78) << QPointF(88, 66) << QPointF(w - 16, h - 28);
        p.drawPolygon(hill);
        p.drawEllipse(QPointF(92, 42), 9, 9);
    }, true);

    // Images named by the style sheets.
    render("wtbclosen.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(QColor(90, 90, 90), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(w - 4, h - 4));
        p.drawLine(QPointF(w - 4, 4), QPointF(4, h - 4));
    });
    render("darrow.png", 10, 10, [](QPainter &p, int w, int h) { triangle(p, w, h, QColor(90, 90, 90)); });
    render("darrowh2.png", 10, 10, [](QPainter &p, int w, int h) { triangle(p, w, h, kAccent); });

    // The category pane's "Expand All" and "Collapse All": a box with a plus and a minus.
    for (const bool expand : {true, false}) {
        // One function draws both pictures; the minus is common to them and `expand` adds the
        // upright stroke. At 22 pixels the strokes cross in the middle, at 11.
        render(expand ? "expand.png" : "collapse.png", 22, 22, [expand](QPainter &p, int w, int h) {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 4.5, w - 9, h - 9));
            p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(7.5, h / 2.0), QPointF(w - 7.5, h / 2.0));
            if (expand)
                p.drawLine(QPointF(w / 2.0, 7.5), QPointF(w / 2.0, h - 7.5));
        });
    }

    // The pictures a new stamp collection may take, and its form icons.
    const QColor stampColours[7] = {QColor(0xb0, 0x3a, 0x2e), QColor(0x2e, 0x6f, 0xb0), QColor(0x3a, 0x8f, 0x4a),
                                    QColor(0x8a, 0x4f, 0xa8), QColor(0xc0, 0x8a, 0x20), QColor(0x2e, 0x8f, 0x8f),
                                    QColor(0x60, 0x60, 0x60)};
    // n counts from 1 for the file names, ctstamp01.png to ctstamp07.png, so the colour is taken
    // at n - 1. A further stamp needs a colour in the array as well; reading past its end would be
    // undefined.
    for (int n = 1; n <= 7; ++n) {
        const QColor colour = stampColours[n - 1];
        render(QStringLiteral("ctstamp0%1.png").arg(n), 96, 96,
               [colour, n](QPainter &p, int w, int h) { stamp(p, w, h, colour, n); });
    }
    for (int n = 1; n <= 3; ++n)
        render(QStringLiteral("grp%1.png").arg(n), 32, 32, [n](QPainter &p, int w, int h) { formPage(p, w, h, n); });
    render("grp4.png", 32, 32, [](QPainter &p, int w, int h) { picturePage(p, w, h); });
    render("grp5.png", 32, 32, [](QPainter &p, int w, int h) { searchPage(p, w, h); });
    // Both spellings are named by the sheets (one lost its first letter long ago); both must exist.
    for (const char *prefix : {"font-awesome", "ont-awesome"}) {
        const QString base = QLatin1String(prefix) + QStringLiteral("_4-7-0_chevron-down_400_0_4fadd8_none");
        // Two prefixes with two files each make four pictures; the " - Copy" ones use the darker
        // blue.
        render(base + ".png", 20, 20, [](QPainter &p, int w, int h) { chevron(p, w, h, kAccent); });
        render(base + " - Copy.png", 20, 20, [](QPainter &p, int w, int h) { chevron(p, w, h, kAccentDark); });
    }

    // The report creator's tool bar and its tool box's "Objects" group.
    render("bzoomn.png", 20, 20, [](QPainter &p, int w, int h) { magnifier(p, w, h, "1"); });
    render("bzoomi.png", 20, 20, [](QPainter &p, int w, int h) { magnifier(p, w, h, "+"); });
    render("bzoomo.png", 20, 20, [](QPainter &p, int w, int h) { magnifier(p, w, h, "-"); });
    render("bgrid.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1));
        for (int i = 0; i < 4; ++i) {
            // At 20 pixels the lines lie at 2.5, 7.5, 12.5 and 17.5. The same t serves both
            // directions, which fits a square picture only.
            const double t = 2.5 + i * (w - 5) / 3.0;
            p.drawLine(QPointF(t, 2.5), QPointF(t, h - 2.5));
            p.drawLine(QPointF(2.5, t), QPointF(w - 2.5, t));
        }
    });
    render("bsnap.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                p.drawEllipse(QPointF(3 + i * (w - 6) / 3.0, 3 + j * (h - 6) / 3.0), 0.9, 0.9);
        p.setPen(QPen(kAccentDark, 1.4));
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 120));
        // The square covers the middle cell of the dot grid, from 7.7 to 12.3 both ways, so its
        // corners sit on four dots.
        p.drawRect(QRectF(3 + (w - 6) / 3.0, 3 + (h - 6) / 3.0, (w - 6) / 3.0, (h - 6) / 3.0));
    });
    render("bbound.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(6, 8), QPointF(w - 6, 8));
        p.drawLine(QPointF(6, 12), QPointF(w - 8, 12));
    });
    render("bprops.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, w - 7, h - 3));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(6, 5.5 + i * 3), QPointF(w - 6, 5.5 + i * 3));
    });
    render("bdelete.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(w - 5, h - 5));
        p.drawLine(QPointF(w - 5, 5), QPointF(5, h - 5));
    });
    // The card template manager's tool buttons (its Delete takes "bdelete.png" above).
    render("bnew.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        // The sheet is narrower than in "bprops.png" to make room for the plus, which is centred
        // on the sheet's right edge at x = 14.5.
        p.drawRect(QRectF(3.5, 1.5, w - 9, h - 3));
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(w - 5.5, h - 10), QPointF(w - 5.5, h - 2));
        p.drawLine(QPointF(w - 9.5, h - 6), QPointF(w - 1.5, h - 6));
    });
    render("bedit.png", 20, 20, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, w - 8, h - 6));
        p.setPen(QPen(kAccentDark, 3.0, Qt::SolidLine, Qt::RoundCap));
        // The thick stroke is the pencil's body, and the thin one after it continues from (8.5,
        // 13.5) to the tip at (6.5, 15.5).
        p.drawLine(QPointF(w - 3.5, 3.5), QPointF(8.5, h - 6.5));
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(6.5, h - 4.5), QPointF(8.5, h - 6.5));
    });
    render("bbringfront.png", 20, 20, [](QPainter &p, int w, int h) { stacked(p, w, h, true); });
    render("bbringback.png", 20, 20, [](QPainter &p, int w, int h) { stacked(p, w, h, false); });
    render("thumb.png", 16, 16, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(w * 0.35, h * 0.4), 2.2, 2.2);
        p.setBrush(QColor(0x99, 0xc7, 0x01));
        p.drawRect(QRectF(w * 0.55, h * 0.5, w * 0.3, h * 0.3));
    });

    // The controller's "Series" button: a stack of items with a plus.
    render("badds.png", 32, 32, [](QPainter &p, int w, int h) {
        p.setPen(QPen(kInk, 1.4));
        // Counts down so that the rearmost sheet, up and to the right, is drawn first; the white
        // one with i = 0 ends up in front at the lower left.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(i == 0 ? Qt::white : kPaleFill);
            p.drawRect(QRectF(3.5 + i * 4, 9.5 - i * 4, w - 16, h - 16));
        }
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(w - 7.5, h - 14), QPointF(w - 7.5, h - 2));
        p.drawLine(QPointF(w - 13.5, h - 8), QPointF(w - 1.5, h - 8));
    });

    // The "Create New" chooser.
    render("new-web.png", 64, 64, [](QPainter &p, int w, int h) { globe(p, w, h); });
    render("new-gen.png", 64, 64, [](QPainter &p, int w, int h) { newForm(p, w, h); });
    render("new-db.png", 64, 64, [](QPainter &p, int w, int h) { copiedCollection(p, w, h); });

    // Without a second folder the backgrounds are skipped and the run still counts as a success.
    // drawCardBackgrounds() reports its own errors, so only the flag is cleared here.
    if (argc > 2 && !drawCardBackgrounds(QString::fromLocal8Bit(argv[2])))
        g_ok = false;

    return g_ok ? 0 : 1;
}
