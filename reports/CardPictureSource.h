#pragma once

#include <QImage>
#include <QSize>

// Where rendered pictures come from when a drawing run keeps its own copies instead of going to
// the store each time (the card view draws the same pictures over and over while scrolling).
class CardPictureSource
{
public:
    virtual ~CardPictureSource() = default;
    // Picture `imageId` of the store, at least as large as `devicePixels` allows when the
    // picture itself is larger; null when the store has no such picture.
    virtual QImage picture(int imageId, const QSize &devicePixels) = 0;
};
