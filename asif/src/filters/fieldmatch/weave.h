#pragma once
#include "core/frame.h"

#include <utility>
#include <vector>

namespace asif {

// The picture made of the top field (even rows) of one frame and the bottom
// field (odd rows) of another; rows are read in place, nothing is copied.
struct Weave {
    const Frame* top = nullptr;
    const Frame* bottom = nullptr;

    const Frame& source(int y) const { return (y & 1) ? *bottom : *top; }
    const uint8_t* row(int plane, int y) const
    {
        const Frame& f = source(y);
        return f.read(plane) + ptrdiff_t(y) * f.pitch(plane);
    }
};

// A new frame holding the woven picture (the whole frame when both are the same).
FramePtr weaveFrame(const Weave& weave);
// Copies the woven rows of band `band` of `bands` (split at even luma rows) into out.
void weaveRows(const Weave& weave, Frame& out, int band, int bands);

// Rows [first, end) of a plane of `rows` rows for band `band` of `bands`;
// luma bands start at multiples of 4 so that chroma bands start at even rows.
std::pair<int, int> bandRows(int rows, int yShift, int band, int bands);

// One plane as the field filters walk it: its code, size in bytes and rows,
// and how its samples map onto luma pixels.
struct PlaneLayout {
    int plane = 0;        // plane code for Frame::read
    int rowBytes = 0;
    int rows = 0;
    int xShift = 0;       // luma pixel x = (byte x << xShift) >> bytesShift
    int yShift = 0;       // luma row = row << yShift
    int bytesShift = 0;   // 1 for YUY2 (two bytes per pixel)
    bool isChroma = false;
    bool interleaved = false; // YUY2: luma on even bytes, chroma on odd bytes
};

// The planes of a YV12 or YUY2 frame: luma (or the YUY2 plane) first, then U
// and V for YV12 when withChroma.
std::vector<PlaneLayout> planeLayouts(const VideoInfo& vi, bool withChroma);

// Per-byte column mask (0 or 0xFF) of a YUY2 row: luma bytes, plus chroma
// bytes when withChroma. For planar planes every byte is taken.
std::vector<uint8_t> byteMask(const PlaneLayout& layout, bool withChroma);

} // namespace asif
