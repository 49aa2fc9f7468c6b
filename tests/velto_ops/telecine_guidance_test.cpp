// Pattern guidance on metrics measured from real telecined video: the chosen
// matches and decimation marks must give back the film frames exactly.
#include "fixtures.h"
#include "ops_helpers.h"
#include "velto/core/pattern_guidance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace velto;

namespace {

constexpr int Width = 160, Height = 120;
constexpr int FrameBytes = Width * Height * 3 / 2;

using Luma = std::vector<uint8_t>;

std::vector<Luma> readLuma(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Luma> frames;
    for (size_t offset = 0; offset + FrameBytes <= bytes.size(); offset += FrameBytes)
        frames.emplace_back(bytes.begin() + long(offset), bytes.begin() + long(offset) + Width * Height);
    return frames;
}

// The frame a match shows: field order 1 takes n's top field from the next
// frame and p's bottom field from the previous one; field order 0 the other fields.
Luma weave(const std::vector<Luma>& frames, size_t f, int match, int order)
{
    if (match == MatchC) return frames[f];
    const size_t other = match == MatchN ? f + 1 : f - 1;
    const bool otherGivesTop = (match == MatchN) == (order == 1);
    Luma out(size_t(Width * Height));
    for (int y = 0; y < Height; ++y) {
        const bool top = y % 2 == 0;
        const Luma& source = top == otherGivesTop ? frames[other] : frames[f];
        std::copy_n(source.begin() + y * Width, Width, out.begin() + y * Width);
    }
    return out;
}

// Combing of a picture: the vertical second difference summed (match metric),
// and the number of pixels that stick out from both vertical neighbours (vmetric).
std::pair<int32_t, int32_t> combing(const Luma& p)
{
    int64_t sum = 0;
    int32_t count = 0;
    for (int y = 1; y + 1 < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int c = p[size_t(y * Width + x)], up = p[size_t((y - 1) * Width + x)],
                      down = p[size_t((y + 1) * Width + x)];
            sum += std::abs(2 * c - up - down);
            if ((c - up) * (c - down) > 400) ++count;
        }
    }
    return {int32_t(sum / 16), count};
}

struct TelecineCase {
    const char* fieldOrder; // ffmpeg's first field
    int order;              // the project's field order
    int skip;               // telecined frames left out at the start (sets the phase)
};

class TelecineGuidance : public ::testing::TestWithParam<TelecineCase> {};

TEST_P(TelecineGuidance, RestoresTheFilmFrames)
{
    const TelecineCase c = GetParam();
    const std::vector<Luma> film = readLuma(testing_support::ffmpegFixture(
        "film_60_160x120.yuv", "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 60 -pix_fmt yuv420p "
                               "-f rawvideo"));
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

    // One dropped frame per complete cycle, and the kept frames are the film frames in order.
    std::vector<Luma> output;
    for (size_t f = 0; f < video.size(); ++f)
        if (!fx.project.Frames[f].Decimate) output.push_back(weave(video, f, fx.project.Frames[f].Match, c.order));
    for (size_t cycle = 0; cycle * 5 < video.size(); ++cycle) {
        int marks = 0;
        for (size_t f = cycle * 5; f < std::min(video.size(), cycle * 5 + 5); ++f) marks += fx.project.Frames[f].Decimate;
        const bool complete = cycle * 5 + 5 <= video.size();
        EXPECT_TRUE(complete ? marks == 1 : marks <= 1) << "cycle " << cycle << ": " << fx.matches(0, fx.project.LastFrame());
    }
    const auto first = std::find(film.begin(), film.end(), output.front());
    ASSERT_NE(first, film.end()) << "the first frame is no film frame: " << fx.matches(0, 9);
    const size_t start = size_t(first - film.begin());
    for (size_t k = 0; k + 2 < output.size(); ++k) {
        ASSERT_LT(start + k, film.size());
        EXPECT_TRUE(output[k] == film[start + k]) << "output frame " << k << ", matches "
                                                  << fx.matches(0, fx.project.LastFrame());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TelecineGuidance,
                         ::testing::Values(TelecineCase{"tff", 1, 0}, TelecineCase{"tff", 1, 2},
                                           TelecineCase{"tff", 1, 3}, TelecineCase{"bff", 0, 0},
                                           TelecineCase{"bff", 0, 4}));

} // namespace
