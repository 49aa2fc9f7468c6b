#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velto {

// Keeps FrameMap and RevFrameMap current while the editor's commands change
// decimation marks and no-decimate ranges. A full UpdateFrameMap walks the
// whole clip; after a change of a few marks only their cycles are walked
// again, with the same result. A changed no-decimate range shifts the output
// numbers after it by a constant, which is added without walking again.
class FrameMapKeeper : public FrameMapUpdater {
public:
    explicit FrameMapKeeper(Project& project) : project_(project) {}

    // Recomputes both maps (UpdateFrameMap) and remembers what they rest on.
    void Update();

    // The Decimate marks of some frames in first..last changed and nothing
    // else did: brings the maps up to date. Falls back to Update when the maps
    // may rest on other settings (cycle length, decimation switch, no-decimate
    // ranges, frame count) than those of the last Update.
    void MarksChanged(int32_t first, int32_t last);

    // The no-decimate ranges, and maybe some Decimate marks, changed within
    // first..last and nothing else did. Falls back to Update as MarksChanged
    // does, and also when the ranges differ from those of the last update
    // outside first..last.
    void NoDecimateChanged(int32_t first, int32_t last) override;

private:
    struct Basis {
        int32_t distance = 0;
        bool applies = false;
        size_t frameCount = 0;
        std::vector<std::pair<int32_t, int32_t>> noDecimate;
        bool simpleRanges = false; // ascending, apart, each start <= end
    };
    Basis CurrentBasis() const;
    // Same cycle length, decimation switch and frame count, maps sized to it.
    bool SameSettings(const Basis& basis) const;
    // SameSettings and the same no-decimate ranges.
    bool SameBasis(const Basis& basis) const;
    // Whether frame f is dropped, with ns the start of the no-decimate range in force.
    bool Dropped(int32_t f, int32_t ns) const;
    // Numbers frames from..to by the walk's rules, `output` being the number
    // of `from`; returns the number after `to`.
    int32_t Walk(int32_t from, int32_t to, int32_t output);
    // The last frame's number is lowered by one when it starts a cycle.
    void CorrectLastFrame();
    // RevFrameMap for the numbers above `above` that frames from..to carry.
    void MapBack(int32_t from, int32_t to, int32_t above);

    Project& project_;
    std::optional<Basis> basis_;
};

} // namespace velto
