/*
 * Constructors and list operations of the record classes. Preset numbers are checked against
 * 0..255 before they are narrowed into their byte fields, and custom lists own their ranges.
 */
#include "velto/core/records.h"

#include "velto/core/errors.h"

#include <algorithm>

namespace velto {

namespace {

uint8_t checkedPresetId(int32_t id)
{
    // Checked before narrowing, so 256 is refused instead of being stored as 0.
    if (id < 0 || id > 255) throw ERangeError();
    return uint8_t(id);
}

} // namespace

TSectionEntry::TSectionEntry(int32_t startFrame, int32_t preset, double time)
    : FStartFrame(startFrame), FPreset(checkedPresetId(preset)), FTime(time)
{
}

TPreset::TPreset(int32_t id, std::string chain) : FId(checkedPresetId(id)), FChain(std::move(chain)) {}

// The list takes ownership; the returned pointer stays valid until the range is deleted, replaced
// or cleared.
TCustomRange* TCustomList::Add(std::unique_ptr<TCustomRange> range)
{
    FItems.push_back(std::move(range));
    return FItems.back().get();
}

TCustomRange* TCustomList::Add(int32_t startFrame, int32_t endFrame)
{
    return Add(std::make_unique<TCustomRange>(startFrame, endFrame));
}

void TCustomList::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
}

void TCustomList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
        // Stable order keeps equal ranges in insertion order; a count-form entry (negative end)
        // sorts before an ordinary one with the same start.
        if (a->FStartFrame != b->FStartFrame) return a->FStartFrame < b->FStartFrame;
        return a->FEndFrame < b->FEndFrame;
    });
}

} // namespace velto
