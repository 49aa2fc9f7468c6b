#include "filters/fieldmatch/field_cadence.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace asif {

namespace {
constexpr int kCycle = 5;
// The phase's repeats must add up to less than four fifths of what any other
// phase's do in each of the two cycles (and so over both). Coding noise keeps
// the repeats of an MPEG-2 from being exact.
constexpr int64_t kStandOutNum = 5, kStandOutDen = 4;
// Fields are compared by the sums of blocks of kBlock x kBlock samples: grain
// and the coding noise on it average out, while the picture's changes stay.
constexpr int kBlock = 8;
static_assert(kBlock == 8, "the block sum kernels add blocks of 8 samples");
// A field that changes more than this many times the median change of the
// window, and by more than one grey level per sample, starts a new scene (a
// small region that jumps in a still picture does not).
constexpr int64_t kCutFactor = 4;
// A block moves when its typical change exceeds twice the typical block's
// and this much (one grey level per sample of an 8x8 block). When fewer than
// one block in kMovingShareDen moves, the phase is read from all blocks.
constexpr int32_t kMovingBlockChange = 64;
constexpr size_t kMovingShareDen = 1000;

// 0 at a frame whose first field repeats the previous frame's.
int positionInCycle(int n, int phase) { return ((n - phase) % kCycle + kCycle) % kCycle; }
// The frame of each cycle whose own two fields are one film frame, and no other's.
constexpr int kOwnFramePosition = 3;
} // namespace

// Sums of blocks of kBlock samples by kBlock rows of one field, top field's
// blocks first.
const std::vector<int32_t>& FieldCadence::blockSumsOf(int f)
{
    f = std::clamp(f, 0, clip_->vi().num_frames - 1);
    auto it = blockSums_.find(f);
    if (it != blockSums_.end()) return it->second;
    FramePtr frame = clip_->getFrame(f);
    const int step = isYUY2(clip_->vi()) ? 2 : 1; // luma bytes
    const int width = frame->rowSize(0) / step, rows = frame->height(0);
    const int across = (width + kBlock - 1) / kBlock, down = ((rows + 1) / 2 + kBlock - 1) / kBlock;
    std::vector<int32_t> sums(size_t(2) * size_t(across) * size_t(down), 0);
    const ptrdiff_t pitch = frame->pitch(0);
    for (int field = 0; field < 2; ++field) {
        const int fieldRows = (rows - field + 1) / 2;
        for (int by = 0; by < down; ++by) {
            const uint8_t* first = frame->read(0) + (ptrdiff_t(field) + ptrdiff_t(2) * by * kBlock) * pitch;
            const int blockRows = std::min(kBlock, fieldRows - by * kBlock);
            if (blockRows <= 0) continue;
            blockSumRows_(first, 2 * pitch, blockRows, width, step,
                          sums.data() + (size_t(field) * size_t(down) + size_t(by)) * size_t(across));
        }
    }
    return blockSums_.emplace(f, std::move(sums)).first->second;
}

const FieldCadence::Changes& FieldCadence::changesOf(int f)
{
    auto it = changes_.find(f);
    if (it != changes_.end()) return it->second;
    const std::vector<int32_t>& cur = blockSumsOf(f);
    const std::vector<int32_t>& prev = blockSumsOf(f - 1);
    const size_t half = cur.size() / 2;
    uint64_t sums[2] = {0, 0}; // top, bottom
    for (size_t i = 0; i < cur.size(); ++i) sums[i < half ? 0 : 1] += uint64_t(std::abs(cur[i] - prev[i]));
    Changes c;
    for (size_t i = 0; i < half; ++i) c.between += std::abs(cur[i] - cur[i + half]);
    c.first = int64_t(tff_ ? sums[0] : sums[1]);
    c.second = int64_t(tff_ ? sums[1] : sums[0]);
    return changes_.emplace(f, c).first->second;
}

bool FieldCadence::isCut(int64_t change, int64_t typical) const
{
    const int64_t fieldSamples = int64_t(clip_->vi().width) * (clip_->vi().height / 2);
    return change > kCutFactor * typical && change > fieldSamples;
}

int FieldCadence::windowStart(int n) const
{
    return std::clamp(n - 4, 1, clip_->vi().num_frames - 2 * kCycle);
}

bool FieldCadence::continuousAt(int n)
{
    return clip_->vi().num_frames > 2 * kCycle && cutsNear(n).empty();
}

int FieldCadence::phaseAt(int n)
{
    const int own = windowPhase(n);
    if (own >= 0) return own;
    // Coding noise can hide the repeats of a window; without a cut the
    // film keeps the phase shown clearly a cycle or two before and after.
    auto nearest = [&](int step) {
        for (int k = 1; k <= 2; ++k) {
            const int m = n + k * step;
            if (!continuousAt(m)) return -1;
            if (const int phase = windowPhase(m); phase >= 0) return phase;
        }
        return -1;
    };
    if (!continuousAt(n)) return phaseBesideCut(n);
    const int before = nearest(-kCycle);
    return before >= 0 && before == nearest(kCycle) ? before : -1;
}

std::vector<int> FieldCadence::cutsNear(int n)
{
    std::vector<int> cuts;
    if (clip_->vi().num_frames <= 2 * kCycle) return cuts;
    const int first = windowStart(n);
    std::vector<int64_t> changes;
    for (int f = first; f < first + 2 * kCycle; ++f) changes.insert(changes.end(), {changesOf(f).first, changesOf(f).second});
    std::vector<int64_t> sorted = changes;
    std::nth_element(sorted.begin(), sorted.begin() + kCycle * 2, sorted.end());
    const int64_t typical = sorted[size_t(kCycle) * 2];
    for (size_t i = 0; i < changes.size(); ++i)
        if (isCut(changes[i], typical)) cuts.push_back(2 * first + int(i));
    return cuts;
}

int FieldCadence::phaseBesideCut(int n)
{
    // Fields in time order: 2f is frame f's first field, 2f + 1 its second.
    // A cut at position p means field p starts a new scene.
    int sceneStart = std::numeric_limits<int>::min(), sceneEnd = std::numeric_limits<int>::max();
    for (int cut : cutsNear(n)) {
        if (cut == 2 * n + 1) return -1; // frame n holds the end of one scene and the start of the next
        if (cut <= 2 * n) sceneStart = std::max(sceneStart, cut);
        else sceneEnd = std::min(sceneEnd, cut);
    }
    // The nearest window of two cycles that lies wholly in frame n's scene
    // and shows a phase clearly gives the phase up to the cut.
    for (int distance = 1; distance <= 2 * kCycle; ++distance) {
        for (int m : {n - distance, n + distance}) {
            if (m < 0 || m >= clip_->vi().num_frames) continue;
            const int first = windowStart(m);
            if (2 * first < sceneStart || 2 * (first + 2 * kCycle) > sceneEnd) continue;
            if (!continuousAt(m)) continue;
            if (const int phase = windowPhase(m); phase >= 0) return phase;
        }
    }
    return -1;
}

int FieldCadence::windowPhase(int n)
{
    // Two cycles around n, moved inside the clip at its ends.
    if (clip_->vi().num_frames <= 2 * kCycle) return -1;
    const int first = windowStart(n);
    if (auto known = windowPhases_.find(first); known != windowPhases_.end()) return known->second;
    const int phase = phaseOfWindow(first);
    windowPhases_.emplace(first, phase);
    return phase;
}

std::vector<int64_t> FieldCadence::movingChanges(int first)
{
    // Each field's block changes to the previous frame's: first fields at
    // even positions, second fields at odd ones.
    constexpr int kFields = 4 * kCycle;
    const size_t blocks = blockSumsOf(first).size() / 2;
    const size_t firstHalf = tff_ ? 0 : blocks, secondHalf = tff_ ? blocks : 0;
    std::vector<int32_t> change(size_t(kFields) * blocks);
    for (int i = 0; i < 2 * kCycle; ++i) {
        const std::vector<int32_t>& cur = blockSumsOf(first + i);
        const std::vector<int32_t>& prev = blockSumsOf(first + i - 1);
        for (size_t b = 0; b < blocks; ++b) {
            change[size_t(2 * i) * blocks + b] = std::abs(cur[firstHalf + b] - prev[firstHalf + b]);
            change[size_t(2 * i + 1) * blocks + b] = std::abs(cur[secondHalf + b] - prev[secondHalf + b]);
        }
    }
    // A block's typical change over the window; the typical block's is the
    // coding noise of a still picture. Blocks that change well beyond it
    // are where the picture moves, and only they show the film's repeats.
    std::vector<int32_t> typical(blocks), column(kFields);
    for (size_t b = 0; b < blocks; ++b) {
        for (int k = 0; k < kFields; ++k) column[size_t(k)] = change[size_t(k) * blocks + b];
        std::nth_element(column.begin(), column.begin() + kFields / 2, column.end());
        typical[b] = column[kFields / 2];
    }
    std::vector<int32_t> sorted = typical;
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(blocks / 2), sorted.end());
    const int32_t floor = 2 * sorted[blocks / 2] + kMovingBlockChange;
    std::vector<uint8_t> moving(blocks);
    size_t movingCount = 0;
    for (size_t b = 0; b < blocks; ++b) movingCount += moving[b] = typical[b] > floor;
    const bool all = movingCount * kMovingShareDen < blocks;
    std::vector<int64_t> sums(kFields, 0);
    for (int k = 0; k < kFields; ++k)
        for (size_t b = 0; b < blocks; ++b)
            if (all || moving[b]) sums[size_t(k)] += change[size_t(k) * blocks + b];
    return sums;
}

int FieldCadence::phaseOfWindow(int first)
{
    // What the fields that each phase calls repeats differ from the previous
    // frame's, over each cycle, where the picture moves.
    const std::vector<int64_t> moving = movingChanges(first);
    int64_t halves[2][kCycle] = {};
    for (int f = first; f < first + 2 * kCycle; ++f) {
        int64_t* sums = halves[(f - first) / kCycle];
        sums[f % kCycle] += moving[size_t(2 * (f - first))];
        sums[(f + kCycle - 2) % kCycle] += moving[size_t(2 * (f - first) + 1)];
    }
    int64_t sums[kCycle];
    for (int phase = 0; phase < kCycle; ++phase) sums[phase] = halves[0][phase] + halves[1][phase];
    const int best = int(std::min_element(sums, sums + kCycle) - sums);
    auto standsOut = [best](const int64_t* changes) {
        int64_t others = std::numeric_limits<int64_t>::max();
        for (int phase = 0; phase < kCycle; ++phase)
            if (phase != best) others = std::min(others, changes[phase]);
        return others > 0 && changes[best] * kStandOutNum < others * kStandOutDen;
    };
    // Each cycle must show the repeats itself: a cut or a change to video
    // inside the window leaves one cycle without them, its least change
    // wherever chance puts it.
    for (const int64_t* half : halves)
        if (!standsOut(half)) return -1;
    // Held pictures (animation drawn on twos) repeat fields the telecine did
    // not, and may look like the clearer phase. A phase whose own frames (both
    // fields one film frame) have fields far apart is not the film's.
    int64_t between[2 * kCycle];
    for (int i = 0; i < 2 * kCycle; ++i) between[i] = changesOf(first + i).between;
    std::nth_element(between, between + kCycle, between + 2 * kCycle);
    const int64_t typical = between[kCycle];
    for (int f = first; f < first + 2 * kCycle; ++f)
        if (positionInCycle(f, best) == kOwnFramePosition && changesOf(f).between > kCutFactor * typical) return -1;
    return best;
}

// Fields in time order, first and second of each frame, for film frames A B C D
// from frame k - 2: A A | B B | B C | C D | D D. Frames k and k + 1 hold two
// film frames each, frame k + 2 repeats D's first field, frame k - 1 starts B.
int FieldCadence::partnerOf(int n, int phase, bool firstKept)
{
    if (positionInCycle(n, phase) <= 1) return firstKept ? n - 1 : n + 1;
    return n;
}

FieldCadence::Fits FieldCadence::fitsOf(int n, int phase)
{
    switch (positionInCycle(n, phase)) {
    case 0:
    case 1: return {true, false, true};
    case 2: return {true, true, false};
    case 3: return {false, true, false};
    default: return {false, true, true};
    }
}

void FieldCadence::forgetBefore(int f)
{
    // phaseAt(f) may look back two cycles.
    changes_.erase(changes_.begin(), changes_.lower_bound(f - 3 * kCycle));
    windowPhases_.erase(windowPhases_.begin(), windowPhases_.lower_bound(f - 4 * kCycle));
    blockSums_.erase(blockSums_.begin(), blockSums_.lower_bound(f - 3 * kCycle - 1));
}

} // namespace asif
