/*
 * Sizes and colours small icon buttons, with or without a holder widget, for the interface scale,
 * the interface percentage and the primary screen's width. Both style functions work out one glyph
 * setting from these three up front and then give it to each button in the list. The calculations
 * themselves take plain numbers.
 */
#include "ButtonStripStyle.h"

#include "AweasomePushButton.h"
#include "ButtonsWgt.h"
#include "ScreenHelpers.h"

#include <QColor>
#include <QVariant>

namespace {

constexpr int kNarrowScreenWidth = 1366;

int primaryScreenWidth()
{
    return primaryScreenSize().width();
}

void applyStripGlyph(AweasomePushButton *b, const ButtonStripGlyph &glyph)
{
    if (glyph.circleScale)
        b->setCircleScale(*glyph.circleScale);
    if (glyph.glyphOffsetX)
        b->setGlyphOffsetX(*glyph.glyphOffsetX);
    if (glyph.glyphOffsetY)
        b->setGlyphOffset(*glyph.glyphOffsetY);
}

void appendStripRules(AweasomePushButton *b)
{
    b->appendStyleSheet(QStringLiteral("AweasomePushButton { padding-top: -2px; padding-left: 1px; }"));
    b->appendStyleSheet(QStringLiteral("AweasomePushButton { border: none; }"));
    b->setFirstOptionFlag(true);
}

} // namespace

bool isNarrowScreenWidth(int screenWidth)
{
    return screenWidth > 0 && screenWidth <= kNarrowScreenWidth;
}

bool isNarrowScreen()
{
    return isNarrowScreenWidth(primaryScreenWidth());
}

double buttonStripScale(double scale, int uiPercent)
{
    // Rounding lets nearby scales count as 0.77: 0.7692 on 75 % also gives 1.5. At any other
    // percentage the scale stays.
    return (uiPercent == 75 && qRound(scale * 100.0) == 77) ? 1.5 : scale;
}

ButtonStripGlyph buttonStripGlyph(double scale, int uiPercent, int screenWidth)
{
    ButtonStripGlyph g;
    // The comparisons are exact, so a scale of 1.25 takes the last branch. At 1.5, a percentage
    // other than 75, 100 or 125 sets nothing here.
    if (scale == 1.0) {
        g.circleScale = 0.55;
    }
    else if (scale == 1.5) {
        if (uiPercent == 100 || uiPercent == 125) {
            g.circleScale = 0.7;
            g.glyphOffsetX = -1;
        }
        else if (uiPercent == 75) {
            g.circleScale = 0.4;
            g.glyphOffsetX = 0;
            g.glyphOffsetY = 0.0;
        }
    }
    else {
        g.circleScale = 0.8;
        g.glyphOffsetY = -1.0;
    }
    // Comes last to win over the branches above: at 1.5 and 100 % on a 1366 px screen the circle
    // scale drops from 0.7 to 0.55, while the offset of -1 stays.
    if (isNarrowScreenWidth(screenWidth))
        g.circleScale = 0.55;
    return g;
}

void styleButtonsWgts(QList<ButtonsWgt *> buttons, double scale)
{
    const int percent = uiScalePercent();
    const double s = buttonStripScale(scale, percent);
    const ButtonStripGlyph glyph = buttonStripGlyph(s, percent, primaryScreenWidth());
    for (ButtonsWgt *entry : buttons) {
        if (!entry || !entry->button)
            continue;
        AweasomePushButton *b = entry->button;
        b->setFourthOptionFlag(false);
        // int() cuts the fraction: at 1.5 the box is 37 px and the icon 75 px.
        b->setButtonSize(int(25 * s), int(25 * s));
        if (entry->wgt) {
            entry->wgt->resize(b->size());
            // The property limits the rule to the holder, so child widgets do not match it.
            entry->wgt->setProperty("wgt_asdf_adf", true);
            entry->wgt->setStyleSheet(
                QStringLiteral("QWidget[wgt_asdf_adf=true] { background: transparent; border: none; }"));
        }
        b->setBackgroundColor(Qt::transparent);
        b->setIconSize(int(50 * s), int(50 * s));
        b->setCircleOptions(true, QColor(QStringLiteral("#ECECEC")), QColor(Qt::transparent));
        applyStripGlyph(b, glyph);
        appendStripRules(b);
    }
}

void styleIconButtons(QList<AweasomePushButton *> buttons, double scale)
{
    const int percent = uiScalePercent();
    // Only the glyph uses the adjusted scale: at 0.77 on 75 % the box below is 19 px, while the
    // glyph is chosen as for 1.5.
    const ButtonStripGlyph glyph = buttonStripGlyph(buttonStripScale(scale, percent), percent, primaryScreenWidth());
    for (AweasomePushButton *b : buttons) {
        if (!b)
            continue;
        b->setFourthOptionFlag(false);
        b->setButtonSize(int(25 * scale), int(25 * scale));
        b->setBackgroundColor(Qt::transparent);
        b->setIconSize(int(50 * scale), int(50 * scale));
        b->setCircleOptions(true, QColor(Qt::transparent), QColor(QStringLiteral("#ECECEC")));
        applyStripGlyph(b, glyph);
        appendStripRules(b);
    }
}
