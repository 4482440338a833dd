// The video input of the camera layer, built as a module of its own and loaded on first use
// (see CCamVideo.h): the only code of the program that talks to the video library's captures.
#include "CCamVideo.h"
#include "CameraMat.h"

#include <opencv2/videoio.hpp>

#include <exception>
#include <string>

namespace {

struct Capture
{
    cv::VideoCapture video;
    // The retrieved frame the last view points into; kept between ticks so that the next
    // frame of the same size reuses its memory.
    cv::Mat frame;
};

template <typename Opener>
void *openCapture(Opener opener, bool *failed)
{
    auto *capture = new Capture;
    try {
        if (opener(capture->video) && capture->video.isOpened())
            return capture;
    } catch (const std::exception &) {
        *failed = true;
    }
    delete capture;
    return nullptr;
}

void *openDevice(int index, bool *failed)
{
    return openCapture([index](cv::VideoCapture &v) { return v.open(index, cv::CAP_V4L2); }, failed);
}

void *openImageSequence(const char *path, bool *failed)
{
    const std::string file(path);
    return openCapture([&file](cv::VideoCapture &v) { return v.open(file, cv::CAP_IMAGES); }, failed);
}

void release(void *handle)
{
    auto *capture = static_cast<Capture *>(handle);
    try {
        capture->video.release();
    } catch (const std::exception &) {
        // A device that fails while closing is closed as far as we are concerned.
    }
    delete capture;
}

bool setProperty(void *handle, int property, double value)
{
    try {
        static_cast<Capture *>(handle)->video.set(property, value);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool grab(void *handle)
{
    try {
        return static_cast<Capture *>(handle)->video.grab();
    } catch (const std::exception &) {
        return false;
    }
}

bool retrieve(void *handle, CCamFrame *frame)
{
    auto *capture = static_cast<Capture *>(handle);
    *frame = CCamFrame();
    try {
        if (!capture->video.retrieve(capture->frame) || capture->frame.empty())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    *frame = CameraMat::frame(capture->frame);
    return !frame->isNull();
}

const CCamVideoFunctions kFunctions = {CCamVideoFunctions::currentVersion, openDevice, openImageSequence, release,
                                       setProperty, grab, retrieve};

} // namespace

extern "C" __attribute__((visibility("default"))) const CCamVideoFunctions *zt_cam_video_functions()
{
    return &kFunctions;
}
