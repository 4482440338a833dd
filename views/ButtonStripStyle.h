#pragma once

#include <QList>

#include <optional>

class AweasomePushButton;
class ButtonsWgt;

// The common look of the small icon buttons under the entry form's lists (the Tags editor,
// the image manager): a transparent holder the button's size, a light circle behind the glyph,
// and a glyph scale chosen for the interface scale and the screen.

// The scale the strip is drawn at: a 0.77 scale on a 75 % interface is drawn as 1.5, the
// size that scale was meant to reach on such screens.
double buttonStripScale(double scale, int uiPercent);

// What the glyph of a strip button gets for an (already adjusted) scale; an empty member
// leaves the button's own setting alone.
struct ButtonStripGlyph
{
    std::optional<double> circleScale;
    std::optional<int> glyphOffsetX;
    std::optional<double> glyphOffsetY;
};
ButtonStripGlyph buttonStripGlyph(double scale, int uiPercent, int screenWidth);

// The primary screen is 1366 px wide or less: narrow screens get the smallest glyphs and
// pull the strip left at the larger scales.
bool isNarrowScreen();
// The same for a given width (0 = no screen, never narrow).
bool isNarrowScreenWidth(int screenWidth);

// Styles every entry for the scale; entries without a holder or a button are passed over.
void styleButtonsWgts(QList<ButtonsWgt *> buttons, double scale);

// The same look for bare icon buttons (the entry form's web buttons, the layout manager's):
// the box and icon follow `scale` itself, the glyph the adjusted scale; the circle shows
// only under the pointer.
void styleIconButtons(QList<AweasomePushButton *> buttons, double scale);
