#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "viewListItemData.h"

#include <cmath>

// Page units per card pixel at card scale 1.0.
constexpr double kCardUnitsPerPixel = 1.334;
// Card sides are kept within what a widget and an image can take, whatever page size a file's
// template holds.
constexpr int kLargestCardSide = 32767;

// A card side in whole pixels, limited to 1 .. kLargestCardSide; anything not a number is 1.
inline int cardSide(double pixels)
{
    if (!(pixels >= 1.0))
        return 1;
    if (pixels >= kLargestCardSide)
        return kLargestCardSide;
    return int(pixels);
}

// The drawing factor of a card: the card view's shared scale times the interface scale.
inline double cardFactor(const viewListItemData &card)
{
    const double scale = card.cardScale ? *card.cardScale : 1.0;
    const double ui = card.doc && card.doc->settings ? card.doc->settings->uiScale : 1.0;
    return scale * ui;
}
