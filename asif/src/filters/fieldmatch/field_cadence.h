#pragma once
#include "core/clip.h"
#include "filters/fieldmatch/block_sum_kernels.h"

#include <cstdint>
#include <map>
#include <vector>

namespace asif {

// The 3:2 pulldown phase that repeated fields show. Telecined film repeats
// one field of each parity in every five frames: the first field (in time)
// of frame k equals frame k - 1's and the second field of frame k + 2 equals
// frame k + 1's. Where these repeats stand out clearly from every other field
// change around a frame, they give the phase k mod 5 and with it which fields
// belong to the same film frame, however little the picture moves. Fields
// are compared by their means over small blocks, so that grain and the
// coding noise on it average out.
class FieldCadence {
public:
    FieldCadence(ClipPtr clip, bool tff, InstructionSet level)
        : clip_(std::move(clip)), tff_(tff), blockSumRows_(bestBlockSumRows(level))
    {
    }

    // k mod 5 when the ten frames around n (n - 4 .. n + 5 inside the clip)
    // show the repeats clearly, or else the windows one or two cycles before
    // and after show the same phase and no cut lies between, or else, next
    // to a cut, a window wholly on n's side of it shows one; else -1.
    int phaseAt(int n);
    // True when no field of that window changes far more than its fields
    // change typically (a cut): the film runs on through n, and the phase
    // holds however the weaves measure under grain or coding noise.
    bool continuousAt(int n);
    // The frame (n - 1, n or n + 1) whose other field belongs with frame n's
    // first field (firstKept) or second field under that phase.
    static int partnerOf(int n, int phase, bool firstKept);
    // Which of the pairings p (first field with the previous frame's second),
    // c (the frame's own) and n (second field with the next frame's first)
    // make a film frame of frame n under that phase.
    struct Fits {
        bool p, c, n;
    };
    static Fits fitsOf(int n, int phase);
    // Reads frame f's fields ahead of phaseAt(f - 5) asking for them.
    void prepare(int f) { blockSumsOf(f); }
    // Frames before `f` are not asked for again.
    void forgetBefore(int f);

private:
    struct Changes {
        int64_t first = 0, second = 0; // luma difference of each field to the previous frame's
        int64_t between = 0;            // luma difference between the frame's own two fields
    };
    const Changes& changesOf(int f);
    int windowStart(int n) const; // first frame of the two cycles around n
    bool isCut(int64_t change, int64_t typical) const;
    int windowPhase(int n);       // the phase those two cycles show clearly, or -1
    int phaseOfWindow(int first); // the same for the window starting at `first`, measured
    // The window's field changes (first fields at even positions) summed over
    // the blocks where the picture moves.
    std::vector<int64_t> movingChanges(int first);
    // Positions (2f first field, 2f + 1 second field of frame f) of the fields
    // around n that change far more than the others: cuts.
    std::vector<int> cutsNear(int n);
    // The phase that frame n's own scene shows up to a cut beside n, or -1.
    int phaseBesideCut(int n);
    const std::vector<int32_t>& blockSumsOf(int f);

    ClipPtr clip_;
    bool tff_;
    BlockSumRows blockSumRows_;
    std::map<int, Changes> changes_;
    std::map<int, std::vector<int32_t>> blockSums_;
    std::map<int, int> windowPhases_; // by first frame of the window
};

} // namespace asif
