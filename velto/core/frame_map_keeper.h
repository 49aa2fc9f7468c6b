#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velto {

// Keeps FrameMap and RevFrameMap current while the editor's commands change
// decimation marks. A full UpdateFrameMap walks the whole clip; after a change
// of a few marks only their cycles are walked again, with the same result.
class FrameMapKeeper {
public:
    explicit FrameMapKeeper(Project& project) : project_(project) {}

    // Recomputes both maps (UpdateFrameMap) and remembers what they rest on.
    void Update();

    // The Decimate marks of some frames in first..last changed and nothing
    // else did: brings the maps up to date. Falls back to Update when the maps
    // may rest on other settings (cycle length, decimation switch, no-decimate
    // ranges, frame count) than those of the last Update.
    void MarksChanged(int32_t first, int32_t last);

private:
    struct Basis {
        int32_t distance = 0;
        bool applies = false;
        size_t frameCount = 0;
        std::vector<std::pair<int32_t, int32_t>> noDecimate;
        bool simpleRanges = false; // ascending, apart, each start <= end
    };
    Basis CurrentBasis() const;
    bool SameBasis(const Basis& basis) const;

    Project& project_;
    std::optional<Basis> basis_;
};

} // namespace velto
