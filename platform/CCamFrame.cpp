/*
 * Works out a frame's byte count from its layout alone.
 */
#include "CCamFrame.h"

#include <cstdlib>

std::size_t CCamFrame::bytes() const
{
    if (isNull() || channels <= 0)
        return 0;
    const std::size_t bitsPerChannel = std::size_t(std::abs(depth));
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels) * ((bitsPerChannel + 7) / 8);
    // Rows may be padded: 5 pixels of 3 bytes, step 16, height 2 give 16 + 15 = 31.
    return step * std::size_t(height - 1) + rowBytes;
}
