/*
 * Adds freeze ranges to a project while keeping its own index of the ranges already present, so
 * that each check is a lookup instead of a scan. The constructor indexes the project's existing
 * ranges. Add tests a candidate against the index, adds it to the project and indexes it in turn.
 */
#include "velto/core/freeze_range_adder.h"

#include <iterator>

namespace velto {

FreezeRangeAdder::FreezeRangeAdder(Project& project) : project_(project)
{
    for (const auto& item : project.Freeze) Index(item.object->FStartFrame, item.object->FEndFrame, item.object->FFrom);
}

bool FreezeRangeAdder::Covers(int64_t first, int64_t last) const
{
    if (first > last) return false;
    // The piece starting at or before first covers it if its end reaches first; otherwise a later
    // piece must start no later than last.
    auto next = covered_.upper_bound(first); // first piece starting after `first`
    if (next != covered_.begin() && std::prev(next)->second >= first) return true;
    return next != covered_.end() && next->first <= last;
}

void FreezeRangeAdder::Index(int32_t start, int32_t end, int32_t replacement)
{
    replacements_.insert(replacement);
    if (end < start) {
        reversed_.emplace_back(start, end); // covers no frame, yet the overlap test can meet it
        return;
    }
    int64_t first = start, last = end;
    auto it = covered_.upper_bound(first);
    // A piece ending just before start is merged as well; for example, pieces 3..5 and then 6..8
    // become 3..8.
    if (it != covered_.begin() && std::prev(it)->second >= first - 1) --it;
    while (it != covered_.end() && it->first <= last + 1) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = covered_.erase(it);
    }
    covered_.emplace(first, last);
}

bool FreezeRangeAdder::Add(int32_t start, int32_t end, int32_t replacement)
{
    if (end < start) return false;
    // A one-frame range that would replace itself is refused.
    if (start == end && end == replacement) return false;
    if (end > project_.LastFrame() || start < 0) return false;
    // Refused when the replacement frame lies in an existing range, or when the new range meets
    // one.
    if (Covers(replacement, replacement) || Covers(start, end)) return false;
    // Reversed ranges are absent from covered_, so they are tested one by one for overlap.
    for (const auto& [otherStart, otherEnd] : reversed_)
        if (otherStart <= end && start <= otherEnd) return false;
    auto from = replacements_.lower_bound(start);
    // Refused when any existing replacement frame falls within start..end.
    if (from != replacements_.end() && *from <= end) return false;
    project_.AddFreezeFrame(start, end, replacement, true);
    Index(start, end, replacement);
    return true;
}

} // namespace velto
