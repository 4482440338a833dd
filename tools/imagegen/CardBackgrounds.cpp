/*
 * Paints six card backgrounds of 640 by 480 pixels and saves them as PNG files in one folder.
 * drawCardBackgrounds() makes the folder, then hands card() a file name and a drawing function for
 * each picture; card() owns the image and the painter, and the drawing functions share the
 * gradient and border helpers. A picture that cannot be saved is reported on stderr and makes the
 * result false, but the others are still drawn.
 */
#include "CardBackgrounds.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <functional>

namespace {

// Cards are stretched over a page of 4 : 3; pale enough that black field texts stay readable.
constexpr int kWidth = 640;
// Change both sizes together to keep the ratio: 640 / 4 * 3 = 480.
constexpr int kHeight = 480;

using Painter = std::function<void(QPainter &p, int w, int h)>;

bool card(const QString &folder, const QString &name, const Painter &draw)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p, kWidth, kHeight);
    p.end();
    if (image.save(QDir(folder).filePath(name), "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << name << '\n';
    return false;
}

void gradient(QPainter &p, int w, int h, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(QRect(0, 0, w, h), g);
}

// The inset is the distance from the picture's edge to the middle of the line: inset 14 with width
// 4 colours the pixels from 12 to 16.
void border(QPainter &p, int w, int h, const QColor &colour, double inset, double width)
{
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset));
}

} // namespace

bool drawCardBackgrounds(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot create " << folder << '\n';
        return false;
    }
    // &= evaluates its right side even when ok is already false, so one failure does not skip the
    // cards after it; && would.
    bool ok = true;

    // Cream paper with a double rule, like an album page.
    ok &= card(folder, QStringLiteral("Album.png"), [](QPainter &p, int w, int h) {
        p.fillRect(QRect(0, 0, w, h), QColor(0xfb, 0xf6, 0xe8));
        border(p, w, h, QColor(0x9c, 0x7a, 0x4a), 14, 4);
        border(p, w, h, QColor(0x9c, 0x7a, 0x4a), 24, 1.5);
    });

    // A soft blue sky from top to bottom.
    ok &= card(folder, QStringLiteral("Blue.png"), [](QPainter &p, int w, int h) {
        gradient(p, w, h, QColor(0xdd, 0xee, 0xfb), QColor(0xfa, 0xfd, 0xff));
        border(p, w, h, QColor(0x7f, 0xa8, 0xcc), 6, 3);
    });

    // Pale green with a darker band at the foot.
    ok &= card(folder, QStringLiteral("Green.png"), [](QPainter &p, int w, int h) {
        gradient(p, w, h, QColor(0xf4, 0xfa, 0xef), QColor(0xe2, 0xf0, 0xd6));
        p.fillRect(QRectF(0, h - 36, w, 36), QColor(0xb7, 0xd7, 0x9c));
        border(p, w, h, QColor(0x6e, 0x9a, 0x4f), 4, 2);
    });

    // Graph paper: a light grid every 20 pixels, a stronger one every 100.
    ok &= card(folder, QStringLiteral("Grid.png"), [](QPainter &p, int w, int h) {
        p.fillRect(QRect(0, 0, w, h), QColor(0xfd, 0xfd, 0xfb));
        // The light grid goes first so that the stronger lines cover it where both fall, at 0,
        // 100, 200 and so on. The half-pixel offset makes a line of width 1 fill one pixel row or
        // column instead of blurring over two.
        for (int step : {20, 100}) {
            p.setPen(QPen(step == 20 ? QColor(0xe4, 0xea, 0xf0) : QColor(0xc9, 0xd5, 0xe2), 1));
            for (int x = 0; x <= w; x += step)
                p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, h));
            for (int y = 0; y <= h; y += step)
                p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
        }
    });

    // Warm parchment, darker towards the corners.
    ok &= card(folder, QStringLiteral("Parchment.png"), [](QPainter &p, int w, int h) {
        // The radius is 448 pixels while a corner lies 400 from the centre, so the corners reach
        // about nine tenths of the way to the darker colour.
        QRadialGradient g(QPointF(w / 2.0, h / 2.0), w * 0.7);
        g.setColorAt(0, QColor(0xfc, 0xf3, 0xdc));
        g.setColorAt(1, QColor(0xe8, 0xd2, 0xa6));
        p.fillRect(QRect(0, 0, w, h), g);
    });

    // A stamp: white paper inside a perforated edge on grey.
    ok &= card(folder, QStringLiteral("Stamp.png"), [](QPainter &p, int w, int h) {
        p.fillRect(QRect(0, 0, w, h), QColor(0xd9, 0xdc, 0xe0));
        const double margin = 14;
        const double r = 7;
        QPainterPath paper;
        paper.addRect(QRectF(margin, margin, w - 2 * margin, h - 2 * margin));
        QPainterPath holes;
        // Hole centres stand 21 pixels apart and a hole is 14 wide, which leaves teeth of 7
        // pixels. The first centre is at 21, half a hole in from the paper's corner at 14.
        for (double x = margin + r; x < w - margin; x += 3 * r) {
            holes.addEllipse(QPointF(x, margin), r, r);
            holes.addEllipse(QPointF(x, h - margin), r, r);
        }
        for (double y = margin + r; y < h - margin; y += 3 * r) {
            holes.addEllipse(QPointF(margin, y), r, r);
            holes.addEllipse(QPointF(w - margin, y), r, r);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Cutting the holes out of the path leaves the grey already painted visible in them;
        // nothing is erased.
        p.drawPath(paper.subtracted(holes));
        border(p, w, h, QColor(0xc4, 0x4b, 0x3c), margin + 14, 2);
    });

    return ok;
}
