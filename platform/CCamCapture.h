#pragma once

#include "CCamFrame.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One open camera (or recorded stream) delivering frames: open by index, ask for a
// property, grab, retrieve a view of the grabbed frame; deleting the object releases it.
// Errors of the video library are caught inside and come back as false, so callers treat
// "false" as the camera having failed.
class CCamCapture
{
public:
    // Property numbers as cameras know them.
    static constexpr int frameWidthProperty = 3;
    static constexpr int frameHeightProperty = 4;

    // What opens camera `index`: the seam tests install a frame source through. It returns
    // null when no camera answers at the index, and sets *failed (never null) when opening
    // raised an error.
    using Source = std::function<std::unique_ptr<CCamCapture>(int index, bool *failed)>;

    virtual ~CCamCapture();

    // Opens camera `index` through the installed source, or the system's video devices
    // (index n is /dev/video n) when none is installed. `failed` may be null.
    static std::unique_ptr<CCamCapture> open(int index, bool *failed = nullptr);
    // Plays numbered pictures ("folder/f%02d.png": f00.png, f01.png, ...) as a camera, always
    // through the video library: a camera without a device. Null when the first is missing.
    static std::unique_ptr<CCamCapture> openImageSequence(const QString &pattern, bool *failed = nullptr);
    // An empty source restores the system's video devices.
    static void setSource(Source source);
    // The camera indexes below `count` that have a device (index n is /dev/video n); with a
    // source installed every index counts, since only opening asks the source.
    static QList<int> deviceIndexes(int count);

    // False only on an error; a property the camera does not support is ignored, since the
    // driver picks the nearest size it has anyway.
    virtual bool setProperty(int property, double value) = 0;
    // Takes the next frame; false when none comes (camera gone, end of stream) or on an error.
    virtual bool grab() = 0;
    // A view of the grabbed frame, valid until the next grab or the release. False when
    // there is no frame or on an error.
    virtual bool retrieve(CCamFrame &frame) = 0;
};
