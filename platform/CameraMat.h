#pragma once

#include "CCamFrame.h"

#include <opencv2/core.hpp>

// Between the camera layer's frame views and the video library's matrices; only the layer's
// own sources include this, so the rest of the program never sees the library.
namespace CameraMat {

// The frame's depth for a matrix depth (CCamFrame::depth's coding).
int frameDepth(int matDepth);
// The matrix type of a frame, or -1 for a layout the library has no type for.
int matType(const CCamFrame &frame);
// A view of a frame as a matrix, sharing its bytes; empty for a null frame or unknown layout.
cv::Mat view(const CCamFrame &frame);
// A view of a matrix as a frame, sharing its bytes.
CCamFrame frame(const cv::Mat &mat);

} // namespace CameraMat
