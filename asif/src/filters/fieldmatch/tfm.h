#pragma once
#include "core/clip.h"
#include "core/debug_output.h"
#include "core/instruction_set.h"
#include "core/options.h"
#include "core/thread_pool.h"
#include "filters/fieldmatch/field_cadence.h"
#include "filters/fieldmatch/match_overrides.h"
#include "filters/fieldmatch/rebuild_kernels.h"
#include "filters/fieldmatch/weave_tester.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace asif {

struct TfmSettings {
    int order = -1;
    int field = -1;
    int mode = 1;
    int pp = 6;
    std::string ovr;
    std::string input;
    std::string output;
    bool debug = false;
    DebugOutput debugOutput; // the building environment's
    InstructionSet instructionSet = machineInstructionSet(); // the building environment's, for the kernels
    bool display = false;
    int slow = 1;
    bool mChroma = true;
    int cthresh = 9;
    int mi = 80;
    bool chroma = false;
    int blockx = 16;
    int blocky = 16;
    int y0 = 0;
    int y1 = 0;
    int mthresh = 5;
    ClipPtr clip2;
    std::string d2v; // a DGIndex project: only its presence is checked
    int micout = 0;
    int micmatching = 1;
    bool hint = true;
    int metric = 0;
    // Close calls between weaves follow the 3:2 cadence that repeated fields
    // show (nearly still film, grain); off: the fit alone decides.
    bool cadence = true;
};

// TFM's arguments (defined with its registration).
const OptionTable<TfmSettings>& tfmOptions();

// Refuses the original's mode 7, which this matcher lacks, by name (checked
// before the range, whose error names 0 to 6).
void checkModeSupported(int mode);

// TIVTC-style field matcher. Matches are named relative to the kept field
// (`field`): p, c, n keep it from the current frame and take the other field
// from the previous, current or next frame; b and u keep the other field and
// take `field` from the previous or next frame. Combing is judged by the
// combed-sample count (MIC) of the worst window.
class TFM : public FilterClip {
public:
    enum Match { P = 0, C = 1, N = 2, B = 3, U = 4 };

    TFM(ClipPtr child, const TfmSettings& settings);
    ~TFM() override;

protected:
    FramePtr frame(int n) override;

private:
    struct Candidate {
        bool known = false;
        int64_t metric = 0; // how badly the other field fits the kept one
        int64_t fine = 0;   // the same with nothing ignored as noise (breaks ties)
        int mic = 0;
    };
    using Candidates = std::array<Candidate, 5>;
    // Fits within this ratio of each other differ by coding noise only.
    static constexpr int64_t kAlikeNum = 33, kAlikeDen = 32;
    static bool fitsAlike(const Candidate& a, const Candidate& b);
    struct Record {
        Match match = C;
        bool combed = false;
        std::array<int, 5> mics{-1, -1, -1, -1, -1};
    };
    using WeaveKey = std::pair<int, int>; // top and bottom source frames
    static constexpr int kBands = 2;      // row bands per weave or picture, one per thread

    std::pair<int, int> fieldsOf(Match m, int n) const; // top and bottom source frames
    // Measures the wanted candidates not known yet; with decodeAhead set, the
    // calling thread requests that frame while the thread pool measures.
    void ensure(int n, Candidates& c, const std::vector<Match>& wanted, int decodeAhead = -1);
    // Weaves of frame n's candidates that are not measured yet.
    std::vector<WeaveKey> missingWeaves(int n, const std::vector<Match>& wanted, const Candidates* known) const;
    // Mode letters name the matches of a kept field that comes first in time;
    // with the second field kept, each stands for the candidate of the same
    // weave (p is b, n is u and back), so that either field restores the film.
    Match sameWeave(Match letter) const;
    std::vector<Match> sameWeaves(std::initializer_list<Match> letters) const;
    // The matches the mode may choose between.
    std::vector<Match> modeMatches() const;
    // What every frame measures before deciding.
    std::vector<Match> firstCandidates() const;
    Match decide(int n, Candidates& c);
    // Among the candidates of `set` tied with `best`, the one whose other
    // field fits best when no difference is ignored as noise.
    static Match breakTie(const Candidates& c, const std::vector<Match>& set, Match best);
    Match escalate(int n, Candidates& c, Match current, std::initializer_list<Match> letters);
    // The cadence's match instead of `current` when it fits nearly as well.
    Match followCadence(int n, Candidates& c, Match current);
    bool combed(const Candidate& c) const { return c.mic > s_.mi; }
    // Builds frame n's output on the thread pool, measures frame n + 1's
    // first candidates there too, and meanwhile decodes frame n + 3 here.
    FramePtr renderAndLookAhead(int n, Match m, bool combed);
    void storeWeaves(const std::vector<WeaveKey>& keys, std::vector<WeaveTester::Partial>& parts);
    // One band of the weave `key` of frames held in `frames`, measuring the fit
    // of only the fields some candidate reads.
    WeaveTester::Partial testWeave(const WeaveKey& key, const std::map<int, FramePtr>& frames, int band) const;
    void readInputFile();
    bool writeOutput(); // false when the file could not be written

    TfmSettings s_;
    bool tff_;
    bool keptTop_;
    WeaveTester tester_;
    std::optional<FieldCadence> cadence_;
    MatchOverrides overrides_;
    std::map<int, std::pair<Match, int>> inputMatches_; // from `input`: match and combed (-1 unknown)
    std::map<WeaveKey, WeaveTester::Result> weaves_;
    std::map<int, Record> records_;
    bool outputDirty_ = false;
    RebuildKernels rebuild_ = rebuildKernels(s_.instructionSet);
    TaskBatch workers_;
};

} // namespace asif
