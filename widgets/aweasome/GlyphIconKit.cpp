/*
 * Builds icons on an engine that draws nothing, so a widget sees a non-null icon and leaves room
 * for it, while glyph -1 gives a null one. loadFont requests a glyph and drops the result.
 */
#include "GlyphIconKit.h"

#include "AwesomeGlyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

const int kGlyphIconKitNoGlyph = -1;
const int kProbeGlyph = 0xF2B9;

class BlankGlyphEngine : public QIconEngine
{
public:
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QPixmap p(size.isValid() ? size : QSize(1, 1));
        // A new pixmap has undefined content, so it must be cleared.
        p.fill(Qt::transparent);
        return p;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    // The engine has no state, so a fresh one is a full copy.
    QIconEngine *clone() const override { return new BlankGlyphEngine; }
};

} // namespace

GlyphIconKit::GlyphIconKit(QObject *parent)
    : QObject(parent)
{
}

void GlyphIconKit::loadFont()
{
    awesomeGlyph(kProbeGlyph);
}

QIcon GlyphIconKit::icon(int glyph, const QVariantMap &) const
{
    if (glyph == kGlyphIconKitNoGlyph)
        return QIcon();
    return QIcon(new BlankGlyphEngine);
}
