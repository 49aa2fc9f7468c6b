#pragma once
#include "velto/core/editor.h"
#include "velto/core/key_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The editor's commands and the dispatch of key events to them. Buttons and
// menus call the same functions.
namespace velto {

// The order in which the shortcut hook tests the key events (71 of the
// editor's 74, then "Undo", "Redo", "Toggle Metric Timeline" and "Toggle
// playing on past high vmetric"; "Ignore high vmetric while playing",
// "Select all sections with the same preset" and "Generic Delete" are handled
// elsewhere).
constexpr int DispatchedKeyEventCount = KeyEventCount - 3;
const std::array<int, DispatchedKeyEventCount>& KeyDispatchOrder();

// Runs the command of one key event when its condition holds (a project is
// open; type 1, decimation on or a range mark where the event needs them; a
// window for the events that only a window can do). True when it ran.
bool RunKeyEvent(Editor& editor, int event);

// The shortcut hook: the first event in dispatch order whose shortcut matches
// the key and whose command runs. True when the key was handled.
bool DispatchKey(Editor& editor, const KeyTable& keys, int virtualKey, TShortCut heldModifiers);

// ---- moving ----
void MoveFrames(Editor& editor, int32_t delta);
void PreviousSection(Editor& editor);
void NextSection(Editor& editor); // also the button "Next Section"
void JumpToNextPostprocessed(Editor& editor);
void JumpToNextPNMatch(Editor& editor);

// ---- freeze frames ----
void FreezeFrameButton(Editor& editor); // the two-press "FreezeFrame"
void DeleteCurrentFreezeframe(Editor& editor);

// ---- sections and presets ----
void NewSection(Editor& editor);            // "New Section" / "Section start"
void DeleteSelectedSections(Editor& editor); // "Delete Current Section"
void ResetSection(Editor& editor);
void PostprocessSection(Editor& editor);
void PatternShiftInSection(Editor& editor);
void ExtendDistanceTo5(Editor& editor);
void NoDecimateSection(Editor& editor);
void SelectLowestVMetricMatches(Editor& editor);
void SwitchCurrentMatchToPN(Editor& editor);
void TogglePreset(Editor& editor);
void TogglePresetByFrequency(Editor& editor);
void ExtendPresetBack(Editor& editor); // also "Back propagate the current preset"

// ---- custom lists ----
void MarkCustomListStartEnd(Editor& editor);
void MarkCustomListStartCount(Editor& editor);
void CycleCustomList(Editor& editor, bool forward);
void JumpToCustomListEntry(Editor& editor, bool upward); // "next" goes to the entry above
void DeleteCurrentCustomListEntry(Editor& editor);

// ---- zoom and goto ----
void ZoomStep(Editor& editor, bool zoomIn);
void Goto(Editor& editor);     // "Goto" with the left button: a frame number, or an output number with "d"
void GotoTime(Editor& editor); // with the right button: a time

// A time typed as "h:m", "h:m:s" or "h:m:s.fff", in seconds.
std::optional<double> ParseTimeText(const std::string& text);

} // namespace velto
