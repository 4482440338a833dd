/*
 * Translates layouts both ways without copying pixels, matType searching frameDepth's table
 * backwards, so the owner of the bytes must outlive any view or frame made here.
 */
#include "CameraMat.h"

namespace CameraMat {

int frameDepth(int matDepth)
{
    switch (matDepth) {
    case CV_8U: return CCamFrame::depth8U;
    case CV_8S: return -8;
    case CV_16U: return 16;
    case CV_16S: return -16;
    case CV_32S: return -32;
    case CV_32F: return 32;
    case CV_64F: return 64;
    default: return 0;
    }
}

int matType(const CCamFrame &frame)
{
    if (frame.channels < 1 || frame.channels > CV_CN_MAX)
        return -1;
    // Depth 16 with 3 channels gives CV_16UC3; depth 0, frameDepth's answer for an unlisted depth,
    // matches nothing.
    for (int d : {CV_8U, CV_8S, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F}) {
        if (frameDepth(d) == frame.depth)
            return CV_MAKETYPE(d, frame.channels);
    }
    return -1;
}

cv::Mat view(const CCamFrame &frame)
{
    const int type = matType(frame);
    if (frame.isNull() || type < 0)
        return cv::Mat();
    // The library only reads through this view; its constructor takes a non-const pointer.
    return cv::Mat(frame.height, frame.width, type, const_cast<unsigned char *>(frame.data), frame.step);
}

CCamFrame frame(const cv::Mat &mat)
{
    CCamFrame f;
    // Beyond two dimensions the library sets rows and cols to -1, which no frame can describe.
    if (mat.empty() || mat.dims != 2)
        return f;
    f.width = mat.cols;
    f.height = mat.rows;
    f.depth = frameDepth(mat.depth());
    f.channels = mat.channels();
    // Bytes between row starts, padding included, so a cropped matrix still reads correctly.
    f.step = mat.step[0];
    f.data = mat.data;
    return f;
}

} // namespace CameraMat
