#pragma once
#include "core/clip.h"
#include "core/debug_output.h"
#include "core/instruction_set.h"
#include "core/options.h"
#include "filters/deinterlace/row_kernels.h"

namespace asif::deint {

// TDeint: motion-adaptive deinterlacing. A sample of the rebuilt field is
// static when the two nearest fields of its own parity and the kept field's
// samples above and below (against the previous and next frames) differ by at
// most mthreshL (luma) or mthreshC (chroma); static samples stay woven, moving
// ones are interpolated by `type`: 0 cubic, 1 modified ELA, 2 kernel, 3
// modified ELA-2, 4 blend, 5 bi-directional blend. With `hints`, frames
// hinted clean pass untouched; with `clip2`, the pixels come from clip2's
// frames while hints and pass-through frames come from the input.
struct TDeintOptions {
    int mode = 0;   // 0 same rate, 1 double rate
    int order = -1; // -1 from parity, 0 BFF, 1 TFF
    int field = -1; // -1 same as order, 0 keep bottom, 1 keep top
    int mthreshL = 6;
    int mthreshC = 6;
    int type = 2;
    bool sharp = true;
    bool hints = false;
    ClipPtr clip2;
    bool full = true;
    int cthresh = 6;
    bool chroma = false;
    int mi = 64;
    int blockx = 16;
    int blocky = 16;
    int map = 0; // non-zero paints the motion mask
    bool debug = false;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
};

// TDeint's arguments (defined with its registration).
const OptionTable<TDeintOptions>& tdeintOptions();

class TDeintClip : public FilterClip {
public:
    TDeintClip(ClipPtr child, TDeintOptions options);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override { return child_->getParity(opt_.mode == 1 ? n / 2 : n); }

private:
    FramePtr deinterlace(int n, bool keepTop, bool tff);

    TDeintOptions opt_;
    RowKernels rows_ = rowKernels(opt_.instructionSet);
    ClipPtr source_; // clip2 or the input
};

} // namespace asif::deint
