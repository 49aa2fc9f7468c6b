/*
 * Holds a clip's per-frame data and the ordered lists built on it: sections, presets, freeze
 * ranges, no-decimate ranges, custom lists and the log. Every list entry pairs a display text with
 * an owned object. Sections, freeze ranges and no-decimate ranges are kept sorted by start frame,
 * and the presets by name. FrameMap and RevFrameMap translate between source and output frame
 * numbers. They are rebuilt through NoDecimateMapsChanged whenever a no-decimate range changes,
 * unless DeferFrameMap is set. The Observer, when present, is told about list changes.
 */
#include "velto/core/project.h"

#include "common/ini.h"
#include "common/vshared.h"
#include "velto/core/errors.h"
#include "velto/core/undo_stack.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velto {

namespace {

// Only ASCII A..Z are folded to lower case; other bytes compare by their unsigned value.
int compareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 'A' && ca <= 'Z') ca = ca - 'A' + 'a';
        if (cb >= 'A' && cb <= 'Z') cb = cb - 'A' + 'a';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Rounds toward negative infinity, unlike the / operator. Example: 7 with a step of 5 gives 5, and
// -3 with a step of 5 gives -5.
int32_t floorToMultiple(int32_t value, int32_t step)
{
    int64_t q = value / step;
    if (value % step != 0 && value < 0) --q;
    return int32_t(q * step);
}

} // namespace

std::string FormatTime(double seconds)
{
    // Negative and non-finite values show as zero. Example: 3725.5 seconds rounds to 3725500 ms,
    // which gives 01:02:05.500. Hours are not limited to two digits.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    long long total = std::llround(seconds * 1000.0);
    long long ms = total % 1000;
    long long s = (total / 1000) % 60;
    long long m = (total / 60000) % 60;
    long long h = total / 3600000;
    std::string text = vshared::zeroPad(h, 2);
    text += ':';
    text += vshared::zeroPad(m, 2);
    text += ':';
    text += vshared::zeroPad(s, 2);
    text += '.';
    text += vshared::zeroPad(ms, 3);
    return text;
}

Project::Project() = default;
Project::~Project() = default;

void Project::InitFrames(int32_t frameCount)
{
    if (frameCount < 0) frameCount = 0;
    // All three arrays get the same size. The maps hold zeros until UpdateFrameMap fills them.
    Frames.assign(size_t(frameCount), TFrame{});
    FrameMap.assign(size_t(frameCount), 0);
    RevFrameMap.assign(size_t(frameCount), 0);
}

void Project::SetDefaults()
{
    Distance = 5;
    // -1 in a special slot means no preset.
    PreTelecide = PostTelecide = PreDecimate = PostDecimate = PostResize = -1;
    BicubicB = BicubicC = 1.0f / 3.0f;
    MatchPattern = "ccnnc";
    DropPattern = "kkkkd";
    PostPattern = "ooooo";
    FreezePattern = "ooooo";
    FRange = 0;
    FRangeOn = false;
    FFreezeFrame = -1;
    FSpeed = 50;
    ZoomMultiple = 1;
    Resizer = 1;
    ExactTiming = false;
}

// Everything is cleared first, then the defaults are restored. The history and the Observer come
// last, so they see a project that is already empty.
void Project::FreeProject()
{
    FFileOpen = false;
    FOriginalVideo.reset();
    FFieldClip.reset();
    Freeze.Clear();
    NoDecimate.Clear();
    CustomLists.Clear();
    Presets.Clear();
    Sections.Clear();
    ErrorLog.Clear();
    FCuts.clear();
    ProjectFileName.clear();
    UnknownHeaderLines.clear();
    UnknownSections.clear();
    Mpeg2Decoder = "DGDecode";
    FAudioFile.clear();
    FAudioDelay = 0;
    FrameMap.clear();
    Frames.clear();
    RevFrameMap.clear();
    CurrentFrame = 0;
    SetDefaults();
    if (History) History->Clear();
    if (Observer) Observer->ProjectClosed();
}

int32_t Project::GetVMetric(int32_t frame) const
{
    if (frame < 0 || frame >= FrameCount()) return 0;
    const TFrame& f = Frames[size_t(frame)];
    // Only match codes below 3 index the metric arrays; any other code, and a frame outside the
    // clip, gives 0.
    return f.Match < 3 ? f.VMetric[f.Match] : 0;
}

int32_t Project::GetMMetric(int32_t frame) const
{
    if (frame < 0 || frame >= FrameCount()) return 0;
    const TFrame& f = Frames[size_t(frame)];
    return f.Match < 3 ? f.MMetric[f.Match] : 0;
}

// ---- sections ----

bool Project::AddSection(int32_t startFrame, int32_t preset, double time)
{
    // The start is searched by bisection for the first section that does not start before it.
    // Example with starts 0, 100, 250: adding 180 inserts it at index 2. An equal start is
    // refused.
    auto entry = std::make_unique<TSectionEntry>(startFrame, preset, time);
    // Negative starts are refused too: the first section must stay at frame 0.
    if (startFrame < 0 || startFrame > LastFrame()) return false;
    int low = 0, high = Sections.Count();
    while (low < high) {
        int mid = (low + high) / 2;
        if (Sections[mid].FStartFrame < startFrame) low = mid + 1;
        else high = mid;
    }
    if (low < Sections.Count() && Sections[low].FStartFrame == startFrame) return false;
    std::string text = SectionEntryText(*entry);
    Sections.Insert(low, std::move(text), std::move(entry));
    return true;
}

void Project::DeleteSection(int index)
{
    Sections.Delete(index);
}

int Project::SectionIndexOf(int32_t frame) const
{
    int count = Sections.Count();
    if (count == 0) return -1;
    // Finds the last section starting at or before `frame`. Example with starts 0, 100, 250: frame
    // 100 gives index 1. A frame before the first start still gives 0.
    int low = 0, high = count; // first section with start > frame
    while (low < high) {
        int mid = (low + high) / 2;
        if (Sections[mid].FStartFrame <= frame) low = mid + 1;
        else high = mid;
    }
    return std::max(low - 1, 0);
}

TSectionInfo Project::SectionInfo(int32_t frame) const
{
    TSectionInfo info;
    // A frame rate of 0 or less falls back to 30 for the time values. With no sections, the whole
    // clip counts as one section with preset 0 and Index -1. NTime is the next section's stored
    // time, or the clip length in seconds.
    double fps = FFPS > 0 ? FFPS : 30;
    int index = SectionIndexOf(frame);
    if (index < 0) {
        info.StartFrame = 0;
        info.EndFrame = LastFrame();
        info.Preset = 0;
        info.Index = -1;
        info.CTime = 0;
        info.NTime = (LastFrame() + 1) / fps;
        return info;
    }
    const TSectionEntry& section = Sections[index];
    info.Index = index;
    info.StartFrame = section.FStartFrame;
    info.Preset = section.FPreset;
    info.CTime = section.FTime;
    if (index + 1 < Sections.Count()) {
        info.EndFrame = Sections[index + 1].FStartFrame - 1;
        info.NTime = Sections[index + 1].FTime;
    } else {
        info.EndFrame = LastFrame();
        info.NTime = (LastFrame() + 1) / fps;
    }
    return info;
}

std::string Project::SectionEntryText(const TSectionEntry& section) const
{
    double fps = FFPS > 0 ? FFPS : 30;
    // The text is "#", the start frame through zeroPad with 3, the start time from FormatTime, and
    // the preset's name, which is empty for a negative id.
    std::string text = "#";
    text += vshared::zeroPad(section.FStartFrame, 3);
    text += " (";
    text += FormatTime(section.FStartFrame / fps);
    text += ") ";
    text += GetPresetName(section.FPreset);
    return text;
}

void Project::UpdateSectionList()
{
    for (int i = 0; i < Sections.Count(); ++i) Sections.SetText(i, SectionEntryText(Sections[i]));
}

// ---- presets ----

TPreset* Project::AddPreset(const std::string& name, int32_t id, const std::string& body)
{
    // An id outside 0..255 asks for the lowest free id, and a prompt box reports a full list. An
    // explicit id that already exists throws EPresetError. The new preset goes before the first
    // name that compares greater, so after any equal names, and it becomes the only selected
    // entry.
    if (id < 0 || id > 255) {
        bool used[MaxPresets] = {};
        for (const auto& item : Presets) used[item.object->FId] = true;
        id = -1;
        for (int candidate = 0; candidate < MaxPresets; ++candidate) {
            if (!used[candidate]) {
                id = candidate;
                break;
            }
        }
        if (id < 0) {
            const std::string message = "No free slots. Only 256 presets allowed.";
            if (!Prompt) throw Exception(message);
            Prompt->showError(message);
            return nullptr;
        }
    } else if (GetPreset(id)) {
        throw EPresetError("Duplicate preset id");
    }
    auto preset = std::make_unique<TPreset>(id, body);
    TPreset* added = preset.get();
    int position = Presets.Count();
    for (int i = 0; i < Presets.Count(); ++i) {
        if (compareNoCase(Presets.Text(i), name) > 0) {
            position = i;
            break;
        }
    }
    Presets.Insert(position, name, std::move(preset));
    Presets.SelectOnly(position);
    if (Observer) Observer->PresetListChanged();
    return added;
}

TPreset* Project::GetPreset(int32_t id) const
{
    int index = PresetIndexOf(id);
    return index < 0 ? nullptr : Presets.Object(index);
}

int Project::PresetIndexOf(int32_t id) const
{
    if (id < 0 || id > 255) return -1;
    for (int i = 0; i < Presets.Count(); ++i)
        if (Presets[i].FId == id) return i;
    return -1;
}

std::string Project::GetPresetName(int32_t id) const
{
    // A negative id names no preset and gives ""; an id not in the list gives the error text.
    if (id < 0) return "";
    int index = PresetIndexOf(id);
    return index < 0 ? "[error, preset missing]" : Presets.Text(index);
}

// ---- freeze ranges ----

std::string Project::FreezeEntryText(int32_t startFrame, int32_t endFrame, int32_t replacement)
{
    return "FreezeFrame(" + std::to_string(startFrame) + "," + std::to_string(endFrame) + "," +
           std::to_string(replacement) + ")";
}

bool Project::AddFreezeFrame(int32_t startFrame, int32_t endFrame, int32_t replacement, bool force)
{
    // Unless forced, several cases are refused: a reversed range, a single frame replaced by
    // itself, a range outside the clip, a replacement inside an existing range, an overlap, or an
    // existing range's replacement falling inside the new one. Example with 10..12 replaced from
    // 9: 20..25 from 11 and 5..9 from anything are both refused.
    if (!force) {
        if (endFrame < startFrame) return false;
        if (startFrame == endFrame && endFrame == replacement) return false;
        if (endFrame > LastFrame() || startFrame < 0) return false;
        for (const auto& item : Freeze) {
            const TFreezeInfo& range = *item.object;
            if (replacement >= range.FStartFrame && replacement <= range.FEndFrame) return false;
            if (range.FStartFrame <= endFrame && startFrame <= range.FEndFrame) return false;
            if (range.FFrom >= startFrame && range.FFrom <= endFrame) return false;
        }
    }
    // After the last entry that starts before it; ranges with the same start
    // (only forced ones can have it) keep the order in which they came.
    int position = 0;
    for (int i = Freeze.Count() - 1; i >= 0; --i) {
        if (Freeze[i].FStartFrame <= startFrame) {
            position = i + 1;
            break;
        }
    }
    Freeze.Insert(position, FreezeEntryText(startFrame, endFrame, replacement),
                  std::make_unique<TFreezeInfo>(startFrame, endFrame, replacement));
    return true;
}

TFreezeInfo* Project::GetFreezeFrameRange(int32_t frame) const
{
    for (const auto& item : Freeze)
        if (item.object->FStartFrame <= frame && frame <= item.object->FEndFrame) return item.object.get();
    return nullptr;
}

// ---- no-decimate ranges ----

std::string Project::NoDecimateEntryText(int32_t startFrame, int32_t endFrame) const
{
    // In field-matching projects the rate is the clip's FFPS; in every other mode the text is
    // "Freedecimate".
    std::string rate = OpenMode == ProjectTypeFieldMatching ? vshared::formatFloat(FFPS) : "Freedecimate";
    return "NoDecimate(" + std::to_string(startFrame) + "," + std::to_string(endFrame) + "," + rate + ")";
}

TDecimateInfo* Project::GetNoDecimateRange(int32_t frame) const
{
    for (const auto& item : NoDecimate)
        if (item.object->FStartFrame <= frame && frame <= item.object->FEndFrame) return item.object.get();
    return nullptr;
}

bool Project::NoDecimateExists(int32_t first, int32_t last) const
{
    for (const auto& item : NoDecimate)
        if (item.object->FStartFrame <= last && first <= item.object->FEndFrame) return true;
    return false;
}

int Project::SnapCheck(int32_t first, int32_t last) const
{
    // Returns 0 when the range may be added; otherwise each problem sets its own bit. A decimation
    // mark counts only in field-matching projects. A range whose first frame is not below its last
    // counts as empty.
    int bits = 0;
    if (NoDecimateExists(first, last)) bits |= NoDecimateOverlaps;
    if (OpenMode == ProjectTypeFieldMatching) {
        int32_t from = std::max(first, 0), to = std::min(last, LastFrame());
        for (int32_t f = from; f <= to; ++f) {
            if (Frames[size_t(f)].Decimate) {
                bits |= NoDecimateHasDecimateMark;
                break;
            }
        }
    }
    if (first >= last) bits |= NoDecimateEmpty;
    return bits;
}

int Project::AddNoDecimate(int32_t startFrame, int32_t endFrame)
{
    if (!WithDecimation) return NoDecimateDisabled;
    const int32_t d = CycleLength();
    // The request is widened to whole cycles and clamped at the clip's end. Example with d = 5:
    // 7..12 becomes 5..14.
    int32_t snappedStart = floorToMultiple(startFrame, d);
    int64_t snappedEnd = int64_t(floorToMultiple(endFrame, d)) + d - 1; // E + 1 is a multiple of D
    snappedEnd = std::min<int64_t>(snappedEnd, LastFrame());
    int32_t e = int32_t(snappedEnd);

    int bits = SnapCheck(snappedStart, e);
    if (bits == 0) {
        // Inserted after the last range starting before it, which keeps the list sorted.
        int position = 0;
        for (int i = NoDecimate.Count() - 1; i >= 0; --i) {
            if (NoDecimate[i].FStartFrame < snappedStart) {
                position = i + 1;
                break;
            }
        }
        NoDecimate.Insert(position, NoDecimateEntryText(snappedStart, e),
                          std::make_unique<TDecimateInfo>(snappedStart, e));
        NoDecimate.SelectOnly(position);
        if (NodecimateC) {
            // Only the frames the caller asked for are set to c, not the widened cycle.
            for (int32_t f = std::max(startFrame, 0); f <= std::min(endFrame, LastFrame()); ++f)
                Frames[size_t(f)].Match = MatchC;
        }
        if (NoDecimateToSections) {
            double fps = FFPS > 0 ? FFPS : 30;
            // Both presets are read before any section is added, so the new boundaries keep the
            // presets in force before. AddSection refuses, without a message, a boundary that
            // already exists or lies past the last frame.
            int32_t startPreset = SectionInfo(startFrame).Preset;
            int32_t afterPreset = SectionInfo(endFrame + 1).Preset;
            AddSection(startFrame, startPreset, startFrame / fps);
            if (endFrame < INT32_MAX) AddSection(endFrame + 1, afterPreset, (endFrame + 1) / fps);
            if (Observer) {
                Observer->SectionListChanged();
                Observer->RedrawFrame();
            }
        }
        NoDecimateMapsChanged(snappedStart, e);
        return NoDecimateAdded;
    }
    // Only when overlap is the sole problem, the range that holds startFrame is extended, provided
    // the frames after its end pass the check. Example with d = 5: an existing 5..14 and a request
    // for 10..22, snapped to 10..24, grow it to 5..24 if 15..24 is clean. Otherwise the bits go
    // back to the caller.
    if (bits == NoDecimateOverlaps) {
        TDecimateInfo* holder = GetNoDecimateRange(startFrame);
        if (holder && holder->FEndFrame < INT32_MAX && SnapCheck(holder->FEndFrame + 1, e) == 0) {
            const int32_t added = holder->FEndFrame + 1;
            holder->FEndFrame = e;
            for (int i = 0; i < NoDecimate.Count(); ++i)
                if (NoDecimate.Object(i) == holder) NoDecimate.SetText(i, NoDecimateEntryText(holder->FStartFrame, e));
            NoDecimateMapsChanged(added, e);
            return NoDecimateAdded;
        }
    }
    return bits;
}

bool Project::DeleteNoDecimate(int index)
{
    if (index < 0 || index >= NoDecimate.Count()) return false;
    const int32_t first = NoDecimate[index].FStartFrame, last = NoDecimate[index].FEndFrame;
    EditRecorder edit(*this, "Delete NoDecimate");
    // Marks and the list are recorded before the range's decimation marks are cleared and the
    // range is removed.
    edit.Frames(first, last).Lists(EditNoDecimate);
    for (int32_t f = std::max(first, 0); f <= std::min(last, LastFrame()); ++f) Frames[size_t(f)].Decimate = false;
    NoDecimate.Delete(index);
    NoDecimateMapsChanged(first, last);
    return true;
}

void Project::NoDecimateMapsChanged(int32_t first, int32_t last)
{
    // While DeferFrameMap is set, nothing is rebuilt. A MapUpdater receives just the changed
    // frames; without one, the whole map is rebuilt.
    if (DeferFrameMap) return;
    if (MapUpdater) MapUpdater->NoDecimateChanged(first, last);
    else UpdateFrameMap();
}

void Project::RestoreNoDecimate(int32_t startFrame, int32_t endFrame)
{
    // Appended with no checks, no sorting and no map rebuild.
    NoDecimate.Append(NoDecimateEntryText(startFrame, endFrame), std::make_unique<TDecimateInfo>(startFrame, endFrame));
}

// ---- custom lists ----

TCustomRange* Project::GetCustomRange(int32_t frame, int list) const
{
    if (list < 0 || list >= CustomLists.Count()) return nullptr;
    const TCustomList& entries = CustomLists[list];
    for (int i = 0; i < entries.Count(); ++i) {
        TCustomRange* range = entries.GetItem(i);
        // Ranges with a negative end are skipped. The first match in list order wins.
        if (range->FEndFrame < 0) continue;
        if (range->FStartFrame <= frame && frame <= range->FEndFrame) return range;
    }
    return nullptr;
}

TCustomList* Project::AddCustomList(std::unique_ptr<TCustomList> list)
{
    TCustomList* added = list.get();
    // The name is copied before the list is moved into Append, so FName is still readable.
    std::string name = list->FName;
    CustomLists.Append(std::move(name), std::move(list));
    return added;
}

// ---- decimation and frame maps ----

bool Project::CanDecimate(int32_t frame) const
{
    if (!WithDecimation) return false;
    if (frame < 0 || frame > LastFrame()) return false;
    if (NoDecimateExists(frame, frame)) return false;
    // Cycles are aligned to multiples of d from frame 0, and each cycle may hold one mark. Example
    // with d = 5: frame 12 checks 10..14. The last cycle may be shorter.
    const int32_t d = CycleLength();
    int32_t s = frame / d * d;
    int32_t e = std::min<int64_t>(int64_t(s) + d - 1, LastFrame());
    for (int32_t f = s; f <= e; ++f)
        if (Frames[size_t(f)].Decimate) return false;
    return true;
}

bool Project::CycleUnmarked(int32_t frame) const
{
    // Has no range checks, so the frame must lie inside the clip.
    const int32_t d = CycleLength();
    const int32_t s = frame / d * d;
    const int32_t e = int32_t(std::min<int64_t>(int64_t(s) + d - 1, LastFrame()));
    for (int32_t f = s; f <= e; ++f)
        if (Frames[size_t(f)].Decimate) return false;
    return true;
}

void Project::UpdateFrameMap()
{
    if (DeferFrameMap) return;
    const int32_t count = FrameCount();
    FrameMap.assign(size_t(count), 0);
    RevFrameMap.assign(size_t(count), 0);
    // Without decimation, both maps are the identity.
    if (!DecimationApplies()) {
        for (int32_t f = 0; f < count; ++f) FrameMap[size_t(f)] = RevFrameMap[size_t(f)] = f;
        return;
    }
    const int32_t d = CycleLength();
    const int32_t last = count - 1;

    // The no-decimate ranges in list order; a sorted list is searched by bisection.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.reserve(size_t(NoDecimate.Count()));
    for (const auto& item : NoDecimate) ranges.emplace_back(item.object->FStartFrame, item.object->FEndFrame);
    // Bisection is used only on a sorted list; otherwise the list is scanned in its order.
    const bool sorted = std::is_sorted(ranges.begin(), ranges.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    int32_t ns = INT32_MAX, ne = INT32_MAX;
    if (!ranges.empty()) std::tie(ns, ne) = ranges.front();
    auto advance = [&] {
        // The first range in list order whose start exceeds ns.
        auto found = sorted ? std::upper_bound(ranges.begin(), ranges.end(), ns,
                                               [](int32_t value, const auto& r) { return value < r.first; })
                            : std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first > ns; });
        if (found == ranges.end()) ns = ne = INT32_MAX;
        else std::tie(ns, ne) = *found;
    };

    // A dropped frame gets the number that the next kept frame will also get. Without exact
    // timing, each cycle with no marks loses its first frame unless that frame lies inside a
    // no-decimate range. Example with d = 5 and no marks: frames 0..6 map to 0, 0, 1, 2, 3, 4, 4.
    int32_t output = 0;
    for (int32_t f = 0; f <= last; ++f) {
        FrameMap[size_t(f)] = output;
        // Once the current range has ended, the next range in start order becomes current.
        if (ne < f) advance();
        ++output;
        const bool dropped =
            Frames[size_t(f)].Decimate || (!ExactTiming && f % d == 0 && f < ns && CycleUnmarked(f));
        if (dropped) --output;
    }
    // A one-frame clip would get -1 here; an output number never goes below 0.
    if (!ExactTiming && last >= 0 && last % d == 0 && FrameMap[size_t(last)] > 0) --FrameMap[size_t(last)];
    // Walking backward leaves each output number pointing to the lowest source frame that maps to
    // it. Output numbers that no frame maps to stay 0.
    for (int32_t f = last; f >= 0; --f) {
        int32_t o = FrameMap[size_t(f)];
        if (o >= 0 && o < count) RevFrameMap[size_t(o)] = f;
    }
}

// ---- log ----

void Project::AddLogMessage(const std::string& message, int32_t frame)
{
    // New messages go to the top of the log and notify the Observer. AppendLogMessage adds to the
    // bottom without notifying.
    ErrorLog.Insert(0, message, std::make_unique<int32_t>(frame));
    if (Observer) Observer->LogMessageAdded();
}

void Project::AppendLogMessage(const std::string& message, int32_t frame)
{
    ErrorLog.Append(message, std::make_unique<int32_t>(frame));
}

void Project::DeleteLogMessage(int32_t frame)
{
    // Deleting from the back keeps the indices still to be visited valid.
    for (int i = ErrorLog.Count() - 1; i >= 0; --i)
        if (ErrorLog[i] == frame) ErrorLog.Delete(i);
}

void Project::ClearLog()
{
    ErrorLog.Clear();
}

} // namespace velto
