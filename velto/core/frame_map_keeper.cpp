#include "velto/core/frame_map_keeper.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace velto {

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The parts of the ranges that lie outside first..last.
Ranges PartsOutside(const Ranges& ranges, int32_t first, int32_t last)
{
    Ranges parts;
    for (const auto& [start, end] : ranges) {
        if (start < first) parts.emplace_back(start, std::min(end, first - 1));
        if (end > last) parts.emplace_back(int32_t(std::max<int64_t>(start, int64_t(last) + 1)), end);
    }
    return parts;
}

// With apart, ascending ranges the range in force at f is the first whose end >= f.
size_t RangeInForce(const Ranges& ranges, int32_t f)
{
    return size_t(std::lower_bound(ranges.begin(), ranges.end(), f,
                                   [](const auto& range, int32_t frame) { return range.second < frame; }) -
                  ranges.begin());
}

} // namespace

FrameMapKeeper::Basis FrameMapKeeper::CurrentBasis() const
{
    Basis basis;
    basis.distance = project_.Distance > 0 ? project_.Distance : 1;
    basis.applies = project_.DecimationApplies();
    basis.frameCount = project_.Frames.size();
    basis.noDecimate.reserve(size_t(project_.NoDecimate.Count()));
    for (const auto& item : project_.NoDecimate)
        basis.noDecimate.emplace_back(item.object->FStartFrame, item.object->FEndFrame);
    basis.simpleRanges = true;
    for (size_t i = 0; i < basis.noDecimate.size(); ++i) {
        const auto& [start, end] = basis.noDecimate[i];
        if (start < 0 || start > end || (i > 0 && start <= basis.noDecimate[i - 1].second)) {
            basis.simpleRanges = false;
            break;
        }
    }
    return basis;
}

bool FrameMapKeeper::SameSettings(const Basis& basis) const
{
    if (basis.distance != (project_.Distance > 0 ? project_.Distance : 1)) return false;
    if (basis.applies != project_.DecimationApplies()) return false;
    if (basis.frameCount != project_.Frames.size()) return false;
    return project_.FrameMap.size() == basis.frameCount && project_.RevFrameMap.size() == basis.frameCount;
}

bool FrameMapKeeper::SameBasis(const Basis& basis) const
{
    if (!SameSettings(basis)) return false;
    if (basis.noDecimate.size() != size_t(project_.NoDecimate.Count())) return false;
    for (int i = 0; i < project_.NoDecimate.Count(); ++i) {
        const TDecimateInfo& range = project_.NoDecimate[i];
        if (basis.noDecimate[size_t(i)] != std::make_pair(range.FStartFrame, range.FEndFrame)) return false;
    }
    return true;
}

void FrameMapKeeper::Update()
{
    project_.UpdateFrameMap();
    basis_ = CurrentBasis();
}

void FrameMapKeeper::MarksChanged(int32_t first, int32_t last)
{
    // Timing-exact projects drop exactly their marked frames: the walk is the full one.
    if (!basis_ || !SameBasis(*basis_) || !basis_->simpleRanges || project_.ExactTiming) {
        Update();
        return;
    }
    if (!basis_->applies) return; // the maps are the identity whatever the marks
    const int32_t lastFrame = project_.LastFrame();
    first = std::max(first, 0);
    last = std::min(last, lastFrame);
    if (first > last) return;

    const int32_t d = basis_->distance;
    const auto& ranges = basis_->noDecimate;
    std::vector<int32_t>& map = project_.FrameMap;

    // Walk from the first changed cycle until a later cycle starts with the
    // output number it had before; from there on nothing differs.
    const int32_t s0 = first / d * d;
    size_t r = RangeInForce(ranges, s0);
    int32_t output = map[size_t(s0)];
    int32_t f = s0;
    for (;; ++f) {
        if (f >= lastFrame) {
            Update(); // the last frame's correction and the unmaintained tail: leave them to the full walk
            return;
        }
        if (f > last && f % d == 0) {
            if (output == map[size_t(f)]) break;
            Update();
            return;
        }
        while (r < ranges.size() && ranges[r].second < f) ++r;
        const int32_t ns = r < ranges.size() ? ranges[r].first : INT32_MAX;
        map[size_t(f)] = output;
        if (!Dropped(f, ns)) ++output;
    }
    // Output numbers map back to the lowest source frame that has them.
    int32_t low = s0;
    while (low > 0 && map[size_t(low) - 1] == map[size_t(s0)]) --low;
    for (int32_t g = f; g >= low; --g) {
        const int32_t o = map[size_t(g)];
        if (o >= 0 && o < int32_t(map.size())) project_.RevFrameMap[size_t(o)] = g;
    }
}

void FrameMapKeeper::NoDecimateChanged(int32_t first, int32_t last)
{
    Basis current = CurrentBasis();
    if (!basis_ || !SameSettings(*basis_) || !basis_->simpleRanges || !current.simpleRanges || project_.ExactTiming ||
        PartsOutside(basis_->noDecimate, first, last) != PartsOutside(current.noDecimate, first, last)) {
        Update();
        return;
    }
    basis_ = std::move(current);
    if (!basis_->applies) return; // the maps are the identity whatever the ranges
    const int32_t lastFrame = project_.LastFrame();
    first = std::max(first, 0);
    last = std::min(last, lastFrame);
    if (first > last) return;

    const int32_t d = basis_->distance;
    std::vector<int32_t>& map = project_.FrameMap;
    std::vector<int32_t>& rev = project_.RevFrameMap;
    auto topOutput = [&] { return lastFrame > 0 ? std::max(map[size_t(lastFrame) - 1], map[size_t(lastFrame)]) : 0; };
    const int32_t oldTop = topOutput();

    // Frames before the first touched cycle keep their numbers. The last
    // frame's number is lowered, so a walk never starts there.
    int32_t from = first / d * d;
    if (from == lastFrame) from = std::max(from - d, 0);
    const int32_t fromOutput = map[size_t(from)];
    const int32_t walkEnd = int32_t(std::min<int64_t>(int64_t(last / d * d) + d - 1, lastFrame));
    // When the last frame starts a cycle, the cycle before it is walked again
    // with it; the frames between are only shifted.
    const int32_t rewalkFrom = lastFrame % d == 0 ? std::max(lastFrame - d, 0) : lastFrame + 1;

    if (rewalkFrom <= walkEnd + 1) {
        Walk(from, lastFrame, fromOutput);
        CorrectLastFrame();
        MapBack(from, lastFrame, fromOutput);
    } else {
        const int32_t shiftFrom = walkEnd + 1, shiftTo = rewalkFrom - 1;
        const int32_t output = Walk(from, walkEnd, fromOutput);
        const int32_t delta = output - map[size_t(shiftFrom)];
        // Numbers first carried by the shifted frames move with them.
        const int32_t firstMoved = map[size_t(shiftFrom)] + 1, lastMoved = map[size_t(shiftTo)];
        if (delta != 0 && firstMoved <= lastMoved)
            std::memmove(&rev[size_t(firstMoved + delta)], &rev[size_t(firstMoved)],
                         size_t(lastMoved - firstMoved + 1) * sizeof(int32_t));
        if (delta != 0)
            for (int32_t* p = &map[size_t(shiftFrom)], *end = &map[size_t(shiftTo)] + 1; p != end; ++p) *p += delta;
        if (rewalkFrom <= lastFrame) {
            Walk(rewalkFrom, lastFrame, map[size_t(rewalkFrom)] + delta);
            CorrectLastFrame();
            MapBack(rewalkFrom, lastFrame, map[size_t(shiftTo)]);
        }
        MapBack(from, shiftFrom, fromOutput);
    }
    const int32_t newTop = topOutput();
    // Numbers no frame carries any more map back to 0, as after a full walk.
    if (newTop < oldTop) std::fill(rev.begin() + newTop + 1, rev.begin() + oldTop + 1, 0);
}

bool FrameMapKeeper::Dropped(int32_t f, int32_t ns) const
{
    const TFrames& frames = project_.Frames;
    if (frames[size_t(f)].Decimate) return true;
    // A cycle without a marked frame drops its first frame.
    return f % basis_->distance == 0 && f < ns && project_.CycleUnmarked(f);
}

int32_t FrameMapKeeper::Walk(int32_t from, int32_t to, int32_t output)
{
    const Ranges& ranges = basis_->noDecimate;
    std::vector<int32_t>& map = project_.FrameMap;
    size_t r = RangeInForce(ranges, from);
    for (int32_t f = from; f <= to; ++f) {
        while (r < ranges.size() && ranges[r].second < f) ++r;
        const int32_t ns = r < ranges.size() ? ranges[r].first : INT32_MAX;
        map[size_t(f)] = output;
        if (!Dropped(f, ns)) ++output;
    }
    return output;
}

void FrameMapKeeper::CorrectLastFrame()
{
    const int32_t lastFrame = project_.LastFrame();
    int32_t& number = project_.FrameMap[size_t(lastFrame)];
    if (lastFrame % basis_->distance == 0 && number > 0) --number;
}

void FrameMapKeeper::MapBack(int32_t from, int32_t to, int32_t above)
{
    // Walking down lets the lowest frame with a number win.
    for (int32_t g = to; g >= from; --g) {
        const int32_t o = project_.FrameMap[size_t(g)];
        if (o > above) project_.RevFrameMap[size_t(o)] = g;
    }
}

} // namespace velto
