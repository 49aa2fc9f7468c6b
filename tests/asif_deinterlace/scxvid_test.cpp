// SCXvid: a real Xvid first pass writing the frame-type log; scene cuts are
// intra frames.
#include "deint_fixtures.h"
#include "fixtures.h"
#include "test_clips.h"

#include "instruction_levels.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/scene/block_means.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace asif;
using namespace testing_support;

namespace {
// A frame line of the log: a frame-type letter and six integers, single spaces.
bool isStatLine(const std::string& line)
{
    if (line.size() < 2 || std::string("ipbs").find(line[0]) == std::string::npos || line[1] != ' ') return false;
    std::istringstream in(line.substr(2));
    std::string word;
    int count = 0;
    while (std::getline(in, word, ' ')) {
        size_t digits = word.size() > 1 && word[0] == '-' ? 1 : 0;
        if (word.size() == digits || word.find_first_not_of("0123456789", digits) != std::string::npos) return false;
        ++count;
    }
    return count == 6;
}
} // namespace

namespace {

constexpr int kSceneLength = 12;

// Three scenes of kSceneLength frames each: cuts at 12 and 24.
ClipPtr threeScenes()
{
    std::string scenes;
    const char* sources[] = {"testsrc2", "mandelbrot", "smptehdbars"};
    std::string inputs;
    for (int i = 0; i < 3; ++i) {
        inputs += std::string(" -f lavfi -i ") + sources[i] + "=size=320x240:rate=30";
        scenes += "[" + std::to_string(i) + "]trim=end_frame=" + std::to_string(kSceneLength) +
                  ",setpts=PTS-STARTPTS,format=yuv420p[s" + std::to_string(i) + "];";
    }
    std::string path = ffmpegFixture("scxvid_three_scenes.yuv",
                                     inputs + " -filter_complex '" + scenes + "[s0][s1][s2]concat=n=3' -f rawvideo");
    return loadRawYV12(path, 320, 240, 30000, 1001, IT_TFF);
}

std::string tempLog(const std::string& name)
{
    return (std::filesystem::path(fixtureDir()) / (name + "." + std::to_string(getpid()) + ".log")).string();
}

// Data lines of the log (comments and empty lines dropped), as the collector reads it.
std::vector<std::string> dataLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

std::vector<int> intraFrames(const std::vector<std::string>& lines)
{
    std::vector<int> frames;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i][0] == 'i') frames.push_back(int(i));
    return frames;
}

ClipPtr scxvid(Environment& env, const ClipPtr& clip, const std::string& log)
{
    return env.call("SCXvid", {{"", Value(clip)}, {"log", Value(log)}}).asClip();
}

TEST(SCXvid, MarksSceneCutsAsIntraFramesInAWellFormedLog)
{
    ClipPtr clip = threeScenes();
    ASSERT_EQ(clip->vi().num_frames, 3 * kSceneLength);
    std::string log = tempLog("three_scenes");
    {
        Environment env;
        ClipPtr out = scxvid(env, clip, log);
        for (int n = 0; n < out->vi().num_frames; ++n)
            ASSERT_TRUE(samePixels(*out->getFrame(n), *clip->getFrame(n))) << "frame " << n;
        // Complete and closed after the last frame, while the clip still lives.
        std::ifstream in(log);
        std::string first, second, third;
        std::getline(in, first);
        std::getline(in, second);
        std::getline(in, third);
        EXPECT_EQ(first.rfind("# XviD 2pass stat file", 0), 0u) << first;
        EXPECT_EQ(second.rfind("#", 0), 0u);
        EXPECT_EQ(third, "");
        std::vector<std::string> lines = dataLines(log);
        ASSERT_EQ(lines.size(), size_t(3 * kSceneLength));
        for (const std::string& l : lines) EXPECT_TRUE(isStatLine(l)) << l;
        EXPECT_EQ(intraFrames(lines), (std::vector<int>{0, kSceneLength, 2 * kSceneLength}));
    }
    if (!HasFailure()) std::filesystem::remove(log);
}

// RGB frames (bottom-up rows) from a YV12 clip, BT.601.
ClipPtr toRGB(const ClipPtr& yv12, int32_t type)
{
    VideoInfo vi = yv12->vi();
    vi.pixel_type = type;
    const int bpp = type == CS_BGR32 ? 4 : 3;
    std::vector<FramePtr> frames;
    for (int n = 0; n < vi.num_frames; ++n) {
        FramePtr s = yv12->getFrame(n);
        FramePtr d = newFrame(vi);
        for (int y = 0; y < vi.height; ++y) {
            uint8_t* row = d->write(0) + (vi.height - 1 - y) * d->pitch(0);
            for (int x = 0; x < vi.width; ++x) {
                double luma = 1.164 * (s->read(PLANAR_Y)[y * s->pitch(PLANAR_Y) + x] - 16);
                double u = s->read(PLANAR_U)[(y / 2) * s->pitch(PLANAR_U) + x / 2] - 128;
                double v = s->read(PLANAR_V)[(y / 2) * s->pitch(PLANAR_V) + x / 2] - 128;
                auto clamp = [](double c) { return uint8_t(std::clamp(c, 0.0, 255.0)); };
                uint8_t* px = row + bpp * x;
                px[0] = clamp(luma + 2.018 * u);
                px[1] = clamp(luma - 0.391 * u - 0.813 * v);
                px[2] = clamp(luma + 1.596 * v);
                if (bpp == 4) px[3] = 255;
            }
        }
        frames.push_back(d);
    }
    return std::make_shared<FrameListClip>(vi, std::move(frames));
}

TEST(SCXvid, AcceptsEveryPixelType)
{
    ClipPtr yv12 = threeScenes();
    struct Case {
        const char* name;
        ClipPtr clip;
    };
    const Case cases[] = {{"YUY2", deint_test::toYUY2(yv12)},
                          {"RGB32", toRGB(yv12, CS_BGR32)},
                          {"RGB24", toRGB(yv12, CS_BGR24)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = tempLog(std::string("format_") + c.name);
        {
            Environment env;
            ClipPtr out = scxvid(env, c.clip, log);
            for (int n = 0; n < out->vi().num_frames; ++n) out->getFrame(n);
        }
        std::vector<std::string> lines = dataLines(log);
        EXPECT_EQ(lines.size(), size_t(3 * kSceneLength));
        EXPECT_EQ(intraFrames(lines), (std::vector<int>{0, kSceneLength, 2 * kSceneLength}));
        std::filesystem::remove(log);
    }
}

TEST(SCXvid, KeepsTheLogInFrameOrderWhateverTheRequests)
{
    ClipPtr clip = threeScenes();
    std::string log = tempLog("order");
    {
        Environment env;
        ClipPtr out = scxvid(env, clip, log);
        // A jump ahead encodes the frames in between (on the encoder's
        // thread, so the lines reach the disk a little later).
        EXPECT_TRUE(samePixels(*out->getFrame(14), *clip->getFrame(14)));
        EXPECT_LE(dataLines(log).size(), 15u);
        // Going back serves frames without touching the log.
        EXPECT_TRUE(samePixels(*out->getFrame(3), *clip->getFrame(3)));
        out->getFrame(20);
        EXPECT_LE(dataLines(log).size(), 21u);
    }
    // Closed on destruction with every encoded frame.
    std::vector<std::string> lines = dataLines(log);
    EXPECT_EQ(lines.size(), 21u);
    EXPECT_EQ(intraFrames(lines), (std::vector<int>{0, kSceneLength}));
    std::filesystem::remove(log);
}

// A flat grey picture with heavy temporal grain, as a DVD-like MPEG-2 would
// give it back: one scene throughout.
ClipPtr grainOnAFlatPicture()
{
    std::string coded = ffmpegFixture("scxvid_grain.m2v", "-f lavfi -i color=c=0x707070:size=352x240:rate=30000/1001 "
                                                          "-vf noise=alls=40:allf=t+u:all_seed=5,format=yuv420p "
                                                          "-frames:v 60 -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k "
                                                          "-flags +ilme+ildct -g 15 -f mpeg2video");
    std::string raw = ffmpegFixture("scxvid_grain.yuv", "-i '" + coded + "' -f rawvideo");
    return loadRawYV12(raw, 352, 240, 30000, 1001, IT_TFF);
}

std::vector<int> sceneCuts(const ClipPtr& clip, const std::string& name, bool smooth)
{
    std::string log = tempLog(name);
    {
        Environment env;
        ClipPtr out = env.call("SCXvid", {{"", Value(clip)}, {"log", Value(log)}, {"smooth", Value(smooth)}}).asClip();
        for (int n = 0; n < out->vi().num_frames; ++n) out->getFrame(n);
    }
    std::vector<int> cuts = intraFrames(dataLines(log));
    std::filesystem::remove(log);
    return cuts;
}

TEST(SCXvid, GrainIsNoSceneCutWhileRealCutsStay)
{
    // Unsmoothed, the encoder takes grain for new scenes.
    const ClipPtr grain = grainOnAFlatPicture();
    EXPECT_GT(sceneCuts(grain, "grain_plain", false).size(), 1u);
    EXPECT_EQ(sceneCuts(grain, "grain_smooth", true), std::vector<int>{0});
    const std::vector<int> cuts{0, kSceneLength, 2 * kSceneLength};
    EXPECT_EQ(sceneCuts(threeScenes(), "scenes_plain", false), cuts);
    EXPECT_EQ(sceneCuts(threeScenes(), "scenes_smooth", true), cuts);
}

// The luma handed to the encoder: every kernel gives the plain block means,
// whatever the width (vector steps and their tails) and with an odd last row.
TEST(SCXvid, BlockMeanKernelsMatchThePlainMeans)
{
    std::mt19937 rng(7);
    forEveryInstructionSet([&](InstructionSet level) {
        for (int width : {1, 2, 15, 16, 17, 34, 720})
            for (int height : {1, 2, 5}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
                const int pitch = width + 13;
                std::vector<uint8_t> src(size_t(pitch) * height);
                for (uint8_t& v : src) v = uint8_t(rng());
                std::vector<uint8_t> expected(size_t(width) * height), got(expected.size());
                blockMeans(src.data(), pitch, width, height, 1, expected.data());
                blockMeansOfBytes(src.data(), pitch, width, height, bestBlockMeanRows(level), got.data());
                EXPECT_EQ(got, expected);
            }
    });
}

TEST(SCXvid, RejectsAMissingOrUnwritableLog)
{
    Environment env;
    ClipPtr clip = numberedClip(3, 64, 32);
    for (const std::string& path : {std::string(), fixtureDir() + "/no/such/folder/x.log"}) {
        try {
            scxvid(env, clip, path);
            ADD_FAILURE() << "accepted '" << path << "'";
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("SCXvid: ", 0), 0u) << e.what();
        }
    }
}

// A log that cannot be written whole (a full disk, also behind a link) fails
// the request of the last frame, never a log cut short in silence.
TEST(SCXvid, AFullDiskFailsTheLastFrame)
{
    const std::string link = tempLog("full_disk_link");
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/dev/full", link);
    for (const std::string& path : {std::string("/dev/full"), link}) {
        SCOPED_TRACE(path);
        Environment env;
        ClipPtr clip = scxvid(env, numberedClip(3, 64, 32), path);
        // The log is written behind the frames: its failure fails the next request, the last one at the latest.
        try {
            for (int n = 0; n < 3; ++n) clip->getFrame(n);
            ADD_FAILURE() << "the last frame came with the log lost";
        } catch (const AsifError& e) {
            EXPECT_NE(std::string(e.what()).find("SCXvid: writing the log file " + path + " failed"), std::string::npos)
                << e.what();
        }
    }
    std::filesystem::remove(link);
}

} // namespace
