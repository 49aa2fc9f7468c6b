#pragma once
#include "core/video_info.h"

#include <cstdint>
#include <memory>

namespace asif {

// The largest width or height of a frame, in pixels.
constexpr int maxFrameDimension = 32768;
// The most bytes of one plane, rows times pitch (RGB32 32768x16383, RGB24
// 32768x21845, YUY2 32768x32767 and YV12 at the largest dimensions fit).
constexpr int64_t maxPlaneBytes = INT32_MAX;

// A picture in one of the engine's pixel types. Planes are 64-byte aligned.
// Frames are shared and read-only once delivered; a filter that changes
// pixels writes into a new frame or one it holds exclusively (see makeWritable).
class Frame {
public:
    Frame(int width, int height, int32_t pixelType); // throws AsifError beyond maxFrameDimension or maxPlaneBytes
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int32_t pixelType() const { return pixelType_; }

    // plane: 0 or PLANAR_Y (luma or the only plane), PLANAR_U, PLANAR_V;
    // PLANAR_ALIGNED may be added. Interleaved frames answer 0 for U and V.
    // (Inline: the field filters ask for rows by the hundred per frame.)
    int pitch(int plane = 0) const
    {
        const int i = index(plane);
        return i < 0 ? 0 : pitch_[i];
    }
    int rowSize(int plane = 0) const
    {
        const int i = index(plane);
        if (i < 0) return 0;
        return (plane & PLANAR_ALIGNED) ? (rowSize_[i] + 15) / 16 * 16 : rowSize_[i];
    }
    int height(int plane) const
    {
        const int i = index(plane);
        return i < 0 ? 0 : rows_[i];
    }
    const uint8_t* read(int plane = 0) const
    {
        const int i = index(plane);
        return i < 0 ? nullptr : data_[i];
    }
    uint8_t* write(int plane = 0)
    {
        const int i = index(plane);
        return i < 0 ? nullptr : data_[i];
    }

    // Number of planes (1 or 3) and the plane code of index i (0..2).
    int planeCount() const { return planeCount_; }
    // Memory the frame's pixels take.
    size_t byteSize() const;
    static int planeCode(int index) { return index == 0 ? PLANAR_Y : index == 1 ? PLANAR_U : PLANAR_V; }

private:
    int index(int plane) const // -1 when the frame has no such plane
    {
        switch (plane & ~PLANAR_ALIGNED) {
        case 0:
        case PLANAR_Y: return 0;
        case PLANAR_U: return planeCount_ == 3 ? 1 : -1;
        case PLANAR_V: return planeCount_ == 3 ? 2 : -1;
        default: return -1;
        }
    }
    int width_, height_;
    int32_t pixelType_;
    int planeCount_;
    int pitch_[3] = {0, 0, 0};
    int rowSize_[3] = {0, 0, 0};
    int rows_[3] = {0, 0, 0};
    uint8_t* data_[3] = {nullptr, nullptr, nullptr};
    uint8_t* buffer_ = nullptr;
};

using FramePtr = std::shared_ptr<Frame>;

FramePtr newFrame(const VideoInfo& vi);
FramePtr newFrame(int width, int height, int32_t pixelType);
// A frame with the same size, type and pixels.
FramePtr copyFrame(const Frame& frame);
// Makes `frame` exclusively owned (copying it when shared) and returns it.
Frame& makeWritable(FramePtr& frame);
// Copies rows between planes of equal row size (rows, rowBytes given).
void copyPlane(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rowBytes, int rows);

} // namespace asif
