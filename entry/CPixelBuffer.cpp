/*
 * Owns raw 32-bit pixel memory and runs the editor's colour, crop, flip and turn operations on it.
 * Rows are packed without padding, so pixel (x, y) starts at byte (y * width + x) * 4, in the
 * order blue, green, red, alpha. Operations that return bool size the destination through
 * ensureSize() before writing, so a refused allocation leaves the old picture in place. The
 * adjust, mirror, flip and rotate functions report an empty source as failure, while copyFrom()
 * and fromImage() treat one as success and change nothing.
 */
#include "CPixelBuffer.h"

#include <QImage>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

// One flag shared by all buffers: whichever one next reaches consumeFailure() fails, and the flag
// is cleared in the same step.
bool g_failNext = false;

constexpr int kFullTurn = 92160; // 360 degrees in 1/256 degree

// Checks the upper end only, so it suits values that cannot be negative; use clampByte() for the
// rest.
inline int clamp255(int v)
{
    return v > 255 ? 255 : v;
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The byte count of a w x h buffer, 0 when the size cannot be held (a row must still fit the
// int that QImage keeps its bytes per line in).
size_t byteCount(int w, int h)
{
    if (w <= 0 || h <= 0 || w > INT_MAX / 4)
        return 0;
    // The product is formed in 64 bits: with w capped above, it stays below 2^62 and cannot
    // overflow before the range test.
    const unsigned long long n = 4ull * unsigned(w) * unsigned(h);
    if (n > size_t(PTRDIFF_MAX))
        return 0;
    return size_t(n);
}

} // namespace

CPixelBuffer::~CPixelBuffer()
{
    delete[] data;
}

void CPixelBuffer::failNextAllocation()
{
    g_failNext = true;
}

bool CPixelBuffer::consumeFailure()
{
    const bool fail = g_failNext;
    g_failNext = false;
    return fail;
}

// The new memory is obtained before the old is released, so a refusal leaves the buffer whole.
bool CPixelBuffer::reallocate(int w, int h, bool fillWhite)
{
    if (consumeFailure())
        return false;
    const size_t n = byteCount(w, h);
    if (n == 0)
        return false;
    unsigned char *fresh = new (std::nothrow) unsigned char[n];
    if (!fresh)
        return false;
    // Filling every byte with 255 gives white and also opaque alpha. Without the fill the memory
    // is uninitialised, and the caller must write all of it.
    if (fillWhite)
        std::memset(fresh, 255, n);
    delete[] data;
    data = fresh;
    width = w;
    height = h;
    return true;
}

bool CPixelBuffer::allocate(int w, int h)
{
    // A zero or negative size counts as success: the buffer keeps its old contents and an armed
    // failure stays armed.
    if (w <= 0 || h <= 0)
        return true;
    return reallocate(w, h, true);
}

bool CPixelBuffer::ensureSize(int w, int h)
{
    // A matching size keeps the memory and its pixels, which lets the adjust functions run with
    // source and destination the same. An armed failure is still honoured here, although nothing
    // would be allocated.
    if (data && width == w && height == h)
        return !consumeFailure();
    return reallocate(w, h, false);
}

bool CPixelBuffer::copyFrom(const CPixelBuffer &source)
{
    if (source.isEmpty() || &source == this)
        return true;
    if (!ensureSize(source.width, source.height))
        return false;
    std::memcpy(data, source.data, byteCount(width, height));
    return true;
}

bool CPixelBuffer::fromImage(const QImage *image, bool keepAlpha)
{
    if (!image || image->isNull() || image->width() <= 0 || image->height() <= 0)
        return true;
    // Reading four bytes a pixel from an 8-bit or 16-bit picture would run past its rows.
    QImage converted;
    const QImage *src = image;
    if (image->format() != QImage::Format_ARGB32 && image->format() != QImage::Format_RGB32) {
        if (consumeFailure())
            return false;
        converted = image->convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            return false;
        src = &converted;
    }
    if (!ensureSize(src->width(), src->height()))
        return false;
    // Rows are fetched one at a time because a QImage may have a longer stride than width * 4,
    // while this buffer never does.
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uchar *in = src->constScanLine(y);
        unsigned char *out = data + size_t(y) * rowBytes;
        if (keepAlpha) {
            std::memcpy(out, in, rowBytes);
        }
        else {
            for (int x = 0; x < width; ++x) {
                out[4 * x] = in[4 * x];
                out[4 * x + 1] = in[4 * x + 1];
                out[4 * x + 2] = in[4 * x + 2];
                out[4 * x + 3] = 255;
            }
        }
    }
    return true;
}

QImage *CPixelBuffer::toImage() const
{
    if (isEmpty())
        return nullptr;
    if (consumeFailure())
        return nullptr;
    // This QImage constructor copies nothing and does not take ownership. The buffer must outlive
    // the image and must not be reallocated meanwhile, and drawing on the image changes the
    // buffer.
    return new (std::nothrow) QImage(data, width, height, width * 4, QImage::Format_ARGB32);
}

void CPixelBuffer::swap(CPixelBuffer &other)
{
    // Only the pointer and sizes change hands, so a swap allocates nothing and cannot fail.
    std::swap(data, other.data);
    std::swap(width, other.width);
    std::swap(height, other.height);
}

bool adjustChannels(int bluePercent, int greenPercent, int redPercent, const CPixelBuffer &source,
                    CPixelBuffer &destination)
{
    if (source.isEmpty() || !destination.ensureSize(source.width, source.height))
        return false;
    const size_t n = size_t(source.width) * size_t(source.height);
    const unsigned char *in = source.data;
    unsigned char *out = destination.data;
    for (size_t i = 0; i < n; ++i, in += 4, out += 4) {
        // Integer percentages, where 100 is neutral: 200 at 150 gives 300 and is held at 255, and
        // 101 at 50 gives 50.
        out[0] = uchar(clamp255(in[0] * bluePercent / 100));
        out[1] = uchar(clamp255(in[1] * greenPercent / 100));
        out[2] = uchar(clamp255(in[2] * redPercent / 100));
        out[3] = in[3];
    }
    return true;
}

bool adjustHsv(int hueDegrees, int saturationPercent, int valuePercent, bool colorize, const CPixelBuffer &source,
               CPixelBuffer &destination)
{
    if (source.isEmpty() || !destination.ensureSize(source.width, source.height))
        return false;
    // Percentages become 8-bit fixed point, so 100 maps to 256 and the later shift by 8 leaves the
    // value unchanged; 50 maps to 128.
    const int satFactor = int(saturationPercent * 2.56);
    const int valFactor = int(valuePercent * 2.56);
    const int hueOffset = hueDegrees * 256;
    const size_t n = size_t(source.width) * size_t(source.height);
    const unsigned char *in = source.data;
    unsigned char *out = destination.data;
    for (size_t i = 0; i < n; ++i, in += 4, out += 4) {
        const int b = in[0];
        const int g = in[1];
        const int r = in[2];
        const int mx = qMax(r, qMax(g, b));
        const int mn = qMin(r, qMin(g, b));
        const int delta = mx - mn;
        int h;
        int s;
        int v = mx;
        if (mx == 0) {
            s = 0;
            // Black has no hue. Its saturation of 0 leads to the grey branch below, so this
            // placeholder never reaches the sector arithmetic.
            h = -256;
        }
        else {
            s = (delta * 256) / mx;
            if (delta == 0)
                h = 0;
            else if (r == mx)
                h = ((g - b) * 256) / delta;
            else if (g == mx)
                h = ((b - r) * 256) / delta + 512;
            else
                h = ((r - g) * 256) / delta + 1024;
            h *= 60;
            if (h < 0)
                h += kFullTurn;
        }
        // A single correction is enough only while hueDegrees stays within -360 to 360. Colorize
        // replaces the hue alone, so a pixel with zero saturation stays grey.
        h = colorize ? hueOffset : h + hueOffset;
        if (h < 0)
            h += kFullTurn;
        else if (h >= kFullTurn)
            h -= kFullTurn;
        // The cap at 256 keeps the factor 256 - s in the formulas below from going negative.
        s = (s * satFactor) >> 8;
        if (s > 256)
            s = 256;
        // The value may pass 255 here; each channel is clamped separately when it is stored.
        v = (v * valFactor) >> 8;
        int nr;
        int ng;
        int nb;
        if (s == 0) {
            nr = ng = nb = v;
        }
        else {
            // With neutral settings, red 200, green 100, blue 50 gives s = 192 and h = 5100.
            // Dividing by 60 gives 85, so sector 0 and f = 85; then p = 50 and t = 100, which
            // restores the original colour.
            h /= 60;
            const int sector = h >> 8;
            const int f = h - sector * 256;
            const int p = ((256 - s) * v) >> 8;
            const int q = ((256 - ((s * f) >> 8)) * v) >> 8;
            const int t = ((256 - (((256 - f) * s) >> 8)) * v) >> 8;
            switch (sector) {
            case 0: nr = v; ng = t; nb = p; break;
            case 1: nr = q; ng = v; nb = p; break;
            case 2: nr = p; ng = v; nb = t; break;
            case 3: nr = p; ng = q; nb = v; break;
            case 4: nr = t; ng = p; nb = v; break;
            default: nr = v; ng = p; nb = q; break;
            }
        }
        // Negative saturation or value percentages are not offered by the editor; clamping
        // below 0 as well keeps a stray caller from wrapping a byte.
        out[0] = uchar(clampByte(nb));
        out[1] = uchar(clampByte(ng));
        out[2] = uchar(clampByte(nr));
        out[3] = in[3];
    }
    return true;
}

bool adjustBrightnessContrast(int brightness, int contrast, const CPixelBuffer &source, CPixelBuffer &destination)
{
    if (source.isEmpty() || !destination.ensureSize(source.width, source.height))
        return false;
    unsigned char table[256];
    // Precomputing all 256 results leaves one lookup per channel. Brightness 0 with contrast 200
    // is neutral, and contrast pivots on 127: at contrast 400 an input of 150 becomes 23 * 2 + 127
    // = 173.
    for (int i = 0; i < 256; ++i)
        table[i] = uchar(clampByte(((i + brightness - 127) * contrast) / 200 + 127));
    const size_t n = size_t(source.width) * size_t(source.height);
    const unsigned char *in = source.data;
    unsigned char *out = destination.data;
    for (size_t i = 0; i < n; ++i, in += 4, out += 4) {
        out[0] = table[in[0]];
        out[1] = table[in[1]];
        out[2] = table[in[2]];
        out[3] = in[3];
    }
    return true;
}

void copyRegion(int x, int y, CPixelBuffer &destination, const CPixelBuffer &source)
{
    if (x < 0 || y < 0 || destination.isEmpty() || source.isEmpty())
        return;
    // The destination's size sets the region, clipped to the source. From x = 80 in a 100-wide
    // source, a 50-wide destination receives 20 columns and its other columns keep their old
    // pixels.
    const int cols = qMin(destination.width, source.width - x);
    const int rows = qMin(destination.height, source.height - y);
    if (cols <= 0 || rows <= 0)
        return;
    for (int i = 0; i < rows; ++i) {
        const unsigned char *in = source.data + (size_t(y + i) * size_t(source.width) + size_t(x)) * 4;
        unsigned char *out = destination.data + size_t(i) * size_t(destination.width) * 4;
        std::memcpy(out, in, size_t(cols) * 4);
    }
}

bool mirrorBuffer(const CPixelBuffer &source, CPixelBuffer &destination)
{
    if (source.isEmpty() || !destination.ensureSize(source.width, source.height))
        return false;
    const int w = source.width;
    for (int y = 0; y < source.height; ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(source.data) + size_t(y) * size_t(w);
        quint32 *out = reinterpret_cast<quint32 *>(destination.data) + size_t(y) * size_t(w);
        // Whole 32-bit pixels are moved, so alpha travels with its colour. The buffers must
        // differ, since the left half of a row is overwritten before it is read for the right
        // half.
        for (int x = 0; x < w; ++x)
            out[x] = in[w - 1 - x];
    }
    return true;
}

bool flipBuffer(const CPixelBuffer &source, CPixelBuffer &destination)
{
    if (source.isEmpty() || !destination.ensureSize(source.width, source.height))
        return false;
    const size_t rowBytes = size_t(source.width) * 4;
    // The first source row lands in the last destination row. This too needs two distinct buffers.
    for (int y = 0; y < source.height; ++y)
        std::memcpy(destination.data + size_t(source.height - 1 - y) * rowBytes, source.data + size_t(y) * rowBytes,
                    rowBytes);
    return true;
}

bool rotateBuffer(const CPixelBuffer &source, CPixelBuffer &destination, bool clockwise)
{
    // Width and height trade places, so a 3 x 2 source needs a 2 x 3 destination, which must be a
    // separate buffer because resizing it would free the source.
    if (source.isEmpty() || !destination.ensureSize(source.height, source.width))
        return false;
    const int sw = source.width;
    const int sh = source.height;
    const int dw = destination.width; // = sh
    const quint32 *in = reinterpret_cast<const quint32 *>(source.data);
    quint32 *out = reinterpret_cast<quint32 *>(destination.data);
    // Walked in tiles so both the rows read and the rows written stay in cache.
    constexpr int kTile = 64;
    for (int ty = 0; ty < sw; ty += kTile) {
        const int yEnd = qMin(ty + kTile, sw);
        for (int tx = 0; tx < dw; tx += kTile) {
            const int xEnd = qMin(tx + kTile, dw);
            for (int y = ty; y < yEnd; ++y) {
                quint32 *row = out + size_t(y) * size_t(dw);
                // The top-left result pixel comes from the source's bottom-left corner when
                // clockwise, and from its top-right corner otherwise.
                if (clockwise) {
                    for (int x = tx; x < xEnd; ++x)
                        row[x] = in[size_t(sh - 1 - x) * size_t(sw) + size_t(y)];
                }
                else {
                    for (int x = tx; x < xEnd; ++x)
                        row[x] = in[size_t(x) * size_t(sw) + size_t(sw - 1 - y)];
                }
            }
        }
    }
    return true;
}
