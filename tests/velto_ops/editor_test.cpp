// Hand-editing of matches, marks, ranges and the pattern test.
#include "ops_helpers.h"
#include "velto/core/metric_operations.h"
#include "velto/core/patterns.h"

#include <gtest/gtest.h>

#include <random>

using namespace velto;
using ops_test::EditorFixture;

namespace {

// One row of the switch table: the switch mode, the frame to edit, the match letter put there
// before Switch and the letter Switch must leave behind.
struct SwitchCase {
    int mode;
    // A negative value stands for frame 9, the last frame of the ten-frame clip the test builds.
    int frame; // -1 = last frame
    char before;
    char after;
};

// Runs FollowsModeAndEdges once for each SwitchCase listed in INSTANTIATE_TEST_SUITE_P below.
class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

// Puts the row's letter on one frame, marks that frame for postprocessing and calls Switch there,
// so one run checks both the new letter and the cleared mark.
TEST_P(SwitchTable, FollowsModeAndEdges)
{
    const SwitchCase c = GetParam();
    EditorFixture fx(10);
    // Turns -1 into 9, the last frame of the ten frames, so edge rows can test the last frame.
    const int frame = c.frame < 0 ? 9 : c.frame;
    fx.editor.SwitchMethod = c.mode;
    fx.setMatches(std::string(1, c.before), frame);
    // Set on purpose so that the second expectation can show Switch clears it.
    fx.project.Frames[size_t(frame)].PostProcess = true;
    fx.goTo(frame);
    fx.editor.Switch();
    EXPECT_EQ(MatchLetter(fx.project.Frames[size_t(frame)].Match), c.after);
    EXPECT_FALSE(fx.project.Frames[size_t(frame)].PostProcess) << "every switch clears the postprocess mark";
}

// Middle frames follow each mode's cycle. At frame 0 a c always goes to n, even in P/C Only,
// because no previous frame exists. At the last frame a p goes to c and a c goes to p, even in C/N
// Only, because no next frame exists.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchTable,
                         ::testing::Values(
                             // P/C/N cycles c -> p -> n -> c
                             SwitchCase{SwitchPCN, 5, 'c', 'p'}, SwitchCase{SwitchPCN, 5, 'p', 'n'},
                             SwitchCase{SwitchPCN, 5, 'n', 'c'},
                             // C/N Only and P/C Only
                             SwitchCase{SwitchCNOnly, 5, 'c', 'n'}, SwitchCase{SwitchCNOnly, 5, 'n', 'c'},
                             SwitchCase{SwitchPCOnly, 5, 'c', 'p'}, SwitchCase{SwitchPCOnly, 5, 'p', 'c'},
                             // frame 0 never becomes p, the last frame never n
                             SwitchCase{SwitchPCN, 0, 'c', 'n'}, SwitchCase{SwitchCNOnly, 0, 'c', 'n'},
                             SwitchCase{SwitchPCOnly, 0, 'c', 'n'}, SwitchCase{SwitchPCN, -1, 'p', 'c'},
                             SwitchCase{SwitchCNOnly, -1, 'p', 'c'}, SwitchCase{SwitchPCOnly, -1, 'p', 'c'},
                             SwitchCase{SwitchCNOnly, -1, 'c', 'p'}, SwitchCase{SwitchPCN, -1, 'c', 'p'}));

// While the pattern test runs, Switch rotates the patterns one step right, the default ccnnc to
// cccnn and kkkkd to dkkkk, and writes no match.
TEST(EditorSwitch, DuringThePatternTestShiftsThePatternsInstead)
{
    EditorFixture fx(20);
    fx.project.AskOnTryPattern = true;
    fx.goTo(4);
    // AskOnTryPattern is true here, so TryPattern starts the test without opening the pattern
    // dialog.
    fx.editor.TryPattern();
    ASSERT_TRUE(fx.editor.FTryPattern);
    fx.editor.Switch();
    EXPECT_EQ(fx.project.MatchPattern, "cccnn");
    EXPECT_EQ(fx.project.DropPattern, "dkkkk");
    EXPECT_EQ(fx.matches(0, 19), std::string(20, 'c'));
}

// A single Postprocess flips the mark of the current frame. In a range, every frame takes the
// inverse of the current frame's mark, and the range is then closed.
TEST(EditorPostprocess, SingleFrameAndRangeTakeTheInverseOfTheCurrentMark)
{
    EditorFixture fx(20);
    fx.goTo(3);
    fx.editor.Postprocess();
    EXPECT_TRUE(fx.project.Frames[3].PostProcess);

    // The current frame 8 is unmarked, so all of 5..8 become marked, and frame 6 stays marked
    // rather than being flipped.
    fx.project.Frames[8].PostProcess = false;
    fx.project.Frames[6].PostProcess = true;
    fx.goTo(5);
    fx.editor.RangeStart();
    fx.goTo(8);
    fx.editor.Postprocess();
    for (int f = 5; f <= 8; ++f) EXPECT_TRUE(fx.project.Frames[size_t(f)].PostProcess) << f;
    EXPECT_FALSE(fx.project.FRangeOn);
}

// A range whose end lies before its start, 10 then 4, and later 4 then 2, leaves every mark as it
// was but still turns FRangeOn off.
TEST(EditorRange, ABackwardRangeChangesNothingButClearsTheMark)
{
    EditorFixture fx(20);
    fx.goTo(10);
    fx.editor.RangeStart();
    fx.goTo(4);
    fx.editor.Postprocess();
    // Starts a new range at 4 because the backward Postprocess closed the first one.
    fx.editor.RangeStart();
    fx.goTo(2);
    fx.editor.Decimate();
    for (const TFrame& frame : fx.project.Frames) {
        EXPECT_FALSE(frame.PostProcess);
        EXPECT_FALSE(frame.Decimate);
    }
    EXPECT_FALSE(fx.project.FRangeOn);
}

// RangeStart records the current frame as the range start. It also sets FFreezeFrame to -1 and
// ends a running pattern test. A second press only turns the range off.
TEST(EditorRange, RangeStartTogglesCancelsPendingFreezeAndEndsTheTest)
{
    EditorFixture fx(20);
    fx.project.AskOnTryPattern = true;
    fx.goTo(7);
    fx.project.FFreezeFrame = 3;
    fx.editor.TryPattern();
    fx.editor.RangeStart();
    EXPECT_TRUE(fx.project.FRangeOn);
    EXPECT_EQ(fx.project.FRange, 7);
    EXPECT_EQ(fx.project.FFreezeFrame, -1);
    EXPECT_FALSE(fx.editor.FTryPattern);
    fx.editor.RangeStart();
    EXPECT_FALSE(fx.project.FRangeOn);
}

// ResetMatches copies OriginalMatch back into Match, for one frame or for a whole range, and does
// nothing while the pattern test runs.
TEST(EditorReset, SingleFrameRangeAndPatternTest)
{
    EditorFixture fx(20);
    // Every original match is n, so each reset frame shows up as an n among the c frames the
    // fixture starts with.
    for (TFrame& frame : fx.project.Frames) frame.OriginalMatch = MatchN;
    fx.goTo(2);
    fx.editor.ResetMatches();
    EXPECT_EQ(fx.matches(0, 4), "ccncc");
    fx.editor.RangeStart();
    fx.goTo(6);
    fx.editor.ResetMatches();
    // The range 2..6 turns frames 2 to 6 into n, and frame 2 is already n from the single reset.
    EXPECT_EQ(fx.matches(0, 8), "ccnnnnncc");
    fx.project.AskOnTryPattern = true;
    fx.editor.TryPattern();
    fx.goTo(8);
    fx.editor.ResetMatches();
    EXPECT_EQ(MatchLetter(fx.project.Frames[8].Match), 'c') << "no reset during the pattern test";
}

// Decimate toggles the current frame's mark, but refuses a second mark in a cycle that already has
// one. Frames 7 and 8 share the five-frame cycle 5..9, so pressing on 8 only shows "Can't
// decimate".
TEST(EditorDecimate, SingleFrameToggleAndRefusal)
{
    EditorFixture fx(20);
    fx.goTo(7);
    fx.editor.Decimate();
    EXPECT_EQ(fx.decimated(), std::vector<int>{7});
    fx.goTo(8);
    fx.editor.Decimate();
    EXPECT_EQ(fx.decimated(), std::vector<int>{7});
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{"Can't decimate"});
    fx.goTo(7);
    fx.editor.Decimate();
    EXPECT_TRUE(fx.decimated().empty());
}

// In a range, Decimate first clears the marks inside the range, then marks the range start and
// each frame one cycle later: 3, 3+5=8 and 8+5=13.
TEST(EditorDecimate, RangeMarksOneFrameEveryCycleFromTheRangeStart)
{
    EditorFixture fx(20);
    fx.project.Frames[6].Decimate = true;  // inside the range, cleared
    fx.project.Frames[11].Decimate = true; // inside the range, cleared before 13 is tried
    fx.goTo(3);
    fx.editor.RangeStart();
    fx.goTo(14);
    fx.editor.Decimate();
    EXPECT_EQ(fx.decimated(), (std::vector<int>{3, 8, 13}));
    EXPECT_FALSE(fx.project.FRangeOn);
}

// Frame 1 is outside the range 3..9 but shares the cycle 0..4 with frame 3, so 3 is refused and
// only 8 gets a mark.
TEST(EditorDecimate, RangeSkipsACycleMarkedOutsideTheRange)
{
    EditorFixture fx(20);
    fx.project.Frames[1].Decimate = true;
    fx.goTo(3);
    fx.editor.RangeStart();
    fx.goTo(9);
    fx.editor.Decimate();
    EXPECT_EQ(fx.decimated(), (std::vector<int>{1, 8}));
}

// A mark on 3 makes frames 3 and 4 share output 3, so 0..4 give four outputs. The unmarked cycle
// 5..9 also gives four outputs, with 5 and 6 sharing output 4.
TEST(EditorDecimate, UpdatesTheFrameMaps)
{
    EditorFixture fx(10);
    fx.goTo(3);
    fx.editor.Decimate();
    EXPECT_EQ(fx.project.FrameMap, (std::vector<int32_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}));
}

// The first NoDecimate press opens a range and the second adds it, widened out to whole cycles:
// 7..12 becomes 5..14. A second range 8..9 inside 5..14 is refused with a message.
TEST(EditorNoDecimate, TwoPressesAddASnappedRange)
{
    EditorFixture fx(30);
    fx.goTo(7);
    fx.editor.NoDecimate();
    EXPECT_TRUE(fx.project.FRangeOn);
    fx.goTo(12);
    fx.editor.NoDecimate();
    ASSERT_EQ(fx.project.NoDecimate.Count(), 1);
    EXPECT_EQ(fx.project.NoDecimate[0].FStartFrame, 5);
    EXPECT_EQ(fx.project.NoDecimate[0].FEndFrame, 14);
    fx.goTo(8);
    fx.editor.NoDecimate();
    fx.goTo(9);
    fx.editor.NoDecimate();
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{"Overlapping/invalid ranges"});
}

// With decimation off, NoDecimate opens no range and shows only the message.
TEST(EditorNoDecimate, WithDecimationOffSaysSo)
{
    EditorFixture fx(30);
    fx.project.WithDecimation = false;
    fx.editor.NoDecimate();
    EXPECT_FALSE(fx.project.FRangeOn);
    EXPECT_EQ(fx.shownLines(), std::vector<std::string>{"Decimation not activated"});
}

TEST(EditorPatternTest, ApplyingCcnncFromFrame100)
{
    EditorFixture fx(120);
    fx.project.AskOnTryPattern = true;
    fx.goTo(100);
    fx.editor.TryPattern();
    EXPECT_EQ(fx.editor.FPatternStartFrame, 100);
    fx.goTo(109);
    fx.editor.UsePattern();
    EXPECT_EQ(fx.matches(100, 109), "ccnncccnnc");
    EXPECT_EQ(fx.matches(110, 119), std::string(10, 'c'));
    EXPECT_FALSE(fx.editor.FTryPattern);
    // "kkkkd" from 100: frames 104 and 109
    EXPECT_EQ(fx.decimated(), (std::vector<int>{104, 109}));
}

// A current frame before the pattern start frame gives an empty span, so no match changes, but the
// pattern test still ends.
TEST(EditorPatternTest, UseBeforeTheStartWritesNothing)
{
    EditorFixture fx(50);
    fx.project.AskOnTryPattern = true;
    fx.goTo(30);
    fx.editor.TryPattern();
    fx.goTo(20);
    fx.editor.UsePattern();
    EXPECT_EQ(fx.matches(0, 49), std::string(50, 'c'));
    EXPECT_FALSE(fx.editor.FTryPattern);
}

// Counts the dialogs. The dialog opens only when TryPattern turns the test on while
// AskOnTryPattern is false. The second call turns the test off, and the third turns it on without
// asking, so there is one dialog in all.
TEST(EditorPatternTest, TheDialogOpensUnlessDontAskIsChecked)
{
    struct Window : EditorWindow {
        int dialogs = 0;
        bool EditPatterns() override
        {
            ++dialogs;
            return true;
        }
    } window;
    EditorFixture fx(20);
    fx.editor.Window = &window;
    fx.project.AskOnTryPattern = false;
    fx.editor.TryPattern(); // on: asks
    fx.editor.TryPattern(); // off: does not ask
    fx.project.AskOnTryPattern = true;
    fx.editor.TryPattern();
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_TRUE(fx.editor.FTryPattern);
}

// Each pattern rotates right by one letter, with the last letter moving to the front, whatever its
// length.
TEST(Patterns, ShiftRotatesRight)
{
    Project project;
    project.MatchPattern = "ccnnc";
    project.PostPattern = "+o-";
    ShiftPatterns(project);
    EXPECT_EQ(project.MatchPattern, "cccnn");
    EXPECT_EQ(project.PostPattern, "-+o");
}

// MakeTryPattern(project, current, start) shows up to ten frames each side of the current frame,
// cut off at the clip's ends. The current letter is upper case. The phase is counted from the
// start frame. For current 10 and start 12, (10-12) mod 5 = 3 gives the fourth letter of ccnnc, an
// n.
TEST(Patterns, MakeTryPatternAroundTheCurrentFrame)
{
    EditorFixture fx(40);
    fx.project.MatchPattern = "ccnnc";
    EXPECT_EQ(MakeTryPattern(fx.project, 10, 12), "nncccnnccc" "N" "ncccnncccn");
    // At frame 0 no frames come before it, so the text is the current letter and ten after it. At
    // frame 39 of 40 it is the ten before it and the current letter.
    EXPECT_EQ(MakeTryPattern(fx.project, 0, 0), "Ccnnc" "ccnnc" "c");
    EXPECT_EQ(MakeTryPattern(fx.project, 0, 39), "cccnncccnnC");
    // far before the start frame the phase still counts from it
    EXPECT_EQ(MakeTryPattern(fx.project, 39, 0), "Cnncccnnccc");
}

// The unknown letter x in the match pattern gives c. In the post pattern, + sets the mark, -
// clears it and o keeps it, so frame 2 stays marked. In the freeze pattern, n and p freeze a frame
// with its next or previous neighbour.
TEST(Patterns, PostAndFreezeLettersAndUnknownLetters)
{
    EditorFixture fx(12);
    fx.project.MatchPattern = "xp";
    fx.project.DropPattern = "k";
    fx.project.PostPattern = "+-o";
    fx.project.FreezePattern = "onop";
    fx.project.Frames[2].PostProcess = true;
    ApplyPattern(fx.project, 0, 11);
    EXPECT_EQ(fx.matches(0, 11), "cpcpcpcpcpcp");
    std::string post;
    for (const TFrame& frame : fx.project.Frames) post += frame.PostProcess ? '+' : '-';
    EXPECT_EQ(post, "+-++--+--+--");
    // n at 1, 5, 9 (replaced by the next frame); p at 3, 7, 11
    std::vector<std::string> freezes;
    for (int i = 0; i < fx.project.Freeze.Count(); ++i) freezes.push_back(fx.project.Freeze.Text(i));
    EXPECT_EQ(freezes, (std::vector<std::string>{"FreezeFrame(1,1,2)", "FreezeFrame(3,3,2)", "FreezeFrame(5,5,6)",
                                                 "FreezeFrame(7,7,6)", "FreezeFrame(9,9,10)", "FreezeFrame(11,11,10)"}));
}

// A p at frame 0 would need frame -1, and an n at the last frame 4 would need frame 5, so neither
// adds a freeze.
TEST(Patterns, FreezeLettersNeverReplaceWithAFrameOutsideTheClip)
{
    EditorFixture fx(5);
    fx.project.FreezePattern = "p";
    ApplyPattern(fx.project, 0, 0);
    fx.project.FreezePattern = "n";
    ApplyPattern(fx.project, 4, 4);
    EXPECT_EQ(fx.project.Freeze.Count(), 0);
}

// The default drop pattern clears the marks on 1 and 6 with its k letters before its d letters
// mark 4 and 9, so each cycle's mark moves rather than being refused.
TEST(Patterns, KLettersClearBeforeDLettersSetSoAMarkMoves)
{
    EditorFixture fx(10);
    fx.project.Frames[1].Decimate = true;
    fx.project.Frames[6].Decimate = true;
    ApplyPattern(fx.project, 0, 9);
    EXPECT_EQ(fx.decimated(), (std::vector<int>{4, 9}));
}

// The o letters keep frame 0's mark. The d at 2 falls into cycle 0..4, which already holds frame
// 0's mark, so it adds nothing. The d at 7 lands in a free cycle.
TEST(Patterns, DFallingIntoACycleKeptByAnotherLetterAddsNothing)
{
    EditorFixture fx(10);
    fx.project.Frames[0].Decimate = true;
    fx.project.DropPattern = "oodkk";
    ApplyPattern(fx.project, 0, 9);
    EXPECT_EQ(fx.decimated(), (std::vector<int>{0, 7}));
}

// DecimateByPattern marks each n that is followed by a c, within the given frames, at most once
// per cycle.
TEST(Patterns, DecimateByPatternMarksTheNBeforeC)
{
    EditorFixture fx(10);
    fx.setMatches("ccnnc" "ncnnc");
    DecimateByPattern(fx.project, 0, 9);
    // 3 (n -> c); in the second cycle 5 comes first and takes it, 8 is refused
    EXPECT_EQ(fx.decimated(), (std::vector<int>{3, 5}));
}

// DecimationByPattern asks WholeProjectQuestion first. Cancel leaves the marks alone, and yes
// marks frame 3 in ccnnc.
TEST(Patterns, DecimationByPatternAsksFirst)
{
    EditorFixture fx(10);
    fx.setMatches("ccnnc");
    fx.prompt.answerCancel();
    fx.editor.DecimationByPattern();
    EXPECT_TRUE(fx.decimated().empty());
    fx.prompt.answerYes();
    fx.editor.DecimationByPattern();
    EXPECT_EQ(fx.decimated(), std::vector<int>{3});
    EXPECT_EQ(fx.prompt.records().back().text, WholeProjectQuestion);
}

// The kept frame maps equal a full recomputation after any change of marks.
TEST(FrameMapKeeper, IncrementalUpdatesMatchTheFullWalk)
{
    // A fixed seed makes every run draw the same clips and edits.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        // Clips of 40 to 99 frames with cycle lengths 2 to 6, some with no-decimate ranges, before
        // and at the clip's end.
        EditorFixture fx(40 + int(random() % 60));
        const int count = fx.project.FrameCount();
        fx.project.Distance = 2 + int(random() % 5);
        if (round % 3 == 0) {
            int start = int(random() % (count / 2));
            fx.project.RestoreNoDecimate(start, start + int(random() % 12));
        }
        if (round % 5 == 0) fx.project.RestoreNoDecimate(count - 6, count - 1);
        for (int f = 0; f < count; ++f) fx.project.Frames[size_t(f)].Decimate = random() % 7 == 0;
        // Builds the kept maps once from the random marks, so that MarksChanged below starts from
        // a correct state.
        fx.editor.UpdateFrameMap();
        for (int step = 0; step < 30; ++step) {
            const int first = int(random() % count);
            const int last = std::min(count - 1, first + int(random() % 8));
            for (int f = first; f <= last; ++f) fx.project.Frames[size_t(f)].Decimate = random() % 3 == 0;
            // Only frames first..last changed, and MarksChanged is told exactly that span.
            fx.editor.MarksChanged(first, last);
            // The kept maps are copied before Project::UpdateFrameMap overwrites both fields with
            // the full walk.
            const std::vector<int32_t> map = fx.project.FrameMap, reverse = fx.project.RevFrameMap;
            fx.project.UpdateFrameMap();
            ASSERT_EQ(map, fx.project.FrameMap) << "round " << round << " step " << step;
            ASSERT_EQ(reverse, fx.project.RevFrameMap) << "round " << round << " step " << step;
        }
    }
}

// Adding, extending and deleting no-decimate ranges, mixed with mark changes,
// keeps the maps equal to a full recomputation; clip lengths cover short and
// partial last cycles and a last frame that starts a cycle.
TEST(FrameMapKeeper, NoDecimateChangesMatchTheFullWalk)
{
    std::mt19937 random(11);
    int added = 0, extended = 0, deleted = 0;
    for (int round = 0; round < 150; ++round) {
        const int d = 1 + int(random() % 6);
        // Rounds 0..9 use clips of 1 to 10 frames. Later rounds use d times 2..16, plus -1, 0 or
        // 1, so the last cycle may be one short, exact or one frame into a new cycle.
        const int count = round < 10 ? 1 + round : d * (2 + int(random() % 15)) + int(random() % 3) - 1;
        EditorFixture fx(std::max(count, 1));
        const int frames = fx.project.FrameCount();
        fx.project.Distance = d;
        if (round % 4 == 0) {
            const int start = int(random() % unsigned(frames));
            fx.project.RestoreNoDecimate(start, std::min(frames - 1, start + int(random() % 7)));
        }
        for (int f = 0; f < frames; ++f) fx.project.Frames[size_t(f)].Decimate = random() % 11 == 0;
        fx.editor.UpdateFrameMap();
        for (int step = 0; step < 30; ++step) {
            // Kind 0 deletes a range, kind 1 rewrites marks, kind 2 adds a range starting near an
            // existing range's end, and kinds 3 and 4 add a range anywhere.
            const int kind = int(random() % 5);
            int first = int(random() % unsigned(frames));
            if (kind == 2 && !fx.project.NoDecimate.Empty()) {
                // Inside a range, to extend it.
                const TDecimateInfo& range = fx.project.NoDecimate[int(random() % unsigned(fx.project.NoDecimate.Count()))];
                first = std::clamp(range.FEndFrame - int(random() % 3), 0, frames - 1);
            }
            // The span may be up to 3*d-1 frames longer than its first frame, but never runs past
            // the last frame.
            const int last = std::min(frames - 1, first + int(random() % unsigned(3 * d)));
            if (kind == 0 && !fx.project.NoDecimate.Empty()) {
                ASSERT_TRUE(fx.project.DeleteNoDecimate(int(random() % unsigned(fx.project.NoDecimate.Count()))));
                ++deleted;
            } else if (kind == 1) {
                for (int f = first; f <= last; ++f) fx.project.Frames[size_t(f)].Decimate = random() % 4 == 0;
                fx.editor.MarksChanged(first, last);
            } else {
                const int before = fx.project.NoDecimate.Count();
                // An accepted range that leaves the count unchanged was merged into an existing
                // one, so it counts as extended rather than added.
                if (fx.project.AddNoDecimate(first, last) == NoDecimateAdded)
                    ++(fx.project.NoDecimate.Count() > before ? added : extended);
            }
            const std::vector<int32_t> map = fx.project.FrameMap, reverse = fx.project.RevFrameMap;
            fx.project.UpdateFrameMap();
            ASSERT_EQ(map, fx.project.FrameMap) << "round " << round << " step " << step << " kind " << kind;
            ASSERT_EQ(reverse, fx.project.RevFrameMap) << "round " << round << " step " << step << " kind " << kind;
        }
    }
    // The cases above do reach every kind of change.
    EXPECT_GT(added, 200);
    EXPECT_GT(extended, 50);
    EXPECT_GT(deleted, 200);
}

// A range added through the key command "No Decimate" renumbers the frames after it.
TEST(FrameMapKeeper, NoDecimateCommandRenumbersTheFramesAfterIt)
{
    EditorFixture fx(23);
    fx.project.Frames[17].Decimate = true;
    fx.editor.UpdateFrameMap();
    fx.project.CurrentFrame = 6;
    fx.editor.NoDecimate(); // range start
    fx.project.CurrentFrame = 8;
    fx.editor.NoDecimate();
    ASSERT_EQ(fx.project.NoDecimate.Count(), 1);
    EXPECT_EQ(fx.project.NoDecimate[0].FStartFrame, 5);
    EXPECT_EQ(fx.project.NoDecimate[0].FEndFrame, 9);
    EXPECT_EQ(fx.project.FrameMap, (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12,
                                                         13, 14, 15, 15, 16, 17, 17, 18}));
    EXPECT_EQ(fx.project.RevFrameMap[14], 16);
    EXPECT_EQ(fx.project.RevFrameMap[15], 17);
    EXPECT_EQ(fx.project.RevFrameMap[18], 22);
    EXPECT_EQ(fx.project.RevFrameMap[19], 0);
}

// The cycle length changes after the maps were built, and MarksChanged must still produce the maps
// for cycles of 3.
TEST(FrameMapKeeper, NoticesAChangedCycleLength)
{
    EditorFixture fx(30);
    fx.editor.UpdateFrameMap();
    fx.project.Distance = 3;
    fx.project.Frames[4].Decimate = true;
    fx.editor.MarksChanged(4, 4);
    const std::vector<int32_t> map = fx.project.FrameMap;
    fx.project.UpdateFrameMap();
    EXPECT_EQ(map, fx.project.FrameMap);
}

} // namespace

namespace {

// LoadSettings spreads the settings over the editor and the project, with SwitchMethod 2 meaning
// SwitchPCOnly. StoreSettings writes the current values back, including ones changed after
// loading.
TEST(EditorSettingsKeys, LoadAndStoreTheOperationsSettings)
{
    EditorSettings settings;
    settings.SwitchMethod = 2;
    settings.PGUseCCNNN = false;
    settings.PGEdgeCutoff = 3;
    settings.PGFrameLimit = 44;
    settings.PGCPenalty = 2.5;
    settings.PatterguidanceDecimation = false;
    settings.SwapCustomList = false;
    settings.VThresh = 31;
    settings.WithDecimation = false;
    settings.NodecimateC = true;
    EditorFixture fx(5);
    fx.editor.LoadSettings(settings);
    EXPECT_EQ(fx.editor.SwitchMethod, SwitchPCOnly);
    EXPECT_FALSE(fx.editor.PGUseCCNNN);
    EXPECT_EQ(fx.editor.FPGEdgeCutoff, 3);
    EXPECT_EQ(fx.editor.FPGFrameLimit, 44);
    EXPECT_DOUBLE_EQ(fx.editor.FCPenalty, 2.5);
    EXPECT_FALSE(fx.editor.PatterguidanceDecimation);
    EXPECT_FALSE(fx.editor.SwapCustomList);
    EXPECT_EQ(fx.project.VThreshold, 31);
    EXPECT_FALSE(fx.project.WithDecimation);
    EXPECT_TRUE(fx.project.NodecimateC);

    fx.editor.FPGFrameLimit = 12;
    fx.editor.PGUseC = false;
    EditorSettings stored;
    fx.editor.StoreSettings(stored);
    EXPECT_EQ(stored.PGFrameLimit, 12);
    EXPECT_FALSE(stored.PGUseC);
    EXPECT_EQ(stored.SwitchMethod, 2);
    EXPECT_EQ(stored.VThresh, 31);
}

} // namespace
