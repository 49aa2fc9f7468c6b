#include "velto/core/frame_map_keeper.h"

#include <algorithm>
#include <climits>

namespace velto {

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

bool FrameMapKeeper::SameBasis(const Basis& basis) const
{
    if (basis.distance != (project_.Distance > 0 ? project_.Distance : 1)) return false;
    if (basis.applies != project_.DecimationApplies()) return false;
    if (basis.frameCount != project_.Frames.size()) return false;
    if (project_.FrameMap.size() != basis.frameCount || project_.RevFrameMap.size() != basis.frameCount) return false;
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
    if (!basis_ || !SameBasis(*basis_) || !basis_->simpleRanges) {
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
    TFrames& frames = project_.Frames;
    std::vector<int32_t>& map = project_.FrameMap;

    // Walk from the first changed cycle until a later cycle starts with the
    // output number it had before; from there on nothing differs.
    const int32_t s0 = first / d * d;
    // With apart, ascending ranges the range in force at f is the first whose end >= f.
    size_t r = size_t(std::lower_bound(ranges.begin(), ranges.end(), s0,
                                       [](const auto& range, int32_t f) { return range.second < f; }) -
                      ranges.begin());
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
        ++output;
        bool dropped = frames[size_t(f)].Decimate;
        if (!dropped && f % d == 0 && f < ns) {
            const int64_t cycleEnd = int64_t(f) + d - 1;
            dropped = true;
            if (cycleEnd <= lastFrame) {
                for (int32_t g = f; g <= int32_t(cycleEnd); ++g) {
                    if (frames[size_t(g)].Decimate) {
                        dropped = false;
                        break;
                    }
                }
            }
        }
        if (dropped) --output;
    }
    // Output numbers map back to the lowest source frame that has them.
    int32_t low = s0;
    while (low > 0 && map[size_t(low) - 1] == map[size_t(s0)]) --low;
    for (int32_t g = f; g >= low; --g) {
        const int32_t o = map[size_t(g)];
        if (o >= 0 && o < int32_t(map.size())) project_.RevFrameMap[size_t(o)] = g;
    }
}

} // namespace velto
