#pragma once
#include "core/clip.h"
#include "core/debug_output.h"
#include "core/instruction_set.h"
#include "core/options.h"
#include "core/thread_pool.h"
#include "filters/fieldmatch/field_cadence.h"
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/match_overrides.h"
#include "filters/fieldmatch/rebuild_kernels.h"
#include "filters/fieldmatch/weave.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace asif {

struct TelecideSettings {
    int back = 0;
    int guide = 0;
    double gthresh = 10;
    int post = 2;
    bool chroma = true;
    double vthresh = 50;
    double bthresh = 50;
    double dthresh = 7;
    bool blend = false;
    int nt = 10;
    int y0 = 0;
    int y1 = 0;
    bool hints = true;
    std::string ovr;
    bool show = false;
    bool debug = false;
    // Where repeated fields show the 3:2 cadence clearly and the metrics make
    // a close call, pairings the cadence rules out measure worse than the one
    // it calls for (grain, nearly still film); off: the metrics as measured.
    bool cadence = false;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
};

// Telecide's arguments (defined with its registration).
const OptionTable<TelecideSettings>& telecideOptions();

// Decomb-style field matcher: per frame it measures the pairings p, c and n
// of the kept field with the neighbouring fields, picks the best (guided by
// the pulldown pattern when asked), flags and optionally deinterlaces frames
// that stay combed, stamps Decomb hints and reports its metrics as debug lines.
class Telecide : public FilterClip {
public:
    Telecide(ClipPtr child, const TelecideSettings& settings);

    struct PairMetrics {
        int64_t match = 0; // sum of vertical deviations above nt
        int64_t fine = 0;  // sum of all vertical deviations (breaks ties of `match`)
        int vmetric = 0;   // combed samples in the worst 24x24 block
    };
    // How the field of `kept` fits the other field of a frame (top from `top`, bottom from `bottom`).
    PairMetrics measure(const Frame& top, const Frame& bottom) const;

protected:
    FramePtr frame(int n) override;

private:
    enum Match { P = 0, C = 1, N = 2 };
    struct FrameMetrics {
        std::array<PairMetrics, 3> pair; // by Match
    };
    struct Slot {
        int frame = -1;
        bool hasPrevious = false, hasOwn = false;
        PairMetrics previous, own; // p and c pairings of the frame
    };
    struct Decision {
        int frame = -1;
        Match match = C;
        bool clear = false; // c and n metrics more than 5 % apart
    };

    FrameMetrics metricsAt(int n);
    void weighByCadence(int n, FrameMetrics& m);
    Slot& slot(int n);
    Match lowestOf(const FrameMetrics& m, int n, int back) const;
    // Among candidates tied with `best`, the one that fits best when no
    // deviation is ignored as noise (so motion below nt still decides).
    Match breakTie(const FrameMetrics& m, int n, int back, Match best) const;
    bool isClear(const FrameMetrics& m) const;
    int predict(int n, int back);
    bool allowed(Match m, int n, int back) const;
    // Builds frame n's output on the thread pool, measures frame n + 1 ahead
    // there too, and meanwhile decodes frame n + 3 on the calling thread.
    FramePtr renderAndLookAhead(int n, Match match, bool combed);
    Weave weaveOf(Match match, const FramePtr& prev, const FramePtr& cur, const FramePtr& next) const;

    TelecideSettings s_;
    bool tff_;
    int cycle_ = 0;
    MatchOverrides overrides_;
    std::optional<FieldCadence> cadence_;
    std::vector<PlaneLayout> planes_;
    FieldKernels kernels_ = fieldKernels(s_.instructionSet);
    RebuildKernels rebuild_ = rebuildKernels(s_.instructionSet);
    std::vector<std::vector<uint8_t>> masks_; // sampled columns per plane
    std::vector<uint8_t> yuy2LumaMask_;       // YUY2 rows that skip chroma
    std::vector<Slot> slots_;
    std::vector<Decision> history_;
    TaskBatch workers_;
};

// Rebuilds the moving pixels of a combed picture (Decomb's postprocessing):
// a pixel is moving when it is more than dthresh brighter or darker than
// both vertical neighbours. blend: moving pixels of every row become
// (above + 2 self + below) / 4; otherwise moving pixels of the rows of the
// rebuilt field become (above + below) / 2. showMap paints them white instead.
// Works on band `band` of `bands` (see bandRows), with the filter's kernels.
void deinterlaceMoving(const RebuildKernels& k, const Weave& source, Frame& out, bool rebuildOddRows, int dthresh,
                       bool blend, bool showMap, int band = 0, int bands = 1);

} // namespace asif
