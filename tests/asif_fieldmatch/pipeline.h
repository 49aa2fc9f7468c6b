#pragma once
#include "core/clip.h"
#include "telecine_truth.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fieldmatch_test {

// Project match codes: 0 = n, 1 = c, 2 = p. Top and bottom source frames of
// match m at frame i for the field order (the field-hint file's table, no clamping).
std::pair<int, int> fieldsOfMatch(int match, int i, bool tff);

// Writes a field-hint file the way the editor does: "top,bottom,+|-" per frame.
void writeFieldHintFile(const std::string& path, const std::vector<int>& matches, const std::vector<bool>& postprocess,
                        bool tff);

// A path for a scratch file of this test.
std::string scratchPath(const std::string& name);

// Same pictures, ignoring the hint bits (bit 0 of the first 64 bytes of the first luma row).
bool samePicture(const asif::Frame& a, const asif::Frame& b);

// A clip of the given frames of another (in memory).
asif::ClipPtr selectFrames(asif::ClipPtr clip, const std::vector<int>& frames);
std::vector<int> spliceRanges(const std::vector<std::pair<int, int>>& ranges);

// Partly telecined material: frames [0, cut) of the telecined clip, then
// interlaced video whose fields are all different moments (top and bottom of
// source frames 2k and 2k+1), then the telecined frames from `cut` on.
struct Hybrid {
    asif::ClipPtr clip;
    int videoFirst = 0, videoEnd = 0; // the video frames
};
Hybrid hybridClip(asif::ClipPtr telecined, asif::ClipPtr source, int cut);

// The pattern-break clip: pieces of a 50-frame telecined clip spliced at
// other phases. The splices cut away the partner fields of the frames next
// to them, and frame 33 stands alone between two splices, so no weave of its
// neighbours makes it whole.
inline const std::vector<std::pair<int, int>> kSplicePieces = {{0, 17}, {23, 37}, {43, 43}, {47, 49}};
inline const std::vector<int> kSpliceAt = {18, 33, 34}; // first frame after each splice
// The raw fixture name of that clip made from a telecined fixture.
std::string splicedFixtureName(const std::string& telecinedRaw);

// Writes the frames of a raw yuv420p file listed in `frames` to a new raw fixture (cached by name).
std::string spliceRawFixture(const std::string& raw, int width, int height, const std::vector<int>& frames,
                             const std::string& name);

// YV12 -> YUY2 keeping every field's chroma within that field.
asif::ClipPtr toYUY2(asif::ClipPtr yv12);

// What a field matcher chose for a frame: the woven fields and its combed verdict.
struct Verdict {
    int top = 0;
    int bottom = 0;
    bool combed = false;
};

struct Evaluation {
    std::vector<int> wrongMatch;   // a clean weave was possible, the chosen one is not clean
    std::vector<int> missedCombed; // no clean weave possible, not flagged
    std::vector<int> falseCombed;  // chosen weave clean, flagged anyway
    std::vector<int> stillCombed;  // no clean weave possible (whatever was chosen)
    size_t errors() const { return wrongMatch.size() + missedCombed.size() + falseCombed.size(); }
};

// allowed(i) lists the (top, bottom) weaves the matcher could pick at frame i.
Evaluation evaluate(const FieldSources& truth, const std::vector<Verdict>& verdicts,
                    const std::function<std::vector<std::pair<int, int>>(int)>& allowed);

std::string describe(const Evaluation& e);

// Expects no missed combing and at most perJoin wrong matches or false flags
// per join, each within three frames of one.
void expectErrorsOnlyNear(const Evaluation& e, const std::vector<int>& joins, size_t perJoin);

} // namespace fieldmatch_test
