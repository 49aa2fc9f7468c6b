/*
 * Carries out the editor's frame commands on a Project, such as switching matches, postprocess and
 * decimate marks, no-decimate and freeze ranges, pattern tests and undo. The Editor registers its
 * frame map and undo stack with the project, and each change opens an EditRecorder undo step that
 * names what it changes. Decimate-mark changes go to the frame map, and the Observer is asked to
 * redraw. A range is begun by RangeStart and used up by the next command through TakeRange. While
 * a pattern test is on (FTryPattern), Switch shifts patterns and the reset button applies the
 * pattern instead.
 */
#include "velto/core/editor.h"

#include "velto/core/errors.h"
#include "velto/core/metric_operations.h"
#include "velto/core/patterns.h"

#include <algorithm>

namespace velto {

namespace {

const char* const OverlappingRanges = "Overlapping/invalid ranges";

} // namespace

Editor::Editor(Project& project) : project_(project), frameMap_(project), undoStack_(project)
{
    // The project reaches the frame map and undo stack through these pointers; the destructor
    // clears each one only if it still points here.
    project_.MapUpdater = &frameMap_;
    project_.History = &undoStack_;
}

Editor::~Editor()
{
    if (project_.MapUpdater == &frameMap_) project_.MapUpdater = nullptr;
    if (project_.History == &undoStack_) project_.History = nullptr;
}

vshared::UserPrompt& Editor::Prompt() const
{
    // Commands that must ask the user throw when the project has no prompt attached.
    if (!project_.Prompt) throw Exception("No prompt to ask the user");
    return *project_.Prompt;
}

void Editor::LoadSettings(const EditorSettings& s)
{
    // An out-of-range SwitchMethod from the settings falls back to SwitchPCN.
    SwitchMethod = s.SwitchMethod >= SwitchPCN && s.SwitchMethod <= SwitchPCOnly ? s.SwitchMethod : SwitchPCN;
    PGUseCCCNN = s.PGUseCCCNN;
    PGUseCCNNN = s.PGUseCCNNN;
    PGUseC = s.PGUseC;
    FPGEdgeCutoff = s.PGEdgeCutoff;
    FPGFrameLimit = s.PGFrameLimit;
    FCPenalty = s.PGCPenalty;
    PatternGuidanceTooShortWarning = s.PatternGuidanceTooShortWarning;
    PatterguidanceDecimation = s.PatterguidanceDecimation;
    SwapCustomList = s.SwapCustomList;
    project_.VThreshold = s.VThresh;
    project_.WithDecimation = s.WithDecimation;
    project_.NodecimateC = s.NodecimateC;
    project_.NoDecimateToSections = s.NoDecimateToSections;
}

void Editor::StoreSettings(EditorSettings& s) const
{
    s.SwitchMethod = SwitchMethod;
    s.PGUseCCCNN = PGUseCCCNN;
    s.PGUseCCNNN = PGUseCCNNN;
    s.PGUseC = PGUseC;
    s.PGEdgeCutoff = FPGEdgeCutoff;
    s.PGFrameLimit = FPGFrameLimit;
    s.PGCPenalty = FCPenalty;
    s.PatternGuidanceTooShortWarning = PatternGuidanceTooShortWarning;
    s.PatterguidanceDecimation = PatterguidanceDecimation;
    s.SwapCustomList = SwapCustomList;
    s.VThresh = project_.VThreshold;
    s.NodecimateC = project_.NodecimateC;
    s.NoDecimateToSections = project_.NoDecimateToSections;
}

void Editor::ProjectOpened()
{
    FTryPattern = false;
    FInfoText.clear();
    CustomRangeIndex = -1;
    // A newly opened project starts with no undo history, no pending range and no freeze frame,
    // and the map is rebuilt before the current frame is clamped into it.
    undoStack_.Clear();
    project_.FRangeOn = false;
    project_.FFreezeFrame = -1;
    frameMap_.Update();
    // The max with 0 keeps the upper bound non-negative when LastFrame is below 0.
    project_.CurrentFrame = std::clamp(project_.CurrentFrame, 0, std::max(project_.LastFrame(), 0));
    int index = project_.SectionIndexOf(project_.CurrentFrame);
    if (index >= 0) project_.Sections.SelectOnly(index);
}

// ---- frame view ----

void Editor::GoToFrame(int64_t frame)
{
    if (!project_.FFileOpen || project_.FrameCount() == 0) return;
    // Clamping in 64 bits before narrowing keeps a huge requested frame from wrapping.
    const int32_t target = int32_t(std::clamp<int64_t>(frame, 0, project_.LastFrame()));
    if (target == project_.CurrentFrame) return;
    MoveTo(target);
    Redraw();
}

void Editor::MoveTo(int32_t frame)
{
    // MoveTo does not redraw, so callers such as Restore can finish their changes first.
    const int32_t target = std::clamp(frame, 0, std::max(project_.LastFrame(), 0));
    if (target == project_.CurrentFrame) return;
    project_.CurrentFrame = target;
    int index = project_.SectionIndexOf(target);
    if (index >= 0) project_.Sections.SelectOnly(index);
}

// ---- undo and redo ----

std::optional<int32_t> Editor::Undo()
{
    return Restore(undoStack_.UndoFrame(), true);
}

std::optional<int32_t> Editor::Redo()
{
    return Restore(undoStack_.RedoFrame(), false);
}

std::optional<int32_t> Editor::Restore(std::optional<int32_t> frame, bool undo)
{
    if (!frame || !project_.FFileOpen || project_.FrameCount() == 0) return std::nullopt;
    // Moving first lets the step's own section selection win over the one the move makes.
    MoveTo(*frame);
    // Undo or Redo only after the move, so the restored step applies with the current frame
    // already set.
    const std::optional<RestoredParts> parts = undo ? undoStack_.Undo() : undoStack_.Redo();
    if (!parts) {
        Redraw();
        return std::nullopt;
    }
    // A change to the no-decimate lists or the map settings rebuilds the whole frame map; restored
    // decimate marks update only the range from firstMark to lastMark.
    if ((parts->lists & EditNoDecimate) || parts->mapSettings) frameMap_.Update();
    else if (parts->decimateMarks) frameMap_.MarksChanged(parts->firstMark, parts->lastMark);
    // The custom-list index can point past a restored list, so it is reset.
    if (parts->lists & EditCustomLists) CustomRangeIndex = -1;
    if (ProjectObserver* observer = project_.Observer) {
        if (parts->lists & EditSections) observer->SectionListChanged();
        if (parts->lists & EditPresets) observer->PresetListChanged();
        if (parts->lists) observer->ListsRestored(parts->lists);
    }
    Redraw();
    return CurrentFrame();
}

void Editor::AddInfo(std::string line)
{
    FInfoText.push_back(std::move(line));
}

std::vector<std::string> Editor::TakeInfoText()
{
    std::vector<std::string> lines;
    // Swapping hands the lines over and leaves FInfoText empty for the next command.
    lines.swap(FInfoText);
    return lines;
}

void Editor::Redraw()
{
    if (project_.Observer) project_.Observer->RedrawFrame();
}

// ---- ranges ----

bool Editor::TakeRange(int32_t& first, int32_t& last)
{
    // The range is used up: first is the frame where it was started and last is the current frame,
    // which can lie before it.
    if (!project_.FRangeOn) return false;
    project_.FRangeOn = false;
    first = project_.FRange;
    last = CurrentFrame();
    return true;
}

void Editor::EndPatternTest()
{
    FTryPattern = false;
}

void Editor::RangeStart()
{
    // A second press cancels the range, and any press restarts it at the current frame and ends a
    // pattern test.
    project_.FRangeOn = !project_.FRangeOn;
    project_.FRange = CurrentFrame();
    project_.FFreezeFrame = -1;
    EndPatternTest();
    Redraw();
}

void Editor::ResetMatches()
{
    // While a pattern test runs, reset belongs to UsePattern instead.
    if (FTryPattern) return;
    int32_t first, last;
    // Without a range, only the current frame is reset.
    if (!TakeRange(first, last)) first = last = CurrentFrame();
    first = std::max(first, 0);
    last = std::min(last, project_.LastFrame());
    EditRecorder edit(project_, "Reset");
    edit.Frames(first, last);
    for (int32_t f = first; f <= last; ++f) project_.Frames[size_t(f)].Match = project_.Frames[size_t(f)].OriginalMatch;
    Redraw();
}

void Editor::Switch()
{
    if (FTryPattern) {
        ShiftPatterns();
        Redraw();
        return;
    }
    const int32_t f = CurrentFrame();
    const int32_t last = project_.LastFrame();
    if (f < 0 || f > last) return;
    EditRecorder edit(project_, "Switch");
    edit.Frames(f, f);
    TFrame& frame = project_.Frames[size_t(f)];
    // With SwitchPCN a middle frame cycles N to C to P to N; frame 0 has no previous frame, so its
    // C goes back to N, and on the last frame P goes to C.
    switch (frame.Match) {
    case MatchN:
        frame.Match = MatchC;
        break;
    case MatchC:
        frame.Match = (f == 0 || (SwitchMethod == SwitchCNOnly && f != last)) ? MatchN : MatchP;
        break;
    default:
        frame.Match = (f == last || SwitchMethod == SwitchPCOnly) ? MatchC : MatchN;
        break;
    }
    // A switched frame loses its postprocess flag.
    frame.PostProcess = false;
    Redraw();
}

void Editor::Postprocess()
{
    const int32_t current = CurrentFrame();
    if (current < 0 || current > project_.LastFrame()) return;
    EditRecorder edit(project_, "Postprocess");
    edit.Frames(current, current);
    int32_t first, last;
    if (TakeRange(first, last)) {
        // The whole range takes the opposite of the current frame's flag, so all its frames end up
        // the same.
        const bool value = !project_.Frames[size_t(current)].PostProcess;
        first = std::max(first, 0);
        edit.Frames(first, last);
        for (int32_t f = first; f <= last; ++f) project_.Frames[size_t(f)].PostProcess = value;
    } else {
        project_.Frames[size_t(current)].PostProcess = !project_.Frames[size_t(current)].PostProcess;
    }
    Redraw();
}

void Editor::Decimate()
{
    const int32_t current = CurrentFrame();
    if (current < 0 || current > project_.LastFrame()) return;
    EditRecorder edit(project_, "Decimate");
    edit.Frames(current, current);
    int32_t first, last;
    if (TakeRange(first, last)) {
        edit.Frames(first, last);
        // From the range's start every d-th frame is marked when CanDecimate allows and the others
        // are cleared, e.g. Distance 5 over 10..20 marks 10, 15 and 20.
        const int32_t d = std::max(project_.Distance, 1);
        // Positions are counted from the start as marked, before it is clamped to frame 0.
        const int32_t start = first;
        first = std::max(first, 0);
        for (int32_t f = first; f <= last; ++f) {
            TFrame& frame = project_.Frames[size_t(f)];
            if ((f - start) % d != 0) frame.Decimate = false;
            else if (project_.CanDecimate(f)) frame.Decimate = true;
        }
        if (first <= last) MarksChanged(first, last);
    } else {
        TFrame& frame = project_.Frames[size_t(current)];
        if (frame.Decimate) {
            frame.Decimate = false;
            MarksChanged(current, current);
        } else if (project_.CanDecimate(current)) {
            frame.Decimate = true;
            MarksChanged(current, current);
        } else {
            // A frame that CanDecimate refuses is left unchanged, with a note.
            AddInfo("Can't decimate");
        }
    }
    Redraw();
}

void Editor::NoDecimate()
{
    // The refusal applies only to field-matching projects that have decimation off.
    if (!project_.WithDecimation && project_.OpenMode == ProjectTypeFieldMatching) {
        AddInfo("Decimation not activated");
        Redraw();
        return;
    }
    int32_t first, last;
    // The first press starts a range; the second adds it as a no-decimate range.
    if (!TakeRange(first, last)) {
        RangeStart();
        return;
    }
    // A range marked backwards is empty: nothing is added.
    if (first > last || AddNoDecimateRange("No Decimate", first, last) != NoDecimateAdded) AddInfo(OverlappingRanges);
    Redraw();
}

// ---- pattern test ----

void Editor::TryPattern()
{
    FPatternStartFrame = CurrentFrame();
    // When a test starts, no ask flag is set and a window exists, the pattern editor opens first
    // under its own undo step.
    if (!FTryPattern && !project_.AskOnTryPattern && Window) {
        EditRecorder edit(project_, "Set Pattern");
        Window->EditPatterns();
    }
    // Starting or ending a test also cancels any pending range.
    FTryPattern = !FTryPattern;
    project_.FRangeOn = false;
    Redraw();
}

void Editor::UsePattern()
{
    if (!FTryPattern) return;
    EditRecorder edit(project_, "Use Pattern");
    // A test whose current frame lies before its start frame applies nothing.
    if (CurrentFrame() >= FPatternStartFrame) ApplyPattern(FPatternStartFrame, CurrentFrame());
    EndPatternTest();
    Redraw();
}

void Editor::ResetButton()
{
    if (FTryPattern) UsePattern();
    else ResetMatches();
}

void Editor::SetPattern()
{
    if (Window) {
        EditRecorder edit(project_, "Set Pattern");
        Window->EditPatterns();
    }
    Redraw();
}

void Editor::ApplyPattern(int32_t first, int32_t last)
{
    EditRecorder edit(project_, "Apply Pattern");
    // The step also records the freeze list alongside the frames.
    edit.Frames(first, last).Lists(EditFreeze);
    velto::ApplyPattern(project_, first, last);
    MarksChanged(first, last);
}

void Editor::ShiftPatterns()
{
    EditRecorder edit(project_, "Shift Patterns");
    velto::ShiftPatterns(project_);
}

std::string Editor::MakeTryPattern() const
{
    return velto::MakeTryPattern(project_, FPatternStartFrame, CurrentFrame());
}

void Editor::DecimationByPattern()
{
    // The user must confirm first, since the whole project's decimate marks are rewritten.
    if (!Prompt().askOkCancel(WholeProjectQuestion)) return;
    EditRecorder edit(project_, "Decimation by Pattern");
    edit.AllFrames();
    DecimateByPattern(project_, 0, project_.LastFrame());
    MarksChanged(0, project_.LastFrame());
    Redraw();
}

// ---- freeze ranges ----

int Editor::AddNoDecimateRange(const std::string& name, int32_t first, int32_t last)
{
    EditRecorder edit(project_, name);
    // The section list is recorded too when no-decimate ranges also go to sections, and the
    // range's frames when NodecimateC is set.
    edit.Lists(EditNoDecimate | (project_.NoDecimateToSections ? EditSections : 0u));
    if (project_.NodecimateC) edit.Frames(first, last);
    // The result is AddNoDecimate's status, which callers compare with NoDecimateAdded.
    return project_.AddNoDecimate(first, last);
}

bool Editor::AddFreezeWithInfo(int32_t start, int32_t end, int32_t replacement)
{
    // A replacement frame outside the project fails the && below, so AddFreezeFrame is never
    // called for it.
    const bool inside = replacement >= 0 && replacement <= project_.LastFrame();
    EditRecorder edit(project_, "Freezeframe");
    edit.Lists(EditFreeze);
    if (inside && project_.AddFreezeFrame(start, end, replacement)) {
        AddInfo("Start: " + std::to_string(start) + "; End: " + std::to_string(end) +
                "; Replace: " + std::to_string(replacement));
        return true;
    }
    // A refused freeze range gets the same overlapping-ranges note as a refused no-decimate range.
    AddInfo(OverlappingRanges);
    return false;
}

} // namespace velto
