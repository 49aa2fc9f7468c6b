/*
 * Records project edits as reversible steps. Begin reads the project fields and the frame count.
 * TouchFrames, TouchLists and TouchListItems capture frame marks and list items before the caller
 * changes them, and End compares those captures with the project to build a Step. The Step holds
 * only the changed frame runs, the differing fields and the changed list windows. Each Step stores
 * the other state, so Exchange swaps it with the project, and one step serves for both undo and
 * redo. Begin and End nest through depth_, and EditRecorder calls them by scope.
 */
#include "velto/core/undo_stack.h"

#include "velto/core/project.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace velto {

namespace {

// ---- per-frame marks: Match, PostProcess and Decimate packed into a byte ----

uint8_t packMarks(const TFrame& frame)
{
    // Match keeps only its low six bits, PostProcess takes bit 0x40 and Decimate bit 0x80. Match 2
    // with Decimate set packs to 0x82. Exchange tests bit 0x80 to report Decimate changes.
    return uint8_t((frame.Match & 0x3F) | (frame.PostProcess ? 0x40 : 0) | (frame.Decimate ? 0x80 : 0));
}

void unpackMarks(TFrame& frame, uint8_t marks)
{
    frame.Match = uint8_t(marks & 0x3F);
    frame.PostProcess = (marks & 0x40) != 0;
    frame.Decimate = (marks & 0x80) != 0;
}

// Changed frames closer than this share a run: a run's own bookkeeping costs more.
constexpr int32_t RunGap = 16;

// ---- project fields an edit may change ----

#define VELTO_EDIT_FIELDS(X)                                                                                      \
    X(Distance) X(PreTelecide) X(PostTelecide) X(PreDecimate) X(PostDecimate) X(PostResize) X(BicubicB)          \
    X(BicubicC) X(PostThreshold) X(MatchPattern) X(DropPattern) X(PostPattern) X(FreezePattern) X(FAudioFile)    \
    X(FAudioDelay) X(Order) X(WithDecimation) X(DecimateType) X(VSetting) X(Resizer) X(PostProcessor)            \
    X(SharpKernel) X(TwoWayKernel) X(Crop) X(Resize) X(CropLeft) X(CropRight) X(CropTop) X(CropBottom)            \
    X(ResizeWidth) X(ResizeHeight) X(Anamorphic) X(AskOnTryPattern) X(ExactTiming)

// Holds one member per listed Project field, in list order. Bit i of every mask below stands for
// the i-th field of VELTO_EDIT_FIELDS. The list has 34 fields, so each fits a bit of the uint64_t
// masks.
struct ProjectFields {
#define VELTO_DECLARE_FIELD(name) decltype(Project::name) name{};
    VELTO_EDIT_FIELDS(VELTO_DECLARE_FIELD)
#undef VELTO_DECLARE_FIELD

    void Read(const Project& project)
    {
#define VELTO_READ_FIELD(name) name = project.name;
        VELTO_EDIT_FIELDS(VELTO_READ_FIELD)
#undef VELTO_READ_FIELD
    }
    // Bit i set where field i differs from the project's.
    uint64_t Differences(const Project& project) const
    {
        // Bits are assigned in the same macro order as in Exchange and TakeFrom, so a mask made
        // here selects the same fields there.
        uint64_t mask = 0, bit = 1;
#define VELTO_COMPARE_FIELD(name)                                                                                 \
    if (!(name == project.name)) mask |= bit;                                                                    \
    bit <<= 1;
        VELTO_EDIT_FIELDS(VELTO_COMPARE_FIELD)
#undef VELTO_COMPARE_FIELD
        return mask;
    }
    // Exchanges the fields of the mask with the project's.
    void Exchange(Project& project, uint64_t mask)
    {
        // Swapping rather than copying lets a call undo an edit and, called again, redo it,
        // because afterwards the struct holds the values the project had.
        uint64_t bit = 1;
#define VELTO_SWAP_FIELD(name)                                                                                    \
    if (mask & bit) std::swap(name, project.name);                                                               \
    bit <<= 1;
        VELTO_EDIT_FIELDS(VELTO_SWAP_FIELD)
#undef VELTO_SWAP_FIELD
    }
    // Takes the other's values of the fields in the mask.
    void TakeFrom(const ProjectFields& other, uint64_t mask)
    {
        // Used in merging: it copies the earlier values of another step's fields into this one.
        uint64_t bit = 1;
#define VELTO_TAKE_FIELD(name)                                                                                    \
    if (mask & bit) name = other.name;                                                                           \
    bit <<= 1;
        VELTO_EDIT_FIELDS(VELTO_TAKE_FIELD)
#undef VELTO_TAKE_FIELD
    }
    size_t HeapBytes() const
    {
        size_t bytes = 0;
        // Only capacities above 15 are counted as heap bytes; smaller strings add nothing.
        for (const std::string* text : {&MatchPattern, &DropPattern, &PostPattern, &FreezePattern, &FAudioFile})
            if (text->capacity() > 15) bytes += text->capacity();
        return bytes;
    }
};

// The fields that the frame maps rest on: the cycle length, the decimation switch and the timing mode.
uint64_t mapSettingsMask()
{
    // The stringized field names are compared, so the mask follows the field order by itself.
    // Distance is bit 0, WithDecimation bit 16 and ExactTiming bit 33. The result is computed once
    // and cached in Exchange.
    uint64_t mask = 0, bit = 1;
#define VELTO_MAP_FIELD(name)                                                                                     \
    if (std::string_view(#name) == "Distance" || std::string_view(#name) == "WithDecimation" ||                 \
        std::string_view(#name) == "ExactTiming")                                                                \
        mask |= bit;                                                                                             \
    bit <<= 1;
    VELTO_EDIT_FIELDS(VELTO_MAP_FIELD)
#undef VELTO_MAP_FIELD
    return mask;
}

#undef VELTO_EDIT_FIELDS

size_t textBytes(const std::string& text)
{
    return text.capacity() > 15 ? text.capacity() : 0;
}

// ---- list values: what a list item holds, without its object ----

struct SectionValue {
    int32_t start;
    uint8_t preset;
    // The time is held as its bit pattern, so equality is bitwise and bit_cast in Make restores
    // the identical double.
    uint64_t timeBits;
    bool operator==(const SectionValue&) const = default;
};

struct PresetValue {
    std::string name;
    uint8_t id;
    std::string chain;
    bool operator==(const PresetValue&) const = default;
};

struct FreezeValue {
    int32_t start, end, from;
    bool operator==(const FreezeValue&) const = default;
};

struct NoDecimateValue {
    int32_t start, end;
    bool operator==(const NoDecimateValue&) const = default;
};

struct CustomListValue {
    std::string text, name, processing, output;
    uint8_t method;
    std::vector<std::pair<int32_t, int32_t>> entries;
    bool operator==(const CustomListValue&) const = default;
};

struct LogValue {
    std::string message;
    int32_t frame;
    bool operator==(const LogValue&) const = default;
};

// How each collection is read and rebuilt. Section, freeze and no-decimate
// entry texts follow from their records and are made anew.
struct SectionsList {
    using Record = TSectionEntry;
    using Value = SectionValue;
    static constexpr EditList Bit = EditSections;
    static RecordList<Record>& Of(Project& p) { return p.Sections; }
    static Value Read(const std::string&, const Record& r) { return {r.FStartFrame, r.FPreset, std::bit_cast<uint64_t>(r.FTime)}; }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project& p, const Value& v)
    {
        auto record = std::make_unique<Record>(v.start, v.preset, std::bit_cast<double>(v.timeBits));
        // The text is built from project state, which is why presets are exchanged before
        // sections.
        std::string text = p.SectionEntryText(*record);
        return {std::move(text), std::move(record)};
    }
    static size_t Bytes(const Value&) { return sizeof(Value); }
};

struct PresetsList {
    using Record = TPreset;
    using Value = PresetValue;
    static constexpr EditList Bit = EditPresets;
    static RecordList<Record>& Of(Project& p) { return p.Presets; }
    // A preset's name is its entry text, and Make gives it back as the text.
    static Value Read(const std::string& text, const Record& r) { return {text, r.FId, r.FChain}; }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project&, const Value& v)
    {
        return {v.name, std::make_unique<Record>(v.id, v.chain)};
    }
    static size_t Bytes(const Value& v) { return sizeof(Value) + textBytes(v.name) + textBytes(v.chain); }
};

struct FreezeList {
    using Record = TFreezeInfo;
    using Value = FreezeValue;
    static constexpr EditList Bit = EditFreeze;
    static RecordList<Record>& Of(Project& p) { return p.Freeze; }
    static Value Read(const std::string&, const Record& r) { return {r.FStartFrame, r.FEndFrame, r.FFrom}; }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project&, const Value& v)
    {
        return {Project::FreezeEntryText(v.start, v.end, v.from), std::make_unique<Record>(v.start, v.end, v.from)};
    }
    static size_t Bytes(const Value&) { return sizeof(Value); }
};

struct NoDecimateList {
    using Record = TDecimateInfo;
    using Value = NoDecimateValue;
    static constexpr EditList Bit = EditNoDecimate;
    static RecordList<Record>& Of(Project& p) { return p.NoDecimate; }
    static Value Read(const std::string&, const Record& r) { return {r.FStartFrame, r.FEndFrame}; }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project& p, const Value& v)
    {
        return {p.NoDecimateEntryText(v.start, v.end), std::make_unique<Record>(v.start, v.end)};
    }
    static size_t Bytes(const Value&) { return sizeof(Value); }
};

struct CustomListsList {
    using Record = TCustomList;
    using Value = CustomListValue;
    static constexpr EditList Bit = EditCustomLists;
    static RecordList<Record>& Of(Project& p) { return p.CustomLists; }
    static Value Read(const std::string& text, const Record& r)
    {
        // Custom lists keep their displayed text in the value, unlike sections. Their entries are
        // copied as (start, end) pairs in list order.
        Value v{text, r.FName, r.FProcessing, r.FOutput, r.FOutputMethod, {}};
        v.entries.reserve(size_t(r.Count()));
        for (int i = 0; i < r.Count(); ++i) v.entries.emplace_back(r.GetItem(i)->FStartFrame, r.GetItem(i)->FEndFrame);
        return v;
    }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project&, const Value& v)
    {
        auto list = std::make_unique<Record>(v.name);
        list->FProcessing = v.processing;
        list->FOutput = v.output;
        list->FOutputMethod = v.method;
        for (const auto& [start, end] : v.entries) list->Add(start, end);
        return {v.text, std::move(list)};
    }
    static size_t Bytes(const Value& v)
    {
        return sizeof(Value) + textBytes(v.text) + textBytes(v.name) + textBytes(v.processing) + textBytes(v.output) +
               v.entries.capacity() * sizeof(v.entries[0]);
    }
};

struct LogList {
    using Record = int32_t;
    using Value = LogValue;
    static constexpr EditList Bit = EditLog;
    // A log item's record is only a frame number; the message is the entry text.
    static RecordList<Record>& Of(Project& p) { return p.ErrorLog; }
    static Value Read(const std::string& text, const Record& frame) { return {text, frame}; }
    static std::pair<std::string, std::unique_ptr<Record>> Make(const Project&, const Value& v)
    {
        return {v.message, std::make_unique<Record>(v.frame)};
    }
    static size_t Bytes(const Value& v) { return sizeof(Value) + textBytes(v.message); }
};

// The selected items and the current item of a list.
struct Selection {
    std::vector<int> selected;
    int itemIndex = -1;
    bool operator==(const Selection&) const = default;
};

template <class Record>
Selection readSelection(const RecordList<Record>& list)
{
    Selection selection;
    int index = 0;
    for (const auto& item : list) {
        if (item.selected) selection.selected.push_back(index);
        ++index;
    }
    selection.itemIndex = list.ItemIndex();
    return selection;
}

template <class Record>
void writeSelection(RecordList<Record>& list, const Selection& selection)
{
    // Every item is deselected first, so items selected now but not in the stored state lose their
    // mark. Indexes past the end are skipped, because the list may be shorter than when it was
    // read.
    list.SelectAll(false);
    for (int index : selection.selected)
        if (index < list.Count()) list.SetSelected(index, true);
    list.SetItemIndex(selection.itemIndex);
}

template <class L>
typename L::Value readItem(Project& project, int index)
{
    auto& list = L::Of(project);
    return L::Read(list.Text(index), *list.Object(index));
}

template <class L>
bool sameItem(Project& project, int index, const typename L::Value& value)
{
    // For sections, freeze ranges and no-decimate ranges, Read ignores the text, so a change of
    // text alone counts as no difference.
    return readItem<L>(project, index) == value;
}

// A list as it was before the edit.
template <class L>
struct ListSnapshot {
    bool taken = false;
    // The snapshot is partial after TakeItems alone and whole after Take.
    bool whole = true; // else only the items from .. from + values.size() - 1
    int from = 0;
    std::vector<typename L::Value> values;
    Selection selection;

    void Take(Project& project)
    {
        // A whole snapshot is taken only once. Later calls change nothing, so the values from
        // before the edit stay.
        if (taken && whole) return;
        auto& list = L::Of(project);
        std::vector<typename L::Value> all;
        all.reserve(size_t(list.Count()));
        for (const auto& item : list) all.push_back(L::Read(item.text, *item.object));
        // Items taken before may have changed since: their values from then stay.
        for (size_t i = 0; i < values.size() && from + i < all.size(); ++i) all[from + i] = std::move(values[i]);
        // Items taken earlier by TakeItems keep their pre-edit values. If 3..4 were taken from 3,
        // they replace all[3] and all[4].
        values = std::move(all);
        from = 0;
        // The selection is read only on the first capture, so it is always the one from before the
        // edit.
        if (!taken) selection = readSelection(list);
        whole = taken = true;
    }

    void TakeItems(Project& project, int first, int last)
    {
        if (taken && whole) return;
        first = std::max(first, 0);
        // The range is clamped to the list, and a range wholly outside it does nothing.
        last = std::min(last, L::Of(project).Count() - 1);
        if (first > last) return;
        if (!taken) {
            from = first;
            for (int i = first; i <= last; ++i) values.push_back(readItem<L>(project, i));
            selection = readSelection(L::Of(project));
            whole = false;
            taken = true;
            return;
        }
        // The taken span is widened to cover first..last while keeping the values already taken.
        // With 5..7 taken (from 5, three values), a request for 2..9 prepends 2..4, sets from to 2
        // and appends 8..9.
        const int end = from + int(values.size()); // one past the items taken
        if (first < from) {
            std::vector<typename L::Value> front;
            for (int i = first; i < from; ++i) front.push_back(readItem<L>(project, i));
            values.insert(values.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
            from = first;
        }
        for (int i = end; i <= last; ++i) values.push_back(readItem<L>(project, i));
    }
};

// The changed window of a list: `window` is what the project holds at
// at .. at + window.size(), `other` what the other state holds there.
template <class L>
struct ListChange {
    static constexpr EditList Bit = L::Bit;
    int at = 0;
    std::vector<typename L::Value> window, other;
    Selection windowSelection, otherSelection;

    // From the snapshot before the edit and the list now; false when nothing changed.
    bool Diff(Project& project, ListSnapshot<L>& before)
    {
        if (!before.whole) return DiffItems(project, before);
        auto& list = L::Of(project);
        auto& old = before.values;
        const int n = list.Count(), m = int(old.size());
        int prefix = 0;
        while (prefix < n && prefix < m && sameItem<L>(project, prefix, old[size_t(prefix)])) ++prefix;
        int suffix = 0;
        // The suffix is bounded by n - prefix and m - prefix, so the prefix and suffix never
        // overlap.
        while (suffix < n - prefix && suffix < m - prefix &&
               sameItem<L>(project, n - 1 - suffix, old[size_t(m - 1 - suffix)]))
            ++suffix;
        Selection now = readSelection(list);
        // The list is unchanged only when both lengths equal the prefix and the selection is the
        // same. A change of selection alone still yields a change with empty windows.
        if (prefix == n && prefix == m && now == before.selection) return false;
        at = prefix;
        // The old values are moved out of the snapshot, which End discards afterwards.
        other.assign(std::make_move_iterator(old.begin() + prefix), std::make_move_iterator(old.end() - suffix));
        for (int i = prefix; i < n - suffix; ++i) window.push_back(readItem<L>(project, i));
        windowSelection = std::move(now);
        otherSelection = std::move(before.selection);
        return true;
    }

    // Only items from before.from on may have changed, in place.
    bool DiffItems(Project& project, ListSnapshot<L>& before)
    {
        auto& old = before.values;
        const int m = int(old.size());
        // An item-only capture cannot describe a shorter list, so that case throws logic_error
        // rather than building a wrong step.
        if (L::Of(project).Count() < before.from + m)
            throw std::logic_error("An edit declared to change items only removed some");
        int first = 0, last = m - 1;
        while (first < m && sameItem<L>(project, before.from + first, old[size_t(first)])) ++first;
        Selection now = readSelection(L::Of(project));
        if (first == m && now == before.selection) return false;
        // When only the selection changed, first = m and last = m - 1 give empty windows at from +
        // m.
        if (first == m) { // only the selection changed
            first = m;
            last = m - 1;
        } else {
            while (sameItem<L>(project, before.from + last, old[size_t(last)])) --last;
        }
        at = before.from + first;
        other.assign(std::make_move_iterator(old.begin() + first), std::make_move_iterator(old.begin() + last + 1));
        for (int i = first; i <= last; ++i) window.push_back(readItem<L>(project, before.from + i));
        windowSelection = std::move(now);
        otherSelection = std::move(before.selection);
        return true;
    }

    // The project still holds `window` where the step left it.
    bool Fits(Project& project) const
    {
        auto& list = L::Of(project);
        if (at + int(window.size()) > list.Count()) return false;
        for (size_t i = 0; i < window.size(); ++i)
            if (!sameItem<L>(project, at + int(i), window[i])) return false;
        return true;
    }

    void Exchange(Project& project)
    {
        auto& list = L::Of(project);
        // Deletes the window from the back, inserts the stored values at the same place, then
        // swaps them. The step now holds what was removed, so the next Exchange reverses this one.
        for (int i = int(window.size()) - 1; i >= 0; --i) list.Delete(at + i);
        for (size_t i = 0; i < other.size(); ++i) {
            auto [text, record] = L::Make(project, other[i]);
            list.Insert(at + int(i), std::move(text), std::move(record));
        }
        std::swap(window, other);
        std::swap(windowSelection, otherSelection);
        writeSelection(list, windowSelection);
    }

    size_t Bytes() const
    {
        size_t bytes = (windowSelection.selected.capacity() + otherSelection.selected.capacity()) * sizeof(int);
        for (const auto& v : window) bytes += L::Bytes(v);
        for (const auto& v : other) bytes += L::Bytes(v);
        return bytes;
    }
};

} // namespace

// ---- the open edit and the kept steps ----

struct UndoStack::Pending {
    std::string name;
    // Set by MergeRepeats. A step may fold into the previous one only if both have this flag.
    bool merging = false;
    int32_t frame = 0;
    int32_t frameCount = 0;
    // The defaults first 0 and last -1 mean that no frames have been captured; TouchFrames and End
    // rely on first > last for that.
    int32_t first = 0, last = -1; // frames captured
    std::vector<uint8_t> marks;   // their packed marks before the edit
    ProjectFields fields;
    ListSnapshot<PresetsList> presets;
    ListSnapshot<SectionsList> sections;
    ListSnapshot<FreezeList> freeze;
    ListSnapshot<NoDecimateList> noDecimate;
    ListSnapshot<CustomListsList> customLists;
    ListSnapshot<LogList> log;
};

struct UndoStack::Step {
    std::string name;
    bool merging = false;
    int32_t frame = 0;
    int32_t frameCount = 0;
    // Runs of frames (first, length) with the other state's packed marks, one after another.
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::vector<uint8_t> runMarks;
    uint64_t fieldMask = 0;
    std::unique_ptr<ProjectFields> fields; // the other state's values of the masked fields
    // The changed lists, exchanged in this order: the section texts need the preset names.
    std::unique_ptr<ListChange<PresetsList>> presets;
    std::unique_ptr<ListChange<SectionsList>> sections;
    std::unique_ptr<ListChange<FreezeList>> freeze;
    std::unique_ptr<ListChange<NoDecimateList>> noDecimate;
    std::unique_ptr<ListChange<CustomListsList>> customLists;
    std::unique_ptr<ListChange<LogList>> log;
    size_t bytes = 0;

    template <class F>
    void ForEachList(F&& f)
    {
        f(presets);
        f(sections);
        f(freeze);
        f(noDecimate);
        f(customLists);
        f(log);
    }
    // The bitmask of changed lists. Merging requires it to be equal for both steps.
    unsigned Lists()
    {
        unsigned lists = 0;
        ForEachList([&](const auto& change) {
            if (change) lists |= change->Bit;
        });
        return lists;
    }
    size_t Measure()
    {
        // An estimate of the step's object and heap bytes, which Push weighs against MemoryBudget.
        size_t total = sizeof(Step) + name.capacity() + runs.capacity() * sizeof(runs[0]) + runMarks.capacity();
        if (fields) total += sizeof(ProjectFields) + fields->HeapBytes();
        ForEachList([&](const auto& change) {
            if (change) total += sizeof(*change) + change->Bytes();
        });
        return total;
    }
};

UndoStack::UndoStack(Project& project) : project_(project) {}
UndoStack::~UndoStack() = default;

// Undo and redo are refused while an edit is being recorded (depth_ above 0).
bool UndoStack::CanUndo() const { return depth_ == 0 && done_ > 0; }
bool UndoStack::CanRedo() const { return depth_ == 0 && done_ < steps_.size(); }
std::string UndoStack::UndoName() const { return done_ > 0 ? steps_[done_ - 1]->name : std::string(); }
std::string UndoStack::RedoName() const { return done_ < steps_.size() ? steps_[done_]->name : std::string(); }
std::string UndoStack::UndoText() const { return CanUndo() ? "Undo " + UndoName() : "Undo"; }
std::string UndoStack::RedoText() const { return CanRedo() ? "Redo " + RedoName() : "Redo"; }
int UndoStack::UndoCount() const { return int(done_); }
int UndoStack::RedoCount() const { return int(steps_.size() - done_); }
std::optional<int32_t> UndoStack::UndoFrame() const
{
    return CanUndo() ? std::optional<int32_t>(steps_[done_ - 1]->frame) : std::nullopt;
}
std::optional<int32_t> UndoStack::RedoFrame() const
{
    return CanRedo() ? std::optional<int32_t>(steps_[done_]->frame) : std::nullopt;
}
size_t UndoStack::MemoryUsed() const { return bytes_; }
size_t UndoStack::LastStepMemory() const { return done_ > 0 ? steps_[done_ - 1]->bytes : 0; }

void UndoStack::Clear()
{
    // A notification is sent only when there was history or the project counted as modified.
    // clean_ 0 puts the saved state at the start of the now-empty history.
    const bool notify = !steps_.empty() || Modified();
    steps_.clear();
    done_ = 0;
    bytes_ = 0;
    clean_ = 0;
    pending_.reset(); // an edit being recorded now is not kept
    if (notify) Notify();
}

void UndoStack::Drop()
{
    // Unlike Clear, Drop keeps the modified status. An unmodified project gets clean_ 0, while a
    // modified one gets no clean index, so no history position matches the saved state.
    const bool cleanNow = !Modified();
    steps_.clear();
    done_ = 0;
    bytes_ = 0;
    pending_.reset();
    clean_ = cleanNow ? std::optional<size_t>(0) : std::nullopt;
    Notify();
}

void UndoStack::MarkClean()
{
    if (!Modified()) return;
    clean_ = done_;
    Notify();
}

void UndoStack::Notify() const
{
    if (project_.Observer) project_.Observer->HistoryChanged();
}

void UndoStack::Begin(const std::string& name)
{
    // Only the outermost Begin opens a pending edit. Nested calls only deepen depth_, and their
    // names are ignored.
    if (depth_++ > 0) return;
    pending_ = std::make_unique<Pending>();
    pending_->name = name;
    // The current frame becomes the step's frame. The frame count detects a project that was
    // replaced during the edit or before an undo.
    pending_->frame = project_.CurrentFrame;
    pending_->frameCount = project_.FrameCount();
    pending_->fields.Read(project_);
}

void UndoStack::TouchFrames(int32_t first, int32_t last)
{
    // Outside an edit, this does nothing. The caller must call it before changing the frames,
    // because the marks read here count as pre-edit.
    if (!pending_) return;
    Pending& p = *pending_;
    first = std::max(first, 0);
    last = std::min(last, project_.LastFrame());
    if (first > last) return;
    const TFrames& frames = project_.Frames;
    // The first capture stores first..last directly.
    if (p.first > p.last) {
        p.first = first;
        p.last = last;
        p.marks.resize(size_t(last - first + 1));
        for (int32_t f = first; f <= last; ++f) p.marks[size_t(f - first)] = packMarks(frames[size_t(f)]);
        return;
    }
    // Widen the captured frames to cover both; frames not captured yet are unchanged so far.
    if (first < p.first) {
        std::vector<uint8_t> front(size_t(p.first - first));
        for (int32_t f = first; f < p.first; ++f) front[size_t(f - first)] = packMarks(frames[size_t(f)]);
        p.marks.insert(p.marks.begin(), front.begin(), front.end());
        p.first = first;
    }
    if (last > p.last) {
        for (int32_t f = p.last + 1; f <= last; ++f) p.marks.push_back(packMarks(frames[size_t(f)]));
        p.last = last;
    }
}

void UndoStack::TouchLists(unsigned lists)
{
    if (!pending_) return;
    Pending& p = *pending_;
    auto take = [&](auto& snapshot, unsigned bit) {
        // A list already captured, whether whole or by items, is left as it is.
        if ((lists & bit) && !snapshot.taken) snapshot.Take(project_);
    };
    take(p.presets, EditPresets);
    take(p.sections, EditSections);
    take(p.freeze, EditFreeze);
    take(p.noDecimate, EditNoDecimate);
    take(p.customLists, EditCustomLists);
    take(p.log, EditLog);
}

void UndoStack::TouchListItems(unsigned list, int first, int last)
{
    if (!pending_) return;
    Pending& p = *pending_;
    auto take = [&](auto& snapshot, unsigned bit) {
        // list must be a single EditList bit, because it is compared for equality. A mask of
        // several bits captures nothing.
        if (list == bit) snapshot.TakeItems(project_, first, last);
    };
    take(p.presets, EditPresets);
    take(p.sections, EditSections);
    take(p.freeze, EditFreeze);
    take(p.noDecimate, EditNoDecimate);
    take(p.customLists, EditCustomLists);
    take(p.log, EditLog);
}

void UndoStack::End()
{
    // Only the outermost End builds a step, and an End without a matching Begin is ignored.
    if (depth_ == 0 || --depth_ > 0) return;
    std::unique_ptr<Pending> pending = std::move(pending_);
    if (!pending) return;
    if (pending->frameCount != project_.FrameCount()) {
        clean_.reset(); // the project was replaced while the edit ran
        Drop();
        return;
    }
    Pending& p = *pending;
    auto step = std::make_unique<Step>();
    step->name = p.name;
    step->merging = p.merging;
    step->frame = p.frame;
    step->frameCount = p.frameCount;

    // Runs of changed marks, keeping the marks from before the edit.
    const TFrames& frames = project_.Frames;
    // Finds a changed frame, then extends the run while the next changed frame lies at most RunGap
    // past the last one; unchanged frames inside a run are stored too. Changes at 100, 110 and 140
    // give runs (100, 11) and (140, 1), since 110 - 100 is 10 but 140 - 110 is 30.
    for (int32_t f = p.first; f <= p.last;) {
        if (p.marks[size_t(f - p.first)] == packMarks(frames[size_t(f)])) {
            ++f;
            continue;
        }
        int32_t end = f; // last changed frame of the run
        for (int32_t g = f + 1; g <= p.last && g - end <= RunGap; ++g)
            if (p.marks[size_t(g - p.first)] != packMarks(frames[size_t(g)])) end = g;
        step->runs.emplace_back(f, end - f + 1);
        step->runMarks.insert(step->runMarks.end(), p.marks.begin() + (f - p.first),
                              p.marks.begin() + (end - p.first + 1));
        f = end + 1;
    }

    // Only differing fields are kept, and the object holding their pre-edit values is moved into
    // the step.
    step->fieldMask = p.fields.Differences(project_);
    if (step->fieldMask) step->fields = std::make_unique<ProjectFields>(std::move(p.fields));

    bool listsChanged = false;
    auto diff = [&](auto& change, auto& snapshot) {
        if (!snapshot.taken) return;
        auto candidate = std::make_unique<typename std::decay_t<decltype(change)>::element_type>();
        if (!candidate->Diff(project_, snapshot)) return;
        change = std::move(candidate);
        listsChanged = true;
    };
    diff(step->presets, p.presets);
    diff(step->sections, p.sections);
    diff(step->freeze, p.freeze);
    diff(step->noDecimate, p.noDecimate);
    diff(step->customLists, p.customLists);
    diff(step->log, p.log);

    // An edit that changed nothing leaves no step, and the redo steps survive.
    if (step->runs.empty() && step->fieldMask == 0 && !listsChanged) return;
    // A merged step is absorbed into the newest step and never pushed.
    if (MergeIntoLast(*step)) return;
    step->runs.shrink_to_fit();
    step->runMarks.shrink_to_fit();
    // The step is measured after the shrinks, so its byte count matches what it keeps.
    step->bytes = step->Measure();
    Push(std::move(step));
}

bool UndoStack::MergeIntoLast(Step& step)
{
    // Merging needs the newest step with nothing to redo. Both steps must be merging ones with the
    // same name and starting frame, neither may have frame runs, and both must have changed the
    // same lists.
    if (!step.merging || done_ == 0 || done_ != steps_.size()) return false;
    Step& last = *steps_.back();
    if (!last.merging || last.name != step.name || last.frame != step.frame || !step.runs.empty() ||
        !last.runs.empty() || step.Lists() != last.Lists())
        return false;
    // Each list changed the window the older step left, at the same place.
    bool follows = true;
    auto check = [&](auto& newer, auto& older) {
        if (newer)
            follows = follows && newer->at == older->at && newer->other == older->window;
    };
    check(step.presets, last.presets);
    check(step.sections, last.sections);
    check(step.freeze, last.freeze);
    check(step.noDecimate, last.noDecimate);
    check(step.customLists, last.customLists);
    check(step.log, last.log);
    if (!follows) return false;
    // The saved state was the one after the older step: no step leads back to it now.
    if (clean_ == done_) clean_.reset();

    // The merged step leads from the state before the older one to now.
    bool changed = false;
    auto merge = [&](auto& newer, auto& older) {
        if (!newer) return;
        // The older step keeps its other, the state before it, and takes the newer window, the
        // state now. If they are equal, that list is back where it started and its change is
        // dropped, as when a typed character is deleted again.
        older->window = std::move(newer->window);
        older->windowSelection = std::move(newer->windowSelection);
        if (older->window == older->other && older->windowSelection == older->otherSelection) older.reset();
        else changed = true;
    };
    merge(step.presets, last.presets);
    merge(step.sections, last.sections);
    merge(step.freeze, last.freeze);
    merge(step.noDecimate, last.noDecimate);
    merge(step.customLists, last.customLists);
    merge(step.log, last.log);
    if (step.fields) {
        // The newer fields hold values from between the two steps. TakeFrom overwrites the older
        // mask's fields with the older step's earlier values, so every field either step touched
        // ends up with its value from before the first step.
        if (last.fields) step.fields->TakeFrom(*last.fields, last.fieldMask);
        last.fields = std::move(step.fields);
    }
    // Fields that now equal the project again leave the mask.
    last.fieldMask = last.fields ? last.fields->Differences(project_) : 0;
    if (last.fieldMask == 0) last.fields.reset();
    bytes_ -= last.bytes;
    if (!changed && !last.fields) { // back where the first change started
        // A merged step that changes nothing is removed, and done_ follows the shorter list.
        steps_.pop_back();
        done_ = steps_.size();
    } else {
        last.bytes = last.Measure();
        bytes_ += last.bytes;
    }
    Notify();
    return true;
}

void UndoStack::Push(std::unique_ptr<Step> step)
{
    // Pushing discards the redoable steps. If the saved state was among them, no position matches
    // it any more.
    if (clean_ && *clean_ > done_) clean_.reset(); // the saved state was among the undone steps
    for (size_t i = done_; i < steps_.size(); ++i) bytes_ -= steps_[i]->bytes;
    steps_.resize(done_);
    bytes_ += step->bytes;
    steps_.push_back(std::move(step));
    done_ = steps_.size();
    size_t drop = 0;
    size_t bytes = bytes_;
    // The oldest steps are dropped while there are more than MaxSteps or the bytes exceed
    // MemoryBudget. The budget alone never drops the newest step.
    while (steps_.size() - drop > size_t(MaxSteps) || (bytes > MemoryBudget && steps_.size() - drop > 1))
        bytes -= steps_[drop++]->bytes;
    steps_.erase(steps_.begin(), steps_.begin() + std::ptrdiff_t(drop));
    // The clean index shifts with the dropped steps: clean_ 3 with 2 dropped becomes 1, and clean_
    // 1 with 2 dropped is reset.
    if (clean_) clean_ = *clean_ >= drop ? std::optional<size_t>(*clean_ - drop) : std::nullopt;
    bytes_ = bytes;
    done_ = steps_.size();
    Notify();
}

std::optional<RestoredParts> UndoStack::Undo()
{
    if (!CanUndo()) return std::nullopt;
    std::optional<RestoredParts> parts = Exchange(*steps_[done_ - 1]);
    // done_ moves only when the exchange succeeded. A failed one has already dropped the history,
    // and Notify runs either way.
    if (parts) --done_;
    Notify();
    return parts;
}

std::optional<RestoredParts> UndoStack::Redo()
{
    if (!CanRedo()) return std::nullopt;
    std::optional<RestoredParts> parts = Exchange(*steps_[done_]);
    if (parts) ++done_;
    Notify();
    return parts;
}

std::optional<RestoredParts> UndoStack::Exchange(Step& step)
{
    // Everything is checked before anything changes, so a step that does not fit never applies
    // halfway.
    bool fits = step.frameCount == project_.FrameCount();
    step.ForEachList([&](const auto& change) { fits = fits && (!change || change->Fits(project_)); });
    if (!fits) {
        Drop();
        return std::nullopt;
    }
    RestoredParts parts;
    parts.frame = step.frame;

    TFrames& frames = project_.Frames;
    size_t next = 0;
    for (const auto& [first, length] : step.runs) {
        for (int32_t f = first; f < first + length; ++f, ++next) {
            TFrame& frame = frames[size_t(f)];
            const uint8_t now = packMarks(frame);
            // An XOR on bit 0x80 reports whether any Decimate mark flipped.
            if ((now ^ step.runMarks[next]) & 0x80) parts.decimateMarks = true;
            unpackMarks(frame, step.runMarks[next]);
            // The current marks replace the stored ones, so the same step can swap back later.
            step.runMarks[next] = now;
        }
    }
    if (!step.runs.empty()) {
        // The span from the first run's start to the last run's end bounds every frame whose marks
        // changed.
        parts.firstMark = step.runs.front().first;
        parts.lastMark = step.runs.back().first + step.runs.back().second - 1;
    }

    if (step.fieldMask) {
        step.fields->Exchange(project_, step.fieldMask);
        parts.fields = true;
        static const uint64_t mapMask = mapSettingsMask();
        parts.mapSettings = (step.fieldMask & mapMask) != 0;
    }

    step.ForEachList([&](auto& change) {
        if (change) change->Exchange(project_);
    });
    parts.lists = step.Lists();
    // Preset names appear in the section entries.
    if (step.presets) project_.UpdateSectionList();
    return parts;
}

// ---- EditRecorder ----

EditRecorder::EditRecorder(Project& project, const std::string& name) : stack_(project.History)
{
    // stack_ comes from project.History. When it is null, every recorder call does nothing.
    if (stack_) stack_->Begin(name);
}

EditRecorder::~EditRecorder()
{
    if (!stack_) return;
    // A destructor must not throw, so a failure in End drops the whole history and clears the
    // clean mark. The inner catch swallows even a failure there.
    try {
        stack_->End();
    } catch (...) {
        // Out of memory while keeping the step: the history cannot follow this edit.
        try {
            stack_->clean_.reset();
            stack_->Drop();
        } catch (...) {
        }
    }
}

EditRecorder& EditRecorder::Frames(int64_t first, int64_t last)
{
    if (stack_) {
        // The range is clamped in 64 bits before narrowing, so computed ends beyond int32 are safe
        // to pass. TouchFrames then clamps to the last frame.
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, INT32_MAX);
        if (first <= last) stack_->TouchFrames(int32_t(first), int32_t(last));
    }
    return *this;
}

EditRecorder& EditRecorder::AllFrames()
{
    // Captures every frame. TouchFrames cuts the range down to the clip's last frame.
    return Frames(0, INT32_MAX);
}

EditRecorder& EditRecorder::ListItems(EditList list, int first, int last)
{
    if (stack_) stack_->TouchListItems(list, first, last);
    return *this;
}

EditRecorder& EditRecorder::MergeRepeats()
{
    // This takes effect only inside an open edit. A nested recorder sets the flag on the outermost
    // pending edit.
    if (stack_ && stack_->pending_) stack_->pending_->merging = true;
    return *this;
}

EditRecorder& EditRecorder::Lists(unsigned lists)
{
    if (stack_) stack_->TouchLists(lists);
    return *this;
}

} // namespace velto
