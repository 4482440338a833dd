#pragma once

#include <cstddef>

// A view of one camera frame or camera image: its size, pixel layout and bytes. It owns
// nothing; a frame retrieved from a capture is valid until that capture grabs again or is
// released, one taken from a CCamImage as long as the image lives unchanged.
class CCamFrame
{
public:
    // Bits per channel of unsigned bytes, the only depth the camera widget shows. Other
    // layouts keep their bit count, negative for signed integers (-8, -16, -32); floats are
    // 32 and 64, and 0 means a layout the layer does not know.
    static constexpr int depth8U = 8;

    int width = 0;
    int height = 0;
    int depth = 0;
    int channels = 0;
    // Bytes from the start of one row to the start of the next (at least width × pixel size).
    std::size_t step = 0;
    const unsigned char *data = nullptr;

    bool isNull() const { return data == nullptr || width <= 0 || height <= 0; }
    // Blue, green, red bytes per pixel: what cameras deliver and the widget converts.
    bool isBgr8() const { return !isNull() && depth == depth8U && channels == 3; }
    // Bytes the rows take, the last row counted only up to its last pixel.
    std::size_t bytes() const;
};
