#pragma once

class QImage;

// A plain 32-bit picture for the image editor: rows top to bottom without gaps, each pixel
// four bytes blue, green, red, alpha (the memory of QImage::Format_ARGB32 on little-endian).
// Not copyable: content moves only through copyFrom or swap, so a QImage handed out by
// toImage never ends up over memory a copy has freed.
//
// Every operation that may need memory reports a refusal by returning false and leaves the
// buffer as it was, so a failed step never destroys the picture it started from.
class CPixelBuffer
{
public:
    CPixelBuffer() = default;
    ~CPixelBuffer();
    CPixelBuffer(const CPixelBuffer &) = delete;
    CPixelBuffer &operator=(const CPixelBuffer &) = delete;

    // w x h of opaque white. A zero (or negative) side leaves the buffer as it is and counts
    // as done.
    bool allocate(int w, int h);
    // Becomes a copy of the source; an empty source leaves the buffer as it is.
    bool copyFrom(const CPixelBuffer &source);
    // Takes size and pixels of a picture. Pictures that are not 32 bits per pixel (8-bit
    // grey, palette, 16-bit ...) are converted to ARGB32 first; without keepAlpha every pixel
    // becomes opaque. A null or empty picture leaves the buffer as it is.
    bool fromImage(const QImage *image, bool keepAlpha);
    // A new heap QImage over this buffer's memory (no copy); null when empty. The caller
    // deletes it before the buffer is reallocated or destroyed.
    QImage *toImage() const;

    // Makes the buffer w x h without initialising the pixels (kept when the size already
    // matches); used by the operations that write every pixel.
    bool ensureSize(int w, int h);
    void swap(CPixelBuffer &other);
    bool isEmpty() const { return !data || width <= 0 || height <= 0; }

    // Test seam: the next point where a buffer may need memory (allocate, copyFrom, fromImage,
    // toImage, ensureSize and so every operation that writes a destination) fails as if the
    // allocator had refused, once. Allocation failures are hardly ever seen under overcommit.
    static void failNextAllocation();

    unsigned char *data = nullptr;
    int width = 0;
    int height = 0;

private:
    static bool consumeFailure();
    bool reallocate(int w, int h, bool fillWhite);
};

// The editor's pixel operations. Source and destination are different buffers; each sizes its
// destination when it differs from what it needs and returns false when that memory cannot be
// had (the destination then stays as it was). Integer arithmetic: division toward zero,
// arithmetic shifts, channels clamped to 0..255; alpha is copied unchanged.

// Colour balance: each channel times its percent / 100 (100 keeps it, 200 doubles it).
bool adjustChannels(int bluePercent, int greenPercent, int redPercent, const CPixelBuffer &source,
                    CPixelBuffer &destination);
// Hue shift (or, with colorize, a fixed hue), saturation and value scaling in fixed point:
// hue in 1/256 degree, saturation in 1/256. Not exact: neutral settings move a few pixels by one.
bool adjustHsv(int hueDegrees, int saturationPercent, int valuePercent, bool colorize, const CPixelBuffer &source,
               CPixelBuffer &destination);
// Through a table: ((i + brightness - 127) * contrast) / 200 + 127; brightness 0 with
// contrast 200 is the identity.
bool adjustBrightnessContrast(int brightness, int contrast, const CPixelBuffer &source, CPixelBuffer &destination);
// Fills the destination, at the size it already has, from the source rectangle whose top-left
// corner is (x, y); destination pixels whose source lies outside (or all, for a negative x or
// y) keep their content. Note: destination first.
void copyRegion(int x, int y, CPixelBuffer &destination, const CPixelBuffer &source);
bool mirrorBuffer(const CPixelBuffer &source, CPixelBuffer &destination);
bool flipBuffer(const CPixelBuffer &source, CPixelBuffer &destination);
// A quarter turn; the destination becomes (source height) x (source width).
bool rotateBuffer(const CPixelBuffer &source, CPixelBuffer &destination, bool clockwise);
