#pragma once
#include "core/clip.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A clip that serves frames held in memory.
class FrameListClip : public asif::Clip {
public:
    FrameListClip(const VideoInfo& vi, std::vector<asif::FramePtr> frames);

protected:
    asif::FramePtr frame(int n) override { return frames_[size_t(n)]; }

private:
    std::vector<asif::FramePtr> frames_;
};

VideoInfo videoInfo(int width, int height, int32_t pixelType, int frames, uint32_t fpsNum = 30000,
                    uint32_t fpsDen = 1001, int imageType = IT_TFF);

// Frames whose every sample is computed by fill(frame, plane index 0..2, x, y).
asif::ClipPtr makeClip(const VideoInfo& vi, const std::function<uint8_t(int n, int plane, int x, int y)>& fill);

// Frame n has every luma (or every RGB byte) equal to n % 256, chroma 128.
asif::ClipPtr numberedClip(int frames, int width = 32, int height = 16, int32_t pixelType = CS_YV12);

// Reads a raw planar 4:2:0 8-bit file (ffmpeg -f rawvideo -pix_fmt yuv420p) as a YV12 clip.
asif::ClipPtr loadRawYV12(const std::string& path, int width, int height, uint32_t fpsNum, uint32_t fpsDen,
                          int imageType);

// True when two frames have identical pixels in every plane.
bool samePixels(const asif::Frame& a, const asif::Frame& b);

} // namespace testing_support
