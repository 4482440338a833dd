#include "CCamCapture.h"
#include "CCamVideo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Where the build puts the video module: beside the program, and this build's own copy for
// programs built elsewhere in the tree (the tests).
#ifndef ZT_CAM_VIDEO_MODULE
#define ZT_CAM_VIDEO_MODULE ""
#endif
const char kModuleFileName[] = "ztcamvideo.so";

// A capture of the video library, through the video module.
class LibraryCapture : public CCamCapture
{
public:
    // Null when nothing opened; *failed set when the library raised an error or the video
    // module could not be loaded.
    template <typename Opener>
    static std::unique_ptr<CCamCapture> open(Opener opener, bool *failed)
    {
        const CCamVideoFunctions *video = CCamVideo::functions();
        if (!video) {
            if (failed)
                *failed = true;
            return nullptr;
        }
        bool openFailed = false;
        void *handle = opener(video, &openFailed);
        if (failed)
            *failed = openFailed;
        if (!handle)
            return nullptr;
        return std::unique_ptr<CCamCapture>(new LibraryCapture(video, handle));
    }

    ~LibraryCapture() override { m_video->release(m_handle); }

    bool setProperty(int property, double value) override { return m_video->setProperty(m_handle, property, value); }
    bool grab() override { return m_video->grab(m_handle); }
    bool retrieve(CCamFrame &frame) override { return m_video->retrieve(m_handle, &frame); }

private:
    LibraryCapture(const CCamVideoFunctions *video, void *handle) : m_video(video), m_handle(handle) {}

    const CCamVideoFunctions *m_video;
    void *m_handle;
};

CCamCapture::Source &installedSource()
{
    static CCamCapture::Source source;
    return source;
}

} // namespace

const CCamVideoFunctions *CCamVideo::functions()
{
    static const CCamVideoFunctions *table = [] {
        QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kModuleFileName)};
        if (qstrlen(ZT_CAM_VIDEO_MODULE) > 0)
            candidates << QFile::decodeName(ZT_CAM_VIDEO_MODULE);
        for (const QString &path : qAsConst(candidates)) {
            if (!QFileInfo::exists(path))
                continue;
            // Never unloaded: captures and their frames may live until the program ends.
            auto *library = new QLibrary(path);
            const auto entry = reinterpret_cast<CCamVideoEntry>(library->resolve(CCAM_VIDEO_ENTRY_NAME));
            const CCamVideoFunctions *found = entry ? entry() : nullptr;
            if (found && found->version == CCamVideoFunctions::currentVersion)
                return found;
            library->unload();
            delete library;
        }
        return static_cast<const CCamVideoFunctions *>(nullptr);
    }();
    return table;
}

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
    return LibraryCapture::open(
        [index](const CCamVideoFunctions *video, bool *openFailed) { return video->openDevice(index, openFailed); },
        failed);
}

std::unique_ptr<CCamCapture> CCamCapture::openImageSequence(const QString &pattern, bool *failed)
{
    if (failed)
        *failed = false;
    const QByteArray path = QFile::encodeName(pattern);
    return LibraryCapture::open(
        [&path](const CCamVideoFunctions *video, bool *openFailed) {
            return video->openImageSequence(path.constData(), openFailed);
        },
        failed);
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
