#pragma once
#include "core/clip.h"
#include "core/instruction_set.h"
#include "filters/resize/resampling_kernel.h"

#include <optional>
#include <string>

namespace asif {

// The source area to scale; width/height <= 0 are margins from the right/bottom edge as in Crop.
struct SourceArea {
    double left = 0.0, top = 0.0;
    std::optional<double> width, height; // absent: the source size
};

// The clip scaled to width x height with separate horizontal and vertical passes
// (a pass that neither scales nor crops is skipped). `function` names the caller
// in error messages; `level` caps the kernels.
ClipPtr resizeClip(const std::string& function, ClipPtr clip, int width, int height, const ResamplingKernel& kernel,
                   const SourceArea& area, InstructionSet level);

} // namespace asif
