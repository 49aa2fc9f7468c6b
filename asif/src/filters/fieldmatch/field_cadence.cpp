#include "filters/fieldmatch/field_cadence.h"

#include "filters/decimate/difference_kernels.h"

#include <algorithm>
#include <limits>

namespace asif {

namespace {
constexpr int kCycle = 5;
// The phase's repeats must add up to less than half of what any other
// phase's do. Coding noise keeps the repeats of an MPEG-2 from being exact.
constexpr int64_t kStandOut = 2;
} // namespace

const FieldCadence::Changes& FieldCadence::changesOf(int f)
{
    auto it = changes_.find(f);
    if (it != changes_.end()) return it->second;
    FramePtr cur = clip_->getFrame(f), prev = clip_->getFrame(f - 1);
    const int bytes = cur->rowSize(0), rows = cur->height(0);
    const ByteSelection luma = isYUY2(clip_->vi()) ? ByteSelection::Even : ByteSelection::All;
    Changes c;
    uint64_t sums[2] = {0, 0}; // top, bottom
    for (int y = 0; y < rows; ++y) {
        uint64_t sum = 0;
        kernels_.sadRowCells(cur->read(0) + ptrdiff_t(y) * cur->pitch(0), prev->read(0) + ptrdiff_t(y) * prev->pitch(0),
                             bytes, bytes, luma, &sum);
        sums[y & 1] += sum;
    }
    c.first = int64_t(tff_ ? sums[0] : sums[1]);
    c.second = int64_t(tff_ ? sums[1] : sums[0]);
    return changes_.emplace(f, c).first->second;
}

int FieldCadence::phaseAt(int n)
{
    // Two cycles around n, moved inside the clip at its ends.
    const int lastFrame = clip_->vi().num_frames - 1;
    if (lastFrame < 2 * kCycle) return -1;
    const int first = std::clamp(n - 4, 1, lastFrame - 2 * kCycle + 1), last = first + 2 * kCycle - 1;
    // What the fields that each phase calls repeats differ from the previous frame's.
    int64_t sums[kCycle] = {};
    for (int f = first; f <= last; ++f) {
        const Changes& c = changesOf(f);
        sums[f % kCycle] += c.first;
        sums[(f + kCycle - 2) % kCycle] += c.second;
    }
    const int best = int(std::min_element(sums, sums + kCycle) - sums);
    int64_t others = std::numeric_limits<int64_t>::max();
    for (int phase = 0; phase < kCycle; ++phase)
        if (phase != best) others = std::min(others, sums[phase]);
    if (others > 0 && sums[best] * kStandOut < others) return best;
    return -1;
}

namespace {
// 0 at a frame whose first field repeats the previous frame's.
int positionInCycle(int n, int phase) { return ((n - phase) % kCycle + kCycle) % kCycle; }
} // namespace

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

void FieldCadence::forgetBefore(int f) { changes_.erase(changes_.begin(), changes_.lower_bound(f)); }

} // namespace asif
