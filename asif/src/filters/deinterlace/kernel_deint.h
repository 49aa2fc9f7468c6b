#pragma once
#include "core/clip.h"
#include "core/debug_output.h"
#include "core/instruction_set.h"
#include "core/options.h"
#include "filters/deinterlace/row_kernels.h"

#include <string>
#include <string_view>

namespace asif::deint {

// KernelDeint and LeakKernelDeint: keeps the field given by `order` (1 top,
// 0 bottom) and rebuilds the other one with a vertical kernel whose
// high-pass part comes from the previous frame's rebuilt field (averaged with
// the current one when `twoway`). Samples that did not move since the previous
// frame (by at most `threshold`; 0 = rebuild all) stay woven. Frames hinted
// clean pass untouched.
struct KernelDeintOptions {
    std::string name = "KernelDeint";
    int order = 1;
    int threshold = 10;
    bool sharp = false;
    bool twoway = false;
    bool map = false;
    bool linked = false; // chroma follows the luma motion mask
    bool debug = false;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
};

// The arguments of KernelDeint or LeakKernelDeint (defined with their registration).
const OptionTable<KernelDeintOptions>& kernelDeintOptions(std::string_view name);

class KernelDeintClip : public FilterClip {
public:
    KernelDeintClip(ClipPtr child, KernelDeintOptions options);

protected:
    FramePtr frame(int n) override;

private:
    KernelDeintOptions opt_;
    RowKernels rows_ = rowKernels(opt_.instructionSet);
};

} // namespace asif::deint
