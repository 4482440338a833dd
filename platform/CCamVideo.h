#pragma once

#include "CCamFrame.h"

// The video input of the camera layer lives in a module of its own (CCamVideoModule.cpp),
// loaded the first time a camera or a recorded stream is opened: the video library brings
// two hundred and more libraries of its own along, whose loading would otherwise be paid by
// every start of the program, camera or not. The module is reached through this table of
// plain functions only; a capture is an opaque handle owned by the caller until released.
struct CCamVideoFunctions
{
    // Raised when the table changes, so that a module of another build is refused.
    static constexpr int currentVersion = 1;
    int version;
    // Null when nothing opened; *failed (never null) set when the library raised an error.
    void *(*openDevice)(int index, bool *failed);
    void *(*openImageSequence)(const char *path, bool *failed);
    void (*release)(void *capture);
    bool (*setProperty)(void *capture, int property, double value);
    bool (*grab)(void *capture);
    bool (*retrieve)(void *capture, CCamFrame *frame);
};

namespace CCamVideo {
// The module's table, loaded on the first call; null when the module cannot be loaded.
const CCamVideoFunctions *functions();
} // namespace CCamVideo

// The module's one entry point.
extern "C" {
typedef const CCamVideoFunctions *(*CCamVideoEntry)();
}
#define CCAM_VIDEO_ENTRY_NAME "zt_cam_video_functions"
