#pragma once
#include "core/clip.h"
#include "core/frame.h"
#include "core/row_bands.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace asif::deint {

// Rejects every pixel type but YV12/I420 and YUY2 ("<name>: YV12 or YUY2 data
// only") and pictures too small to hold two fields in every plane.
void requireYV12OrYUY2(const VideoInfo& vi, const std::string& name);

// The same row of the same field, reflected into 0..height-1 (height >= 2).
inline int fieldRow(int y, int height)
{
    while (y < 0) y += 2;
    while (y >= height) y -= 2;
    return y;
}

// One plane of a frame as rows of bytes.
struct PlaneRows {
    const uint8_t* data = nullptr;
    int pitch = 0;
    int width = 0;  // bytes per row
    int height = 0;
    const uint8_t* row(int y) const { return data + ptrdiff_t(fieldRow(y, height)) * pitch; }
};

struct MutablePlaneRows {
    uint8_t* data = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    uint8_t* row(int y) const { return data + ptrdiff_t(y) * pitch; }
};

PlaneRows planeRows(const Frame& frame, int planeIndex);
MutablePlaneRows writableRows(Frame& frame, int planeIndex);

// Copies the rows of one field (top = even rows) of every plane.
void copyField(const Frame& src, Frame& dst, bool top);

// Keeps the hint of `src` (Decomb or TFM) on `dst`.
void carryHint(const Frame& src, Frame& dst);

// Bands of rows of a field or a frame are at least this high.
constexpr int kMinRowsPerBand = 8;

// Number of rows of the rebuilt field in a plane of `height` rows.
inline int rebuiltRowCount(int height, bool keepTop) { return keepTop ? height / 2 : (height + 1) / 2; }

// Calls rebuild(planeIndex, y) for every row y of the field that is not kept,
// luma first and then both chroma planes, each pass spread over row bands
// (scratch memory of `rebuild` must be per thread).
template <typename Rebuild>
void forEachRebuiltRow(const Frame& frame, bool keepTop, Rebuild&& rebuild)
{
    const int firstRow = keepTop ? 1 : 0;
    auto pass = [&](int planeBegin, int planeEnd) {
        int rows = rebuiltRowCount(frame.height(Frame::planeCode(planeBegin)), keepTop);
        int64_t bytes = int64_t(frame.rowSize(Frame::planeCode(planeBegin))) * (planeEnd - planeBegin);
        forEachRowBand(rows, rows * bytes, {.minRows = kMinRowsPerBand}, [&](int first, int last) {
            for (int plane = planeBegin; plane < planeEnd; ++plane)
                for (int i = first; i < last; ++i) rebuild(plane, firstRow + 2 * i);
        });
    };
    if (frame.height(Frame::planeCode(0)) < 2) return;
    pass(0, 1);
    if (frame.planeCount() == 3 && frame.height(PLANAR_U) >= 2) pass(1, 3);
}

} // namespace asif::deint
