#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velto {

// Adds many freeze ranges with the checks of AddFreezeFrame, each answered
// from an index of the ranges present instead of a walk over all of them.
// The project's freeze list must not change by other means while it is used.
class FreezeRangeAdder {
public:
    explicit FreezeRangeAdder(Project& project);

    // As AddFreezeFrame(start, end, replacement) without force.
    bool Add(int32_t start, int32_t end, int32_t replacement);

private:
    bool Covers(int64_t first, int64_t last) const; // any range meets first..last
    void Index(int32_t start, int32_t end, int32_t replacement);

    Project& project_;
    std::map<int64_t, int64_t> covered_; // the union of all ranges: disjoint start -> end
    std::multiset<int32_t> replacements_;
    std::vector<std::pair<int32_t, int32_t>> reversed_; // ranges read with end < start
};

} // namespace velto
