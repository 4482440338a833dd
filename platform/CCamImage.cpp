#include "CCamImage.h"

#include "CameraMat.h"

#include <opencv2/imgproc.hpp>

#include <new>

namespace {

// Well above any camera's frames, and small enough that a row's bytes and the whole buffer
// stay far inside the sizes an int and the library's matrices can address.
const int kMaxSide = 32768;

} // namespace

CCamImage::CCamImage(int width, int height, int channels)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || channels < 1 || channels > 4)
        return;
    try {
        m_pixels.assign(std::size_t(width) * std::size_t(height) * std::size_t(channels), 0);
    } catch (const std::bad_alloc &) {
        m_pixels.clear();
        return;
    }
    m_width = width;
    m_height = height;
    m_channels = channels;
}

CCamFrame CCamImage::frame() const
{
    CCamFrame f;
    if (isNull())
        return f;
    f.width = m_width;
    f.height = m_height;
    f.depth = CCamFrame::depth8U;
    f.channels = m_channels;
    f.step = std::size_t(m_width) * std::size_t(m_channels);
    f.data = m_pixels.data();
    return f;
}

bool CCamImage::sameLayout(const CCamFrame &source) const
{
    return !isNull() && !source.isNull() && source.depth == CCamFrame::depth8U && source.channels == m_channels
        && source.step >= std::size_t(source.width) * std::size_t(m_channels);
}

bool CCamImage::copyFrom(const CCamFrame &source)
{
    if (!sameLayout(source) || source.width != m_width || source.height != m_height)
        return false;
    try {
        cv::Mat target(m_height, m_width, CV_MAKETYPE(CV_8U, m_channels), m_pixels.data());
        CameraMat::view(source).copyTo(target);
        // copyTo would quietly reallocate a target of another layout; ours must be written in place.
        return target.data == m_pixels.data();
    } catch (const cv::Exception &) {
        return false;
    }
}

bool CCamImage::resizeFrom(const CCamFrame &source)
{
    if (!sameLayout(source))
        return false;
    try {
        cv::Mat target(m_height, m_width, CV_MAKETYPE(CV_8U, m_channels), m_pixels.data());
        cv::resize(CameraMat::view(source), target, target.size(), 0, 0, cv::INTER_LINEAR);
        return target.data == m_pixels.data();
    } catch (const cv::Exception &) {
        return false;
    }
}
