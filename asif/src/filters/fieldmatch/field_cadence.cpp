#include "filters/fieldmatch/field_cadence.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace asif {

namespace {
constexpr int kCycle = 5;
// The phase's repeats must add up to less than four fifths of what any other
// phase's do, and be the least in each of the two cycles. Coding noise keeps
// the repeats of an MPEG-2 from being exact.
constexpr int64_t kStandOutNum = 5, kStandOutDen = 4;
// Fields are compared by the sums of blocks of kBlock x kBlock samples: grain
// and the coding noise on it average out, while the picture's changes stay.
constexpr int kBlock = 8;
static_assert(kBlock == 8, "the block sum kernels add blocks of 8 samples");
// A field that changes more than this many times the median change of the
// window starts a new scene.
constexpr int64_t kCutFactor = 4;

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

int FieldCadence::windowStart(int n) const
{
    return std::clamp(n - 4, 1, clip_->vi().num_frames - 2 * kCycle);
}

bool FieldCadence::continuousAt(int n)
{
    if (clip_->vi().num_frames <= 2 * kCycle) return false;
    const int first = windowStart(n);
    std::vector<int64_t> changes;
    for (int f = first; f < first + 2 * kCycle; ++f) changes.insert(changes.end(), {changesOf(f).first, changesOf(f).second});
    std::nth_element(changes.begin(), changes.begin() + kCycle * 2, changes.end());
    const int64_t typical = changes[size_t(kCycle) * 2];
    return std::none_of(changes.begin(), changes.end(), [&](int64_t c) { return c > kCutFactor * typical; });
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
    if (!continuousAt(n)) return -1;
    const int before = nearest(-kCycle);
    return before >= 0 && before == nearest(kCycle) ? before : -1;
}

int FieldCadence::windowPhase(int n)
{
    // Two cycles around n, moved inside the clip at its ends.
    if (clip_->vi().num_frames <= 2 * kCycle) return -1;
    const int first = windowStart(n);
    // What the fields that each phase calls repeats differ from the previous
    // frame's, over each cycle.
    int64_t halves[2][kCycle] = {};
    for (int f = first; f < first + 2 * kCycle; ++f) {
        const Changes& c = changesOf(f);
        int64_t* sums = halves[(f - first) / kCycle];
        sums[f % kCycle] += c.first;
        sums[(f + kCycle - 2) % kCycle] += c.second;
    }
    int64_t sums[kCycle];
    for (int phase = 0; phase < kCycle; ++phase) sums[phase] = halves[0][phase] + halves[1][phase];
    const int best = int(std::min_element(sums, sums + kCycle) - sums);
    // A cut inside the window leaves the two cycles disagreeing.
    for (const int64_t* half : halves)
        if (std::min_element(half, half + kCycle) - half != best) return -1;
    int64_t others = std::numeric_limits<int64_t>::max();
    for (int phase = 0; phase < kCycle; ++phase)
        if (phase != best) others = std::min(others, sums[phase]);
    if (others == 0 || sums[best] * kStandOutNum >= others * kStandOutDen) return -1;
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
    blockSums_.erase(blockSums_.begin(), blockSums_.lower_bound(f - 3 * kCycle - 1));
}

} // namespace asif
