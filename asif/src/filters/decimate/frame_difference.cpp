/*
 * Sums the differences of two frames into a grid of cells, with one pass per plane or byte
 * selection. The constructor derives the grid size, the passes and the largest sum one cell can
 * hold from the clip format and the options. compute zeroes the grid, runs the chosen row kernel
 * over every row of every pass and returns the luma total. Chroma passes add into the same cells
 * as luma because their cell sizes are scaled to the same grid.
 */
#include "filters/decimate/frame_difference.h"

#include "core/video_info.h"
#include "filters/hints.h"

#include <algorithm>

namespace asif {

FrameDifference::FrameDifference(const VideoInfo& vi, const Options& options) : o_(options)
{
    // Rounding up lets a partial cell cover the right edge: a width of 720 with 32-wide cells
    // gives 23 columns.
    columns_ = (vi.width + o_.cellWidth - 1) / o_.cellWidth;
    rows_ = (vi.height + o_.cellHeight - 1) / o_.cellHeight;
    double lumaSamples = double(o_.cellWidth) * o_.cellHeight;
    double chromaSamples = 0;
    if (isYV12(vi)) {
        passes_.push_back({PLANAR_Y, vi.width, vi.height, o_.cellWidth, 0, ByteSelection::All, true});
        if (o_.chroma) {
            for (int plane : {PLANAR_U, PLANAR_V})
                passes_.push_back({plane, vi.width / 2, vi.height / 2, o_.cellWidth / 2, 1, ByteSelection::All, false});
            chromaSamples = lumaSamples / 2;
        }
    } else {
        // YUY2 is one packed plane with two bytes per pixel and luma in the even bytes.
        passes_.push_back({0, vi.width * 2, vi.height, o_.cellWidth * 2, 0, ByteSelection::Even, true});
        if (o_.chroma) {
            passes_.push_back({0, vi.width * 2, vi.height, o_.cellWidth * 2, 0, ByteSelection::Odd, false});
            chromaSamples = lumaSamples;
        }
    }
    // Example: 32 x 32 cells, luma only, no subsampling and plain sums give 1024 x 255 = 261120.
    double samples = (lumaSamples + chromaSamples) * (o_.subsample ? 0.5 : 1.0);
    cellMaximum_ = samples * (o_.squared ? 255.0 * 255.0 : 255.0);
}

uint64_t FrameDifference::compute(const Frame& a, const Frame& b, std::vector<uint64_t>& cells) const
{
    cells.assign(size_t(columns_) * size_t(rows_), 0);
    // A hint stamp is not picture: its bytes are left out, so an exact repeat scores 0.
    auto stamped = [](const Frame& f) { return readHint(f, kDecombMagic) || readHint(f, kTfmMagic); };
    const bool skipStamp = stamped(a) || stamped(b);
    std::vector<uint8_t> stampFree;
    uint64_t luma = 0;
    for (const Pass& pass : passes_) {
        const uint8_t* pa = a.read(pass.plane);
        const uint8_t* pb = b.read(pass.plane);
        const int pitchA = a.pitch(pass.plane), pitchB = b.pitch(pass.plane);
        const int cellRows = o_.cellHeight >> pass.yShift;
        for (int y = 0; y < pass.rows; ++y) {
            // Skips rows 2 and 3 of every 4.
            if (o_.subsample && (y & 2)) continue;
            uint64_t* rowCells = cells.data() + size_t(y / cellRows) * size_t(columns_);
            const uint8_t* rowA = pa + ptrdiff_t(y) * pitchA;
            const uint8_t* rowB = pb + ptrdiff_t(y) * pitchB;
            // Only the first row of a luma or packed plane carries the stamp. B's copy takes A's
            // first kStampBytes, so those bytes differ by 0.
            if (y == 0 && skipStamp && pass.plane != PLANAR_U && pass.plane != PLANAR_V && pass.rowBytes >= kStampBytes) {
                stampFree.assign(rowB, rowB + pass.rowBytes);
                std::copy_n(rowA, kStampBytes, stampFree.begin());
                rowB = stampFree.data();
            }
            if (o_.noise <= 0 && !o_.squared)
                kernels_.sadRowCells(rowA, rowB, pass.rowBytes, pass.cellBytes, pass.select, rowCells);
            else
                kernels_.differenceRowCells(rowA, rowB, pass.rowBytes, pass.cellBytes, pass.select, o_.noise, o_.squared,
                                            rowCells);
        }
        // The luma pass comes first in both layouts, so at this point the cells hold luma alone.
        if (pass.luma)
            for (uint64_t c : cells) luma += c;
    }
    return luma;
}

} // namespace asif
