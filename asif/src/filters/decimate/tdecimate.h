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

struct TDecimateSettings {
    int mode = 0;
    int cycleR = 1;
    int cycle = 5;
    double dupThresh = 1.1;
    int hybrid = 0;
    std::string ovr;
    std::string output;
    int nt = 0;
    int blockx = 32;
    int blocky = 32;
    bool debug = false;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
    bool display = false;
    bool chroma = true;
    bool ssd = false;
};

// TDecimate's arguments (defined with its registration), including the
// classic ones accepted and ignored.
const OptionTable<TDecimateSettings>& tdecimateOptions();

// TIVTC-style decimation: drops cycleR frames of every cycle (mode 0: the
// ones most like their predecessors; mode 1: from the longest runs of
// duplicates). The difference of a frame to its predecessor is the largest
// sum over half-overlapping blockx x blocky windows; `output` receives every
// input frame's difference and scene-change metric.
class TDecimate : public FilterClip {
public:
    TDecimate(ClipPtr child, const TDecimateSettings& settings);
    ~TDecimate() override;

    struct Metrics {
        int64_t difference = 0; // largest window sum
        int64_t scene = 0;      // whole-frame luma difference
    };
    Metrics metricsOf(int f);
    // Difference in percent of the largest possible window sum.
    double percent(int64_t difference) const { return 100.0 * double(difference) / windowMaximum_; }
    // Input frames kept in cycle c, ascending.
    const std::vector<int>& keptIn(int c);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override;

private:
    int cycleStart(int c) const { return c * s_.cycle; }
    int cycleEnd(int c) const { return std::min(cycleStart(c) + s_.cycle, inputFrames_); }
    int dropsIn(int c) const;
    void ensureMetrics(int first, int last);
    Metrics measure(const Frame& frame, const Frame& previous) const;
    std::vector<int> decide(int c);
    bool writeOutput(); // false when the file could not be written
    int inputOf(int n);

    TDecimateSettings s_;
    int inputFrames_;
    int keptPerCycle_;
    FrameDifference difference_;
    double windowMaximum_;
    std::vector<Metrics> metrics_;
    std::vector<char> known_;
    std::vector<signed char> override_; // per frame: -1 none, 0 drop, 1 keep
    std::vector<std::vector<int>> kept_;
    std::vector<char> decided_;
    bool outputDirty_ = false;
    TaskBatch workers_;
};

} // namespace asif
