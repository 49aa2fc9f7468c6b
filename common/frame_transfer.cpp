/*
 * Copies the first plane of bottom-up clip frames into a top-down image, reversing the row order.
 * The copy comes either from one frame or woven line by line from two frames.
 */
#include "common/frame_transfer.h"

#include <algorithm>
#include <cstring>

namespace {
void copyLines(IAsifVideoFrame& frame, int firstLine, int step, int height, const ImageView& image)
{
    const uint8_t* src = frame.GetReadPtr(0);
    const int pitch = frame.GetPitch(0);
    // Each row copy is clamped to the shorter of frame row and image line. The line count is
    // clamped to the smaller height.
    const size_t bytes = size_t(std::min(frame.GetRowSize(0), image.bytesPerLine));
    const int lines = std::min(height, image.height);
    for (int i = firstLine; i < lines; i += step)
        std::memcpy(image.bits + size_t(lines - 1 - i) * size_t(image.bytesPerLine), src + size_t(i) * size_t(pitch), bytes);
}
} // namespace

void CopyFrameToImage(IAsifClip& clip, int n, const ImageView& image)
{
    IAsifVideoFramePtr frame = clip.GetFrame(n);
    copyLines(*frame, 0, 1, clip.GetVideoInfo().height, image);
}

void WeaveFramesToImage(IAsifClip& clip, int a, int b, const ImageView& image)
{
    if (a == b) {
        CopyFrameToImage(clip, a, image);
        return;
    }
    const int height = clip.GetVideoInfo().height;
    IAsifVideoFramePtr frameA = clip.GetFrame(a);
    IAsifVideoFramePtr frameB = clip.GetFrame(b);
    // Frame a supplies even memory lines and frame b odd ones, so together they cover every row
    // once.
    copyLines(*frameA, 0, 2, height, image);
    copyLines(*frameB, 1, 2, height, image);
}
