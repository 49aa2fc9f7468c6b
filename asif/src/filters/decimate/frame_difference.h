#pragma once
#include "core/frame.h"
#include "core/instruction_set.h"
#include "filters/decimate/difference_kernels.h"

#include <cstdint>
#include <vector>

namespace asif {

// Differences between two frames of a YV12 or YUY2 clip, summed per cell of
// cellWidth x cellHeight luma pixels (chroma samples go to the cell of the
// luma pixels they cover).
class FrameDifference {
public:
    struct Options {
        int cellWidth = 32;
        int cellHeight = 32;
        bool chroma = false;
        bool subsample = false; // only rows 0 and 1 of every 4
        int noise = 0;          // differences at or below are ignored
        bool squared = false;
        InstructionSet instructionSet = machineInstructionSet();
    };
    FrameDifference(const VideoInfo& vi, const Options& options);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The largest possible sum of one whole cell.
    double cellMaximum() const { return cellMaximum_; }

    // Fills cells (columns x rows, row-major) and returns the luma part of the total.
    uint64_t compute(const Frame& a, const Frame& b, std::vector<uint64_t>& cells) const;

private:
    struct Pass {
        int plane;
        int rowBytes, rows;
        int cellBytes;
        int yShift;
        ByteSelection select;
        bool luma;
    };
    Options o_;
    DifferenceKernels kernels_ = differenceKernels(o_.instructionSet);
    int columns_ = 0, rows_ = 0;
    double cellMaximum_ = 1;
    std::vector<Pass> passes_;
};

} // namespace asif
