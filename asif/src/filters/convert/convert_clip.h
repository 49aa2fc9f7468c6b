#pragma once
#include "core/clip.h"
#include "core/instruction_set.h"

#include <string>

namespace asif {

// The clip converted to `pixelType` (CS_YV12, CS_YUY2, CS_BGR32, CS_BGR24);
// the clip itself when it already has that type. `function` names the caller
// in error messages; `level` caps the kernels.
ClipPtr convertClip(const std::string& function, ClipPtr clip, int32_t pixelType, const std::string& matrix,
                    bool interlaced, InstructionSet level);

} // namespace asif
