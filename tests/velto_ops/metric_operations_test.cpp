// The metric-driven bulk operations: their questions, confirmations, results and log lines.
#include "ops_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/metric_operations.h"
#include "velto/core/threshold_box.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velto;
using ops_test::EditorFixture;

namespace {

// The question every asking command shows first; the cancel test compares the first recorded
// question against it.
const std::string Warning = WholeProjectQuestion;

// Writes the three match metrics in n, c, p order, and setV below does the same for the V metrics,
// so each test can set a frame's metrics in one line.
void setM(TFrame& frame, int32_t n, int32_t c, int32_t p)
{
    frame.MMetric[MatchN] = n;
    frame.MMetric[MatchC] = c;
    frame.MMetric[MatchP] = p;
}

void setV(TFrame& frame, int32_t n, int32_t c, int32_t p)
{
    frame.VMetric[MatchN] = n;
    frame.VMetric[MatchC] = c;
    frame.VMetric[MatchP] = p;
}

// Each of the four kinds has its own title, while the prompt stays "Limit:" and the prefill is the
// current value. Surrounding spaces are accepted, so " 12 " gives 12. A non-integer such as "1.5"
// and a cancelled box both return false and leave the value at 5.
TEST(ThresholdBox, TitlesPromptPrefillAndAbort)
{
    ops_test::RecordingPrompt prompt;
    const char* titles[] = {"VThresh", "DMetric Threshold", "Previous Freeze Distance", "Next Freeze Distance"};
    for (int kind = 0; kind < 4; ++kind) {
        // Reset for each kind so that every prefill should read "7".
        int32_t value = 7;
        prompt.answerText(" 12 ");
        EXPECT_TRUE(InputThreshold(prompt, kind, value));
        EXPECT_EQ(value, 12);
        EXPECT_EQ(prompt.textQuestions.back().title, titles[kind]);
        EXPECT_EQ(prompt.textQuestions.back().prompt, "Limit:");
        EXPECT_EQ(prompt.textQuestions.back().initial, "7");
    }
    int32_t value = 5;
    prompt.answerText("1.5");
    EXPECT_FALSE(InputThreshold(prompt, 0, value));
    prompt.answerText(std::nullopt);
    EXPECT_FALSE(InputThreshold(prompt, 0, value));
    EXPECT_EQ(value, 5);
}

// Every command that asks first does nothing on Cancel.
TEST(MetricOperations, CancelOfTheWarningChangesNothing)
{
    // Every command is checked against the same project: all frames p with original match n,
    // postprocess set, and frame 3 decimated. Answering Cancel must leave each of these exactly as
    // set and use up the one scripted answer.
    const std::vector<std::function<void(Editor&)>> commands = {
        SameAsLog,        GuideZeroPostZero, OnlyCNWithVThresh,       CombinedVAndMMetric, ClearDecimated,
        RecalculatePostprocessed, ClearPostprocessed, CMatchesToVFR};
    for (size_t i = 0; i < commands.size(); ++i) {
        // A fresh fixture per command, so one command's effects cannot carry into the next check.
        EditorFixture fx(40);
        for (TFrame& frame : fx.project.Frames) {
            frame.Match = MatchP;
            frame.OriginalMatch = MatchN;
            frame.PostProcess = true;
            setM(frame, 1, 2, 3);
            setV(frame, 90, 90, 90);
        }
        fx.project.Frames[3].Decimate = true;
        fx.prompt.answerCancel();
        commands[i](fx.editor);
        // The first thing asked must be the warning; the streamed index names the failing command.
        EXPECT_EQ(fx.prompt.records().front().text, Warning) << i;
        EXPECT_EQ(fx.matches(0, 39), std::string(40, 'p')) << i;
        EXPECT_EQ(fx.decimated(), std::vector<int>{3}) << i;
        EXPECT_TRUE(fx.project.Frames[0].PostProcess) << i;
        EXPECT_EQ(fx.project.NoDecimate.Count(), 0) << i;
        EXPECT_TRUE(fx.prompt.allAnswersUsed()) << i;
    }
}

// SameAsLog copies the original match, so only frame 0 becomes p. GuideZeroPostZero then takes the
// lower of the n and c match metrics, with a tie going to c: 5 against 5 gives c, 4 against 5
// gives n, 6 against 5 gives c. Frame 1's postprocess mark survives.
TEST(MetricOperations, SameAsLogAndGuideZero)
{
    EditorFixture fx(3);
    fx.project.Frames[0].OriginalMatch = MatchP;
    fx.prompt.answerYes();
    SameAsLog(fx.editor);
    EXPECT_EQ(fx.matches(0, 2), "pcc");
    setM(fx.project.Frames[0], 5, 5, 0); // tie gives c
    setM(fx.project.Frames[1], 4, 5, 0);
    setM(fx.project.Frames[2], 6, 5, 0);
    fx.project.Frames[1].PostProcess = true;
    fx.prompt.answerYes();
    GuideZeroPostZero(fx.editor);
    EXPECT_EQ(fx.matches(0, 2), "cnc");
    EXPECT_TRUE(fx.project.Frames[1].PostProcess);
}

// One frame's V metrics for n, c and p, the weight passed to MatchByVMetric, and the match before
// and after.
struct VMetricCase {
    int32_t vn, vc, vp, weight;
    char before, after;
};

class MatchByVMetricTable : public ::testing::TestWithParam<VMetricCase> {};

TEST_P(MatchByVMetricTable, PicksTheClearlyLowest)
{
    const VMetricCase c = GetParam();
    EditorFixture fx(1);
    setV(fx.project.Frames[0], c.vn, c.vc, c.vp);
    fx.setMatches(std::string(1, c.before));
    MatchByVMetric(fx.project, 0, 0, c.weight);
    EXPECT_EQ(fx.matches(0, 0), std::string(1, c.after));
}

// The rows pin the margins: p is taken only when it undercuts n by more than the weight and c by
// more than 10. With weight 10, 16,16,5 gives p (11 and 11), while 15,16,5 keeps c (only 10 below
// n). Between n and c the lower wins with no margin, as 2,3 gives n. Equal metrics keep the old
// match.
INSTANTIATE_TEST_SUITE_P(Cases, MatchByVMetricTable,
                         ::testing::Values(VMetricCase{5, 5, 5, 10, 'n', 'n'}, VMetricCase{16, 16, 5, 10, 'c', 'p'},
                                           VMetricCase{15, 16, 5, 10, 'c', 'c'}, VMetricCase{9, 3, 9, 10, 'n', 'c'},
                                           VMetricCase{2, 3, 9, 10, 'p', 'n'},
                                           // the weight applies against n only; c needs a margin of 10
                                           VMetricCase{40, 15, 5, 10, 'c', 'c'}, VMetricCase{40, 16, 5, 0, 'n', 'p'},
                                           VMetricCase{6, 40, 5, 0, 'c', 'p'}, VMetricCase{6, 40, 5, 1, 'c', 'c'}));

// V metrics 30, 30, 12 put p 18 below both others. A weight of 15 turns all ten frames in both
// sections to p. A weight of 19 leaves the c matches, because 18 does not exceed it. The first box
// is titled "DMetric Threshold" and prefilled with 10.
TEST(MetricOperations, MatchByVMetricCommandAsksForTheWeightAndRunsEverySection)
{
    EditorFixture fx(10);
    fx.addSection(5);
    for (TFrame& frame : fx.project.Frames) setV(frame, 30, 30, 12);
    fx.prompt.answerText("15");
    MatchByVMetricCommand(fx.editor);
    EXPECT_EQ(fx.matches(0, 9), std::string(10, 'p'));
    EXPECT_EQ(fx.prompt.textQuestions[0].title, "DMetric Threshold");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "10");
    fx.prompt.answerText("19");
    for (TFrame& frame : fx.project.Frames) frame.Match = MatchC;
    MatchByVMetricCommand(fx.editor);
    EXPECT_EQ(fx.matches(0, 9), std::string(10, 'c'));
}

// Each frame first takes the lower of its n and c match metrics. The other match replaces it only
// when the chosen one's V metric is combed and the other's is below the threshold. With 50, frame
// 1 leaves n (V 60) for c (V 20). Frames 2 and 3 keep c because n's 50 is not below 50.
TEST(MetricOperations, OnlyCNWithVThresh)
{
    EditorFixture fx(4);
    setM(fx.project.Frames[0], 1, 2, 0); // n, clean
    setV(fx.project.Frames[0], 10, 0, 0);
    setM(fx.project.Frames[1], 1, 2, 0); // n, combed, c clean: switches to c
    setV(fx.project.Frames[1], 60, 20, 0);
    setM(fx.project.Frames[2], 3, 2, 0); // c combed, n combed too: stays
    setV(fx.project.Frames[2], 50, 60, 0);
    setM(fx.project.Frames[3], 3, 2, 0); // c combed, n at the threshold: stays (needs < t)
    setV(fx.project.Frames[3], 50, 70, 0);
    fx.prompt.answerYes();
    fx.prompt.answerText("50");
    OnlyCNWithVThresh(fx.editor);
    EXPECT_EQ(fx.matches(0, 3), "nccc");
    EXPECT_EQ(fx.prompt.textQuestions[0].title, "VThresh");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "50");
}

// Each frame compares M + factor × V for n and c and takes n only when its total is strictly
// lower. With factor 2, frame 0 has 100 against 120, so n; frame 1 ties at 120, so c; frame 2 ties
// at 0, so c. The second box is titled "VThresh Const" and prefilled with 200.
TEST(MetricOperations, CombinedVAndMMetric)
{
    EditorFixture fx(3);
    setM(fx.project.Frames[0], 100, 0, 0); // 100 + 2*0 < 0 + 2*60: n
    setV(fx.project.Frames[0], 0, 60, 0);
    setM(fx.project.Frames[1], 0, 100, 0); // 0 + 2*60 >= 100 + 2*10: c
    setV(fx.project.Frames[1], 60, 10, 0);
    setM(fx.project.Frames[2], 0, 0, 0); // tie gives c
    fx.prompt.answerYes();
    fx.prompt.answerText("1000");
    fx.prompt.answerText("2");
    CombinedVAndMMetric(fx.editor);
    EXPECT_EQ(fx.matches(0, 2), "ncc");
    EXPECT_EQ(fx.prompt.textQuestions[1].title, "VThresh Const");
    EXPECT_EQ(fx.prompt.textQuestions[1].prompt, "Factor:");
    EXPECT_EQ(fx.prompt.textQuestions[1].initial, "200");

    // A factor that is no integer gives 200; a cancelled one skips both passes.
    fx.setMatches("ppp");
    // A cancelled factor box leaves ppp untouched. "two" falls back to 200: frame 1 then scores
    // 12000 for n against 9000 + 2000 = 11000 for c, so c, and frame 0 stays n with 100 against
    // 12000.
    fx.prompt.answerYes();
    fx.prompt.answerText("1000");
    fx.prompt.answerText(std::nullopt);
    CombinedVAndMMetric(fx.editor);
    EXPECT_EQ(fx.matches(0, 2), "ppp");
    fx.prompt.answerYes();
    fx.prompt.answerText("1000");
    fx.prompt.answerText("two");
    setM(fx.project.Frames[1], 0, 9000, 0); // 200 * 60 > 9000 + 200 * 10: still c
    CombinedVAndMMetric(fx.editor);
    EXPECT_EQ(fx.matches(0, 2), "ncc");
}

TEST(MetricOperations, CombinedOverflowIsAnErrorThatChangesNothing)
{
    EditorFixture fx(3);
    fx.setMatches("ppp");
    // A V metric of 20,000,000 times the factor 200 gives 4,000,000,000, past the 32-bit limit of
    // 2,147,483,647. The command throws "Integer overflow", and even frames 0 and 1, which come
    // before the overflowing frame, keep p.
    setV(fx.project.Frames[2], 20000000, 0, 0);
    fx.prompt.answerYes();
    fx.prompt.answerText("50");
    fx.prompt.answerText("200");
    EXPECT_THROW(
        try { CombinedVAndMMetric(fx.editor); } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Integer overflow");
            throw;
        },
        Exception);
    EXPECT_EQ(fx.matches(0, 2), "ppp");
}

TEST(MetricOperations, DecimateAndPostprocessMarks)
{
    EditorFixture fx(10);
    fx.project.Frames[2].Decimate = fx.project.Frames[7].Decimate = true;
    // The frame map is built while frames 2 and 7 are decimated. After the clear, no frame is
    // marked and FrameMap must equal the ten listed entries.
    fx.editor.UpdateFrameMap();
    fx.prompt.answerYes();
    ClearDecimated(fx.editor);
    EXPECT_TRUE(fx.decimated().empty());
    EXPECT_EQ(fx.project.FrameMap, (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 4, 5, 6, 7}));

    // The c V metrics run from 20 to 29 against a threshold of 25. Only values above 25 are marked
    // (frames 6 to 9), so frame 5 at exactly 25 stays unmarked. The box prefills 25, and
    // VThreshold still reads 25 afterwards.
    for (int f = 0; f < 10; ++f) setV(fx.project.Frames[size_t(f)], 100, 20 + f, 0);
    fx.project.VThreshold = 25;
    fx.prompt.answerYes();
    fx.prompt.answerText("25");
    RecalculatePostprocessed(fx.editor);
    std::string marks;
    for (const TFrame& frame : fx.project.Frames) marks += frame.PostProcess ? '+' : '-';
    EXPECT_EQ(marks, "------++++");
    EXPECT_EQ(fx.prompt.textQuestions.back().initial, "25");
    EXPECT_EQ(fx.project.VThreshold, 25);
    fx.prompt.answerYes();
    ClearPostprocessed(fx.editor);
    for (const TFrame& frame : fx.project.Frames) EXPECT_FALSE(frame.PostProcess);
}

TEST(MetricOperations, CMatchesToVFRMarksLongClosedRuns)
{
    EditorFixture fx(37);
    // Frames 0 to 15 and 17 to 36 are c, with one n at 16. Exactly one nodecimate range, 0 to 19,
    // is expected, with no refusal logged.
    fx.setMatches(std::string(16, 'c') + "n" + std::string(20, 'c'));
    fx.prompt.answerYes();
    CMatchesToVFR(fx.editor);
    ASSERT_EQ(fx.project.NoDecimate.Count(), 1);
    EXPECT_EQ(fx.project.NoDecimate[0].FStartFrame, 0);
    EXPECT_EQ(fx.project.NoDecimate[0].FEndFrame, 19); // snapped to whole cycles
    EXPECT_EQ(fx.project.ErrorLog.Count(), 0);
    // The frame map is up to date.
    const std::vector<int32_t> map = fx.project.FrameMap;
    // Recomputing must leave the stored map unchanged, which shows the command refreshed it
    // itself.
    fx.project.UpdateFrameMap();
    EXPECT_EQ(map, fx.project.FrameMap);
}

TEST(MetricOperations, CMatchesToVFRLogsEveryRefusalFlag)
{
    EditorFixture fx(60);
    // A decimated frame inside 20 to 39 and an existing nodecimate range 10 to 14 each make the
    // command refuse and log one line.
    fx.setMatches(std::string(20, 'n') + std::string(20, 'c') + "p" + std::string(19, 'c'));
    fx.project.Frames[22].Decimate = true; // in the second run: flag 2
    fx.project.RestoreNoDecimate(10, 14); // overlaps the first run, which it cannot extend: flag 1
    fx.prompt.answerYes();
    CMatchesToVFR(fx.editor);
    std::vector<std::string> log;
    // The log is read from its last index down, so index 0 holds the 20-39 line, whose frame
    // number is 20.
    for (int i = fx.project.ErrorLog.Count() - 1; i >= 0; --i) log.push_back(fx.project.ErrorLog.Text(i));
    EXPECT_EQ(log, (std::vector<std::string>{"Couldn't mark 0-19 as nodecimate - range already exists",
                                             "Couldn't mark 20-39 as nodecimate - decimation already exists"}));
    EXPECT_EQ(fx.project.ErrorLog[0], 20);

    EditorFixture off(40);
    // With decimation off for the project, the range 0-19 is still refused and logged with its own
    // reason.
    off.project.WithDecimation = false;
    off.setMatches(std::string(20, 'n') + std::string(20, 'c'));
    off.prompt.answerYes();
    CMatchesToVFR(off.editor);
    ASSERT_EQ(off.project.ErrorLog.Count(), 1);
    EXPECT_EQ(off.project.ErrorLog.Text(0), "Couldn't mark 0-19 as nodecimate - report this as a bug");
}

TEST(MetricOperations, LowestVMetricAtSectionBoundsSparesTheClipEnds)
{
    // Three sections of ten frames have V metrics n 20, c 90, p 50, with a threshold of 40. On
    // both sides of each inner boundary (9/10 and 19/20), c at 90 is above 40 and gives way to n,
    // the lowest. Frames 0 and 29, the clip's ends, are not touched.
    EditorFixture fx(30);
    fx.addSection(10);
    fx.addSection(20);
    for (TFrame& frame : fx.project.Frames) setV(frame, 20, 90, 50);
    fx.prompt.answerText("40");
    SelectLowestVMetricAtSectionBounds(fx.editor);
    EXPECT_EQ(fx.matches(0, 29), "ccccccccc" "nn" "cccccccc" "nn" "ccccccccc");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "40");
    // at or below the threshold nothing changes; p wins over c when lower
    EditorFixture second(20);
    second.addSection(10);
    // Frame 9 takes p, since 50 is below c's 90 and n's 60. Frame 10 keeps c, as its c metric of
    // 40 is not above the threshold even though n has 10.
    setV(second.project.Frames[9], 60, 90, 50);
    setV(second.project.Frames[10], 10, 40, 90);
    second.prompt.answerText("40");
    SelectLowestVMetricAtSectionBounds(second.editor);
    EXPECT_EQ(second.matches(9, 10), "pc");
}

// The freeze list's texts in index order, so tests can compare whole lists.
std::vector<std::string> freezeTexts(const Project& project)
{
    std::vector<std::string> texts;
    for (int i = 0; i < project.Freeze.Count(); ++i) texts.push_back(project.Freeze.Text(i));
    return texts;
}

TEST(MetricOperations, SceneChangeFreezeframeChoosesTheLowestMatchMetrics)
{
    // Both distances are 4 and the cut is at 100. The source before the cut is picked from 96 to
    // 98, and the one after from 100 to 103, each by the lowest c match metric. Each range runs
    // from the cut side to the chosen frame and copies it: 97..99 from 97, and 100..102 from 102.
    // The next distance is asked first.
    EditorFixture fx(120);
    fx.addSection(100);
    for (TFrame& frame : fx.project.Frames) setM(frame, 0, 50, 0);
    fx.project.Frames[97].MMetric[MatchC] = 10; // lowest before the cut among 96..98
    fx.project.Frames[99].MMetric[MatchC] = 1;  // the frame before the cut is never chosen
    fx.project.Frames[102].MMetric[MatchC] = 5; // lowest after the cut among 100..103
    fx.prompt.answerText("4");
    fx.prompt.answerText("4");
    SceneChangeFreezeframe(fx.editor);
    EXPECT_EQ(freezeTexts(fx.project), (std::vector<std::string>{"FreezeFrame(97,99,97)", "FreezeFrame(100,102,102)"}));
    EXPECT_EQ(fx.prompt.textQuestions[0].title, "Next Freeze Distance");
    EXPECT_EQ(fx.prompt.textQuestions[1].title, "Previous Freeze Distance");
}

TEST(MetricOperations, SceneChangeFreezeframeNearTheClipEnds)
{
    // Cuts fall at 2 and 10 in a 12-frame clip. After the cut at 2, frame 4 (metric 20) is the
    // source. Before the cut at 10, candidates 6 to 8 all tie at 50, and the first, 6, is used.
    EditorFixture fx(12);
    fx.addSection(2);
    fx.addSection(10);
    for (TFrame& frame : fx.project.Frames) setM(frame, 0, 50, 0);
    fx.project.Frames[4].MMetric[MatchC] = 20;
    fx.project.Frames[11].MMetric[MatchC] = 5;
    fx.prompt.answerText("4");
    fx.prompt.answerText("4");
    SceneChangeFreezeframe(fx.editor);
    // b = 2: the range before starts at -2 and is refused. b = 10: frames beyond
    // the clip have no metrics and are never chosen, so 10..11 stays inside it.
    EXPECT_EQ(freezeTexts(fx.project),
              (std::vector<std::string>{"FreezeFrame(2,4,4)", "FreezeFrame(6,9,6)", "FreezeFrame(10,11,11)"}));
}

TEST(MetricOperations, SceneChangeWithoutThresholds)
{
    // Without thresholds, the ranges have fixed lengths. The first answer, 3, gives three frames
    // after each cut ending on the source (0..2, 10..12). The second, 2, gives two frames before
    // the cut starting on the source (8..9). The cut at 0 gets only the range after it.
    EditorFixture fx(30);
    fx.addSection(10);
    fx.prompt.answerText("3");
    fx.prompt.answerText("2");
    SceneChangeFreezeframeWithoutThresholds(fx.editor);
    EXPECT_EQ(freezeTexts(fx.project), (std::vector<std::string>{"FreezeFrame(0,2,2)", "FreezeFrame(8,9,8)",
                                                                 "FreezeFrame(10,12,12)"}));
}

TEST(MetricOperations, ACancelledDistanceStopsTheSceneCommands)
{
    // An unreadable second distance and a cancelled first one both end their commands before any
    // freeze range is added.
    EditorFixture fx(30);
    fx.addSection(10);
    fx.prompt.answerText("3");
    fx.prompt.answerText("x");
    SceneChangeFreezeframe(fx.editor);
    fx.prompt.answerText(std::nullopt);
    SceneChangeFreezeframeWithoutThresholds(fx.editor);
    EXPECT_EQ(fx.project.Freeze.Count(), 0);
}

} // namespace

#include "velto/core/freeze_range_adder.h"

#include <random>

namespace {

// The indexed adder answers exactly as AddFreezeFrame does.
TEST(FreezeRangeAdder, AgreesWithAddFreezeFrame)
{
    // A fixed seed makes all 40 rounds repeatable.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Two projects receive the same calls: one through FreezeRangeAdder, the other straight
        // through AddFreezeFrame.
        EditorFixture indexed(120), plain(120);
        for (int i = 0; i < 6; ++i) { // ranges as a project file may hold them: unchecked, some overlapping or reversed
            // Starts fall in 0..119, and ends run from three below to eleven above the start, so
            // some preloaded ranges are reversed; source frames are drawn independently.
            const int start = int(random() % 120), end = start + int(random() % 15) - 3, from = int(random() % 120);
            indexed.project.AddFreezeFrame(start, end, from, true);
            plain.project.AddFreezeFrame(start, end, from, true);
        }
        // Built after the preload, so it starts from the ranges already in the list.
        FreezeRangeAdder adder(indexed.project);
        for (int i = 0; i < 60; ++i) {
            // Starts from -5 to 124 reach past both clip ends, and an end one below the start
            // gives a reversed range.
            const int start = int(random() % 130) - 5, end = start + int(random() % 10) - 1;
            const int from = int(random() % 130) - 5;
            // Each return value must match; the streamed round and arguments identify a failing
            // call.
            ASSERT_EQ(adder.Add(start, end, from), plain.project.AddFreezeFrame(start, end, from))
                << round << ": " << start << ".." << end << " from " << from;
        }
        // Beyond the return values, both lists must end up holding the same texts in the same
        // order.
        ASSERT_EQ(indexed.project.Freeze.Count(), plain.project.Freeze.Count());
        for (int i = 0; i < plain.project.Freeze.Count(); ++i)
            EXPECT_EQ(indexed.project.Freeze.Text(i), plain.project.Freeze.Text(i));
    }
}

} // namespace
