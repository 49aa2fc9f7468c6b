#pragma once
#include "core/frame.h"
#include "core/instruction_set.h"
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/weave.h"

#include <array>
#include <cstdint>
#include <vector>

namespace asif {

// TFM's measurements of one weave: how combed it is (MIC: combed samples in
// the worst blockx x blocky window, windows overlapping by half) and, for each
// field, how badly that field's rows fit between the other field's rows.
//
// A sample counts as combed when it passes the combing test and so do the
// samples directly above and below it (in the other field): real combing is a
// run of alternating teeth through both fields, isolated noise is not.
class WeaveTester {
public:
    struct Options {
        int cthresh = 9;
        int metric = 0;
        bool combChroma = false; // chroma samples count as combed samples too
        bool matchChroma = true; // chroma adds to the fit measure
        int blockx = 16;
        int blocky = 16;
        int y0 = 0, y1 = 0;      // rows left out of the fit measure (inclusive, equal = none)
        int slow = 1;            // 0: every other column, 2: five-row fit
        InstructionSet instructionSet = machineInstructionSet();
    };
    struct Result {
        int mic = 0;
        std::array<int64_t, 2> deviation{}; // of the top (0) and bottom (1) field's rows
        std::array<int64_t, 2> fineDeviation{}; // the same with nothing ignored as noise (breaks ties)
    };

    WeaveTester(const VideoInfo& vi, const Options& options);

    Result test(const Weave& weave) const { return finish(testBand(weave, 0, 1)); }

    // The same split into horizontal bands that can be measured apart. Only
    // the fields `fits` names (top 0, bottom 1) have their fit measured; the
    // others' stays 0.
    struct Partial {
        std::vector<uint32_t> cells; // combed samples per cell (half a window each way)
        std::array<int64_t, 2> deviation{}, fineDeviation{};
    };
    using Fields = std::array<bool, 2>;
    Partial testBand(const Weave& weave, int band, int bands, Fields fits = {true, true}) const;
    // Adds `part` into `sum` (cells of different bands do not overlap).
    static void merge(Partial& sum, const Partial& part);
    Result finish(const Partial& whole) const;

private:
    struct PlaneJob {
        PlaneLayout layout;
        bool comb, match;
        int cellBytes;
        std::vector<uint8_t> combMask;  // 1 for columns counted as combed samples
        std::vector<uint8_t> matchMask; // 0xFF for columns in the fit measure
    };
    Options o_;
    FieldKernels kernels_ = fieldKernels(o_.instructionSet);
    int cols_ = 0, rows_ = 0;
    int cellWidth_ = 8, cellHeight_ = 8;
    std::vector<PlaneJob> jobs_;
};

} // namespace asif
