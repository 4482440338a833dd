#include "CCamCapture.h"

#include "CameraMat.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/videoio.hpp>

#include <exception>

namespace {

// A capture of the video library: a device or a file played as a camera.
class LibraryCapture : public CCamCapture
{
public:
    // Null when nothing opened; *failed set when the library raised an error.
    template <typename Opener>
    static std::unique_ptr<CCamCapture> open(Opener opener, bool *failed)
    {
        std::unique_ptr<LibraryCapture> capture(new LibraryCapture);
        try {
            if (!opener(capture->m_video) || !capture->m_video.isOpened())
                return nullptr;
        } catch (const std::exception &) {
            if (failed)
                *failed = true;
            return nullptr;
        }
        return capture;
    }

    ~LibraryCapture() override
    {
        try {
            m_video.release();
        } catch (const std::exception &) {
            // A device that fails while closing is closed as far as we are concerned.
        }
    }

    bool setProperty(int property, double value) override
    {
        try {
            m_video.set(property, value);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    bool grab() override
    {
        try {
            return m_video.grab();
        } catch (const std::exception &) {
            return false;
        }
    }

    bool retrieve(CCamFrame &frame) override
    {
        frame = CCamFrame();
        try {
            if (!m_video.retrieve(m_frame) || m_frame.empty())
                return false;
        } catch (const std::exception &) {
            return false;
        }
        frame = CameraMat::frame(m_frame);
        return !frame.isNull();
    }

private:
    cv::VideoCapture m_video;
    // The retrieved frame the last view points into; kept between ticks so that the next
    // frame of the same size reuses its memory.
    cv::Mat m_frame;
};

CCamCapture::Source &installedSource()
{
    static CCamCapture::Source source;
    return source;
}

} // namespace

CCamCapture::~CCamCapture() = default;

std::unique_ptr<CCamCapture> CCamCapture::open(int index, bool *failed)
{
    // Sources always get a flag to set, whether or not the caller wants it back.
    bool sourceFailed = false;
    if (!failed)
        failed = &sourceFailed;
    *failed = false;
    if (installedSource())
        return installedSource()(index, failed);
    if (index < 0)
        return nullptr;
    return LibraryCapture::open([index](cv::VideoCapture &v) { return v.open(index, cv::CAP_V4L2); }, failed);
}

std::unique_ptr<CCamCapture> CCamCapture::openImageSequence(const QString &pattern, bool *failed)
{
    if (failed)
        *failed = false;
    const std::string path = QFile::encodeName(pattern).toStdString();
    return LibraryCapture::open([&path](cv::VideoCapture &v) { return v.open(path, cv::CAP_IMAGES); }, failed);
}

QList<int> CCamCapture::deviceIndexes(int count)
{
    QList<int> indexes;
    for (int n = 0; n < count; ++n) {
        if (installedSource() || QFileInfo::exists(QStringLiteral("/dev/video%1").arg(n)))
            indexes << n;
    }
    return indexes;
}

void CCamCapture::setSource(Source source)
{
    installedSource() = std::move(source);
}
