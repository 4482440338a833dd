#pragma once

#include "CCamFrame.h"

#include <vector>

// An owned camera image of unsigned bytes (the frame buffers of the camera widget): the
// target of a copy of a frame and of a bilinear resize. Results are return values; errors
// of the imaging library never leave this class.
class CCamImage
{
public:
    CCamImage() = default;
    // Black image of the size with `channels` (1 to 4) bytes per pixel. Null when the size
    // or the channel count is out of range, or the memory cannot be had.
    CCamImage(int width, int height, int channels);

    bool isNull() const { return m_pixels.empty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    CCamFrame frame() const;

    // Copies a frame of exactly this size and layout. False for any other frame (nothing
    // changed then: a copy never converts) and on an error.
    bool copyFrom(const CCamFrame &source);
    // Stretches a frame of this layout to this image's size with bilinear interpolation,
    // whatever the two aspect ratios. False for another layout (nothing changed then) and on
    // an error.
    bool resizeFrom(const CCamFrame &source);

private:
    bool sameLayout(const CCamFrame &source) const;

    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    std::vector<unsigned char> m_pixels;
};
