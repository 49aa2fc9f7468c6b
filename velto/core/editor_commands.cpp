/*
 * Runs the editor's keyboard commands. DispatchKey walks a fixed event order, asks the key table
 * whether the key matches each event, and hands the first match to RunKeyEvent. RunKeyEvent checks
 * that a non-empty clip is open and that the event's precondition holds: a field-matching project,
 * decimation, or a set range mark. It then calls one of the free functions here, an Editor method
 * or the window. Each edit opens an EditRecorder named for its undo step and, before changing
 * anything, names the frames or lists it touches. Most commands end with Redraw, so info lines
 * queued by AddInfo appear. The project's FRange/FRangeOn, FFreezeFrame and ZoomMultiple, and the
 * editor's CustomRangeIndex and SwitchMethod, carry state from one key press to the next.
 */
#include "velto/core/editor_commands.h"

#include "common/ini.h"
#include "velto/core/frame_search.h"
#include "velto/core/metric_operations.h"
#include "velto/core/patterns.h"
#include "velto/core/threshold_box.h"
#include "velto/core/undo_stack.h"

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

// Info line that NoDecimateSection queues whenever AddNoDecimateRange returns anything other than
// NoDecimateAdded.
const char* const OverlappingRanges = "Overlapping/invalid ranges";

// Preset of the section that holds the current frame, read through SectionInfo.
int32_t currentPreset(const Editor& editor)
{
    return editor.project().SectionInfo(editor.CurrentFrame()).Preset;
}

// The presets of sections first..last changed: their entry texts follow
// (the others' texts are unchanged), the list is shown again, the frame redrawn.
void sectionsChanged(Editor& editor, int first, int last)
{
    // The index range is clamped to 0..section count - 1, and an empty range is allowed. For
    // example, ExtendPresetBack passes index..index-1 when the matching section is the direct
    // neighbour, and then no text is rebuilt.
    Project& project = editor.project();
    for (int i = std::max(first, 0); i <= last && i < project.GetSectionCount(); ++i)
        project.Sections.SetText(i, project.SectionEntryText(*project.GetSection(i)));
    if (project.Observer) project.Observer->SectionListChanged();
    editor.Redraw();
}

// Sets one section's preset as its own undo step. It does nothing when the current frame has no
// section (negative index).
void setCurrentSectionPreset(Editor& editor, const std::string& name, int32_t preset)
{
    Project& project = editor.project();
    const int index = project.SectionIndexOf(editor.CurrentFrame());
    if (index < 0) return;
    EditRecorder edit(project, name);
    // Only this one section entry is recorded for undo, matching the single item that changes.
    edit.ListItems(EditSections, index, index);
    // Narrowed to uint8_t. The callers pass ids below MaxPresets.
    project.GetSection(index)->FPreset = uint8_t(preset);
    sectionsChanged(editor, index, index);
}

// Null when no custom list is selected (ItemIndex below 0).
TCustomList* selectedList(Editor& editor)
{
    Project& project = editor.project();
    const int index = project.CustomLists.ItemIndex();
    return index < 0 ? nullptr : project.CustomLists.Object(index);
}

// What an event requires before RunKeyEvent lets it run.
enum class Needs { Nothing, Type1, Type1Decimation, RangeMark };

// Match-editing, searching and pattern events need a field-matching project. Decimate and No
// Decimate also need decimation. Jump to Range Start needs a set range mark. Every other event has
// no condition.
Needs conditionOf(int event)
{
    switch (event) {
    case keJumpToNextPostprocessed: case keJumpToNextPNMatch: case keNextVMatch: case keNoDecimateSection:
    case keOpenTryPatternDialog: case kePatternGuidanceOnSection: case kePatternShiftInSection:
    case kePostprocessSection: case kePreviousVMatch: case keResetSection: case keSelectLowestVMetricMatches:
    case keSwitchToPN: case keExtendDistanceTo5: case keFindVFR1: case keFindVFR2: case kePostprocess:
    case keReset: case keSwitch: case keTryPattern: case keUsePattern:
        return Needs::Type1;
    case keDecimate: case keNoDecimate:
        return Needs::Type1Decimation;
    case keJumpToRangeStart:
        return Needs::RangeMark;
    default:
        return Needs::Nothing;
    }
}

// False makes RunKeyEvent refuse the event, so DispatchKey goes on to the next event bound to the
// same key.
bool conditionHolds(const Editor& editor, int event)
{
    const Project& project = editor.project();
    const bool type1 = project.OpenMode == ProjectTypeFieldMatching;
    switch (conditionOf(event)) {
    case Needs::Type1: return type1;
    case Needs::Type1Decimation: return type1 && project.WithDecimation;
    case Needs::RangeMark: return project.FRangeOn;
    default: return true;
    }
}

// The undo step takes its name from the event's default description. AddFreezeWithInfo queues the
// result line, and the redraw that follows shows it.
void freezeCommand(Editor& editor, int event, int32_t start, int32_t end, int32_t replacement)
{
    EditRecorder edit(editor.project(), DefaultKeyEvent(event).description);
    editor.AddFreezeWithInfo(start, end, replacement);
    editor.Redraw();
}

} // namespace

// DispatchKey tries the events in this order and stops at the first one that matches and runs. So
// when several events share a key, the one listed earlier wins. The table is built once and has
// DispatchedKeyEventCount entries.
const std::array<int, DispatchedKeyEventCount>& KeyDispatchOrder()
{
    // The extra events come last, so that a key bound to one of the editor's own events keeps doing it.
    static const std::array<int, DispatchedKeyEventCount> order = {
        59, 49, 60, 67, 62, 64, 65, 66, 68, 63, 61, 54, 30, 46, 42, 43, 40, 41, 24, 25, 10, 12, 14, 48,
        9,  11, 13, 47, 21, 33, 22, 34, 0,  1,  2,  3,  4,  5,  6,  7,  8,  17, 16, 39, 27, 19, 38, 28,
        56, 37, 26, 29, 20, 18, 57, 58, 55, 53, 31, 15, 32, 35, 36, 69, 70, 72, 71, 73, 44, 45, 50,
        keUndo, keRedo, keToggleTimeline, keTogglePlayOn};
    return order;
}

// Returns true when the event was handled. It returns false when no file is open, the clip is
// empty, the precondition fails, a window command has no window or the window declines, or the
// event belongs elsewhere. A false result lets DispatchKey try further events.
bool RunKeyEvent(Editor& editor, int event)
{
    Project& project = editor.project();
    if (!project.FFileOpen || project.FrameCount() == 0) return false;
    if (!conditionHolds(editor, event)) return false;
    const int32_t current = editor.CurrentFrame();
    EditorWindow* window = editor.Window;
    // Indexed by event - keMove5, which relies on keMove5..keMove100 being consecutive values in
    // this table's order. For example, keMove35 gives index 5, which is 35 frames.
    static const int32_t moves[] = {5, 10, 15, 20, 25, 35, 50, 75, 100};

    switch (event) {
    case keMove5: case keMove10: case keMove15: case keMove20: case keMove25: case keMove35: case keMove50:
    case keMove75: case keMove100:
        // Negative moves are not offered here; only the jump events below go backwards.
        MoveFrames(editor, moves[event - keMove5]);
        return true;
    case keJumpForward5: MoveFrames(editor, 5); return true;
    case keJumpBack5: MoveFrames(editor, -5); return true;
    case keJumpForward10: MoveFrames(editor, 10); return true;
    case keJumpBack10: MoveFrames(editor, -10); return true;
    case keJumpForward50: MoveFrames(editor, 50); return true;
    case keJumpBack50: MoveFrames(editor, -50); return true;
    case keNextFrame: MoveFrames(editor, 1); return true;
    case kePreviousFrame: MoveFrames(editor, -1); return true;

    case keFreezeSection: {
        // The whole section holding the current frame is frozen to the current frame.
        const TSectionInfo s = project.SectionInfo(current);
        freezeCommand(editor, event, s.StartFrame, s.EndFrame, current);
        return true;
    }
    case keFreezeCurrentToSectionEnd:
        freezeCommand(editor, event, current, project.SectionInfo(current).EndFrame, current);
        return true;
    case keFreezeSectionStartToCurrent:
        freezeCommand(editor, event, project.SectionInfo(current).StartFrame, current, current);
        return true;
    // At the clip's ends the replacing frame (current ± 1) falls outside the clip, and
    // AddFreezeWithInfo refuses it.
    case keReplaceWithNext: freezeCommand(editor, event, current, current, current + 1); return true;
    case keReplaceWithPrevious: freezeCommand(editor, event, current, current, current - 1); return true;
    case keFreezeframe: FreezeFrameButton(editor); return true;
    case keDeleteCurrentFreezeframe: DeleteCurrentFreezeframe(editor); return true;

    case keJumpToNextPostprocessed: JumpToNextPostprocessed(editor); return true;
    // The RangeMark precondition has already ensured that FRange is set.
    case keJumpToRangeStart: editor.GoToFrame(project.FRange); return true;
    case keJumpToNextPNMatch: JumpToNextPNMatch(editor); return true;
    case keNextSection: NextSection(editor); return true;
    case kePreviousSection: PreviousSection(editor); return true;
    case keNextVMatch: FindNextV(editor); return true;
    case kePreviousVMatch: FindPreviousV(editor); return true;
    case keZoomIn: ZoomStep(editor, true); return true;
    case keZoomOut: ZoomStep(editor, false); return true;

    case keNoDecimateSection: NoDecimateSection(editor); return true;
    // SetPattern opens the window's dialog, so without a window the event is left to the next
    // binding.
    case keOpenTryPatternDialog:
        if (!window) return false;
        editor.SetPattern();
        return true;
    case kePatternGuidanceOnSection: PatternGuidanceOnSection(editor); return true;
    case kePatternShiftInSection: PatternShiftInSection(editor); return true;
    case kePostprocessSection: PostprocessSection(editor); return true;
    case keResetSection: ResetSection(editor); return true;
    case keSelectLowestVMetricMatches: SelectLowestVMetricMatches(editor); return true;
    case keSwitchToPN: SwitchCurrentMatchToPN(editor); return true;
    case keExtendDistanceTo5: ExtendDistanceTo5(editor); return true;
    case keFindVFR1: FindVfrMethod1(editor); return true;
    case keFindVFR2: FindVfrMethod2(editor); return true;

    case keTogglePresetByFrequency: TogglePresetByFrequency(editor); return true;
    case keTogglePreset: TogglePreset(editor); return true;
    // Both events run the same command.
    case keExtendPresetBack: case keBackPropagatePreset: ExtendPresetBack(editor); return true;
    case keSectionStart: NewSection(editor); return true;
    case keDeleteCurrentSection: DeleteSelectedSections(editor); return true;

    case keMarkCustomListStartEnd: MarkCustomListStartEnd(editor); return true;
    case keMarkCustomListStartCount: MarkCustomListStartCount(editor); return true;
    case keNextCustomList: CycleCustomList(editor, true); return true;
    case kePreviousCustomList: CycleCustomList(editor, false); return true;
    case keJumpToNextCustomListEntry: JumpToCustomListEntry(editor, true); return true;
    case keJumpToPreviousCustomListEntry: JumpToCustomListEntry(editor, false); return true;
    case keDeleteCurrentCustomListEntry: DeleteCurrentCustomListEntry(editor); return true;

    case kePostprocess: editor.Postprocess(); return true;
    case keReset: editor.ResetMatches(); return true;
    case keDecimate: editor.Decimate(); return true;
    case keRangeStart: editor.RangeStart(); return true;
    case keGotoFrame: Goto(editor); return true;
    case keSwitch: editor.Switch(); return true;
    case keTryPattern: editor.TryPattern(); return true;
    case keUsePattern: editor.UsePattern(); return true;
    case keNoDecimate: editor.NoDecimate(); return true;

    // True only when the window reports that it acted.
    case kePlay: return window && window->Play();
    // Moves to the start of the current section first, so playback begins there. This returns true
    // even if Play reports false.
    case kePlayFromSectionStart:
        if (!window) return false;
        editor.GoToFrame(project.SectionInfo(current).StartFrame);
        window->Play();
        return true;
    case kePreview: return window && window->Preview();
    case keSave: return window && window->Save();
    case keToggleToolbar: return window && window->ToggleToolbar();
    case keToggleTimeline: return window && window->ToggleTimeline();
    case keTogglePlayOn: return window && window->TogglePlayOn();

    // True only when there was a step to undo.
    case keUndo: return editor.Undo().has_value();
    case keRedo: return editor.Redo().has_value();

    default: return false; // events handled by the lists and by playback
    }
}

// Returns false when no file is open or when no bound event ran.
bool DispatchKey(Editor& editor, const KeyTable& keys, int virtualKey, TShortCut heldModifiers)
{
    if (!editor.project().FFileOpen) return false;
    for (int event : KeyDispatchOrder())
        if (keys.Matches(event, virtualKey, heldModifiers) && RunKeyEvent(editor, event)) return true;
    return false;
}

// ---- moving ----

void MoveFrames(Editor& editor, int32_t delta)
{
    // The sum is computed in 64 bits and GoToFrame clamps it. For example, frame 3 moved by -5
    // gives -2, which becomes frame 0.
    editor.GoToFrame(int64_t(editor.CurrentFrame()) + delta);
}

// Inside a section, the first press goes to that section's start. A press at the start goes to the
// start of the section holding the previous frame. For example, in section 100..199: 150 goes to
// 100, and 100 goes to the start of frame 99's section.
void PreviousSection(Editor& editor)
{
    const Project& project = editor.project();
    const int32_t current = editor.CurrentFrame();
    const TSectionInfo section = project.SectionInfo(current);
    if (current != section.StartFrame) editor.GoToFrame(section.StartFrame);
    else if (current > 0) editor.GoToFrame(project.SectionInfo(current - 1).StartFrame);
}

void NextSection(Editor& editor)
{
    const Project& project = editor.project();
    const TSectionInfo section = project.SectionInfo(editor.CurrentFrame());
    // Goes to the start of whatever section holds the frame right after this section's end.
    editor.GoToFrame(project.SectionInfo(section.EndFrame + 1).StartFrame);
}

// Goes to the first frame after the current one with PostProcess set, and stays put when there is
// none.
void JumpToNextPostprocessed(Editor& editor)
{
    const Project& project = editor.project();
    for (int32_t f = editor.CurrentFrame() + 1; f <= project.LastFrame(); ++f) {
        if (project.Frames[size_t(f)].PostProcess) {
            editor.GoToFrame(f);
            return;
        }
    }
}

void JumpToNextPNMatch(Editor& editor)
{
    int wanted;
    // With P/C only this searches for the next N match, with C/N only for the next P match. Under
    // P/C/N it does nothing.
    if (editor.SwitchMethod == SwitchPCOnly) wanted = MatchN;
    else if (editor.SwitchMethod == SwitchCNOnly) wanted = MatchP;
    else return;
    const Project& project = editor.project();
    for (int32_t f = editor.CurrentFrame() + 1; f <= project.LastFrame(); ++f) {
        if (project.Frames[size_t(f)].Match == wanted) {
            editor.GoToFrame(f);
            return;
        }
    }
}

// ---- freeze frames ----

void FreezeFrameButton(Editor& editor)
{
    Project& project = editor.project();
    const int32_t current = editor.CurrentFrame();
    // Works in two presses. A negative FFreezeFrame means no first press yet, so the current frame
    // is stored as the frame to freeze. The second press freezes from that frame, or from the
    // range mark if one is set, replaced by the current frame. For example: press at 200, move to
    // 190, press again, and 200..200 is replaced by 190. With a range mark at 180 the freeze
    // covers 180..200 and the mark is consumed.
    if (project.FFreezeFrame < 0) {
        project.FFreezeFrame = current;
        editor.AddInfo("Select frame to replace with");
    } else {
        int32_t start = project.FFreezeFrame;
        if (project.FRangeOn) {
            start = project.FRange;
            project.FRangeOn = false;
        }
        editor.AddFreezeWithInfo(start, project.FFreezeFrame, current);
        // Cleared after either outcome, so the next press starts over.
        project.FFreezeFrame = -1;
    }
    editor.Redraw();
}

void DeleteCurrentFreezeframe(Editor& editor)
{
    Project& project = editor.project();
    const int32_t current = editor.CurrentFrame();
    // Only the first freeze range that contains the current frame is removed. An undo step is
    // recorded only when one is found.
    for (int i = 0; i < project.Freeze.Count(); ++i) {
        if (project.Freeze[i].FStartFrame <= current && current <= project.Freeze[i].FEndFrame) {
            EditRecorder edit(project, "Delete Current Freezeframe");
            edit.Lists(EditFreeze);
            project.Freeze.Delete(i);
            break;
        }
    }
    editor.Redraw();
}

// ---- sections and presets ----

void NewSection(Editor& editor)
{
    Project& project = editor.project();
    const int32_t current = editor.CurrentFrame();
    // Frame times fall back to 30 fps when FFPS is not positive. For example, frame 90 becomes 3
    // seconds.
    const double fps = project.FFPS > 0 ? project.FFPS : 30;
    EditRecorder edit(project, "New Section");
    edit.Lists(EditSections);
    // The new section starts at the current frame with the current section's preset. Only when
    // AddSection succeeds is it selected and the list refreshed.
    if (project.AddSection(current, currentPreset(editor), current / fps)) {
        const int index = project.SectionIndexOf(current);
        project.Sections.SelectOnly(index);
        if (project.Observer) project.Observer->SectionListChanged();
    }
    editor.Redraw();
}

void DeleteSelectedSections(Editor& editor)
{
    Project& project = editor.project();
    EditRecorder edit(project, "Delete Sections");
    edit.Lists(EditSections);
    bool deleted = false;
    // Runs back to front so that deleting keeps the lower indices valid. It stops at 1, so the
    // first section is never deleted.
    for (int i = project.GetSectionCount() - 1; i >= 1; --i) {
        if (project.Sections.Selected(i)) {
            project.DeleteSection(i);
            deleted = true;
        }
    }
    // The selection moves to the section now holding the current frame.
    const int index = project.SectionIndexOf(editor.CurrentFrame());
    if (index >= 0) project.Sections.SelectOnly(index);
    if (deleted && project.Observer) project.Observer->SectionListChanged();
    editor.Redraw();
}

void ResetSection(Editor& editor)
{
    Project& project = editor.project();
    const TSectionInfo s = project.SectionInfo(editor.CurrentFrame());
    EditRecorder edit(project, "Reset Section");
    edit.Frames(s.StartFrame, s.EndFrame);
    // Every frame of the section returns to its OriginalMatch.
    for (int32_t f = s.StartFrame; f <= s.EndFrame; ++f) project.Frames[size_t(f)].Match = project.Frames[size_t(f)].OriginalMatch;
    editor.Redraw();
}

void PostprocessSection(Editor& editor)
{
    Project& project = editor.project();
    const TSectionInfo s = project.SectionInfo(editor.CurrentFrame());
    // Toggles the section by the current frame's flag. If the current frame is postprocessed, the
    // whole section is cleared; otherwise the whole section is set.
    const bool value = !project.Frames[size_t(editor.CurrentFrame())].PostProcess;
    EditRecorder edit(project, "Postprocess Section");
    edit.Frames(s.StartFrame, s.EndFrame);
    for (int32_t f = s.StartFrame; f <= s.EndFrame; ++f) project.Frames[size_t(f)].PostProcess = value;
    editor.Redraw();
}

void PatternShiftInSection(Editor& editor)
{
    const TSectionInfo s = editor.project().SectionInfo(editor.CurrentFrame());
    EditRecorder edit(editor.project(), "Pattern Shift In Section");
    // Both steps sit in one undo step because the recorder lives until the function ends.
    // ApplyPattern also updates the frame maps.
    editor.ShiftPatterns();
    editor.ApplyPattern(s.StartFrame, s.EndFrame);
    editor.Redraw();
}

// Tiles the five matches at current-2..current+2 across the section with period 5: forward to the
// section end, then backward to its start.
void ExtendDistanceTo5(Editor& editor)
{
    Project& project = editor.project();
    TFrames& frames = project.Frames;
    const int32_t c = editor.CurrentFrame();
    const TSectionInfo s = project.SectionInfo(c);
    EditRecorder edit(project, "Extend Distance to 5");
    edit.Frames(s.StartFrame, s.EndFrame);
    // The block c - 2 .. c + 2 is taken as far as it lies inside the clip.
    for (int32_t k = std::max(c - 2, 0); k <= s.EndFrame - 5; ++k) frames[size_t(k) + 5].Match = frames[size_t(k)].Match;
    // Reads only frames up to current+2, which the forward pass never wrote. For example, 12..5
    // are copied to 7..0. Sections shorter than six frames skip either loop.
    for (int32_t k = std::min(c + 2, project.LastFrame()); k >= s.StartFrame + 5; --k)
        frames[size_t(k) - 5].Match = frames[size_t(k)].Match;
    editor.Redraw();
}

void NoDecimateSection(Editor& editor)
{
    Project& project = editor.project();
    const TSectionInfo s = project.SectionInfo(editor.CurrentFrame());
    int32_t start = s.StartFrame, end = s.EndFrame;
    // An end already covered by a no-decimate range is pulled in by Distance frames. For example,
    // in section 100..199 with its start covered, the range becomes 100+Distance..199.
    if (project.NoDecimateExists(s.StartFrame, s.StartFrame)) start = s.StartFrame + project.Distance;
    if (project.NoDecimateExists(s.EndFrame, s.EndFrame)) end = s.EndFrame - project.Distance;
    if (editor.AddNoDecimateRange("NoDecimate section", start, end) != NoDecimateAdded) editor.AddInfo(OverlappingRanges);
    editor.Redraw();
}

void SelectLowestVMetricMatches(Editor& editor)
{
    const TSectionInfo s = editor.project().SectionInfo(editor.CurrentFrame());
    EditRecorder edit(editor.project(), "Select Lowest VMetric Matches");
    edit.Frames(s.StartFrame, s.EndFrame);
    // Rechooses the matches over the whole section. The undo step covers exactly that span.
    MatchByVMetric(editor.project(), s.StartFrame, s.EndFrame, 10);
    editor.Redraw();
}

void SwitchCurrentMatchToPN(Editor& editor)
{
    Project& project = editor.project();
    const int32_t current = editor.CurrentFrame();
    // The first and last frames are left alone. Under P/C/N the frame keeps its match.
    if (current > 0 && current < project.LastFrame()) {
        EditRecorder edit(project, "Switch Current Match To p/n");
        edit.Frames(current, current);
        TFrame& frame = project.Frames[size_t(current)];
        if (editor.SwitchMethod == SwitchCNOnly) frame.Match = MatchP;
        else if (editor.SwitchMethod == SwitchPCOnly) frame.Match = MatchN;
    }
    editor.Redraw();
}

void TogglePreset(Editor& editor)
{
    const Project& project = editor.project();
    bool used[MaxPresets] = {};
    // Marks every preset id in use. FPreset must be below MaxPresets to index this array.
    for (int i = 0; i < project.GetSectionCount(); ++i) used[project.GetSection(i)->FPreset] = true;
    int32_t preset = currentPreset(editor);
    // Steps cyclically to the next preset id that some section uses. For example, with {0,2,5} in
    // use: 2 goes to 5, and 5 wraps to 0. When only the current id is used, the loop comes back to
    // it.
    for (int step = 0; step < MaxPresets; ++step) {
        preset = (preset + 1) % MaxPresets;
        if (used[preset]) break;
    }
    setCurrentSectionPreset(editor, "Toggle Preset", preset);
}

void TogglePresetByFrequency(Editor& editor)
{
    const Project& project = editor.project();
    int32_t count[MaxPresets] = {};
    for (int i = 0; i < project.GetSectionCount(); ++i) ++count[project.GetSection(i)->FPreset];
    const int32_t current = currentPreset(editor);
    // Leaves out the current section itself, so own counts the other sections with the same
    // preset.
    --count[current];
    const int32_t own = count[current];
    int32_t chosen = -1;
    // Only presets that other sections use take part: a preset id that no
    // section uses may have no preset behind it.
    for (int32_t id = current + 1; id < MaxPresets && chosen < 0; ++id)
        if (count[id] > 0 && count[id] == own) chosen = id;
    // The most used preset with a count below `below`. Ties go to the lowest id, because only a
    // strictly larger count replaces best.
    auto largest = [&](int32_t below) {
        int32_t best = -1;
        for (int32_t id = 0; id < MaxPresets; ++id)
            if (count[id] > 0 && count[id] < below && (best < 0 || count[id] > count[best])) best = id;
        return best;
    };
    // Otherwise the next less-used preset is chosen, and failing that the most used one overall.
    // For example, with counts {0:3, 2:1} and current 2 (own 1): no higher id has count 1 and
    // nothing is used less than once, so preset 0 is chosen. Nothing is chosen only when no other
    // section exists.
    if (chosen < 0) chosen = largest(own);
    if (chosen < 0) chosen = largest(INT32_MAX);
    if (chosen >= 0) setCurrentSectionPreset(editor, "Toggle Preset based on freq. of use", chosen);
    else editor.Redraw();
}

void ExtendPresetBack(Editor& editor)
{
    Project& project = editor.project();
    const int index = project.SectionIndexOf(editor.CurrentFrame());
    if (index < 0) return;
    const uint8_t preset = project.GetSection(index)->FPreset;
    // Searches back for the nearest earlier section with the same preset.
    int earlier = index - 1;
    while (earlier >= 0 && project.GetSection(earlier)->FPreset != preset) --earlier;
    if (earlier < 0) {
        editor.Redraw();
        return;
    }
    EditRecorder edit(project, "Extend Preset back to previous");
    edit.ListItems(EditSections, earlier + 1, index - 1);
    // Every section strictly between the two takes the preset. For example, presets [3,1,2,3] with
    // the current section at index 3 become [3,3,3,3]. Neighbouring sections give an empty range.
    for (int i = earlier + 1; i < index; ++i) project.GetSection(i)->FPreset = preset;
    sectionsChanged(editor, earlier + 1, index - 1);
}

// ---- custom lists ----

namespace {

// Both mark commands: the list and the marked range, or the reason why not.
TCustomList* markTarget(Editor& editor)
{
    TCustomList* list = selectedList(editor);
    if (!list) {
        editor.AddInfo("No list selected");
        editor.Redraw();
        return nullptr;
    }
    // Without a range mark, this press only sets the mark, so the mark commands work in two
    // presses.
    if (!editor.project().FRangeOn) {
        editor.RangeStart();
        return nullptr;
    }
    return list;
}

} // namespace

void MarkCustomListStartEnd(Editor& editor)
{
    TCustomList* list = markTarget(editor);
    if (!list) return;
    Project& project = editor.project();
    const int32_t mark = project.FRange, current = editor.CurrentFrame();
    EditRecorder edit(project, "Mark Start/End for a Custom List");
    edit.Lists(EditCustomLists);
    // Stored in ascending order whichever way the range was marked. Sort can move entries, so the
    // selected entry index is dropped below.
    list->Add(std::min(mark, current), std::max(mark, current));
    list->Sort();
    editor.CustomRangeIndex = -1;
    project.FRangeOn = false;
    // The info line shows mark then current, unless SwapCustomList is on and current comes first.
    // For example, mark 300 and current 250 show "Start: 250; End: 300" with swap on and "Start:
    // 300; End: 250" with swap off. The entry is 250..300 either way.
    const bool swapped = editor.SwapCustomList && current < mark;
    editor.AddInfo("Added range; Start: " + std::to_string(swapped ? current : mark) +
                   "; End: " + std::to_string(swapped ? mark : current));
    editor.Redraw();
}

void MarkCustomListStartCount(Editor& editor)
{
    TCustomList* list = markTarget(editor);
    if (!list) return;
    Project& project = editor.project();
    const int32_t mark = project.FRange, current = editor.CurrentFrame();
    const int32_t start = std::min(mark, current);
    // Counts both ends. For example, mark 250 and current 300 give 51 frames.
    const int32_t frames = std::abs(current - mark) + 1;
    // Whatever the swap setting, the entry covers the marked frames.
    EditRecorder edit(project, "Mark Start/FrameNum for a Custom List");
    edit.Lists(EditCustomLists);
    // The frame count is passed negated as the second argument.
    list->Add(start, -frames);
    list->Sort();
    editor.CustomRangeIndex = -1;
    project.FRangeOn = false;
    editor.AddInfo("Added range; Start: " + std::to_string(start) + "; Frame Number: " + std::to_string(frames));
    editor.Redraw();
}

void CycleCustomList(Editor& editor, bool forward)
{
    RecordList<TCustomList>& lists = editor.project().CustomLists;
    const int count = lists.Count();
    if (count == 0) return;
    const int index = lists.ItemIndex();
    int next;
    // Wraps at both ends. With no list selected, forward picks the first list and backward the
    // last. Changing the selection is not an undo step.
    if (forward) next = (index < 0 || index >= count - 1) ? 0 : index + 1;
    else next = (index <= 0) ? count - 1 : index - 1;
    lists.SelectOnly(next);
    editor.CustomRangeIndex = -1;
    editor.Redraw();
}

void JumpToCustomListEntry(Editor& editor, bool upward)
{
    TCustomList* list = selectedList(editor);
    if (!list) return;
    const int32_t i = editor.CustomRangeIndex;
    // Needs a selected entry. Upward means the previous index, and it does not wrap past either
    // end.
    if (i < 0 || i >= list->Count()) return;
    const int32_t target = upward ? i - 1 : i + 1;
    if (target < 0 || target >= list->Count()) return;
    editor.CustomRangeIndex = target;
    editor.GoToFrame(list->GetItem(target)->FStartFrame);
    editor.Redraw();
}

void DeleteCurrentCustomListEntry(Editor& editor)
{
    TCustomList* list = selectedList(editor);
    if (!list) return;
    const int32_t current = editor.CurrentFrame();
    EditRecorder edit(editor.project(), "Delete Current Custom List entry");
    edit.Lists(EditCustomLists);
    // Removes every entry that contains the current frame, back to front so that the indices stay
    // valid.
    for (int i = list->Count() - 1; i >= 0; --i) {
        const TCustomRange* range = list->GetItem(i);
        if (range->FStartFrame <= current && current <= range->FEndFrame) list->Delete(i);
    }
    editor.CustomRangeIndex = -1;
    editor.Redraw();
}

// ---- zoom and goto ----

void ZoomStep(Editor& editor, bool zoomIn)
{
    // The multiple runs -4, -3, -2, 1, 2, 3, 4, skipping 0 and -1. Zooming in stops at 4 and
    // zooming out stops at -4. The project value changes even without a window.
    int32_t& multiple = editor.project().ZoomMultiple;
    if (zoomIn) {
        if (multiple >= 4) return;
        multiple = multiple == -2 ? 1 : multiple + 1;
    } else {
        if (multiple < -3) return;
        multiple = multiple == 1 ? -2 : multiple - 1;
    }
    if (editor.Window) editor.Window->SetMultiple(multiple);
}

void Goto(Editor& editor)
{
    Project& project = editor.project();
    std::optional<std::string> answer =
        editor.Prompt().askText("Goto", "Enter frame number:", std::to_string(editor.CurrentFrame()));
    if (!answer || answer->empty()) return;
    std::string text = *answer;
    // A trailing 'd' marks an output frame number, looked up through RevFrameMap. For example,
    // "120d" goes to RevFrameMap[120] if 120 is within the last frame, FrameMap's last value and
    // the reverse map's size. Otherwise nothing happens.
    if (text.back() == 'd') {
        std::optional<int32_t> output = ParseInputInteger(text.substr(0, text.size() - 1));
        // Output numbers exist up to the last frame's; beyond it the reverse map holds nothing.
        const int32_t lastOutput = project.FrameMap.empty() ? -1 : project.FrameMap.back();
        if (output && *output >= 0 && *output <= project.LastFrame() && *output <= lastOutput &&
            size_t(*output) < project.RevFrameMap.size())
            editor.GoToFrame(project.RevFrameMap[size_t(*output)]);
        return;
    }
    // A plain number goes through GoToFrame, which clamps it. Unparsable text does nothing.
    if (std::optional<int32_t> frame = ParseInputInteger(text)) editor.GoToFrame(*frame);
}

// Accepts two or three colon-separated parts after trimming spaces and tabs. Parts are read as
// hours and minutes, then seconds. For example, "1:30" is 5400 seconds and "0:01:30.5" is 90.5.
std::optional<double> ParseTimeText(const std::string& input)
{
    std::string text = input;
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    double parts[3] = {0, 0, 0};
    int count = 0;
    size_t pos = 0;
    while (true) {
        // A fourth part is refused.
        if (count == 3) return std::nullopt;
        size_t colon = text.find(':', pos);
        std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        const bool lastPart = colon == std::string::npos;
        if (part.empty()) return std::nullopt;
        const bool fraction = part.find('.') != std::string::npos;
        // A decimal point is allowed only in the third part, the seconds.
        if (fraction && !(lastPart && count == 2)) return std::nullopt;
        for (char ch : part)
            if (!(ch >= '0' && ch <= '9') && ch != '.') return std::nullopt;
        std::optional<double> value = vshared::parseFloat(part);
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (lastPart) break;
        pos = colon + 1;
    }
    // Minutes and seconds must be below 60. Hours have no bound.
    if (count < 2 || parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

void GotoTime(Editor& editor)
{
    const Project& project = editor.project();
    const double fps = project.FFPS > 0 ? project.FFPS : 30;
    const std::string shown = FormatTime(editor.CurrentFrame() / fps);
    std::optional<std::string> answer = editor.Prompt().askText("Goto", "Enter time:", shown);
    // An unchanged answer, or a cancelled prompt, does nothing.
    if (!answer || *answer == shown) return;
    // Unparsable text falls back to the current frame's time, so the search below lands on the
    // frame after it.
    const double seconds = ParseTimeText(*answer).value_or(editor.CurrentFrame() / fps);
    // The first frame whose time lies strictly after the given one.
    int64_t frame = std::max<int64_t>(0, int64_t(std::floor(seconds * fps)) - 1);
    while (frame / fps <= seconds) ++frame;
    while (frame > 0 && (frame - 1) / fps > seconds) --frame;
    // A frame past the clip's end is not visited.
    if (frame <= project.LastFrame()) editor.GoToFrame(frame);
}

} // namespace velto
