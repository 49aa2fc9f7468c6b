#include "video_helpers.h"

#include "filters/source/ffms_source.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace asif;
using namespace video_test;
using testing_support::ffmpegFixture;

namespace {

namespace fs = std::filesystem;

std::string interlacedStream()
{
    return ffmpegFixture("d2v_stream.m2v", "-f lavfi -i testsrc2=size=96x64:rate=30000/1001 -frames:v 24 "
                                           "-c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 9 -q:v 5");
}

std::string projectDir()
{
    std::string dir = testing_support::fixtureDir() + "/d2v";
    fs::create_directories(dir);
    return dir;
}

// A project as DGIndex writes it: CR LF rows, Windows paths.
std::string writeProject(const std::string& name, const std::vector<std::string>& files, int fieldOperation)
{
    std::string text = "DGIndexProjectFile16\r\n" + std::to_string(files.size()) + "\r\n";
    for (const std::string& f : files) text += f + "\r\n";
    text += "\r\nStream_Type=0\r\nMPEG_Type=2\r\niDCT_Algorithm=5 (IEEE-1180 Reference)\r\nYUVRGB_Scale=1\r\n"
            "Luminance_Filter=0,0\r\nClipping=0,0,0,0\r\nAspect_Ratio=4:3\r\nPicture_Size=96x64\r\n"
            "Field_Operation=" + std::to_string(fieldOperation) + "\r\nFrame_Rate=29970 (30000/1001)\r\n"
            "Location=0,0,0,0\r\n\r\n7 1 0 0 0 0 0 32 92 b2 a2 b2 a2 b2 a2 ff\r\n\r\nFINISHED  100.00% VIDEO\r\n";
    std::string path = projectDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Turns a progressive MPEG-2 elementary stream into soft-telecined film: an
// interlaced sequence whose progressive pictures carry the 3:2 pattern of
// top-field-first and repeat-first-field flags (T+R, B, B+R, T ... when the
// stream starts with its top field, B+R, T, T+R, B ... when with its bottom one).
std::string softTelecinedStream(bool topFirst = true)
{
    std::string progressive = ffmpegFixture("film_progressive.m2v", "-f lavfi -i testsrc2=size=96x64:rate=24000/1001 "
                                                                    "-frames:v 8 -c:v mpeg2video -bf 0 -g 4 -q:v 5");
    std::string path = projectDir() + (topFirst ? "/film_pulldown30.m2v" : "/film_pulldown30_bff.m2v");
    if (fs::exists(path)) return path;
    std::vector<uint8_t> d = readBytes(progressive);
    const int tffPattern[4][2] = {{1, 1}, {0, 0}, {0, 1}, {1, 0}};
    const int bffPattern[4][2] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    const auto& pattern = topFirst ? tffPattern : bffPattern;
    int picture = 0;
    for (size_t i = 0; i + 9 < d.size(); ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
        if (d[i + 3] == 0xB3) {
            d[i + 7] = uint8_t((d[i + 7] & 0xF0) | 4); // frame_rate_code: 30000/1001
            continue;
        }
        if (d[i + 3] != 0xB5) continue;
        int extension = d[i + 4] >> 4;
        if (extension == 1) {
            d[i + 5] &= uint8_t(~0x08); // progressive_sequence = 0
        } else if (extension == 8) {
            auto [tff, rff] = pattern[picture++ % 4];
            d[i + 7] = uint8_t((d[i + 7] & ~0x82) | (tff << 7) | (rff << 1));
            d[i + 8] |= 0x80; // progressive_frame = 1
        }
    }
    EXPECT_EQ(picture, 8);
    std::string tmp = path + ".tmp";
    std::ofstream(tmp, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    fs::rename(tmp, path);
    return path;
}

bool rateIs(const ClipPtr& clip, uint32_t num, uint32_t den)
{
    return clip->vi().fps_numerator == num && clip->vi().fps_denominator == den;
}

size_t frameBytes() { return 96 * 64 * 3 / 2; }

} // namespace

TEST(Mpeg2Source, OpensTheStreamOfAProject)
{
    const std::string stream = interlacedStream();
    // The project names the stream by a Windows path; it is found beside the project.
    fs::copy_file(stream, projectDir() + "/capture.m2v", fs::copy_options::overwrite_existing);
    const std::string project = writeProject("capture.d2v", {"D:\\captures\\capture.m2v"}, 0);
    std::vector<Bytes> expected = ffmpegFrames(stream, "yuv420p", frameBytes());
    ASSERT_EQ(expected.size(), 24u);

    Environment env;
    for (const char* function : {"DGDecode_Mpeg2Source", "MPEG2Source"}) {
        SCOPED_TRACE(function);
        ClipPtr clip = callSource(env, function, project);
        ASSERT_EQ(clip->vi().num_frames, 24);
        EXPECT_EQ(clip->vi().pixel_type, CS_YV12);
        EXPECT_EQ(clip->vi().fps_numerator, 30000u);
        EXPECT_TRUE(clip->getParity(0));
        for (int n : {0, 23, 9, 10, 1, 17})
            EXPECT_EQ(rawPicture(*clip->getFrame(n)), expected[size_t(n)]) << "frame " << n;
    }

    // Two listed files play one after the other; relative names are taken from the project's folder.
    const std::string two = writeProject("two.d2v", {"capture.m2v", "capture.m2v"}, 2);
    ClipPtr joined = callSource(env, "MPEG2Source", two);
    ASSERT_EQ(joined->vi().num_frames, 48);
    EXPECT_EQ(rawPicture(*joined->getFrame(30)), expected[6]);
}

TEST(Mpeg2Source, BadProjectsFailNamingTheFile)
{
    const std::string missing = writeProject("missing.d2v", {"C:\\nowhere\\gone.m2v"}, 0);
    const std::string notProject = projectDir() + "/not_project.d2v";
    std::ofstream(notProject, std::ios::binary) << "hello\r\n1\r\nx.m2v\r\n";
    Environment env;
    std::string text = errorOf(env, "MPEG2Source", {{"", Value(missing)}});
    EXPECT_NE(text.find("gone.m2v"), std::string::npos) << text;
    EXPECT_NE(text.find("missing.d2v"), std::string::npos) << text;
    text = errorOf(env, "DGDecode_Mpeg2Source", {{"", Value(notProject)}});
    EXPECT_NE(text.find("not_project.d2v"), std::string::npos) << text;
    EXPECT_NE(text.find("DGIndex"), std::string::npos) << text;
}

// Every listed file is opened at once, each with its own decoder: a project
// may list at most 64 files.
TEST(Mpeg2Source, ProjectsListingTooManyFilesAreRefused)
{
    const std::string stream = interlacedStream();
    Environment env;
    for (const int count : {65, 200, 10000}) {
        SCOPED_TRACE(count);
        const std::string project = writeProject("too_many.d2v", std::vector<std::string>(size_t(count), stream), 0);
        const std::string text = errorOf(env, "MPEG2Source", {{"", Value(project)}});
        EXPECT_NE(text.find("\"" + project + "\" lists " + std::to_string(count) + " files; at most 64 are taken"),
                  std::string::npos)
            << text;
    }
}

// Repeat-field flags honoured: every output frame equals ffmpeg's repeatfields
// filter, which weaves the flagged fields the same way.
TEST(Mpeg2Source, PulldownFlagsAreHonouredForcedOrIgnored)
{
    const std::string stream = softTelecinedStream();
    std::vector<Bytes> woven = ffmpegFrames(stream, "yuv420p", frameBytes(), "-vf repeatfields");
    std::vector<Bytes> coded = ffmpegFrames(stream, "yuv420p", frameBytes());
    ASSERT_EQ(coded.size(), 8u);
    ASSERT_GE(woven.size(), 9u);

    Environment env;
    const std::string honour = writeProject("pulldown_honour.d2v", {"film_pulldown30.m2v"}, 0);
    ClipPtr clip = callSource(env, "MPEG2Source", honour);
    // 8 pictures of 3, 2, 3, 2 fields: 20 fields, 10 frames.
    ASSERT_EQ(clip->vi().num_frames, 10);
    EXPECT_TRUE(rateIs(clip, 30000, 1001));
    for (size_t n = 0; n < woven.size(); ++n) EXPECT_EQ(rawPicture(*clip->getFrame(int(n))), woven[n]) << "frame " << n;
    // Backwards again (seeking).
    for (int n = int(woven.size()) - 1; n >= 0; n -= 3) EXPECT_EQ(rawPicture(*clip->getFrame(n)), woven[size_t(n)]);

    ClipPtr viaFFVideoSource = callSource(env, "FFVideoSource", stream, {{"rffmode", Value(1)}});
    EXPECT_EQ(viaFFVideoSource->vi().num_frames, 10);
    EXPECT_EQ(rawPicture(*viaFFVideoSource->getFrame(2)), woven[2]);

    for (int operation : {1, 2}) {
        SCOPED_TRACE(operation);
        ClipPtr film = callSource(env, "MPEG2Source",
                                  writeProject("pulldown_" + std::to_string(operation) + ".d2v", {"film_pulldown30.m2v"},
                                               operation));
        ASSERT_EQ(film->vi().num_frames, 8);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(rawPicture(*film->getFrame(n)), coded[size_t(n)]) << "frame " << n;
        EXPECT_TRUE(rateIs(film, 24000, 1001)) << film->vi().fps_numerator << "/" << film->vi().fps_denominator;
    }
}

// Frames woven from the coded pictures: the top field of picture top[n], the bottom of bottom[n].
std::vector<Bytes> weave(const std::vector<Bytes>& coded, const std::vector<int>& top, const std::vector<int>& bottom)
{
    const size_t width = 96, height = 64;
    std::vector<Bytes> frames;
    for (size_t n = 0; n < top.size(); ++n) {
        Bytes frame = coded[size_t(top[n])];
        const Bytes& other = coded[size_t(bottom[n])];
        // Bottom luma rows, then bottom chroma rows of both planes (one chroma row per field row pair).
        for (size_t y = 1; y < height; y += 2) std::copy_n(other.begin() + ptrdiff_t(y * width), width, frame.begin() + ptrdiff_t(y * width));
        for (size_t plane = 0; plane < 2; ++plane) {
            const size_t start = width * height + plane * width * height / 4;
            for (size_t y = 1; y < height / 2; y += 2)
                std::copy_n(other.begin() + ptrdiff_t(start + y * width / 2), width / 2,
                            frame.begin() + ptrdiff_t(start + y * width / 2));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Opened without an rffmode, an MPEG-2 stream plays as a player shows it: its
// repeat-field flags honoured, whichever field comes first, at exactly 29.97.
TEST(Mpeg2Source, SourcesHonourRepeatFieldsUnlessTheScriptSaysOtherwise)
{
    struct Order {
        bool topFirst;
        std::vector<int> top, bottom; // the fields of each shown frame, in display order
    };
    // T0 B0 T0 B1 T1 B2 T2 B2 T3 B3 ... and B0 T0 B0 T1 B1 T2 B2 T2 B3 T3 ...
    const Order orders[] = {{true, {0, 0, 1, 2, 3, 4, 4, 5, 6, 7}, {0, 1, 2, 2, 3, 4, 5, 6, 6, 7}},
                            {false, {0, 1, 2, 2, 3, 4, 5, 6, 6, 7}, {0, 0, 1, 2, 3, 4, 4, 5, 6, 7}}};
    for (const Order& order : orders) {
        SCOPED_TRACE(order.topFirst ? "top field first" : "bottom field first");
        const std::string stream = softTelecinedStream(order.topFirst);
        const std::vector<Bytes> coded = ffmpegFrames(stream, "yuv420p", frameBytes());
        ASSERT_EQ(coded.size(), 8u);
        const std::vector<Bytes> shown = weave(coded, order.top, order.bottom);
        Environment env;
        for (const char* function : {"FFVideoSource", "AviSource", "FFmpegSource"}) {
            SCOPED_TRACE(function);
            ClipPtr clip = callSource(env, function, stream);
            ASSERT_EQ(clip->vi().num_frames, 10);
            EXPECT_TRUE(rateIs(clip, 30000, 1001)) << clip->vi().fps_numerator << "/" << clip->vi().fps_denominator;
            for (int n : {0, 1, 2, 3, 4, 9, 5, 6, 7, 8})
                EXPECT_EQ(rawPicture(*clip->getFrame(n)), shown[size_t(n)]) << "frame " << n;
        }
        // An explicit rffmode is kept: ignored flags give the coded pictures.
        ClipPtr codedClip = callSource(env, "FFVideoSource", stream, {{"rffmode", Value(0)}});
        EXPECT_EQ(codedClip->vi().num_frames, 8);
        ClipPtr film = callSource(env, "FFVideoSource", stream, {{"rffmode", Value(2)}});
        EXPECT_EQ(film->vi().num_frames, 8);
        EXPECT_TRUE(rateIs(film, 24000, 1001));
    }
}

// A DVD's VOB set: the project lists several streams, and its field operation
// applies to all of them.
TEST(Mpeg2Source, SeveralFilesFollowTheProjectsFieldOperation)
{
    softTelecinedStream();
    struct Case {
        int operation; // as DGIndex writes it
        int frames;
        uint32_t num, den;
    };
    const Case cases[] = {{0, 20, 30000, 1001}, {1, 16, 24000, 1001}, {2, 16, 0, 0}};
    Environment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const std::string project = writeProject("set_" + std::to_string(c.operation) + ".d2v",
                                                 {"film_pulldown30.m2v", "film_pulldown30.m2v"}, c.operation);
        ClipPtr clip = callSource(env, "MPEG2Source", project);
        EXPECT_EQ(clip->vi().num_frames, c.frames);
        if (c.num) {
            EXPECT_TRUE(rateIs(clip, c.num, c.den)) << clip->vi().fps_numerator << "/" << clip->vi().fps_denominator;
        }
    }
}

// Averages that round to a standard rate become it; other rates, and
// averages a whole frame or more away over their length, stay.
TEST(SourceRates, AveragesSnapToTheStandardRateTheyRoundTo)
{
    struct Case {
        double fps;
        int frames;
        uint32_t num, den;
    };
    const Case cases[] = {
        {50000.0 / 2087, 240, 24000, 1001},  // film pictures of soft telecine, timed by their fields
        {43939.0 / 1466, 300, 30000, 1001},  // the same, every field shown
        {24649.0 / 1028, 240, 24000, 1001},
        {24.0, 240, 24, 1},
        {25.0, 10, 25, 1},
        {29.97, 100000, 30000, 1001},
        {29.87, 18000, 0, 0},                // variable-rate phone video averages stay what they are
        {23.5, 100, 0, 0},
        {30000.0 / 1001 * 0.994, 240, 0, 0}, // 240 frames lasting 1.4 frames longer than at 29.97: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const Rate rate = standardRate(c.fps, c.frames);
        if (c.num) {
            EXPECT_EQ(rate.num, c.num);
            EXPECT_EQ(rate.den, c.den);
        } else {
            EXPECT_NEAR(double(rate.num) / rate.den, c.fps, 1e-3);
        }
    }
}
