/*
 * Tests the media source functions and their index cache against ffmpeg. Fixtures are made by
 * ffmpeg and decoded by the sources, either through an Environment or directly with
 * MediaSourceClip::open, then compared byte for byte with ffmpeg's own raw decode of the same
 * file. The tests cover seek patterns, field order, pixel format mapping, forced frame rates,
 * where index files go and when they are rebuilt, error texts, audio reads and AviSource joining
 * files. Tests that change index files first pass the fixture through privateCopy.
 */
#include "video_helpers.h"

#include "core/error.h"
#include "filters/source/ffms_source.h"
#include "filters/source/index_cache.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

using namespace asif;
using namespace video_test;
using testing_support::ffmpegFixture;

namespace {

namespace fs = std::filesystem;

// The shared picture prefix is 30 frames of 96x64 at 30000/1001. Each fixture adds its own encoder
// options.
const std::string kPicture = "-f lavfi -i testsrc2=size=96x64:rate=30000/1001 -frames:v 30 ";

std::string ffv1Mkv() { return ffmpegFixture("src_ffv1.mkv", kPicture + "-pix_fmt yuv420p -c:v ffv1"); }
// Interlaced MPEG-2 with B-frames and a GOP of 9 forces reordering, and seeks land between
// keyframes. -top 1 gives top field first, and the next fixture's -top 0 gives bottom field first.
std::string mpeg2Tff() { return ffmpegFixture("src_tff.m2v", kPicture + "-c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 9 -q:v 5"); }
std::string mpeg2BffTs() { return ffmpegFixture("src_bff.ts", kPicture + "-c:v mpeg2video -flags +ilme+ildct -top 0 -bf 2 -g 9 -q:v 5"); }
std::string mpeg2Mpg() { return ffmpegFixture("src_prog.mpg", kPicture + "-c:v mpeg2video -bf 2 -g 12 -q:v 5"); }
std::string avWithAudio()
{
    return ffmpegFixture("src_av.mkv", "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i "
                                       "sine=frequency=440:sample_rate=48000 -t 1 -ac 2 -pix_fmt yuv420p "
                                       "-c:v ffv1 -c:a pcm_s16le");
}

// For 96x64 this is 6144 luma + 2 × 1536 chroma = 9216 bytes.
size_t yv12Bytes(int w, int h) { return size_t(w) * h * 3 / 2; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // trunc makes shorter content, even an empty string, replace the whole old file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// label names the test instance. fixture returns the path to the file.
struct DecodeCase {
    const char* label;
    std::string (*fixture)();
};

class FrameAccuracy : public ::testing::TestWithParam<DecodeCase> {};

} // namespace

// Every frame, in order and at random positions, equals what ffmpeg decodes.
TEST_P(FrameAccuracy, FramesMatchFfmpegInSequenceAndAtRandom)
{
    const std::string path = GetParam().fixture();
    Environment env;
    ClipPtr clip = callSource(env, "FFVideoSource", path);
    const VideoInfo& vi = clip->vi();
    ASSERT_EQ(vi.width, 96);
    ASSERT_EQ(vi.height, 64);
    ASSERT_EQ(vi.pixel_type, CS_YV12);
    EXPECT_EQ(vi.fps_numerator, 30000u);
    EXPECT_EQ(vi.fps_denominator, 1001u);

    // ffmpeg's raw output is split into frames of 9216 bytes each.
    std::vector<Bytes> expected = ffmpegFrames(path, "yuv420p", yv12Bytes(96, 64));
    ASSERT_EQ(vi.num_frames, int(expected.size()));
    for (int n = 0; n < vi.num_frames; ++n) ASSERT_EQ(rawPicture(*clip->getFrame(n)), expected[size_t(n)]) << "frame " << n;

    // Uncached, so that every request seeks in the decoder.
    MediaSourceOptions options;
    options.function = "FFVideoSource";
    options.path = path;
    // Opens the source directly, without the Environment.
    ClipPtr direct = MediaSourceClip::open(options);
    // A fixed seed keeps the 80 random positions the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, vi.num_frames - 1);
    for (int i = 0; i < 80; ++i) {
        int n = pick(random);
        ASSERT_EQ(rawPicture(*direct->getFrame(n)), expected[size_t(n)]) << "random frame " << n;
    }
    // The last frame and then the first force a jump from the end back to the start.
    ASSERT_EQ(rawPicture(*direct->getFrame(vi.num_frames - 1)), expected.back());
    ASSERT_EQ(rawPicture(*direct->getFrame(0)), expected.front());

    // Ascending runs, which are decoded ahead, broken by backward and far jumps.
    ClipPtr runs = MediaSourceClip::open(options);
    // Spans are inclusive, 44 requests in all. {3, 9} after {0, 12} steps backwards, {25, 29}
    // jumps far ahead, and {21, 23} overlaps the run just before it.
    const std::pair<int, int> spans[] = {{0, 12}, {3, 9}, {8, 14}, {25, 29}, {1, 4}, {20, 22}, {21, 23}, {0, 1}};
    std::vector<int> order;
    for (auto [from, to] : spans)
        for (int n = from; n <= to; ++n) order.push_back(n);
    for (int n : order) ASSERT_EQ(rawPicture(*runs->getFrame(n)), expected[size_t(n)]) << "in runs, frame " << n;

    // With a frame-threaded decoder too.
    options.threads = 2;
    ClipPtr threaded = MediaSourceClip::open(options);
    for (int i = 0; i < 40; ++i) {
        int n = pick(random);
        ASSERT_EQ(rawPicture(*threaded->getFrame(n)), expected[size_t(n)]) << "threaded, frame " << n;
    }
}

// The name generator uses the label, so instances read as ffv1_mkv, mpeg2_ts and so on.
INSTANTIATE_TEST_SUITE_P(Sources, FrameAccuracy,
                         ::testing::Values(DecodeCase{"ffv1_mkv", ffv1Mkv}, DecodeCase{"mpeg2_m2v", mpeg2Tff},
                                           DecodeCase{"mpeg2_ts", mpeg2BffTs}, DecodeCase{"mpeg2_mpg", mpeg2Mpg}),
                         [](const auto& info) { return std::string(info.param.label); });

// A source closed while it decodes ahead stops cleanly (checked under ASan).
TEST(FFVideoSource, ClosesWhileDecodingAhead)
{
    MediaSourceOptions options;
    options.function = "FFVideoSource";
    options.path = mpeg2Tff();
    // After 1, 2 and 5 requests the clip is dropped, which can happen while decoding ahead is
    // still running.
    for (int requests : {1, 2, 5}) {
        ClipPtr clip = MediaSourceClip::open(options);
        for (int n = 0; n < requests; ++n) ASSERT_TRUE(clip->getFrame(n));
        clip.reset();
    }
}

TEST(FFVideoSource, FieldOrderReachesImageTypeAndParity)
{
    Environment env;
    ClipPtr tff = callSource(env, "FFVideoSource", mpeg2Tff());
    // Of the two field-order bits, exactly one must be set. getParity returns true for top field
    // first, checked on frames 0 and 7.
    EXPECT_EQ(tff->vi().image_type & (IT_TFF | IT_BFF), IT_TFF);
    EXPECT_TRUE(tff->getParity(0));
    EXPECT_TRUE(tff->getParity(7));
    ClipPtr bff = callSource(env, "FFVideoSource", mpeg2BffTs());
    EXPECT_EQ(bff->vi().image_type & (IT_TFF | IT_BFF), IT_BFF);
    EXPECT_FALSE(bff->getParity(0));
    EXPECT_FALSE(bff->getParity(7));
}

// Formats other than 4:2:0 come out in the nearest engine type; odd sizes lose their last column/row.
TEST(FFVideoSource, DecodedFormatsMapToEngineTypes)
{
    struct Case {
        const char* name;
        const char* args;
        int32_t pixelType;
        const char* ffmpegFormat;
        int width, height;
        const char* ffmpegExtra;
    };
    // 4:2:2 becomes YUY2 and is compared with packed yuyv422. bgr0 becomes BGR32 and is compared
    // with bgra. The 95x63 picture loses its odd column and row, so the reference is cropped to
    // 94x62 as well.
    const Case cases[] = {
        {"fmt_422.mkv", "-pix_fmt yuv422p -c:v ffv1", CS_YUY2, "yuyv422", 96, 64, ""},
        {"fmt_rgb.mkv", "-pix_fmt bgr0 -c:v ffv1", CS_BGR32, "bgra", 96, 64, ""},
        {"fmt_odd.mkv", "-vf crop=95:63:0:0 -pix_fmt yuv420p -c:v ffv1", CS_YV12, "yuv420p", 94, 62,
         "-vf crop=94:62:0:0"},
    };
    Environment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ffmpegFixture(c.name, "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 4 " + std::string(c.args));
        ClipPtr clip = callSource(env, "FFVideoSource", path);
        ASSERT_EQ(clip->vi().pixel_type, c.pixelType);
        ASSERT_EQ(clip->vi().width, c.width);
        ASSERT_EQ(clip->vi().height, c.height);
        // The byte count comes from the clip's own frame, so the same size splits ffmpeg's output.
        size_t bytes = rawPicture(*clip->getFrame(0)).size();
        std::vector<Bytes> expected = ffmpegFrames(path, c.ffmpegFormat, bytes, c.ffmpegExtra);
        ASSERT_EQ(int(expected.size()), clip->vi().num_frames);
        for (int n = 0; n < clip->vi().num_frames; ++n) {
            Bytes got = rawPicture(*clip->getFrame(n));
            if (c.pixelType == CS_BGR32) {
                // Alpha is not part of the picture.
                for (size_t i = 3; i < got.size(); i += 4) got[i] = expected[size_t(n)][i];
            }
            EXPECT_EQ(got, expected[size_t(n)]) << "frame " << n;
        }
    }
}

TEST(FFVideoSource, FixedRateDropsAndRepeatsFrames)
{
    Environment env;
    const std::string path = ffv1Mkv(); // 30 frames at 30000/1001, 1.001 s
    std::vector<Bytes> expected = ffmpegFrames(path, "yuv420p", yv12Bytes(96, 64));
    ASSERT_EQ(expected.size(), 30u);
    struct Case {
        int num, den, frames;
    };
    for (Case c : {Case{25, 1, 25}, Case{60000, 1001, 60}, Case{15000, 1001, 15}}) {
        SCOPED_TRACE(c.num);
        ClipPtr clip = callSource(env, "FFVideoSource", path, {{"fpsnum", Value(c.num)}, {"fpsden", Value(c.den)}});
        // Cross-multiplied, so a reduced fraction of the same value still passes.
        EXPECT_EQ(clip->vi().fps_numerator * uint32_t(c.den), uint32_t(c.num) * clip->vi().fps_denominator);
        ASSERT_EQ(clip->vi().num_frames, c.frames);
        for (int n = 0; n < c.frames; ++n) {
            // Output frame n shows the source frame nearest to its time; exact ties are skipped.
            double source = double(n) * c.den / c.num * 30000.0 / 1001.0;
            // A fractional part within 0.01 of 0.5 is a tie, whose rounding the test leaves open.
            // At 60000/1001, n = 1 gives exactly 0.5.
            if (std::abs(source - std::floor(source) - 0.5) < 0.01) continue;
            EXPECT_EQ(rawPicture(*clip->getFrame(n)), expected[size_t(std::floor(source + 0.5))]) << "frame " << n;
        }
    }
}

namespace {

// A rebuilt index file is a new file renamed into place: another inode.
ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    // Returns 0 when stat fails.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(IndexCache, WrittenBesideTheVideoAndReused)
{
    const std::string path = privateCopy(ffv1Mkv(), "cache_reuse.mkv");
    const std::string index = path + ".ffindex";
    Environment env;
    callSource(env, "FFVideoSource", path);
    ASSERT_TRUE(fs::exists(index));
    // The index is stamped with the video's modification time. Later tests rely on this match to
    // spot a stale index.
    EXPECT_EQ(fs::last_write_time(index), fs::last_write_time(path));
    const ino_t written = inodeOf(index);
    const std::string bytes = readFile(index);
    callSource(env, "FFVideoSource", path);
    // Same inode and same bytes show the second call read the index and didn't rewrite it.
    EXPECT_EQ(inodeOf(index), written);
    EXPECT_EQ(readFile(index), bytes);
}

// A file indexed while its middle was still zeros (a preallocated download)
// and completed in place keeps its size and its first and last MiB: its
// modification time tells that the index is stale. So does an index whose
// time was changed, and one without the time (written by another program).
TEST(IndexCache, AFileCompletedInPlaceIsIndexedAgain)
{
    // Noise keeps the frames large: the zeros must reach past the first and last MiB.
    const std::string complete = ffmpegFixture(
        "src_noise_ffv1.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 40 -vf noise=alls=30:allf=t "
                              "-pix_fmt yuv420p -c:v ffv1");
    const std::string bytes = readFile(complete);
    const size_t mib = 1 << 20;
    // The file must exceed 2 MiB by at least 100000 bytes, so the zeroed middle is more than a
    // sliver.
    ASSERT_GT(bytes.size(), 2 * mib + 100000);
    const std::string middle = bytes.substr(mib, bytes.size() - 2 * mib);
    const std::string path = privateCopy(complete, "cache_completed.mkv");
    const std::string index = path + ".ffindex";
    Environment env;

    const struct {
        const char* name;
        void (*change)(const std::string& path, const std::string& index);
    } cases[] = {
        {"the video's time", [](const std::string& video, const std::string&) {
             fs::last_write_time(video, fs::last_write_time(video) + std::chrono::seconds(1));
         }},
        {"the index's time", [](const std::string&, const std::string& idx) {
             fs::last_write_time(idx, fs::last_write_time(idx) - std::chrono::hours(1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The partial file is indexed: only the frames before the zeros.
        writeFile(path, bytes.substr(0, mib) + std::string(middle.size(), '\0') + bytes.substr(bytes.size() - mib));
        // The old index is removed, so the partial file is indexed fresh.
        fs::remove(index);
        const int partial = callSource(env, "FFVideoSource", path)->vi().num_frames;
        ASSERT_LT(partial, 40);
        ASSERT_TRUE(fs::exists(index));
        {
            // Completed in place; the clock may not have moved on since the zeros were written.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(mib));
            file.write(middle.data(), std::streamsize(middle.size()));
        }
        // Moves the video's time forward by 1 s or the index's back by 1 h. Either way the two
        // times no longer match.
        c.change(path, index);
        // The bytes now equal the complete fixture with the size unchanged, so only the times
        // reveal the stale index.
        ASSERT_EQ(readFile(path), bytes);
        EXPECT_EQ(callSource(env, "FFVideoSource", path)->vi().num_frames, 40);
        // The rebuilt index is trusted from now on.
        const ino_t rebuilt = inodeOf(index);
        EXPECT_EQ(callSource(env, "FFVideoSource", path)->vi().num_frames, 40);
        EXPECT_EQ(inodeOf(index), rebuilt);
    }
}

TEST(IndexCache, StaleOrCorruptIndexIsRebuilt)
{
    const std::string other = privateCopy(mpeg2Tff(), "cache_other.m2v");
    Environment env;
    callSource(env, "FFVideoSource", other);
    // A real index of a different video, used as one of the bad contents.
    const std::string foreignIndex = readFile(other + ".ffindex");
    ASSERT_FALSE(foreignIndex.empty());

    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"index of another file", foreignIndex},
        {"garbage", std::string(4000, '\x5a')},
        {"truncated", foreignIndex.substr(0, foreignIndex.size() / 2)},
        {"empty", ""},
    };
    const std::string path = privateCopy(ffv1Mkv(), "cache_stale.mkv");
    std::vector<Bytes> expected = ffmpegFrames(path, "yuv420p", yv12Bytes(96, 64));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(path + ".ffindex", c.content);
        ClipPtr clip = callSource(env, "FFVideoSource", path);
        ASSERT_EQ(clip->vi().num_frames, int(expected.size()));
        // Decoding frame 17 shows the rebuilt index actually works for seeking.
        EXPECT_EQ(rawPicture(*clip->getFrame(17)), expected[17]);
        std::string rebuilt = readFile(path + ".ffindex");
        // The index must have been rewritten with real content. This holds even for the empty
        // case.
        EXPECT_NE(rebuilt, c.content);
        EXPECT_FALSE(rebuilt.empty());
    }
}

TEST(IndexCache, ExplicitFileNoCacheAndUserCacheFolder)
{
    const std::string path = privateCopy(ffv1Mkv(), "cache_places.mkv");
    const std::string beside = path + ".ffindex";
    Environment env;

    // cache = false writes no index at all.
    callSource(env, "FFVideoSource", path, {{"cache", Value(false)}});
    EXPECT_FALSE(fs::exists(beside));

    const std::string explicitFile = fs::path(path).parent_path().string() + "/explicit_places.idx";
    fs::remove(explicitFile);
    // An explicit cachefile takes the place of the file beside the video.
    callSource(env, "FFVideoSource", path, {{"cachefile", Value(explicitFile)}});
    EXPECT_TRUE(fs::exists(explicitFile));
    EXPECT_FALSE(fs::exists(beside));

    // An index in the user's cache folder is found there and not written again beside the video.
    const std::string cacheHome = testing_support::fixtureDir() + "/xdg_cache";
    fs::remove_all(cacheHome);
    // The third argument 1 overwrites any XDG_CACHE_HOME already set.
    ASSERT_EQ(setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1), 0);
    const std::string userIndex = ffms::indexPathInUserCache(path);
    // rfind with position 0 is a prefix test: the path must start inside the cache home.
    EXPECT_EQ(userIndex.rfind(cacheHome + "/velto/", 0), 0u) << userIndex;
    callSource(env, "FFVideoSource", path, {{"cachefile", Value(userIndex)}});
    ASSERT_TRUE(fs::exists(userIndex));
    // The plain call finds the index in the user cache folder and writes nothing beside the video.
    callSource(env, "FFVideoSource", path);
    EXPECT_FALSE(fs::exists(beside));
    // Unset so later tests use the default folder.
    unsetenv("XDG_CACHE_HOME");
}

// When the index cannot be written beside the video (here a folder holds its
// name), it goes to the user's cache folder and is found there next time.
TEST(IndexCache, FallsBackToTheUserCacheFolder)
{
    const std::string path = privateCopy(ffv1Mkv(), "cache_fallback.mkv");
    fs::remove_all(path + ".ffindex");
    // A directory with the index's name makes writing the file beside the video fail.
    fs::create_directories(path + ".ffindex");
    const std::string cacheHome = testing_support::fixtureDir() + "/xdg_fallback";
    fs::remove_all(cacheHome);
    ASSERT_EQ(setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1), 0);
    Environment env;
    ClipPtr clip = callSource(env, "FFVideoSource", path);
    EXPECT_EQ(clip->vi().num_frames, 30);
    const std::string userIndex = ffms::indexPathInUserCache(path);
    ASSERT_TRUE(fs::is_regular_file(userIndex));
    const ino_t written = inodeOf(userIndex);
    callSource(env, "FFVideoSource", path);
    EXPECT_EQ(inodeOf(userIndex), written); // reused, not rebuilt
    unsetenv("XDG_CACHE_HOME");
    // Removes the directory so a rerun starts clean.
    fs::remove_all(path + ".ffindex");
}

// An index made for the video alone is rebuilt when audio is asked for.
TEST(IndexCache, AudioRequestRebuildsAVideoOnlyIndex)
{
    const std::string path = privateCopy(avWithAudio(), "cache_audio.mkv");
    Environment env;
    // The first call builds an index with the video only.
    callSource(env, "FFVideoSource", path);
    ClipPtr audio = callSource(env, "FFmpegSource", path, {{"vtrack", Value(-2)}, {"atrack", Value(-1)}});
    // One second at 48000 Hz.
    EXPECT_EQ(audio->vi().num_audio_samples, 48000);
    // The rebuilt index serves both from now on.
    EXPECT_EQ(callSource(env, "FFVideoSource", path)->vi().num_frames, 25);
    EXPECT_EQ(callSource(env, "FFmpegSource", path, {{"atrack", Value(-1)}})->vi().num_audio_samples, 48000);
}

TEST(SourceErrors, BadInputFailsNamingTheFile)
{
    const std::string dir = testing_support::fixtureDir() + "/private";
    fs::create_directories(dir);
    const std::string garbage = dir + "/not_a_video.mkv";
    // 5000 bytes of one repeated value, which matches no container.
    writeFile(garbage, std::string(5000, '\x11'));
    const std::string audioOnly =
        ffmpegFixture("audio_only.mka", "-f lavfi -i sine=frequency=300:sample_rate=44100 -t 0.5 -c:a pcm_s16le");
    const std::string missing = dir + "/missing_video.mkv";
    const std::string videoOnly = ffv1Mkv();

    struct Case {
        const char* function;
        std::vector<Argument> args;
        std::string mustContain;
        std::string alsoContain;
    };
    // Each error must name the file and contain a second phrase. Out of turn, seekmode 9, track 5
    // and colorspace YV16 are each refused by name.
    const Case cases[] = {
        {"FFVideoSource", {{"", Value(missing)}}, missing, "not found"},
        {"FFVideoSource", {{"", Value(garbage)}}, garbage, "FFVideoSource"},
        {"FFVideoSource", {{"", Value(audioOnly)}}, audioOnly, "no video track"},
        {"FFVideoSource", {{"", Value(videoOnly)}, {"seekmode", Value(9)}}, videoOnly, "seekmode"},
        {"FFVideoSource", {{"", Value(videoOnly)}, {"track", Value(5)}}, videoOnly, "track 5"},
        {"FFVideoSource", {{"", Value(videoOnly)}, {"colorspace", Value("YV16")}}, videoOnly, "colorspace"},
        {"FFmpegSource", {{"", Value(videoOnly)}, {"vtrack", Value(-2)}, {"atrack", Value(-1)}}, videoOnly, "no audio track"},
        {"AviSource", {{"", Value(missing)}}, missing, "not found"},
        {"DGDecode_Mpeg2Source", {{"", Value(missing)}}, missing, "DGDecode_Mpeg2Source"},
    };
    Environment env;
    for (const Case& c : cases) {
        std::string text = errorOf(env, c.function, c.args);
        SCOPED_TRACE(std::string(c.function) + ": " + text);
        EXPECT_NE(text.find(c.mustContain), std::string::npos);
        EXPECT_NE(text.find(c.alsoContain), std::string::npos);
    }
}

TEST(SourceErrors, LibraryMessagesNeverCarryTheLocationWord)
{
    // Only the standalone word "line" becomes "row". Words containing it, such as "outline",
    // "lines" and "inline", are left alone.
    EXPECT_EQ(ffms::withoutLineWord("bad line 3 in the outline; line"), "bad row 3 in the outline; row");
    EXPECT_EQ(ffms::withoutLineWord("lines and inline"), "lines and inline");
}

TEST(FFmpegSource, AudioOnlyClipHasTheFilesSamples)
{
    const std::string path = avWithAudio();
    Environment env;
    ClipPtr clip = callSource(env, "FFmpegSource", path, {{"vtrack", Value(-2)}, {"atrack", Value(-1)}});
    const VideoInfo& vi = clip->vi();
    EXPECT_EQ(vi.width, 0);
    EXPECT_EQ(vi.audio_samples_per_second, 48000);
    EXPECT_EQ(vi.num_audio_samples, 48000);
    EXPECT_EQ(vi.nchannels, 2);
    EXPECT_EQ(vi.sample_type, SAMPLE_INT16);

    std::string raw = path + ".s16";
    ASSERT_EQ(testing_support::runCommand("ffmpeg -nostdin -y -v error -i '" + path + "' -f s16le '" + raw + "'"), 0);
    std::string expected = readFile(raw);
    fs::remove(raw);
    // 1 s of 16-bit stereo is 48000 × 2 × 2 = 192000 bytes.
    ASSERT_EQ(expected.size(), size_t(48000 * 4));
    std::string got(expected.size(), '\0');
    // Two reads, the second one running past the end (silence there).
    clip->getAudio(got.data(), 0, 30000);
    // 18100 samples from 30000 run 100 samples past the 48000 end. The buffer is prefilled with a
    // nonzero byte, so every one of the 400 trailing bytes must be written as silence.
    std::string tail((18000 + 100) * 4, '\x7f');
    clip->getAudio(tail.data(), 30000, 18100);
    std::copy(tail.begin(), tail.begin() + 18000 * 4, got.begin() + 30000 * 4);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(tail.substr(18000 * 4), std::string(400, '\0'));

    // A file that has only audio.
    ClipPtr mka = callSource(env, "FFmpegSource",
                             ffmpegFixture("audio_only.mka",
                                           "-f lavfi -i sine=frequency=300:sample_rate=44100 -t 0.5 -c:a pcm_s16le"),
                             {{"vtrack", Value(-2)}, {"atrack", Value(-1)}});
    EXPECT_EQ(mka->vi().audio_samples_per_second, 44100);
    // 0.5 s at 44100 Hz.
    EXPECT_EQ(mka->vi().num_audio_samples, 22050);
}

TEST(AviSource, ReadsAndJoinsFilesWithTheirAudio)
{
    const std::string path = ffmpegFixture("src_avi.avi", "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i "
                                                          "sine=sample_rate=32000 -t 0.4 -pix_fmt yuv420p -c:v ffv1 "
                                                          "-c:a pcm_s16le");
    Environment env;
    ClipPtr one = callSource(env, "AviSource", path);
    // 0.4 s at 25 fps is 10 frames, and each file carries 0.4 × 32000 = 12800 samples.
    ASSERT_EQ(one->vi().num_frames, 10);
    EXPECT_EQ(one->vi().audio_samples_per_second, 32000);
    std::vector<Bytes> expected = ffmpegFrames(path, "yuv420p", yv12Bytes(64, 48));
    ASSERT_EQ(expected.size(), 10u);

    ClipPtr two = env.call("AviSource", {{"", Value(path)}, {"", Value(path)}}).asClip();
    ASSERT_EQ(two->vi().num_frames, 20);
    EXPECT_EQ(two->vi().num_audio_samples, 2 * 12800);
    EXPECT_EQ(rawPicture(*two->getFrame(3)), expected[3]);
    // Frame 13 of the joined clip is frame 3 of the second copy.
    EXPECT_EQ(rawPicture(*two->getFrame(13)), expected[3]);

    // audio = false leaves the clip without audio, so its rate is 0.
    ClipPtr silent = callSource(env, "AviSource", path, {{"audio", Value(false)}});
    EXPECT_EQ(silent->vi().audio_samples_per_second, 0);
    ClipPtr rgb = callSource(env, "AviSource", path, {{"pixel_type", Value("RGB32")}});
    EXPECT_EQ(rgb->vi().pixel_type, CS_BGR32);
}

TEST(Functions, SourcesWeCannotBackAreNotRegistered)
{
    Environment env;
    EXPECT_FALSE(env.functionExists("DGSource"));
    EXPECT_FALSE(env.functionExists("AVCSource"));
    EXPECT_TRUE(env.functionExists("MPEG2Source"));
    // Names match regardless of case, and both MPEG2Source spellings are registered.
    EXPECT_TRUE(env.functionExists("dgdecode_mpeg2source"));
}
