// Pattern guidance: scoring, the heap sort's tie order, the section rules and the log.
#include "ops_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/metric_operations.h"
#include "velto/core/pattern_guidance.h"

#include <gtest/gtest.h>

using namespace velto;
using ops_test::EditorFixture;

namespace {

// Gives each score its index as Offset, heap-sorts, and returns the offsets in their new order, so
// ties show where the sort put them.
std::vector<int32_t> sortedOffsets(const std::vector<int64_t>& scores)
{
    std::vector<TPatternInfo> candidates(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        candidates[i].Offset = int32_t(i);
        candidates[i].MMDev = scores[i];
    }
    HeapSortPatterns(candidates);
    std::vector<int32_t> offsets;
    for (const TPatternInfo& c : candidates) offsets.push_back(c.Offset);
    return offsets;
}

struct HeapCase {
    std::vector<int64_t> scores;
    std::vector<int32_t> offsets;
};

class HeapSortOrder : public ::testing::TestWithParam<HeapCase> {};

TEST_P(HeapSortOrder, LeavesTiesInItsOwnOrder)
{
    EXPECT_EQ(sortedOffsets(GetParam().scores), GetParam().offsets);
}

// Scores come out ascending, but equal scores do not keep their input order: five zeros give
// 1,2,3,4,0, and two 2s swap. In 5,3,3,9,3 the three 3s come first as offsets 4,2,1, followed by 5
// and 9.
INSTANTIATE_TEST_SUITE_P(Cases, HeapSortOrder,
                         ::testing::Values(HeapCase{{0, 0, 0, 0, 0}, {1, 2, 3, 4, 0}},
                                           HeapCase{{5, 3, 3, 9, 3}, {4, 2, 1, 0, 3}},
                                           HeapCase{{4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}}, HeapCase{{7}, {0}},
                                           HeapCase{{2, 2}, {1, 0}}, HeapCase{{1, 2}, {0, 1}}));

// Copies both triples, index by index, into a frame's M and V metrics.
void setMetrics(TFrame& frame, std::array<int32_t, 3> m, std::array<int32_t, 3> v)
{
    for (int k = 0; k < 3; ++k) {
        frame.MMetric[k] = m[size_t(k)];
        frame.VMetric[k] = v[size_t(k)];
    }
}

TEST(PatternScoring, SumsEveryScoreOverTheConsideredFrames)
{
    EditorFixture fx(5);
    setMetrics(fx.project.Frames[0], {10, 20, 5}, {1, 2, 3});
    setMetrics(fx.project.Frames[1], {30, 10, 0}, {5, 4, 0});
    setMetrics(fx.project.Frames[2], {7, 7, 7}, {9, 1, 1});
    setMetrics(fx.project.Frames[3], {1, 50, 0}, {3, 8, 0});
    setMetrics(fx.project.Frames[4], {40, 2, 0}, {6, 6, 0});
    // Scoring frames 0 to 4 gives one candidate per offset of the five-frame family. Reading index
    // 0 as n and 1 as c, offset 0 lays cccnn over the frames. MMSum adds the chosen M metrics,
    // 20+10+7+1+40 = 78. MMDev adds each chosen metric less the smaller of n and c, 10+0+0+0+38 =
    // 48. V gives 16, 1 and a largest chosen value of 6. Offset 1 reads ccnnc.
    std::vector<TPatternInfo> c = ScorePatternFamily(fx.project, PatternFamilySequence(FamilyCCCNN), 0, 4);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].MMDev, 48);
    EXPECT_EQ(c[0].VMDev, 1);
    EXPECT_EQ(c[0].MMSum, 78);
    EXPECT_EQ(c[0].VMSum, 16);
    EXPECT_EQ(c[0].VMax, 6);
    EXPECT_EQ(c[1].MMDev, 10);
    EXPECT_EQ(c[1].VMDev, 9);
    EXPECT_EQ(c[1].MMSum, 40);
    EXPECT_EQ(c[1].VMSum, 24);
    EXPECT_EQ(c[1].VMax, 9);
    // An empty frame range scores nothing.
    for (const TPatternInfo& info : ScorePatternFamily(fx.project, PatternFamilySequence(FamilyCCNNN), 3, 2))
        EXPECT_EQ(info.MMDev + info.VMDev + info.MMSum + info.VMSum + info.VMax, 0);
}

PatternGuidanceOptions defaults()
{
    return PatternGuidanceOptions{};
}

TEST(PatternGuidance, EqualMetricsChooseCccnnAtOffsetOne)
{
    struct Case {
        bool cccnn, ccnnn, c;
        const char* matches;
        std::vector<int> decimated;
    };
    // With all metrics zero, every offset ties. Offset 1 of the first enabled family wins: ccnnc
    // for cccnn, cnnnc for ccnnn, while c alone leaves all c. The n families decimate frames 3 and
    // 8; the c family decimates nothing.
    for (const Case& c : {Case{true, true, true, "ccnnc", {3, 8}}, Case{false, true, true, "cnnnc", {3, 8}},
                          Case{false, false, true, "ccccc", {}}}) {
        EditorFixture fx(10);
        PatternGuidanceOptions options;
        options.UseCCCNN = c.cccnn;
        options.UseCCNNN = c.ccnnn;
        options.UseC = c.c;
        // Arguments are first and last frame, edge cutoff, minimal frame count and c penalty,
        // matching the defaults that the tuning boxes below show.
        PatternGuidance(fx.project, options, 0, 9, 1, 5, 1.2);
        EXPECT_EQ(fx.matches(0, 9), std::string(c.matches) + c.matches);
        EXPECT_EQ(fx.decimated(), c.decimated);
    }
}

TEST(PatternGuidance, PhasesCountFromFrameZeroNotFromTheSection)
{
    EditorFixture fx(40);
    // The section starts at 13, yet frame 13 gets "ccnnc"[13 mod 5] = n rather than the pattern's
    // first letter; frames 0 to 12 keep c.
    PatternGuidance(fx.project, defaults(), 13, 39, 1, 20, 1.2);
    // Offset 1 of cccnn: frame j takes "ccnnc"[j mod 5].
    EXPECT_EQ(fx.matches(13, 19), "ncccnnc");
    EXPECT_EQ(fx.matches(0, 12), std::string(13, 'c'));
}

TEST(PatternGuidance, TooShortSectionsAreLeftAndReported)
{
    EditorFixture fx(43);
    // Cutting one frame at each edge leaves 19 and 20 scored frames, and with a minimum of 20 only
    // the first section is too short. It keeps its postprocess marks and is logged by its start
    // frame; the second is patterned and its marks are cleared.
    fx.addSection(21); // sections of 21 and 22 frames
    for (TFrame& frame : fx.project.Frames) frame.PostProcess = true;
    PatternGuidanceAllSections(fx.project, defaults(), 1, 20, 1.2);
    ASSERT_EQ(fx.project.ErrorLog.Count(), 1);
    EXPECT_EQ(fx.project.ErrorLog.Text(0), "Matching impossible (too short section): 0");
    EXPECT_TRUE(fx.project.Frames[20].PostProcess);
    EXPECT_FALSE(fx.project.Frames[21].PostProcess);
    EXPECT_EQ(fx.matches(21, 25), "cnncc");

    PatternGuidanceOptions quiet;
    quiet.TooShortWarning = false;
    // Without the warning no line is added, and the earlier line for section 0 is removed as well.
    PatternGuidanceAllSections(fx.project, quiet, 1, 20, 1.2);
    EXPECT_EQ(fx.project.ErrorLog.Count(), 0);
}

TEST(PatternGuidance, CombingBeyondTheSectionLengthIsAFailure)
{
    EditorFixture fx(30);
    // Every frame is combed under c by 100 while the M metrics are equal, so no family fits. After
    // two runs, section 0 has a single failure line: "older line" at frame 0 and the first run's
    // line are replaced, while frame 7's line stays. Matches and marks are untouched, and the
    // observer hears of the log change.
    for (TFrame& frame : fx.project.Frames) {
        setMetrics(frame, {5, 5, 5}, {0, 100, 0});
        frame.PostProcess = true;
    }
    fx.project.AddLogMessage("older line", 0);
    fx.project.AddLogMessage("other section", 7);
    PatternGuidance(fx.project, defaults(), 0, 29, 1, 20, 1.2);
    PatternGuidance(fx.project, defaults(), 0, 29, 1, 20, 1.2);
    ASSERT_EQ(fx.project.ErrorLog.Count(), 2) << "a rerun replaces the section's line";
    EXPECT_EQ(fx.project.ErrorLog.Text(0), "Matching failure at: 0");
    EXPECT_EQ(fx.project.ErrorLog.Text(1), "other section");
    EXPECT_EQ(fx.matches(0, 29), std::string(30, 'c'));
    EXPECT_TRUE(fx.project.Frames[10].PostProcess);
    EXPECT_GT(fx.observer.logMessages, 0);
}

TEST(PatternGuidance, FailureThresholdIsTheSectionLength)
{
    // 22 frames, scored 1..20; only the c family: VMDev = 22 passes, 23 fails.
    for (const auto& [combed, fails] : {std::pair{22, false}, std::pair{23, true}}) {
        EditorFixture fx(22);
        // Frame 5's c V metric is the only combing, so the c family's VMDev equals it. 22 equals
        // the section length and passes; 23 exceeds it and logs a failure.
        fx.project.Frames[5].VMetric[MatchC] = combed;
        PatternGuidanceOptions options;
        options.UseCCCNN = options.UseCCNNN = false;
        PatternGuidance(fx.project, options, 0, 21, 1, 20, 1.2);
        EXPECT_EQ(fx.project.ErrorLog.Count(), fails ? 1 : 0) << combed;
    }
}

TEST(PatternGuidance, EdgesAreRewrittenButNotScored)
{
    EditorFixture fx(30);
    // Frame 0 speaks strongly against c; it lies in the cut-off edge.
    setMetrics(fx.project.Frames[0], {0, 1000, 1000}, {0, 0, 0});
    fx.project.Frames[0].Match = MatchP;
    PatternGuidance(fx.project, defaults(), 0, 29, 1, 20, 1.2);
    EXPECT_EQ(fx.matches(0, 9), "ccnncccnnc");
    // With no cut-off the frame counts and another phase wins.
    EditorFixture scored(30);
    setMetrics(scored.project.Frames[0], {0, 1000, 1000}, {0, 0, 0});
    PatternGuidance(scored.project, defaults(), 0, 29, 0, 20, 1.2);
    EXPECT_EQ(scored.matches(0, 4), "ncccn");
}

struct LastFrameCase {
    // The value shared by n and c at frame 29.
    int32_t chosen; // MMetric of the chosen match at the section's last frame
    int32_t p;
    char expected;
};

class LastFrameCorrection : public ::testing::TestWithParam<LastFrameCase> {};

TEST_P(LastFrameCorrection, TurnsTheLastFrameToPWhenItsMetricIsFarBetter)
{
    const LastFrameCase c = GetParam();
    EditorFixture fx(40);
    fx.addSection(30);
    // Section 0..29 ends on frame 29, which offset 1 of cccnn makes c.
    setMetrics(fx.project.Frames[29], {c.chosen, c.chosen, c.p}, {0, 0, 0});
    PatternGuidance(fx.project, defaults(), 0, 29, 1, 20, 1.2);
    EXPECT_EQ(MatchLetter(fx.project.Frames[29].Match), c.expected);
}

// The rows place the switch: 10 against 6 and 4 against 2 give p, while 10 against 7 and 3 against
// 2 keep c. So a ratio of 1.5 or less keeps c, and 5/3 or more gives p; 0 against 0 keeps c.
INSTANTIATE_TEST_SUITE_P(Cases, LastFrameCorrection,
                         ::testing::Values(LastFrameCase{10, 6, 'p'}, LastFrameCase{10, 7, 'c'},
                                           LastFrameCase{4, 2, 'p'}, LastFrameCase{3, 2, 'c'}, LastFrameCase{0, 0, 'c'}));

TEST(PatternGuidance, ClipEndsNeverKeepNAtTheEndOrPAtFrameZero)
{
    // Frame 27 would take n (27 mod 5 = 2 in ccnnc), but the clip's last frame is set to c. A
    // one-frame clip whose frame would become p stays c because that frame is frame 0.
    EditorFixture fx(28); // offset 1 gives frame 27 an n
    PatternGuidance(fx.project, defaults(), 0, 27, 1, 20, 1.2);
    EXPECT_EQ(fx.matches(25, 27), "ccc");

    EditorFixture single(1);
    setMetrics(single.project.Frames[0], {10, 10, 0}, {0, 0, 0}); // step 9 makes it p
    PatternGuidance(single.project, defaults(), 0, 0, 0, 0, 1.2);
    EXPECT_EQ(single.matches(0, 0), "c");
}

TEST(PatternGuidance, ClearsMarksAndDecimatesOnlyWhenAsked)
{
    EditorFixture fx(30);
    // With decimation off, every postprocess and decimate mark is cleared and none is set.
    // Defaults then decimate every fifth frame from 3, the second n of each ccnnc cycle.
    for (TFrame& frame : fx.project.Frames) frame.PostProcess = frame.Decimate = true;
    PatternGuidanceOptions options;
    options.WithDecimation = false;
    PatternGuidance(fx.project, options, 0, 29, 1, 20, 1.2);
    for (const TFrame& frame : fx.project.Frames) EXPECT_FALSE(frame.PostProcess || frame.Decimate);
    PatternGuidance(fx.project, defaults(), 0, 29, 1, 20, 1.2);
    EXPECT_EQ(fx.decimated(), (std::vector<int>{3, 8, 13, 18, 23, 28}));
}

TEST(PatternGuidance, ThePenaltyDoesNotEnterTheScores)
{
    EditorFixture a(60), b(60);
    // The same varied metrics under penalties of 1.2 and 100 must give identical matches, so on
    // these frames the penalty changes nothing.
    for (int f = 0; f < 60; ++f) {
        const int32_t m[3] = {(f * 7) % 13, (f * 5) % 11, (f * 3) % 17};
        setMetrics(a.project.Frames[size_t(f)], {m[0], m[1], m[2]}, {0, 1, 0});
        setMetrics(b.project.Frames[size_t(f)], {m[0], m[1], m[2]}, {0, 1, 0});
    }
    PatternGuidance(a.project, defaults(), 0, 59, 1, 20, 1.2);
    PatternGuidance(b.project, defaults(), 0, 59, 1, 20, 100.0);
    EXPECT_EQ(a.matches(0, 59), b.matches(0, 59));
}

TEST(PatternGuidance, NoFamilyIsAnErrorThatChangesNothing)
{
    EditorFixture fx(30);
    fx.project.AddLogMessage("kept", 3);
    PatternGuidanceOptions none;
    // With no family enabled the call throws "No patterns selected", and the existing log line and
    // all c matches remain.
    none.UseCCCNN = none.UseCCNNN = none.UseC = false;
    try {
        PatternGuidanceAllSections(fx.project, none, 1, 20, 1.2);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "No patterns selected");
    }
    EXPECT_EQ(fx.project.ErrorLog.Count(), 1);
    EXPECT_EQ(fx.matches(0, 29), std::string(30, 'c'));
}

TEST(PatternGuidanceCommands, AllSectionsAsksClearsTheLogAndRunsEverySection)
{
    EditorFixture fx(60);
    fx.addSection(30);
    fx.project.AddLogMessage("old", 44);
    // Cancel leaves the log and the matches. Yes clears the whole log, including the line at frame
    // 44, and patterns both sections. Frame 30 is a multiple of 5, so the second section also
    // starts with ccnnc.
    fx.prompt.answerCancel();
    PatternGuidanceCommand(fx.editor);
    EXPECT_EQ(fx.project.ErrorLog.Count(), 1);
    EXPECT_EQ(fx.matches(0, 4), "ccccc");
    fx.prompt.answerYes();
    PatternGuidanceCommand(fx.editor);
    EXPECT_EQ(fx.project.ErrorLog.Count(), 0);
    EXPECT_EQ(fx.matches(0, 4), "ccnnc");
    EXPECT_EQ(fx.matches(30, 34), "ccnnc");
    // the frame maps follow the new marks
    const std::vector<int32_t> map = fx.project.FrameMap;
    fx.project.UpdateFrameMap();
    EXPECT_EQ(map, fx.project.FrameMap);
}

TEST(PatternGuidanceCommands, OnSectionRunsTheCurrentSectionOnly)
{
    EditorFixture fx(60);
    fx.addSection(30);
    // The current frame, 45, picks the section starting at 30; the section from 0 keeps its c
    // matches.
    fx.goTo(45);
    fx.editor.FPGFrameLimit = 10;
    PatternGuidanceOnSection(fx.editor);
    EXPECT_EQ(fx.matches(0, 29), std::string(30, 'c'));
    EXPECT_EQ(fx.matches(30, 34), "ccnnc");
}

TEST(PatternGuidanceCommands, TuningBoxesKeepTheOldValueOnBadInput)
{
    EditorFixture fx(10);
    // "35" sets the frame limit, "x" leaves the edge cutoff at 1, "1.75" sets the penalty, and a
    // cancelled box keeps 35. The last question's prefill shows 35, the value held at that moment.
    fx.prompt.answerText("35");
    SetPatternGuidanceMinimalLength(fx.editor);
    fx.prompt.answerText("x");
    SetPatternGuidanceEdgeCutoff(fx.editor);
    fx.prompt.answerText("1.75");
    SetPatternGuidanceCPenalty(fx.editor);
    fx.prompt.answerText(std::nullopt);
    SetPatternGuidanceMinimalLength(fx.editor);
    EXPECT_EQ(fx.editor.FPGFrameLimit, 35);
    EXPECT_EQ(fx.editor.FPGEdgeCutoff, 1);
    EXPECT_DOUBLE_EQ(fx.editor.FCPenalty, 1.75);
    const auto& q = fx.prompt.textQuestions;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].title, "Minimal number of considered frames");
    EXPECT_EQ(q[0].prompt, "Frames");
    EXPECT_EQ(q[0].initial, "20");
    EXPECT_EQ(q[1].title, "Edge cutoff");
    EXPECT_EQ(q[2].title, "Relative c match penalty");
    EXPECT_EQ(q[2].prompt, "Factor");
    EXPECT_EQ(q[2].initial, "1.2");
    EXPECT_EQ(q[3].initial, "35");
}

} // namespace
