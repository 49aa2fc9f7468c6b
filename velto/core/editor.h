#pragma once
#include "velto/core/editor_settings.h"
#include "velto/core/frame_map_keeper.h"
#include "velto/core/project.h"
#include "velto/core/undo_stack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto {

// The switching mode of "Switch" (settings key SwitchMethod).
enum SwitchingMode : int32_t {
    SwitchPCN = 0,    // "P/C/N"
    SwitchCNOnly = 1, // "C/N Only"
    SwitchPCOnly = 2, // "P/C Only"
};

// What only the main window can do; the editor core asks for it through this
// interface. Each method returns whether the window did it (a core without a
// window does nothing and reports false).
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    virtual bool Play() { return false; }                 // start or stop playback
    virtual bool SetMultiple(int32_t) { return false; }   // apply a zoom multiple
    virtual bool Preview() { return false; }              // the script preview
    virtual bool Save() { return false; }                 // as the button "Save"
    virtual bool ToggleToolbar() { return false; }        // hide or show the button panel
    virtual bool ToggleTimeline() { return false; }       // hide or show the metric timeline
    // Playback goes on past frames of high vmetric, or stops there again.
    virtual bool TogglePlayOn() { return false; }
    // The pattern dialog ("Set Pattern"); the window edits the patterns and the
    // project's don't-ask check box itself.
    virtual bool EditPatterns() { return false; }
};

// The main window's editing state over a project, and the hand-editing
// operations on frames, ranges and patterns. Questions go to the project's
// prompt; redraw requests to the project's observer (RedrawFrame), after which
// the frame view takes the info lines (TakeInfoText).
class Editor {
public:
    // Installs the editor's frame map keeper as the project's MapUpdater.
    explicit Editor(Project& project);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    Project& project() { return project_; }
    const Project& project() const { return project_; }
    vshared::UserPrompt& Prompt() const; // throws when the project has no prompt
    EditorWindow* Window = nullptr;

    // ---- settings the operations read (from the settings file) ----
    int32_t SwitchMethod = SwitchPCN;
    bool PGUseCCCNN = true, PGUseCCNNN = true, PGUseC = true;
    int32_t FPGEdgeCutoff = 1;
    int32_t FPGFrameLimit = 20;
    double FCPenalty = 1.2;
    bool PatternGuidanceTooShortWarning = true; // "Show too short warning"
    bool PatterguidanceDecimation = true;       // "Pattern guidance with dec."
    bool SwapCustomList = true;                 // "Swap Custom List Entries"

    // Takes the editor's keys of the settings file (also the project's copies:
    // VThreshold, decimation, "Set nodecimate to c match", "NoDecimate to Sections").
    void LoadSettings(const EditorSettings& settings);
    void StoreSettings(EditorSettings& settings) const;

    // ---- editing state ----
    bool FTryPattern = false;
    int32_t FPatternStartFrame = 0;
    std::vector<std::string> FInfoText; // shown once at the next redraw
    // The Find page's VFR search values.
    int32_t VfrWindow = 10;
    int32_t VfrThreshold = 500;
    // The selected entry of the selected custom list's range list (-1 none).
    int32_t CustomRangeIndex = -1;

    // A project was opened: normal state, maps computed, current section selected.
    void ProjectOpened();

    // ---- frame view ----
    int32_t CurrentFrame() const { return project_.CurrentFrame; }
    // Sets the track bar position, clamped to 0..last frame; when it changes,
    // selects the section that holds it and redraws.
    void GoToFrame(int64_t frame);
    void AddInfo(std::string line);
    // The info lines of this redraw; they are cleared.
    std::vector<std::string> TakeInfoText();
    void Redraw();

    // ---- undo and redo ----
    // Every editing operation of the core keeps an undo step here (the
    // project's History); saving keeps the steps, opening or closing a
    // project forgets them.
    UndoStack& undoStack() { return undoStack_; }
    const UndoStack& undoStack() const { return undoStack_; }
    // Takes back the newest edit, or does the last undone one again: the
    // project returns exactly to the state after the other (frames, frame
    // maps, lists and their selections, fields), the current frame moves to
    // where the edit was made, and the windows are told (SectionListChanged,
    // PresetListChanged, ListsRestored, RedrawFrame, HistoryChanged). The new
    // current frame, or nothing when there was nothing to do.
    std::optional<int32_t> Undo();
    std::optional<int32_t> Redo();

    // ---- frame maps ----
    void UpdateFrameMap() { frameMap_.Update(); }
    void MarksChanged(int32_t first, int32_t last) { frameMap_.MarksChanged(first, last); }

    // ---- operations on the current frame, a range or the patterns ----
    void RangeStart();   // "Range Start"
    void ResetMatches(); // "Reset"
    void Switch();       // "Switch"
    void Postprocess();  // "Postprocess"
    void Decimate();     // "Decimate"
    void NoDecimate();   // "No Decimate"
    void TryPattern();   // "Try Pattern"
    void UsePattern();   // "Use Pattern"
    void ResetButton();  // the "Reset" button: UsePattern during the test, else ResetMatches
    // "Set Pattern": the pattern dialog of the window, then a redraw.
    void SetPattern();
    // ApplyPattern over first..last; the frame maps follow.
    void ApplyPattern(int32_t first, int32_t last);
    void ShiftPatterns();
    std::string MakeTryPattern() const;
    // "Decimation by Pattern": asks, then marks over the whole clip.
    void DecimationByPattern();

    // Freeze range with the command's info lines: "Start: ..; End: ..;
    // Replace: .." or "Overlapping/invalid ranges". A replacing frame outside
    // the clip is refused too.
    bool AddFreezeWithInfo(int32_t start, int32_t end, int32_t replacement);
    // AddNoDecimate as the undo step `name`; the AddNoDecimate result.
    int AddNoDecimateRange(const std::string& name, int32_t first, int32_t last);

private:
    // The range of a range command (FRange .. current), consumed; false when
    // no range mark is set. `first` > `last` for an empty range.
    bool TakeRange(int32_t& first, int32_t& last);
    void EndPatternTest();
    // Sets the current frame (clamped) and selects its section, without a redraw.
    void MoveTo(int32_t frame);
    // Moves to the step's frame, puts the step back and brings the maps and windows up to date.
    std::optional<int32_t> Restore(std::optional<int32_t> frame, bool undo);

    Project& project_;
    FrameMapKeeper frameMap_;
    UndoStack undoStack_;
};

} // namespace velto
