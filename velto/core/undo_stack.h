#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Undo and redo of the editor's edits. A step keeps only what its edit
// changed: runs of changed per-frame marks, the changed window of each list
// it touched (with the list's selection), and the changed project fields.
// Undo and redo exchange those parts with the project's, so a step holds one
// state of each part at a time and both directions are the same operation.
namespace velto {

class Project;

// The collections an edit may change (bits).
enum EditList : unsigned {
    EditSections = 1u << 0,
    EditPresets = 1u << 1,
    EditFreeze = 1u << 2,
    EditNoDecimate = 1u << 3,
    EditCustomLists = 1u << 4,
    EditLog = 1u << 5,
    EditAllLists = (1u << 6) - 1,
};

// What an undo or redo put back, so that the editor can bring the frame maps
// and the windows up to date.
struct RestoredParts {
    int32_t frame = 0;           // where the change was: the current frame when the edit began
    unsigned lists = 0;          // EditList bits of the lists put back
    bool fields = false;         // project fields (patterns, preset places, crop values, ...) put back
    bool mapSettings = false;    // Distance or the decimation switch among them
    int32_t firstMark = 0;       // per-frame marks put back: first .. last (empty when first > last)
    int32_t lastMark = -1;
    bool decimateMarks = false;  // a Decimate mark among them
};

class UndoStack {
public:
    // At least this many steps are kept; older ones are dropped.
    static constexpr int MaxSteps = 250;
    // Steps beyond this many bytes drop the oldest ones (the newest always stays).
    static constexpr size_t MemoryBudget = size_t(256) << 20;

    explicit UndoStack(Project& project);
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    bool CanUndo() const;
    bool CanRedo() const;
    // The step's name ("Pattern Guidance"), empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    // Menu texts: "Undo Pattern Guidance", or "Undo" / "Redo" alone when there is nothing to do.
    std::string UndoText() const;
    std::string RedoText() const;
    int UndoCount() const;
    int RedoCount() const;
    // The frame where the step that Undo / Redo would take was made.
    std::optional<int32_t> UndoFrame() const;
    std::optional<int32_t> RedoFrame() const;
    // Bytes held by all steps.
    size_t MemoryUsed() const;
    // Bytes held by the step that Undo would take back (0 when none).
    size_t LastStepMemory() const;
    // Forgets every step (a project was opened or closed): the project is as
    // its file holds it.
    void Clear();
    // The project now is as its file holds it (it was saved).
    void MarkClean();
    // The project differs from its file: an edit, undo or redo since the last
    // save, open or close that did not lead back to the saved state.
    bool Modified() const { return !clean_ || *clean_ != done_; }
    // An edit is being recorded: undo and redo wait until it ends.
    bool Recording() const { return depth_ > 0; }

    // Exchanges the newest done step with the project; nothing when there is
    // none or an edit is being recorded. A list whose changed window no longer
    // holds what the step expects (changed past the history) clears the
    // history instead of touching it, and nothing is returned.
    std::optional<RestoredParts> Undo();
    std::optional<RestoredParts> Redo();

private:
    friend class EditRecorder;
    struct Pending;
    struct Step;

    void Begin(const std::string& name);
    void TouchFrames(int32_t first, int32_t last);
    void TouchLists(unsigned lists);
    void TouchListItems(unsigned list, int first, int last);
    void End();
    void Push(std::unique_ptr<Step> step);
    // A repeated step joins the newest one of the same name (MergeRepeats).
    bool MergeIntoLast(Step& step);
    std::optional<RestoredParts> Exchange(Step& step);
    // Forgets every step while the project stays as it is.
    void Drop();
    void Notify() const;

    Project& project_;
    std::vector<std::unique_ptr<Step>> steps_; // oldest first
    size_t done_ = 0;                          // steps_[0 .. done_) can be undone, the rest redone
    std::optional<size_t> clean_ = 0;          // the done_ of the saved state; none when no step leads back
    size_t bytes_ = 0;
    int depth_ = 0;
    std::unique_ptr<Pending> pending_;
};

// Records one edit of the project as an undo step. Declare what the edit may
// change before changing it (Frames, AllFrames, Lists); the project fields are
// always watched. The step is kept when the outermost recorder ends and
// something changed; a recorder inside another joins its step. Without a
// history on the project (Project::History) a recorder does nothing.
class EditRecorder {
public:
    EditRecorder(Project& project, const std::string& name);
    ~EditRecorder();
    EditRecorder(const EditRecorder&) = delete;
    EditRecorder& operator=(const EditRecorder&) = delete;

    // Frames first..last (clamped to the clip) may change.
    EditRecorder& Frames(int64_t first, int64_t last);
    EditRecorder& AllFrames();
    // The lists (EditList bits) may change.
    EditRecorder& Lists(unsigned lists);
    // Only the records of items first..last of one list, and its selection,
    // may change: no item is added, removed or moved (cheaper than Lists for
    // one record of a long list).
    EditRecorder& ListItems(EditList list, int first, int last);
    // The step joins the newest step when that is one of the same name, made
    // at the same frame, with no frame marks changed, that changed the same
    // lists at the same places, and nothing was undone since (a value typed
    // or moved in many small changes undoes as one).
    EditRecorder& MergeRepeats();

private:
    UndoStack* stack_;
};

} // namespace velto
