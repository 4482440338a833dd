#pragma once

#include <QIcon>
#include <QObject>
#include <QVariantMap>

// Hands out the icons of icon-font glyphs for buttons and menu rows.
//
// The widgets paint their glyphs themselves; an icon from here paints nothing and only
// reserves the icon area of its widget, so the colour options ("color", "color-active",
// "color-disabled") that callers pass do not change it.
class GlyphIconKit : public QObject
{
public:
    explicit GlyphIconKit(QObject *parent);

    void setMirrored(bool on) { m_mirrored = on; }
    bool isMirrored() const { return m_mirrored; }

    // Makes sure the icon font is registered.
    void loadFont();

    // A null icon for glyph -1.
    QIcon icon(int glyph, const QVariantMap &options) const;

private:
    bool m_mirrored = false;
};
