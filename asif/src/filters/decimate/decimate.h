#pragma once
#include "core/clip.h"
#include "core/debug_output.h"
#include "core/instruction_set.h"
#include "core/options.h"
#include "core/thread_pool.h"
#include "filters/decimate/frame_difference.h"

#include <string>
#include <vector>

namespace asif {

struct DecimateSettings {
    int cycle = 5;
    int mode = 0;
    double threshold = 0;
    double threshold2 = 3.0;
    int quality = 2;
    std::string ovr;
    bool show = false;
    bool debug = false;
    // Among frames as alike as coding noise allows, drop the one that repeats
    // a field of its predecessor exactly (false: the lowest metric alone).
    bool repeats = true;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
};

// Decimate's arguments (defined with its registration).
const OptionTable<DecimateSettings>& decimateOptions();

// Decomb-style decimation: in every cycle of `cycle` frames the frame most
// like its predecessor is dropped (modes 0, 2, 3) or blended with its
// successor (mode 1). The difference metric of a frame is its largest 32x32
// block difference to the previous frame, in percent of the block maximum.
// Where coding noise leaves several frames of a cycle about as alike as the
// repeat (a held picture), the frame that repeats a field of its predecessor
// exactly - the field matcher's repeat - goes (modes 0, 1 and 3; option
// `repeats`).
class Decimate : public FilterClip {
public:
    Decimate(ClipPtr child, const DecimateSettings& settings);

    // Metric of input frame f in percent (frame 0: 0).
    double metric(int f);
    // Input frame dropped (or blended in mode 1) in cycle c.
    int droppedIn(int c);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override;

private:
    int cycleStart(int c) const { return c * s_.cycle; }
    int cycleEnd(int c) const; // exclusive
    void ensureMetrics(int first, int last);
    int decide(int c);
    int lowestIn(int first, int end) const;
    // `drop`, or a frame of the cycle that repeats a field exactly and differs nearly as little.
    int preferFieldRepeat(int drop, int first, int end) const;
    bool isVideoCycle(int c);
    int inputOf(int n);

    DecimateSettings s_;
    int inputFrames_;
    FrameDifference difference_;
    std::vector<double> metrics_;
    std::vector<char> known_, printed_;
    std::vector<char> repeatsField_; // one field of frame f equals frame f - 1's
    std::vector<int> dropped_;  // per cycle, -1 when not decided
    std::vector<int> override_; // per cycle, -1 when none
    TaskBatch workers_;
};

// Per-sample blend (weightB / 4 of b, the rest of a), rounded.
FramePtr blendFrames(const Frame& a, const Frame& b, int weightB);

} // namespace asif
