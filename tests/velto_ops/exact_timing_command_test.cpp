// The editor's "Exact Timing" command: one undo step over the whole project.
#include "ops_helpers.h"
#include "velto/core/exact_timing.h"
#include "velto/core/project_file.h"
#include "velto/core/undo_stack.h"

#include <gtest/gtest.h>

using namespace velto;
using ops_test::EditorFixture;

TEST(ExactTimingCommand, MarksEveryRepeatAndUndoesAsOneStep)
{
    // 3:2 film whose cadence restarts at frame 22 (a cut two fields into a cycle).
    EditorFixture fx(45);
    // The picture of each field: pictures of 2 and 3 fields in turn, from
    // letter `first` on, `count` fields.
    auto film = [](char first, size_t count) {
        std::string fields;
        for (int p = 0; fields.size() < count; ++p) fields.append(p % 2 ? 3 : 2, char(first + p));
        return fields.substr(0, count);
    };
    const std::string text = film('A', 44) + film('a', 46);
    for (int32_t i = 0; i < 45; ++i) {
        TFrame& frame = fx.project.Frames[size_t(i)];
        for (uint8_t m : {MatchN, MatchC, MatchP}) {
            const int64_t first = FirstFieldOf(i, m);
            const bool one = first >= 0 && first + 1 < int64_t(text.size()) && text[size_t(first)] == text[size_t(first + 1)];
            frame.VMetric[m] = one ? 5 : 300;
            frame.MMetric[m] = one ? 10 : 900;
        }
    }
    fx.setMatches(std::string("ccnncccnncccnncccnncccnncccnncccnncccnncccnnc").substr(0, 45));
    fx.editor.UpdateFrameMap();
    const std::string before = BuildProjectText(fx.project);

    ExactTimingCommand(fx.editor);
    EXPECT_TRUE(fx.project.ExactTiming);
    EXPECT_EQ(fx.project.History->UndoName(), "Exact Timing");
    EXPECT_NE(BuildProjectText(fx.project), before);
    // Each picture once: a frame is dropped exactly when its weave repeats the last kept picture.
    char last = 0;
    for (int32_t i = 0; i < 45; ++i) {
        const TFrame& frame = fx.project.Frames[size_t(i)];
        const int64_t first = FirstFieldOf(i, frame.Match);
        const char picture = text[size_t(first)];
        EXPECT_EQ(text[size_t(first + 1)], picture) << "frame " << i << " is a clean weave";
        EXPECT_EQ(frame.Decimate, picture == last) << "frame " << i;
        if (!frame.Decimate) last = picture;
    }
    const std::vector<int32_t> map = fx.project.FrameMap;
    fx.project.UpdateFrameMap();
    EXPECT_EQ(fx.project.FrameMap, map);

    ASSERT_TRUE(fx.editor.Undo());
    EXPECT_EQ(BuildProjectText(fx.project), before);
    EXPECT_FALSE(fx.project.ExactTiming);
    EXPECT_FALSE(fx.project.History->CanUndo());
}

TEST(ExactTimingCommand, WithoutDecimationOnlySaysSo)
{
    EditorFixture fx(20);
    fx.project.WithDecimation = false;
    const std::string before = BuildProjectText(fx.project);
    ExactTimingCommand(fx.editor);
    EXPECT_EQ(BuildProjectText(fx.project), before);
    EXPECT_FALSE(fx.project.ExactTiming);
}
