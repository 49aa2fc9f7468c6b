// Pattern guidance on metrics measured from real telecined video: the chosen
// matches and decimation marks must give back the film frames exactly.
#include "fixtures.h"
#include "ops_helpers.h"
#include "telecine_frames.h"
#include "velto/core/pattern_guidance.h"

#include <gtest/gtest.h>

using namespace velto;

namespace {

using namespace ops_test;

struct TelecineCase {
    const char* fieldOrder; // ffmpeg's first field
    int order;              // the project's field order
    int skip;               // telecined frames left out at the start (sets the phase)
};

class TelecineGuidance : public ::testing::TestWithParam<TelecineCase> {};

TEST_P(TelecineGuidance, RestoresTheFilmFrames)
{
    const TelecineCase c = GetParam();
    const std::vector<Luma> film = filmFrames();
    const std::vector<Luma> all = readLuma(testing_support::telecinedRawFixture(c.fieldOrder, 70, Width, Height));
    ASSERT_GE(film.size(), 60u);
    ASSERT_GE(all.size(), 60u);
    const std::vector<Luma> video(all.begin() + c.skip, all.end());

    ops_test::EditorFixture fx(int(video.size()));
    for (size_t f = 0; f < video.size(); ++f) {
        TFrame& frame = fx.project.Frames[f];
        for (int m : {MatchN, MatchC, MatchP}) {
            const bool exists = m == MatchC || (m == MatchN ? f + 1 < video.size() : f > 0);
            const auto [mmetric, vmetric] = exists ? combing(weave(video, f, m, c.order)) : std::pair{1000000, 100000};
            frame.MMetric[m] = mmetric;
            frame.VMetric[m] = vmetric;
        }
    }
    PatternGuidance(fx.project, PatternGuidanceOptions{}, 0, fx.project.LastFrame(), 1, 20, 1.2);
    ASSERT_EQ(fx.project.ErrorLog.Count(), 0) << fx.project.ErrorLog.Text(0);

    EXPECT_EQ(restorationError(fx.project.Frames, video, c.order, film), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TelecineGuidance,
                         ::testing::Values(TelecineCase{"tff", 1, 0}, TelecineCase{"tff", 1, 2},
                                           TelecineCase{"tff", 1, 3}, TelecineCase{"bff", 0, 0},
                                           TelecineCase{"bff", 0, 4}));

} // namespace
