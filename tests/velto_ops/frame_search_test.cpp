// The Find page's values and searches, the VFR searches and the custom list from the vmetric.
#include "ops_helpers.h"
#include "velto/core/editor_commands.h"
#include "velto/core/errors.h"
#include "velto/core/frame_search.h"

#include <gtest/gtest.h>

using namespace velto;
using ops_test::EditorFixture;

namespace {

// The fixture's frames match c, so the C slot holds the V that every search reads.
void setV(EditorFixture& fx, const std::vector<int32_t>& values)
{
    for (size_t f = 0; f < values.size(); ++f) fx.project.Frames[f].VMetric[MatchC] = values[f];
}

// One row of the table: the find choice, the frame asked about and the value expected.
struct ValueCase {
    int choice;
    int frame;
    double value;
};

class FindValues : public ::testing::TestWithParam<ValueCase> {};

// V is 10, 0, 30 and 20 on frames 0..3. Frame 3's n metric is 999 but never read, because frame 3
// matches c.
TEST_P(FindValues, FollowTheChoice)
{
    const ValueCase c = GetParam();
    EditorFixture fx(4);
    setV(fx, {10, 0, 30, 20});
    fx.project.Frames[3].VMetric[MatchN] = 999; // only the current match counts
    EXPECT_NEAR(FindValue(fx.project, c.frame, c.choice), c.value, 1e-9);
}

// Worked values: frame 7 lies outside the clip and gives 0. A zero previous V makes the percent
// 79999. Both sides at frame 2 is 30 minus the larger neighbour 20, which is 10. The percent on
// both sides leaves out a zero neighbour, so frame 2 uses only 20, giving 50 percent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindValues,
    ::testing::Values(ValueCase{FindV, 2, 30}, ValueCase{FindV, 7, 0}, ValueCase{FindVDifferencePrevious, 2, 30},
                      ValueCase{FindVDifferencePrevious, 0, 10}, ValueCase{FindPercentDifferencePrevious, 2, 79999},
                      ValueCase{FindPercentDifferencePrevious, 3, (20.0 / 30.0 - 1) * 100},
                      ValueCase{FindVDifferenceBothSides, 2, 10}, ValueCase{FindVDifferenceBothSides, 3, -10},
                      ValueCase{FindPercentDifferenceBothSides, 2, 50},
                      // the next frame's V is 0 (frame 1; beyond the clip for frame 3): left out
                      ValueCase{FindPercentDifferenceBothSides, 0, 79999},
                      ValueCase{FindPercentDifferenceBothSides, 3, (20.0 / 30.0 - 1) * 100}));

// A search stops only on a value strictly above VThreshold, starting after the current frame. When
// none is found it returns false and the current frame stays where it was.
TEST(FindSearch, NextAndPreviousStopAtTheFirstFrameAboveTheThreshold)
{
    EditorFixture fx(12);
    setV(fx, {0, 5, 40, 5, 5, 60, 5, 5, 5, 45, 5, 5});
    fx.project.VSetting = FindV;
    fx.project.VThreshold = 40;
    EXPECT_TRUE(FindNextV(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 5);
    EXPECT_TRUE(FindNextV(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 9);
    EXPECT_FALSE(FindNextV(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 9);
    EXPECT_TRUE(FindPreviousV(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 5);
    EXPECT_FALSE(FindPreviousV(fx.editor)) << "40 is not above 40";
    // the default choice, difference on both sides, through the key events
    fx.project.VSetting = FindVDifferenceBothSides;
    // With 38, frame 9 gives 45-5=40 and frame 5 gives 60-5=55, so the key events move between
    // them.
    fx.project.VThreshold = 38;
    RunKeyEvent(fx.editor, keNextVMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 9);
    RunKeyEvent(fx.editor, kePreviousVMatch);
    EXPECT_EQ(fx.editor.CurrentFrame(), 5);
}

// Frame 3 follows the zero at frame 2 and gets 79999, which is above 79998. Frame 2 itself gives
// -100.
TEST(FindSearch, PercentFromAZeroPreviousStopsForEveryThresholdBelow79999)
{
    EditorFixture fx(6);
    setV(fx, {5, 5, 0, 1, 5, 5});
    fx.project.VSetting = FindPercentDifferencePrevious;
    fx.project.VThreshold = 79998;
    FindNextV(fx.editor);
    EXPECT_EQ(fx.editor.CurrentFrame(), 3);
}

// Method 1 stops at a frame after the current one where VfrWindow+1 frames in a row, here four,
// all have a DMetric above VfrThreshold.
TEST(VfrSearch, MethodOneNeedsAWindowWithoutDuplicates)
{
    EditorFixture fx(20);
    const int32_t d[] = {900, 900, 900, 10, 900, 900, 900, 900, 10, 900, 900, 900, 900, 900, 0, 0, 0, 0, 0, 0};
    for (int f = 0; f < 20; ++f) fx.project.Frames[size_t(f)].DMetric = d[f];
    fx.editor.VfrWindow = 3;
    fx.editor.VfrThreshold = 500;
    EXPECT_TRUE(FindVfrMethod1(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 4); // 4..7; frames 0..2 lie at or before the start
    EXPECT_TRUE(FindVfrMethod1(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 9); // 9..12
    EXPECT_TRUE(FindVfrMethod1(fx.editor));
    EXPECT_EQ(fx.editor.CurrentFrame(), 10); // 10..13
    EXPECT_FALSE(FindVfrMethod1(fx.editor));
}

// Method 2 stops where VfrWindow+1 frames in a row, here four, share one match: n on 8..11, then c
// on 12..15. The three n on 4..6 are too few.
TEST(VfrSearch, MethodTwoNeedsOneMatchOverTheWindow)
{
    EditorFixture fx(20);
    fx.setMatches("cnncnnncnnnncccccccc");
    fx.editor.VfrWindow = 3;
    RunKeyEvent(fx.editor, keFindVFR2);
    EXPECT_EQ(fx.editor.CurrentFrame(), 8);
    RunKeyEvent(fx.editor, keFindVFR2);
    EXPECT_EQ(fx.editor.CurrentFrame(), 12);
    fx.goTo(16); // 17..20 would reach past the clip
    EXPECT_FALSE(FindVfrMethod2(fx.editor));
}

// The first answer sets VfrWindow. The second question is cancelled, so VfrThreshold keeps 500.
// Each question shows the current value as its initial text.
TEST(VfrSearch, SetThresholdsKeepsWhatWasNotAnswered)
{
    EditorFixture fx(10);
    fx.prompt.answerText("12");
    fx.prompt.answerText(std::nullopt);
    SetVfrThresholds(fx.editor);
    EXPECT_EQ(fx.editor.VfrWindow, 12);
    EXPECT_EQ(fx.editor.VfrThreshold, 500);
    ASSERT_EQ(fx.prompt.textQuestions.size(), 2u);
    EXPECT_EQ(fx.prompt.textQuestions[0].title, "DMetric Threshold");
    EXPECT_EQ(fx.prompt.textQuestions[0].prompt, "Limit:");
    EXPECT_EQ(fx.prompt.textQuestions[0].initial, "10");
    EXPECT_EQ(fx.prompt.textQuestions[1].initial, "500");
}

// Asks for a name, a limit and a length. Only runs of V above 50 that end inside the clip and are
// longer than 5 frames become items. Frame 7's 50 is not above the limit, so the run 1..6 ends
// there.
TEST(CustomListFromVMetric, RecordsClosedRunsLongerThanTheLength)
{
    EditorFixture fx(30);
    //            6 above (kept)    5 above (dropped)  open at the end
    setV(fx, {0, 60, 60, 60, 60, 60, 60, 50, 0, 51, 51, 51, 51, 51, 0, 0, 0, 0, 0, 0,
              0, 0, 0, 0, 90, 90, 90, 90, 90, 90});
    fx.prompt.answerText("From V");
    fx.prompt.answerText("50");
    fx.prompt.answerText("5");
    TCustomList* list = CustomListFromVMetric(fx.editor);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FName, "From V");
    EXPECT_EQ(list->FOutputMethod, OutputNone);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->FStartFrame, 1);
    EXPECT_EQ(list->GetItem(0)->FEndFrame, 6);
    EXPECT_EQ(fx.project.CustomLists.Count(), 1);
    const auto& q = fx.prompt.textQuestions;
    EXPECT_EQ(q[1].title, "VMetric");
    EXPECT_EQ(q[1].prompt, "Upper limit?");
    EXPECT_EQ(q[1].initial, "50");
    EXPECT_EQ(q[2].title, "Length");
    EXPECT_EQ(q[2].prompt, "Consecutive frames?");
    EXPECT_EQ(q[2].initial, "5");
}

// An empty name or a cancelled length returns nullptr without adding a list. A limit that is not a
// number throws EConvertError.
TEST(CustomListFromVMetric, BadAnswersAddNothing)
{
    EditorFixture fx(10);
    fx.prompt.answerText("");
    EXPECT_EQ(CustomListFromVMetric(fx.editor), nullptr);
    fx.prompt.answerText("L");
    fx.prompt.answerText("fifty");
    EXPECT_THROW(CustomListFromVMetric(fx.editor), EConvertError);
    fx.prompt.answerText("L");
    fx.prompt.answerText("50");
    fx.prompt.answerText(std::nullopt);
    EXPECT_EQ(CustomListFromVMetric(fx.editor), nullptr);
    EXPECT_EQ(fx.project.CustomLists.Count(), 0);
}

} // namespace
