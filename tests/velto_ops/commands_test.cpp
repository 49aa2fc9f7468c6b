// The key dispatch and the commands behind the key events.
#include "ops_helpers.h"
#include "velto/core/editor_commands.h"

#include <gtest/gtest.h>

#include <set>

using namespace velto;
using ops_test::EditorFixture;

namespace {

// The default KeyTable sends S to the Switch event, as the dispatch tests below show.
constexpr int KeyS = 'S';

TEST(Dispatch, OrderHoldsEveryDispatchedEventOnce)
{
    // A set counts only distinct events. Seventy-five of them must be present, and the three
    // events listed are never reached by a key.
    std::set<int> events(KeyDispatchOrder().begin(), KeyDispatchOrder().end());
    EXPECT_EQ(events.size(), 75u);
    for (int never : {keIgnoreHighVMetricWhilePlaying, keSelectSectionsWithSamePreset, keGenericDelete})
        EXPECT_EQ(events.count(never), 0u);
    EXPECT_EQ(KeyDispatchOrder().front(), kePostprocess);
    // The editor's own events first, so that none of their keys is taken by undo or redo.
    EXPECT_EQ(KeyDispatchOrder()[70], keExtendPresetBack);
    // Undo and redo follow the editor's last own event, then the timeline toggle, and the play
    // toggle is last.
    EXPECT_EQ(KeyDispatchOrder()[71], keUndo);
    EXPECT_EQ(KeyDispatchOrder()[72], keRedo);
    EXPECT_EQ(KeyDispatchOrder()[73], keToggleTimeline);
    EXPECT_EQ(KeyDispatchOrder().back(), keTogglePlayOn);
}

TEST(Dispatch, TypeZeroLeavesSwitchKeyUnhandled)
{
    KeyTable keys;
    // A type-0 project (ProjectTypeFreezeAndSections) gives S no handler, so frame 0 keeps match
    // c. A type-1 project switches it to n.
    EditorFixture type0(10, ProjectTypeFreezeAndSections);
    EXPECT_FALSE(DispatchKey(type0.editor, keys, KeyS, 0));
    EXPECT_EQ(type0.matches(0, 0), "c");
    EditorFixture type1(10);
    EXPECT_TRUE(DispatchKey(type1.editor, keys, KeyS, 0));
    EXPECT_EQ(type1.matches(0, 0), "n");
    EXPECT_FALSE(DispatchKey(type1.editor, keys, KeyS, AltModifier)) << "modifiers must match exactly";
}

TEST(Dispatch, TheEarlierEventOfOneKeyWinsAndAFailedConditionPassesOn)
{
    KeyTable keys;
    keys.SetShortCut(keNextFrame, KeyS); // also bound to "Switch", which comes first
    EditorFixture type1(10);
    EXPECT_TRUE(DispatchKey(type1.editor, keys, KeyS, 0));
    // Switch comes first in the order, so NextFrame is not run and the frame stays 0.
    EXPECT_EQ(type1.editor.CurrentFrame(), 0);
    EXPECT_EQ(type1.matches(0, 0), "n");
    EditorFixture type0(10, ProjectTypeFreezeAndSections);
    // On a type-0 project Switch's condition fails, so dispatch moves on to NextFrame, the next
    // event bound to S.
    EXPECT_TRUE(DispatchKey(type0.editor, keys, KeyS, 0));
    EXPECT_EQ(type0.editor.CurrentFrame(), 1);
}

// One row of the condition table: the event, the project type, the decimation flag, whether a
// range start is marked, and whether RunKeyEvent should report that the event ran.
struct ConditionCase {
    int event;
    uint8_t type;
    bool decimation;
    bool rangeMark;
    bool runs;
};

class DispatchConditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(DispatchConditions, RunOnlyWhenTheyHold)
{
    const ConditionCase c = GetParam();
    EditorFixture fx(40, c.type);
    fx.project.WithDecimation = c.decimation;
    // Starting at frame 10 leaves room to move backwards; the range mark at 3 lies before it.
    fx.goTo(10);
    if (c.rangeMark) {
        fx.project.FRangeOn = true;
        fx.project.FRange = 3;
    }
    EXPECT_EQ(RunKeyEvent(fx.editor, c.event), c.runs);
}

// For example, keDecimate runs only on type 1 with decimation, keNoDecimate needs decimation, and
// keJumpToRangeStart needs a marked range. The window events report false because no window is
// set.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchConditions,
    ::testing::Values(ConditionCase{keDecimate, 1, true, false, true}, ConditionCase{keDecimate, 1, false, false, false},
                      ConditionCase{keDecimate, 0, true, false, false}, ConditionCase{keNoDecimate, 1, false, false, false},
                      ConditionCase{keNoDecimate, 1, true, false, true}, ConditionCase{keJumpToRangeStart, 0, true, false, false},
                      ConditionCase{keJumpToRangeStart, 0, true, true, true}, ConditionCase{keSwitch, 0, true, false, false},
                      ConditionCase{kePatternGuidanceOnSection, 0, true, false, false},
                      ConditionCase{keFreezeframe, 0, true, false, true}, ConditionCase{keTogglePreset, 0, true, false, true},
                      ConditionCase{keFindVFR1, 0, true, false, false}, ConditionCase{keFindVFR1, 1, true, false, true},
                      ConditionCase{keIgnoreHighVMetricWhilePlaying, 1, true, false, false},
                      ConditionCase{keGenericDelete, 1, true, false, false},
                      // without a window the window's commands do not run
                      ConditionCase{kePlay, 1, true, false, false}, ConditionCase{keSave, 1, true, false, false},
                      ConditionCase{keOpenTryPatternDialog, 1, true, false, false}));

TEST(Dispatch, NothingRunsWithoutAnOpenProject)
{
    EditorFixture fx(10);
    // With no project open, neither the event path nor the key path (Right arrow) runs anything.
    fx.project.FFileOpen = false;
    EXPECT_FALSE(RunKeyEvent(fx.editor, keNextFrame));
    EXPECT_FALSE(DispatchKey(fx.editor, KeyTable(), vk::Right, 0));
}

TEST(Dispatch, WindowCommandsReachTheWindow)
{
    // The stub records each window call in order, and each override's comma expression records the
    // call and then returns true.
    struct Window : EditorWindow {
        std::vector<std::string> calls;
        bool Play() override { return calls.push_back("play"), true; }
        bool Preview() override { return calls.push_back("preview"), true; }
        bool Save() override { return calls.push_back("save"), true; }
        bool ToggleToolbar() override { return calls.push_back("toolbar"), true; }
        bool SetMultiple(int32_t v) override { return calls.push_back("zoom " + std::to_string(v)), true; }
    } window;
    EditorFixture fx(40);
    fx.addSection(20);
    fx.editor.Window = &window;
    fx.goTo(27);
    // kePlayFromSectionStart first moves from 27 to its section's start at 20 and then calls Play
    // again, so "play" appears twice.
    for (int event : {kePlay, kePreview, keSave, keToggleToolbar, keZoomIn, kePlayFromSectionStart})
        EXPECT_TRUE(RunKeyEvent(fx.editor, event));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"play", "preview", "save", "toolbar", "zoom 2", "play"}));
    EXPECT_EQ(fx.editor.CurrentFrame(), 20);
}

TEST(Commands, ZoomStepsRunBetweenMinusFourAndFour)
{
    EditorFixture fx(10);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        ZoomStep(fx.editor, false);
        seen.push_back(fx.project.ZoomMultiple);
    }
    for (int i = 0; i < 8; ++i) {
        ZoomStep(fx.editor, true);
        seen.push_back(fx.project.ZoomMultiple);
    }
    // Zooming out goes -2, -3, -4 and stops at -4. Zooming in goes from -2 straight to 1, skipping
    // -1 and 0, and stops at 4.
    EXPECT_EQ(seen, (std::vector<int>{-2, -3, -4, -4, -4, -3, -2, 1, 2, 3, 4, 4, 4}));
}

// A move case: the start frame, the event and the frame expected afterwards.
struct MoveCase {
    int from;
    int event;
    int to;
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, ClampToTheClip)
{
    const MoveCase c = GetParam();
    // The 200-frame clip has section starts at 0, 50 and 120.
    EditorFixture fx(200);
    fx.addSection(50);
    fx.addSection(120);
    fx.goTo(c.from);
    EXPECT_TRUE(RunKeyEvent(fx.editor, c.event));
    EXPECT_EQ(fx.editor.CurrentFrame(), c.to);
}

// Moves past either end clamp to 0 or 199. From 150, beyond the last start, NextSection lands on
// that start, 120, not on the clip end.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(MoveCase{199, keNextFrame, 199}, MoveCase{0, kePreviousFrame, 0}, MoveCase{150, keMove100, 199},
                      MoveCase{3, keJumpBack10, 0}, MoveCase{10, keMove35, 45}, MoveCase{60, keJumpBack50, 10},
                      MoveCase{10, keJumpForward5, 15}, MoveCase{10, keMove75, 85},
                      // sections start at 0, 50, 120
                      MoveCase{70, kePreviousSection, 50}, MoveCase{50, kePreviousSection, 0},
                      MoveCase{0, kePreviousSection, 0}, MoveCase{10, keNextSection, 50},
                      MoveCase{50, keNextSection, 120}, MoveCase{150, keNextSection, 120}));

TEST(Commands, MovingSelectsTheCurrentSectionAndRedrawsOnlyOnChange)
{
    EditorFixture fx(100);
    fx.addSection(40);
    fx.goTo(45);
    // Frame 45 lies in the section that starts at 40, so only section 1 is selected.
    EXPECT_TRUE(fx.project.Sections.Selected(1));
    EXPECT_FALSE(fx.project.Sections.Selected(0));
    const int redraws = fx.observer.redraws;
    // Going to the frame already shown must not add a redraw.
    fx.goTo(45);
    EXPECT_EQ(fx.observer.redraws, redraws);
}

// A freeze case: the event, the info line it shows, and the range text stored as
// FreezeFrame(start,end,replacement).
struct FreezeCase {
    int event;
    const char* line;
    const char* range;
};

class FreezeCommands : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(FreezeCommands, AddTheirRangeWithAnInfoLine)
{
    const FreezeCase c = GetParam();
    EditorFixture fx(100);
    fx.addSection(20);
    fx.addSection(40);
    // Frame 30 lies in the section 20..39, and frame 30 is the replacement in the section-wide
    // forms.
    fx.goTo(30);
    EXPECT_TRUE(RunKeyEvent(fx.editor, c.event));
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{c.line});
    ASSERT_EQ(fx.project.Freeze.Count(), 1);
    EXPECT_EQ(fx.project.Freeze.Text(0), c.range);
    // the same again overlaps
    EXPECT_TRUE(RunKeyEvent(fx.editor, c.event));
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{"Overlapping/invalid ranges"});
}

// For example, FreezeSection covers all of 20..39 with frame 30, while ReplaceWithNext freezes
// only 30 and uses 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreezeCommands,
    ::testing::Values(FreezeCase{keFreezeSection, "Start: 20; End: 39; Replace: 30", "FreezeFrame(20,39,30)"},
                      FreezeCase{keFreezeCurrentToSectionEnd, "Start: 30; End: 39; Replace: 30", "FreezeFrame(30,39,30)"},
                      FreezeCase{keFreezeSectionStartToCurrent, "Start: 20; End: 30; Replace: 30",
                                 "FreezeFrame(20,30,30)"},
                      FreezeCase{keReplaceWithNext, "Start: 30; End: 30; Replace: 31", "FreezeFrame(30,30,31)"},
                      FreezeCase{keReplaceWithPrevious, "Start: 30; End: 30; Replace: 29", "FreezeFrame(30,30,29)"}));

// At frame 0 the previous frame (-1) is outside the 10-frame clip, and at frame 9 the next frame
// (10) is too. Both are refused with the overlap message and no range is added.
TEST(Commands, ReplaceWithANeighbourOutsideTheClipIsRefused)
{
    EditorFixture fx(10);
    RunKeyEvent(fx.editor, keReplaceWithPrevious);
    fx.goTo(9);
    RunKeyEvent(fx.editor, keReplaceWithNext);
    EXPECT_EQ(fx.project.Freeze.Count(), 0);
    EXPECT_EQ(fx.shownLines(), (std::vector<std::string>{"Overlapping/invalid ranges", "Overlapping/invalid ranges"}));
}

TEST(Commands, TwoPressFreezeWithAndWithoutRange)
{
    EditorFixture fx(100);
    fx.goTo(10);
    // The first press stores the frame to replace (10) and asks for a replacement. The second
    // press, at 12, adds 10..10 with 12 and resets FFreezeFrame to -1.
    FreezeFrameButton(fx.editor);
    EXPECT_EQ(fx.project.FFreezeFrame, 10);
    fx.goTo(12);
    FreezeFrameButton(fx.editor);
    EXPECT_EQ(fx.project.FFreezeFrame, -1);
    EXPECT_EQ(fx.shownLines(),
              (std::vector<std::string>{"Select frame to replace with", "Start: 10; End: 10; Replace: 12"}));

    fx.goTo(20);
    fx.editor.RangeStart();
    fx.goTo(25);
    // With a range started at 20, the first press at 25 sets the end and the second at 26 sets the
    // replacement. That gives 20..25 with 26 and clears the range mark.
    FreezeFrameButton(fx.editor);
    fx.goTo(26);
    FreezeFrameButton(fx.editor);
    EXPECT_FALSE(fx.project.FRangeOn);
    EXPECT_EQ(fx.project.Freeze.Text(1), "FreezeFrame(20,25,26)");

    // "Range Start" cancels a pending first press
    FreezeFrameButton(fx.editor);
    fx.editor.RangeStart();
    EXPECT_EQ(fx.project.FFreezeFrame, -1);
}

TEST(Commands, DeleteCurrentFreezeframeRemovesTheFirstHoldingRange)
{
    EditorFixture fx(100);
    fx.project.AddFreezeFrame(10, 20, 5);
    fx.project.AddFreezeFrame(30, 40, 41);
    fx.goTo(20);
    // Frame 20 is the inclusive end of 10..20, so that range goes. No range holds 25, so the
    // second delete removes nothing.
    RunKeyEvent(fx.editor, keDeleteCurrentFreezeframe);
    ASSERT_EQ(fx.project.Freeze.Count(), 1);
    EXPECT_EQ(fx.project.Freeze.Text(0), "FreezeFrame(30,40,41)");
    fx.goTo(25);
    RunKeyEvent(fx.editor, keDeleteCurrentFreezeframe);
    EXPECT_EQ(fx.project.Freeze.Count(), 1);
}

TEST(Commands, SectionWideResetAndPostprocess)
{
    EditorFixture fx(30);
    fx.addSection(10);
    fx.addSection(20);
    for (TFrame& frame : fx.project.Frames) {
        frame.OriginalMatch = MatchP;
        frame.Match = MatchN;
    }
    fx.goTo(15);
    // Reset restores OriginalMatch p only for frames 10..19 of the current section. Frames 9 and
    // 20, in the sections on either side, keep n.
    RunKeyEvent(fx.editor, keResetSection);
    EXPECT_EQ(fx.matches(9, 20), "n" + std::string(10, 'p') + "n");
    RunKeyEvent(fx.editor, kePostprocessSection);
    RunKeyEvent(fx.editor, kePostprocessSection);
    RunKeyEvent(fx.editor, kePostprocessSection);
    // Three toggles leave postprocessing on, an odd count, and only in the current section.
    for (int f = 0; f < 30; ++f) EXPECT_EQ(fx.project.Frames[size_t(f)].PostProcess, f >= 10 && f < 20) << f;
}

TEST(Commands, PatternShiftInSectionAppliesFromTheSectionStart)
{
    EditorFixture fx(30);
    fx.addSection(7);
    fx.addSection(17);
    fx.goTo(9);
    // Frame 9 lies in section 7..16. The shifted pattern cccnn is applied from the section start
    // 7, so 7..16 hold two cycles and frames 6 and 17 keep c.
    RunKeyEvent(fx.editor, kePatternShiftInSection);
    EXPECT_EQ(fx.project.MatchPattern, "cccnn");
    EXPECT_EQ(fx.matches(6, 17), "c" "cccnncccnn" "c");
    // One frame in five is decimated, counted from the section start: frames 7 and 12.
    EXPECT_EQ(fx.decimated(), (std::vector<int>{7, 12}));
    EXPECT_FALSE(fx.editor.FTryPattern);
}

TEST(Commands, ExtendDistanceToFiveRepeatsTheFiveMatchesAroundTheCurrentFrame)
{
    struct Case {
        int current;
        const char* after;
    };
    // Section 5..24 in a 30-frame clip; the clip's matches are "pcnnc" at 10..14.
    for (const Case& c : {Case{12, "ccccc" "pcnnc" "pcnnc" "pcnnc" "pcnnc" "ccccc"},
                          // c = S + 1: copies forward from S - 1, nothing backward
                          Case{6, "ccccc" "ccccc" "ccccc" "ccccc" "ccccc" "ccccc"},
                          // the backward copy may overwrite the block's own frames
                          Case{13, "ccccc" "ccnnc" "ccnnc" "ccnnc" "ccnnc" "ccccc"}}) {
        EditorFixture fx(30);
        fx.addSection(5);
        fx.addSection(25);
        fx.setMatches("pcnnc", 10);
        fx.goTo(c.current);
        RunKeyEvent(fx.editor, keExtendDistanceTo5);
        // At frame 12 the source block is 10..14 (pcnnc). It is repeated over the section 5..24,
        // while 0..4 and 25..29 outside the section keep c.
        EXPECT_EQ(fx.matches(0, 29), c.after) << c.current;
    }
}

TEST(Commands, ExtendDistanceToFiveAtTheClipStartUsesTheFramesInsideIt)
{
    EditorFixture fx(15);
    fx.setMatches("ncpnc");
    // At frame 0 no frame before the clip can be used, so frames 0..4 are copied to 5..14.
    RunKeyEvent(fx.editor, keExtendDistanceTo5);
    EXPECT_EQ(fx.matches(0, 14), "ncpnc" "ncpnc" "ncpnc");
}

TEST(Commands, NoDecimateSectionStepsOverExistingRanges)
{
    EditorFixture fx(60);
    fx.addSection(10);
    fx.addSection(40);
    fx.project.RestoreNoDecimate(5, 14);
    fx.goTo(20);
    // Frame 20 lies in section 10..39 and an earlier range covers 5..14, so the new range runs
    // from 15 to 39. The second attempt would overlap and is refused.
    RunKeyEvent(fx.editor, keNoDecimateSection);
    ASSERT_EQ(fx.project.NoDecimate.Count(), 2);
    EXPECT_EQ(fx.project.NoDecimate[1].FStartFrame, 15);
    EXPECT_EQ(fx.project.NoDecimate[1].FEndFrame, 39);
    RunKeyEvent(fx.editor, keNoDecimateSection);
    EXPECT_EQ(fx.shownLines().back(), "Overlapping/invalid ranges");
}

// A switch case: the switch mode, the frame, and the match letter expected after keSwitchToPN.
struct SwitchPNCase {
    int mode;
    int frame;
    char after;
};

class SwitchToPN : public ::testing::TestWithParam<SwitchPNCase> {};

TEST_P(SwitchToPN, SetsTheMatchTheModeExcludes)
{
    const SwitchPNCase c = GetParam();
    EditorFixture fx(10);
    fx.editor.SwitchMethod = c.mode;
    fx.goTo(c.frame);
    RunKeyEvent(fx.editor, keSwitchToPN);
    EXPECT_EQ(MatchLetter(fx.project.Frames[size_t(c.frame)].Match), c.after);
}

// CNOnly sets p and PCOnly sets n, the match each mode leaves out, while PCN leaves c. At the clip
// ends, frame 0 under CNOnly and frame 9 under PCOnly, the frame keeps c.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchToPN,
                         ::testing::Values(SwitchPNCase{SwitchCNOnly, 5, 'p'}, SwitchPNCase{SwitchPCOnly, 5, 'n'},
                                           SwitchPNCase{SwitchPCN, 5, 'c'}, SwitchPNCase{SwitchCNOnly, 0, 'c'},
                                           SwitchPNCase{SwitchPCOnly, 9, 'c'}));

TEST(Commands, JumpsToTheNextPNMatchAndPostprocessedFrame)
{
    EditorFixture fx(20);
    // Frames 0..11 get ccccnccpcccn. Each mode jumps to the next match it does not cycle: PCN
    // finds none and stays at 0, CNOnly reaches the p at 7, and PCOnly reaches the n at 11.
    fx.setMatches("ccccnccpcccn", 0);
    fx.project.Frames[15].PostProcess = true;
    fx.editor.SwitchMethod = SwitchPCN;
    RunKeyEvent(fx.editor, keJumpToNextPNMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 0);
    fx.editor.SwitchMethod = SwitchCNOnly;
    RunKeyEvent(fx.editor, keJumpToNextPNMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 7);
    fx.editor.SwitchMethod = SwitchPCOnly;
    RunKeyEvent(fx.editor, keJumpToNextPNMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 11);
    RunKeyEvent(fx.editor, keJumpToNextPNMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 11) << "no wrap";
    RunKeyEvent(fx.editor, keJumpToNextPostprocessed);
    EXPECT_EQ(fx.editor.CurrentFrame(), 15);
}

// Sections at 0, 10, 20, 30, 40 with the given presets; the current frame in section `current`.
struct PresetFixture : EditorFixture {
    // Registers presets with ids 1..5. Section 0's preset is set directly and every other section
    // is added at a multiple of 10. The current frame is 3 frames into section `current`.
    PresetFixture(std::vector<int> presets, int current) : EditorFixture(50)
    {
        for (int id = 1; id <= 5; ++id) project.AddPreset("P" + std::to_string(id), id, "");
        project.GetSection(0)->FPreset = uint8_t(presets[0]);
        for (size_t i = 1; i < presets.size(); ++i) addSection(int(i) * 10, presets[i]);
        project.UpdateSectionList();
        goTo(current * 10 + 3);
    }
    // Preset ids in section order.
    std::vector<int> presets() const
    {
        std::vector<int> ids;
        for (int i = 0; i < project.GetSectionCount(); ++i) ids.push_back(project.GetSection(i)->FPreset);
        return ids;
    }
};

struct PresetCase {
    int event;
    std::vector<int> before;
    int current;
    std::vector<int> after;
};

class PresetCommands : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetCommands, ChooseThePresetOfTheCurrentSection)
{
    const PresetCase& c = GetParam();
    PresetFixture fx(c.before, c.current);
    // Counted before the event, so that any change of preset must produce at least one
    // section-list notification.
    const int changes = fx.observer.sectionListChanges;
    EXPECT_TRUE(RunKeyEvent(fx.editor, c.event));
    EXPECT_EQ(fx.presets(), c.after);
    if (c.after != c.before) {
        EXPECT_GT(fx.observer.sectionListChanges, changes);
    }
    // Each list entry's text must still match the text of its section after the change.
    for (int i = 0; i < fx.project.GetSectionCount(); ++i)
        EXPECT_EQ(fx.project.Sections.Text(i), fx.project.SectionEntryText(*fx.project.GetSection(i))) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetCommands,
    ::testing::Values(
        // next id in use, wrapping
        PresetCase{keTogglePreset, {0, 3, 1, 3, 0}, 1, {0, 0, 1, 3, 0}},
        PresetCase{keTogglePreset, {0, 3, 1, 3, 0}, 2, {0, 3, 3, 3, 0}},
        PresetCase{keTogglePreset, {2, 2, 2, 2, 2}, 0, {2, 2, 2, 2, 2}},
        // by frequency: presets 0, 0, 1, 1, 2 with the current on 1 gives 2
        PresetCase{keTogglePresetByFrequency, {0, 0, 1, 1, 2}, 2, {0, 0, 2, 1, 2}},
        // rule 2: the most used among the less used ones, the lowest id on ties
        PresetCase{keTogglePresetByFrequency, {0, 0, 0, 2, 1}, 0, {1, 0, 0, 2, 1}},
        // rule 3: the most used overall, the lowest id on ties
        PresetCase{keTogglePresetByFrequency, {0, 0, 1, 1, 1}, 2, {0, 0, 0, 1, 1}},
        // the only section of its preset never goes to an id no section uses
        PresetCase{keTogglePresetByFrequency, {0, 0, 0, 3, 1}, 3, {0, 0, 0, 0, 1}},
        PresetCase{keExtendPresetBack, {2, 1, 0, 4, 2}, 4, {2, 2, 2, 2, 2}},
        PresetCase{keBackPropagatePreset, {2, 1, 0, 4, 1}, 4, {2, 1, 1, 1, 1}},
        PresetCase{keExtendPresetBack, {2, 1, 0, 4, 3}, 4, {2, 1, 0, 4, 3}}));

TEST(Commands, NewAndDeleteSection)
{
    EditorFixture fx(100);
    fx.project.AddPreset("Other", 4, "");
    fx.project.GetSection(0)->FPreset = 4;
    fx.goTo(30);
    // The new section starts at 30 and inherits preset 4 from the section it splits.
    RunKeyEvent(fx.editor, keSectionStart);
    ASSERT_EQ(fx.project.GetSectionCount(), 2);
    EXPECT_EQ(fx.project.GetSection(1)->FStartFrame, 30);
    EXPECT_EQ(fx.project.GetSection(1)->FPreset, 4);
    RunKeyEvent(fx.editor, keDeleteCurrentSection);
    EXPECT_EQ(fx.project.GetSectionCount(), 1);
    fx.goTo(5);
    // At frame 5 the current section is the first one, and deleting it is refused.
    RunKeyEvent(fx.editor, keDeleteCurrentSection);
    EXPECT_EQ(fx.project.GetSectionCount(), 1) << "the first section stays";
}

// Three custom lists, A, B and C. None is selected at first, which the first test relies on.
struct ListFixture : EditorFixture {
    ListFixture() : EditorFixture(100)
    {
        project.AddCustomList(std::make_unique<TCustomList>("A"));
        project.AddCustomList(std::make_unique<TCustomList>("B"));
        project.AddCustomList(std::make_unique<TCustomList>("C"));
    }
    // Each entry as (start, end). Count-form entries store the end as minus the frame count.
    std::vector<std::pair<int, int>> entries(int list) const
    {
        std::vector<std::pair<int, int>> out;
        const TCustomList& l = project.CustomLists[list];
        for (int i = 0; i < l.Count(); ++i) out.emplace_back(l.GetItem(i)->FStartFrame, l.GetItem(i)->FEndFrame);
        return out;
    }
    // The first press marks the start and the second press, at `to`, adds the entry.
    void mark(int event, int from, int to)
    {
        goTo(from);
        RunKeyEvent(editor, event);
        goTo(to);
        RunKeyEvent(editor, event);
    }
};

TEST(CustomListCommands, MarkNeedsASelectedList)
{
    ListFixture fx;
    RunKeyEvent(fx.editor, keMarkCustomListStartEnd);
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{"No list selected"});
    EXPECT_FALSE(fx.project.FRangeOn);
}

struct MarkCase {
    int event;
    bool swap;
    int from, to;
    std::pair<int, int> entry;
    const char* line;
};

class CustomListMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(CustomListMarks, AddTheRangeAndSayWhat)
{
    const MarkCase c = GetParam();
    ListFixture fx;
    fx.project.CustomLists.SelectOnly(1);
    fx.editor.SwapCustomList = c.swap;
    fx.mark(c.event, c.from, c.to);
    EXPECT_EQ(fx.entries(1), (std::vector<std::pair<int, int>>{c.entry}));
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{c.line});
    EXPECT_FALSE(fx.project.FRangeOn);
}

// With swap on, start and end are put in order. Without swap they stay in press order. The count
// form always stores the lower frame and -(|to - from| + 1): 10..20 gives -11 and 7..7 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomListMarks,
    ::testing::Values(MarkCase{keMarkCustomListStartEnd, true, 10, 20, {10, 20}, "Added range; Start: 10; End: 20"},
                      MarkCase{keMarkCustomListStartEnd, true, 20, 10, {10, 20}, "Added range; Start: 10; End: 20"},
                      MarkCase{keMarkCustomListStartEnd, false, 20, 10, {10, 20}, "Added range; Start: 20; End: 10"},
                      MarkCase{keMarkCustomListStartCount, true, 10, 20, {10, -11},
                               "Added range; Start: 10; Frame Number: 11"},
                      MarkCase{keMarkCustomListStartCount, true, 20, 10, {10, -11},
                               "Added range; Start: 10; Frame Number: 11"},
                      MarkCase{keMarkCustomListStartCount, false, 20, 10, {10, -11},
                               "Added range; Start: 10; Frame Number: 11"},
                      MarkCase{keMarkCustomListStartCount, false, 7, 7, {7, -1},
                               "Added range; Start: 7; Frame Number: 1"}));

TEST(CustomListCommands, EntriesStaySortedCycleJumpAndDelete)
{
    ListFixture fx;
    fx.project.CustomLists.SelectOnly(0);
    fx.mark(keMarkCustomListStartEnd, 50, 60);
    fx.mark(keMarkCustomListStartEnd, 10, 20);
    fx.mark(keMarkCustomListStartCount, 15, 16);
    fx.mark(keMarkCustomListStartEnd, 30, 40);
    // Entries are kept sorted by start frame, whatever order they were added in.
    EXPECT_EQ(fx.entries(0), (std::vector<std::pair<int, int>>{{10, 20}, {15, -2}, {30, 40}, {50, 60}}));

    fx.editor.CustomRangeIndex = 2;
    // Here "next" lowers the index: from 2 it lands on entry 1 at frame 15. "Previous" raises it,
    // reaches entry 3 at 50, and stays there.
    RunKeyEvent(fx.editor, keJumpToNextCustomListEntry);
    EXPECT_EQ(fx.editor.CurrentFrame(), 15);
    EXPECT_EQ(fx.editor.CustomRangeIndex, 1);
    RunKeyEvent(fx.editor, keJumpToPreviousCustomListEntry);
    RunKeyEvent(fx.editor, keJumpToPreviousCustomListEntry);
    EXPECT_EQ(fx.editor.CurrentFrame(), 50);
    RunKeyEvent(fx.editor, keJumpToPreviousCustomListEntry);
    EXPECT_EQ(fx.editor.CustomRangeIndex, 3) << "no entry below the last";

    fx.goTo(16);
    // Frame 16 lies in 10..20 and in the two-frame entry at 15. Only the start/end entry is
    // removed.
    RunKeyEvent(fx.editor, keDeleteCurrentCustomListEntry);
    EXPECT_EQ(fx.entries(0), (std::vector<std::pair<int, int>>{{15, -2}, {30, 40}, {50, 60}}))
        << "count-form entries stay";

    std::vector<int> selected;
    for (int i = 0; i < 4; ++i) {
        RunKeyEvent(fx.editor, keNextCustomList);
        selected.push_back(fx.project.CustomLists.ItemIndex());
    }
    fx.project.CustomLists.SetItemIndex(-1);
    RunKeyEvent(fx.editor, kePreviousCustomList);
    selected.push_back(fx.project.CustomLists.ItemIndex());
    RunKeyEvent(fx.editor, kePreviousCustomList);
    selected.push_back(fx.project.CustomLists.ItemIndex());
    // From list 0, "next" wraps 1, 2, 0, 1. With no list selected (-1), "previous" gives 2 and
    // then 1.
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 0, 1, 2, 1}));
}

struct GotoCase {
    const char* text; // nullptr = Cancel
    int expected;
};

class GotoFrames : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoFrames, TakesFramesAndOutputNumbers)
{
    const GotoCase c = GetParam();
    EditorFixture fx(1000);
    fx.goTo(42);
    // A null text simulates the Cancel button; any other text is the typed answer.
    fx.prompt.answerText(c.text ? std::optional<std::string>(c.text) : std::nullopt);
    EXPECT_TRUE(RunKeyEvent(fx.editor, keGotoFrame));
    EXPECT_EQ(fx.editor.CurrentFrame(), c.expected);
    EXPECT_EQ(fx.prompt.textQuestions[0].title, "Goto");
    EXPECT_EQ(fx.prompt.textQuestions[0].prompt, "Enter frame number:");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "42");
}

// Plain numbers clamp to 0..999, and unreadable text or Cancel leaves frame 42. A d suffix gives
// an output number with one frame in five dropped, so 1000 frames give outputs 0..799, and 800d or
// -1d is refused.
INSTANTIATE_TEST_SUITE_P(Cases, GotoFrames,
                         ::testing::Values(GotoCase{"120", 120}, GotoCase{"5000", 999}, GotoCase{"-3", 0},
                                           GotoCase{"abc", 42}, GotoCase{"", 42}, GotoCase{nullptr, 42},
                                           // output frame 120 with cycle 5: the dropped first frame of cycle 30
                                           GotoCase{"120d", 150}, GotoCase{"0d", 0}, GotoCase{"799d", 999},
                                           GotoCase{"800d", 42}, GotoCase{"xd", 42}, GotoCase{"-1d", 42}));

TEST(Goto, OutputNumbersFollowTheMarks)
{
    EditorFixture fx(100);
    fx.goTo(23);
    fx.editor.Decimate();
    fx.prompt.answerText("20d");
    Goto(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 25); // cycle 20..24 keeps 20; 25 drops and has output number 20
}

TEST(Goto, ByTime)
{
    EditorFixture fx(1000);
    fx.goTo(300);
    // The answer equals the current frame's time, so the frame stays put.
    fx.prompt.answerText("00:00:10.010"); // unchanged: nothing
    GotoTime(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 300);
    EXPECT_EQ(fx.prompt.textQuestions[0].prompt, "Enter time:");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "00:00:10.010");
    fx.prompt.answerText("00:00:20");
    GotoTime(fx.editor);
    // At 30000/1001 fps, 20 s is frame 599.4, so the first frame at or after 20 s is 600. Likewise
    // 1.5 s is 44.96, which gives 45.
    EXPECT_EQ(fx.editor.CurrentFrame(), 600); // 599 is at 19.987 s, 600 at 20.020 s
    fx.prompt.answerText("0:0:1.5");
    GotoTime(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 45);
    fx.prompt.answerText("later");
    GotoTime(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 46) << "an invalid time counts as the current frame's";
    fx.prompt.answerText("01:00:00");
    GotoTime(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 46) << "no frame that late";
}

TEST(Goto, TimeTexts)
{
    // Three fields are hours:minutes:seconds, and two fields are hours:minutes, so 1:30 is 5400 s.
    // A single number, minutes of 60 or more, fractional minutes, four fields and negative values
    // are refused.
    EXPECT_DOUBLE_EQ(*ParseTimeText("01:02:03.500"), 3723.5);
    EXPECT_DOUBLE_EQ(*ParseTimeText("1:30"), 5400.0);
    EXPECT_FALSE(ParseTimeText("10"));
    EXPECT_FALSE(ParseTimeText("00:61:00"));
    EXPECT_FALSE(ParseTimeText("00:1.5:00"));
    EXPECT_FALSE(ParseTimeText("1:2:3:4"));
    EXPECT_FALSE(ParseTimeText("-1:00"));
}

} // namespace
