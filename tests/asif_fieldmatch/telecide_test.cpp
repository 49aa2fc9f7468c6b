/*
 * Tests Telecide on synthetic film. Raw fixtures are telecined in both field orders,
 * identifyFields records which source picture each field came from, and Telecide's debug log is
 * parsed into per-frame matches, metrics and postprocess flags. These are graded against that
 * truth through evaluate, or replayed through FieldHint and Decimate to see the film come back.
 * Further cases cover splices, interlaced video sections, grain with cadence, screen recordings
 * across a cut, and film running into video. The rest check the log layout, hints, overrides, YUY2
 * input, an excluded band and the input checks.
 */
#include "collector_parsers.h"
#include "debug_capture.h"
#include "filters/decimate/decimate.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/telecide.h"
#include "filters/hints.h"
#include "fixtures.h"
#include "numbered_pictures.h"
#include "pipeline.h"
#include "telecine_truth.h"
#include "test_clips.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/fieldmatch/weave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace asif;
using namespace fieldmatch_test;
using testing_support::loadRawYV12;

namespace {
// Fixture geometry: 720x480 pictures, with 40 progressive source pictures per film.
constexpr int kWidth = 720, kHeight = 480, kSourceFrames = 40;

// One run: the parsed log, its raw lines and every output frame.
struct TelecideRun {
    FieldMatchData data;
    std::vector<std::string> lines;
    std::vector<FramePtr> frames;
};

// Requests all frames in order while the capture is live, so each frame's debug lines are
// collected. The log is parsed expecting the vmetrics line only when post > 0: post 0 writes two
// lines per frame, any other value three.
TelecideRun runTelecide(ClipPtr clip, const TelecideSettings& settings)
{
    DebugCapture capture;
    auto t = std::make_shared<Telecide>(clip, settings);
    TelecideRun run;
    for (int n = 0; n < t->vi().num_frames; ++n) run.frames.push_back(t->getFrame(n));
    run.lines = capture.lines();
    run.data = parseTelecideLog(run.lines, t->vi().num_frames, settings.post > 0);
    return run;
}

// Default settings with the debug log on, which runTelecide needs in order to parse matches and
// metrics.
TelecideSettings debugSettings()
{
    TelecideSettings s;
    s.debug = true;
    return s;
}

// Turns each logged match into its (top, bottom) source frames, and the postprocess flag into the
// combed verdict.
std::vector<Verdict> verdictsOf(const FieldMatchData& d, bool tff)
{
    std::vector<Verdict> v;
    for (size_t i = 0; i < d.match.size(); ++i) {
        auto [t, b] = fieldsOfMatch(d.match[i], int(i), tff);
        v.push_back({t, b, d.postprocess[i]});
    }
    return v;
}

// Telecide picks c or n (p with back=2), never p at frame 0 nor n at the last frame.
std::function<std::vector<std::pair<int, int>>(int)> telecideChoices(int frames, bool tff, bool withP)
{
    // Example: with 50 frames, frame 49 allows only c (plus p when withP), and frame 0 allows c
    // and n.
    return [=](int i) {
        std::vector<std::pair<int, int>> w{fieldsOfMatch(1, i, tff)};
        if (i < frames - 1) w.push_back(fieldsOfMatch(0, i, tff));
        if (withP && i > 0) w.push_back(fieldsOfMatch(2, i, tff));
        return w;
    };
}

// A film: its progressive source at 24000/1001, its telecined clip at 30000/1001, and the source
// picture of every telecined field.
struct Film {
    ClipPtr source, telecined;
    FieldSources truth;
    bool tff;
};

Film loadFilm(const std::string& source, const std::string& order)
{
    Film f;
    // Any order other than "t" is read as bottom field first.
    f.tff = order == "t";
    f.source = loadRawYV12(progressiveFixture(source, kSourceFrames, kWidth, kHeight), kWidth, kHeight, 24000, 1001, IT_TFF);
    f.telecined = loadRawYV12(telecinedFixture(source, order, kSourceFrames, kWidth, kHeight), kWidth, kHeight, 30000,
                              1001, f.tff ? IT_TFF : IT_BFF);
    // For every field of the telecined clip, truth holds the source picture that field matches.
    f.truth = identifyFields(*f.telecined, *f.source);
    return f;
}
} // namespace

// Parameters: a film generator from filmSources, and a field order, "t" or "b".
class TelecideOnFilm : public ::testing::TestWithParam<std::tuple<std::string, const char*>> {};

TEST_P(TelecideOnFilm, MetricsRankTheCleanMatchFirstAndSeparateCombing)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    // Guards that the fixture holds more frames than its 40 source pictures, since telecining adds
    // frames.
    ASSERT_GT(film.truth.frames(), 40);
    TelecideRun run = runTelecide(film.telecined, debugSettings());
    const int frames = film.truth.frames();
    int maxCleanV = 0, minWrongV = 1 << 30;
    for (int i = 0; i < frames; ++i) {
        const auto& m = run.data.metrics[size_t(i)]; // n c p, then vmetrics n c p
        int lowest = -1;
        // Tries c first, then n, then p; the strict < below keeps the earlier code on a tie, so c
        // wins ties. Matches that would leave the clip (n at the last frame, p at frame 0) are
        // skipped.
        for (int code : {1, 0, 2}) {
            bool exists = !(code == 0 && i == frames - 1) && !(code == 2 && i == 0);
            if (!exists) continue;
            auto [t, b] = fieldsOfMatch(code, i, film.tff);
            bool clean = cleanWeave(film.truth, t, b);
            // The vmetric of this match sits at index 3 + code.
            int v = m[size_t(3 + (code == 0 ? 0 : code == 1 ? 1 : 2))];
            if (clean) maxCleanV = std::max(maxCleanV, v);
            else minWrongV = std::min(minWrongV, v);
            int metric = m[size_t(code == 0 ? 0 : code == 1 ? 1 : 2)];
            if (lowest < 0 || metric < m[size_t(lowest == 0 ? 0 : lowest == 1 ? 1 : 2)]) lowest = code;
        }
        auto [t, b] = fieldsOfMatch(lowest, i, film.tff);
        EXPECT_TRUE(cleanWeave(film.truth, t, b)) << "frame " << i << ": lowest metric is not a clean weave";
    }
    // Every clean weave's vmetric must be at most 50, and every wrong one's above 50, with wrong
    // at least 1.5 times clean: a clean maximum of 40 needs a wrong minimum of 60.
    EXPECT_LE(maxCleanV, 50);
    EXPECT_GT(minWrongV, 50);
    EXPECT_GE(minWrongV * 2, maxCleanV * 3) << "clean " << maxCleanV << " wrong " << minWrongV;
}

TEST_P(TelecideOnFilm, ChosenMatchesThroughFieldHintAndDecimateGiveBackTheFilm)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    TelecideRun run = runTelecide(film.telecined, debugSettings());
    // Graded against c and n only; any wrong match or flag fails.
    Evaluation e = evaluate(film.truth, verdictsOf(run.data, film.tff),
                            telecideChoices(film.truth.frames(), film.tff, false));
    EXPECT_EQ(e.errors(), 0u) << describe(e);

    std::string fh = scratchPath("matches.fh.txt");
    // The chosen matches, replayed through FieldHint and then Decimate in modes 0 and 2, must give
    // back each source picture at 24000/1001, hint bits aside, with at least 39 frames.
    writeFieldHintFile(fh, run.data.match, run.data.postprocess, film.tff);
    for (int mode : {0, 2}) {
        DecimateSettings ds;
        ds.mode = mode;
        auto decimated = std::make_shared<Decimate>(std::make_shared<FieldHint>(film.telecined, fh, false), ds);
        ASSERT_EQ(decimated->vi().fps_numerator, 24000u);
        ASSERT_GE(decimated->vi().num_frames, kSourceFrames - 1);
        for (int k = 0; k < decimated->vi().num_frames; ++k)
            EXPECT_TRUE(samePicture(*decimated->getFrame(k), *film.source->getFrame(k))) << "mode " << mode << " frame " << k;
    }

    // Telecide's own frames (no hints, combed frames would be deinterlaced) are the film too.
    TelecideSettings plain;
    plain.hints = false;
    auto direct = std::make_shared<Decimate>(std::make_shared<Telecide>(film.telecined, plain), DecimateSettings{});
    for (int k = 0; k < direct->vi().num_frames; ++k)
        EXPECT_TRUE(testing_support::samePixels(*direct->getFrame(k), *film.source->getFrame(k))) << "frame " << k;
}

// Each film generator runs in both field orders.
INSTANTIATE_TEST_SUITE_P(Sources, TelecideOnFilm,
                         ::testing::Combine(::testing::ValuesIn(filmSources({"testsrc2", "testsrc"})), ::testing::Values("t", "b")));

// Slowly drifting gradients: every frame differs from the next by less than
// nt, so the thresholded metrics of the weaves tie (all 0).
constexpr const char* kSlowMotion = "gradients=speed=0.02:seed=5";

TEST(Telecide, MotionBelowTheNoiseThresholdStillFindsTheFilm)
{
    for (const char* order : {"t", "b"}) {
        Film film = loadFilm(kSlowMotion, order);
        TelecideSettings s = debugSettings();
        s.guide = 1;
        TelecideRun run = runTelecide(film.telecined, s);
        // Frame 10's n and c metrics must tie; otherwise the fixture no longer tests the tie.
        ASSERT_EQ(run.data.metrics[10][0], run.data.metrics[10][1]) << "the fixture no longer ties";
        Evaluation e = evaluate(film.truth, verdictsOf(run.data, film.tff),
                                telecideChoices(film.truth.frames(), film.tff, false));
        EXPECT_EQ(e.errors(), 0u) << order << ": " << describe(e);
        // Telecide's own output frames, decimated with default settings, must equal the source
        // pictures apart from hint bits.
        auto decimated = std::make_shared<Decimate>(std::make_shared<testing_support::FrameListClip>(film.telecined->vi(), run.frames),
                                                    DecimateSettings{});
        for (int k = 0; k < decimated->vi().num_frames; ++k)
            EXPECT_TRUE(samePicture(*decimated->getFrame(k), *film.source->getFrame(k))) << order << " frame " << k;
    }
}

// Telecide with cadence (and post=1 for the vmetrics) on the film of `prog`
// telecined in both field orders, losslessly and as MPEG-2.
template <class Check>
void forEachCadenceRun(const std::string& prog, Check check)
{
    for (const char* order : {"t", "b"}) {
        const bool tff = std::string(order) == "t";
        // Each order gets its own telecined fixture and MPEG-2 encoding. The truth comes from the
        // lossless clip and is also used for the MPEG-2 one, whose frames line up with it.
        const std::string telecined = telecineRawFixture(prog, order, kWidth, kHeight);
        const ClipPtr source = loadRawYV12(prog, kWidth, kHeight, 24000, 1001, IT_TFF);
        const ClipPtr lossless = loadRawYV12(telecined, kWidth, kHeight, 30000, 1001, tff ? IT_TFF : IT_BFF);
        const FieldSources truth = identifyFields(*lossless, *source);
        const ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(telecined, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                                          tff ? IT_TFF : IT_BFF);
        for (const auto& [kind, clip] : {std::pair{"lossless", lossless}, std::pair{"MPEG-2", mpeg2}}) {
            TelecideSettings s = debugSettings();
            // post=1 makes the log carry vmetrics at indices 3 to 5, alongside the n, c and p
            // metrics.
            s.post = 1;
            s.cadence = true;
            TelecideRun run = runTelecide(clip, s);
            check(order, kind, truth, run);
        }
    }
}

// Heavy grain on a nearly flat picture: every weave measures about the same,
// losslessly and even more so as MPEG-2. With cadence on, the pairing that
// the repeated fields call for measures lowest of c and n (what pattern
// guidance weighs) on every frame; as measured, it does not.
TEST(Telecide, CadenceRanksTheFilmFirstUnderGrain)
{
    const std::string prog = graphFixture(
        "grain", "gradients=size=720x480:rate=24000/1001:speed=0.00001:seed=3,noise=c0s=25:c0f=t+u:c0_seed=17", kSourceFrames);
    forEachCadenceRun(prog, [](const char* order, const char* kind, const FieldSources& truth, const TelecideRun& run) {
        const bool tff = std::string(order) == "t";
        std::vector<int> wrong;
        for (int i = 0; i + 1 < truth.frames(); ++i) {
            const auto& m = run.data.metrics[size_t(i)]; // n c p
            // n is taken only when its metric is strictly lower than c's, so a tie picks c; the
            // last frame is skipped because it has no n.
            auto [t, b] = fieldsOfMatch(m[0] < m[1] ? 0 : 1, i, tff);
            if (!cleanWeave(truth, t, b)) wrong.push_back(i);
        }
        EXPECT_TRUE(wrong.empty()) << order << " " << kind << ": " << ::testing::PrintToString(wrong);
    });
}

// Heavy grain on a flat picture combs every weave about alike, and MPEG-2
// coding blurs the fields of one frame into each other. Pattern guidance
// gives up on a section whose pattern looks more combed than the other
// pairing by more than a sample per frame on average, so where the film
// calls for exactly one of c and n, the other must not look less combed.
TEST(Telecide, CadenceKeepsTheRuledOutPairingsAsCombedUnderFlatGrain)
{
    const std::string prog = graphFixture(
        "flatgrain", "color=c=0x707070:size=720x480:rate=24000/1001,noise=alls=60:allf=t+u:all_seed=5", kSourceFrames);
    forEachCadenceRun(prog, [](const char* order, const char* kind, const FieldSources& truth, const TelecideRun& run) {
        const bool tff = std::string(order) == "t";
        int64_t excess = 0;
        int frames = 0;
        for (int i = 1; i + 1 < truth.frames(); ++i) {
            const auto& m = run.data.metrics[size_t(i)]; // n c p, then their vmetrics
            auto [nt, nb] = fieldsOfMatch(0, i, tff);
            auto [ct, cb] = fieldsOfMatch(1, i, tff);
            const bool nFits = cleanWeave(truth, nt, nb), cFits = cleanWeave(truth, ct, cb);
            // Only frames where exactly one of n and c is clean count; index 3 holds n's vmetric
            // and index 4 holds c's.
            if (nFits == cFits) continue;
            const int film = nFits ? 3 : 4, other = nFits ? 4 : 3;
            // Adds how far the film pairing's vmetric exceeds the other's. The total may be at
            // most one per counted frame, e.g. 25 counted frames allow an excess of 25.
            excess += std::max(0, m[size_t(film)] - m[size_t(other)]);
            ++frames;
        }
        // At least 21 frames must have exactly one clean pairing.
        ASSERT_GT(frames, 20);
        EXPECT_LE(excess, frames) << order << " " << kind;
    });
}

// A screen recording: a still, sharp picture where only a small picture in a
// corner turns slowly (a talking head), grainy, and a cursor shows up for a
// while; two such scenes, each
// telecined on its own, so the cadence restarts at the cut. The weaves differ
// only in that corner, by less than the grain in most frames; with cadence
// on, Telecide must still pick a film frame wherever one can be had, but for
// the frames at the cut, losslessly and as MPEG-2.
TEST(Telecide, CadenceFindsTheFilmWhereOnlyASmallRegionMovesAcrossACut)
{
    // The first scene's length is no multiple of four: the second starts a new cadence.
    auto scene = [](const char* name, const std::string& still, int frames) {
        // Builds a raw fixture from a frozen first picture of still as background. Over it sit a
        // blurred, grainy 176x132 picture turning slowly at (528, 332), near the bottom right, and
        // a black 12x18 cursor shown on frames 12 to 19.
        return graphFixture(name, still + ",trim=end_frame=1,loop=loop=-1:size=1,setpts=N/(24000/1001)/TB[bg];"
                                          "testsrc2=size=240x180:rate=24000/1001,trim=end_frame=1,"
                                          "loop=loop=-1:size=1,setpts=N/(24000/1001)/TB,gblur=sigma=2,"
                                          "rotate=a='0.006*n',crop=176:132,noise=alls=4:allf=t+u:all_seed=9[cam];"
                                          "color=c=black:size=12x18:rate=24000/1001[cursor];"
                                          "[bg][cam]overlay=x=528:y=332[desk];"
                                          "[desk][cursor]overlay=x=300:y=200:enable='between(n,12,19)'[out0]",
                            frames);
    };
    const std::string first = scene("desk_a", "testsrc=size=720x480:rate=24000/1001", 38);
    const std::string second = scene("desk_b", "smptebars=size=720x480:rate=24000/1001", 36);
    // Named after its parts, so that the fixtures made from it follow them.
    auto joined = [](const std::string& a, const std::string& b) {
        // The name joins the two stems with '+', so "a.yuv" and "b.yuv" give "a+b.yuv"; the file
        // is rewritten on every call as the bytes of a followed by those of b.
        const std::string path = testing_support::fixtureDir() + "/" + std::filesystem::path(a).stem().string() + "+" +
                                 std::filesystem::path(b).stem().string() + ".yuv";
        std::ofstream out(path, std::ios::binary);
        for (const std::string& part : {a, b}) out << std::ifstream(part, std::ios::binary).rdbuf();
        return path;
    };
    // 38 + 36 = 74 source pictures, the second scene starting at picture 38.
    const std::string prog = joined(first, second);
    const ClipPtr source = loadRawYV12(prog, kWidth, kHeight, 24000, 1001, IT_TFF);
    for (const char* order : {"t", "b"}) {
        const bool tff = std::string(order) == "t";
        // Each scene is telecined separately and then joined, so the cadence restarts at picture
        // 38.
        const std::string telecined = joined(telecineRawFixture(first, order, kWidth, kHeight),
                                             telecineRawFixture(second, order, kWidth, kHeight));
        const ClipPtr lossless = loadRawYV12(telecined, kWidth, kHeight, 30000, 1001, tff ? IT_TFF : IT_BFF);
        const FieldSources truth = identifyFields(*lossless, *source);
        // cut is the first telecined frame whose top field comes from picture 38, the second
        // scene's first; it is the size of truth.top if no frame does.
        const int cut = int(std::find(truth.top.begin(), truth.top.end(), 38) - truth.top.begin());
        const ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(telecined, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                                          tff ? IT_TFF : IT_BFF);
        for (const auto& [kind, clip] : {std::pair{"lossless", lossless}, std::pair{"MPEG-2", mpeg2}}) {
            TelecideSettings s = debugSettings();
            s.cadence = true;
            TelecideRun run = runTelecide(clip, s);
            Evaluation e = evaluate(truth, verdictsOf(run.data, tff), telecideChoices(truth.frames(), tff, false));
            std::vector<int> farFromTheCut;
            // Only wrong matches more than one frame from cut fail; combed flags are not checked
            // here.
            for (int f : e.wrongMatch)
                if (std::abs(f - cut) > 1) farFromTheCut.push_back(f);
            EXPECT_TRUE(farFromTheCut.empty()) << order << " " << kind << ": " << describe(e);
        }
    }
}

// Film that runs on into 29.97 progressive video of the same scene, with no
// cut between: a window of two cycles across the change finds the film's
// repeats in one cycle, and the video's least changing fields may fall on
// the same phase by chance. Cadence on, every frame of the video keeps its
// own weave, in both field orders.
TEST(Telecide, CadenceEndsWhereFilmRunsIntoProgressiveVideo)
{
    constexpr int width = testing_support::NumberedWidth, height = testing_support::NumberedHeight;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Film pictures 47..68 telecined, the first two frames cut away; then 27 frames of video.
    const std::string film = "testsrc2=size=" + size + ":rate=24000/1001,trim=start_frame=47:end_frame=69," +
                             "setpts=PTS-STARTPTS," + testing_support::numberFilter(47);
    const std::string video = "testsrc2=size=" + size + ":rate=30000/1001,trim=end_frame=27," +
                              testing_support::numberFilter(600);
    const std::string joined = "[f][v]concat=n=2:v=1,setpts=N/(30000/1001)/TB,fps=30000/1001";
    // 49 source frames: film pictures 47 to 68 (22 of them), then 27 video frames, so the video
    // starts at source index 22.
    const ClipPtr source = loadRawYV12(graphFixture("film_into_video", film + "[f];" + video + "[v];" + joined, 49),
                                       width, height, 30000, 1001, IT_TFF);
    for (const char* order : {"t", "b"}) {
        const bool tff = std::string(order) == "t";
        // The same film telecined in pattern 23 with the given first field and its first two
        // frames trimmed, followed by the same video.
        const std::string telecined = film + ",telecine=first_field=" + order +
                                      ":pattern=23,trim=start_frame=2,setpts=PTS-STARTPTS[f];" + video + "[v];" + joined;
        const ClipPtr clip = loadRawYV12(graphFixture(std::string("film_into_video_tc") + order, telecined, 52), width,
                                         height, 30000, 1001, tff ? IT_TFF : IT_BFF);
        const FieldSources truth = identifyFields(*clip, *source);
        // Telecined frame 25 must take its top field from source index 22, the first video frame,
        // with the 25 telecined film frames before it.
        ASSERT_EQ(truth.top[25], 22) << "the video starts at frame 25";
        TelecideSettings s = debugSettings();
        s.cadence = true;
        const TelecideRun run = runTelecide(clip, s);
        const Evaluation e = evaluate(truth, verdictsOf(run.data, tff), telecideChoices(truth.frames(), tff, false));
        // Only wrong matches are checked; combed flags around the change are not graded.
        EXPECT_TRUE(e.wrongMatch.empty()) << order << ": " << describe(e);
    }
}

// Parameters: a film generator and a field order.
class TelecideAtBreaks : public ::testing::TestWithParam<std::tuple<std::string, const char*>> {};

TEST_P(TelecideAtBreaks, FlagsEveryFrameLeftCombedLosslessAndMpeg2)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    // The spliced frames are kept in memory, and the same frames are also cut from the raw fixture
    // to be coded as MPEG-2.
    auto frames = spliceRanges(kSplicePieces);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    // Truth is found on the lossless splice and reused for the MPEG-2 clip, whose frame count must
    // match.
    FieldSources truth = identifyFields(*spliced, *film.source);

    std::string telecinedRaw = telecinedFixture(source, order, kSourceFrames, kWidth, kHeight);
    std::string raw = spliceRawFixture(telecinedRaw, kWidth, kHeight, frames, splicedFixtureName(telecinedRaw));
    ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(raw, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                                film.tff ? IT_TFF : IT_BFF);
    ASSERT_EQ(mpeg2->vi().num_frames, spliced->vi().num_frames);

    for (ClipPtr clip : {spliced, mpeg2}) {
        // back=2 makes p an allowed weave for grading; back=0 keeps the choices to c and n.
        for (int back : {0, 2}) {
            TelecideSettings s = debugSettings();
            s.back = back;
            TelecideRun run = runTelecide(clip, s);
            Evaluation e = evaluate(truth, verdictsOf(run.data, film.tff),
                                    telecideChoices(truth.frames(), film.tff, back == 2));
            SCOPED_TRACE(clip == spliced ? "lossless" : "mpeg2");
            SCOPED_TRACE("back=" + std::to_string(back));
            // At most two errors per splice (six in all), each within three frames of 18, 33 or
            // 34, and no combed frame may be left unflagged anywhere.
            expectErrorsOnlyNear(e, kSpliceAt, 2);
            if (back == 0) {
                // With back=0, at least two frames must have no clean c or n weave, such as frame
                // 33, which is cut off on both sides.
                EXPECT_GE(e.stillCombed.size(), 2u) << "the splice must leave orphaned fields";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TelecideAtBreaks,
                         ::testing::Combine(::testing::ValuesIn(filmSources({"testsrc2", "mandelbrot"})), ::testing::Values("t", "b")));

TEST(Telecide, FlagsEveryFrameOfAVideoSection)
{
    for (const char* order : {"t", "b"}) {
        Film film = loadFilm("testsrc2", order);
        // Frames 0 to 24 are film, 25 to 44 are the 20 woven video frames, and the rest are film
        // again.
        Hybrid h = hybridClip(film.telecined, film.source, 25);
        FieldSources truth = identifyFields(*h.clip, *film.source);
        for (int guide : {0, 1}) {
            SCOPED_TRACE(std::string(order) + " guide=" + std::to_string(guide));
            TelecideSettings s = debugSettings();
            s.guide = guide;
            TelecideRun run = runTelecide(h.clip, s);
            Evaluation e = evaluate(truth, verdictsOf(run.data, film.tff),
                                    telecideChoices(truth.frames(), film.tff, false));
            // At least as many frames as the video section holds must lack a clean weave, and
            // errors may sit only near 25 and 45.
            EXPECT_GE(e.stillCombed.size(), size_t(h.videoEnd - h.videoFirst)) << describe(e);
            expectErrorsOnlyNear(e, {h.videoFirst, h.videoEnd}, 2);
        }
    }
}

namespace {
// A telecined testsrc2 film and its field truth, for tests that need no source clip.
struct SmallFilm {
    ClipPtr clip;
    FieldSources truth;
};

SmallFilm smallFilm(const std::string& order)
{
    Film f = loadFilm("testsrc2", order);
    return {f.telecined, f.truth};
}
} // namespace

TEST(Telecide, DebugLinesFollowTheCollectorLayout)
{
    SmallFilm film = smallFilm("t");
    struct Case {
        int post, guide;
        size_t linesPerFrame;
    };
    // Log lines per frame: three with post > 0 (matches, vmetrics, the using line), and two
    // without.
    for (Case c : {Case{2, 0, 3}, Case{0, 0, 2}, Case{1, 1, 3}}) {
        TelecideSettings s = debugSettings();
        s.post = c.post;
        s.guide = c.guide;
        TelecideRun run = runTelecide(film.clip, s);
        const int frames = film.clip->vi().num_frames;
        ASSERT_EQ(run.lines.size(), c.linesPerFrame * size_t(frames));
        for (int n = 0; n < frames; ++n) {
            // This frame's block of lines, taken in frame order.
            std::vector<std::string> l(run.lines.begin() + ptrdiff_t(n * c.linesPerFrame),
                                       run.lines.begin() + ptrdiff_t((n + 1) * c.linesPerFrame));
            for (const auto& line : l) {
                // Token 0 of every line is "Telecide:", and token 2 is the frame number with a
                // colon, e.g. "7:".
                EXPECT_EQ(token(line, 0), "Telecide:");
                EXPECT_EQ(token(line, 2), std::to_string(n) + ":");
            }
            EXPECT_EQ(token(l[0], 3), "matches:");
            if (c.post > 0) {
                EXPECT_EQ(token(l[1], 3), "vmetrics:");
                // Token 7 shows the vmetric of the chosen match, which sits at index 3 + match in
                // the parsed metrics, e.g. "[chosen=12]".
                EXPECT_EQ(token(l[1], 7), "[chosen=" + std::to_string(run.data.metrics[size_t(n)][size_t(3 + run.data.match[size_t(n)])]) + "]")
                    << "vmetric of the chosen match";
            }
            const std::string& last = l.back();
            EXPECT_EQ(token(last, 3), "[using");
            // The last line names "[progressive]" or "[interlaced]" only when post > 0, and
            // mentions "pattern" only when guide > 0.
            bool hasWord = last.find("[progressive]") != std::string::npos || last.find("[interlaced]") != std::string::npos;
            EXPECT_EQ(hasWord, c.post > 0) << last;
            bool hasPattern = last.find("pattern") != std::string::npos;
            EXPECT_EQ(hasPattern, c.guide > 0) << last;
        }
        if (c.guide > 0) {
            int inPattern = 0;
            for (const auto& line : run.lines) inPattern += line.find("[in-pattern]") != std::string::npos;
            // With guide on, at least frames - 6 log lines must say "[in-pattern]".
            EXPECT_GE(inPattern, film.clip->vi().num_frames - 6) << "clean pulldown follows its pattern";
        }
    }
}

TEST(Telecide, HintsAndPostprocessing)
{
    Film film = loadFilm("testsrc2", "t");
    // The splices leave frames without a clean weave, so each post mode gets combed frames to
    // handle.
    auto frames = spliceRanges(kSplicePieces);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    for (int post : {1, 2, 3, 4}) {
        TelecideSettings s = debugSettings();
        s.post = post;
        TelecideRun run = runTelecide(spliced, s);
        int combed = 0;
        for (size_t n = 0; n < run.frames.size(); ++n) {
            // Every output frame must carry a kDecombMagic hint whose progressive bit is set
            // exactly when the frame was not postprocessed.
            auto hint = readHint(*run.frames[n], kDecombMagic);
            ASSERT_TRUE(hint.has_value());
            EXPECT_EQ((*hint & kHintProgressive) != 0, !run.data.postprocess[n]) << n;
            // Rebuilds the plain weave of the chosen match (tff, as the film is "t"), clamping
            // frame numbers into the clip for n at the end or p at the start.
            auto [t, b] = fieldsOfMatch(run.data.match[n], int(n), true);
            FramePtr top = spliced->getFrame(std::clamp(t, 0, int(run.frames.size()) - 1));
            FramePtr bottom = spliced->getFrame(std::clamp(b, 0, int(run.frames.size()) - 1));
            FramePtr weave = weaveFrame(Weave{top.get(), bottom.get()});
            bool plain = samePicture(*run.frames[n], *weave);
            if (run.data.postprocess[n]) {
                ++combed;
                // A postprocessed frame stays the plain weave only with post=1; with post 2 to 4
                // it must differ, and with post=4 it must also have matched c.
                EXPECT_EQ(plain, post == 1) << "post " << post << " frame " << n;
                if (post == 4) {
                    EXPECT_EQ(run.data.match[n], 1) << "post 4 falls back to c";
                }
            } else {
                // Frames that were not postprocessed must be the plain weave, hint bits aside.
                EXPECT_TRUE(plain) << "post " << post << " frame " << n;
            }
        }
        EXPECT_GT(combed, 0);
    }
}

TEST(Telecide, OverridesForceMatchesCombingAndThresholds)
{
    SmallFilm film = smallFilm("t");
    std::string ovr = scratchPath("telecide.ovr");
    // Forces n at frame 4, the pattern c,n repeated over frames 10 to 14 (c on even frames),
    // postprocessing at frame 20, and a v value of 1000 over frames 21 to 23, which leaves them
    // unflagged.
    std::ofstream(ovr) << "# forced\n4 n\n10,14 cn\n20 +\n21,23 v 1000\n";
    TelecideSettings s = debugSettings();
    s.ovr = ovr;
    TelecideRun run = runTelecide(film.clip, s);
    EXPECT_EQ(run.data.match[4], 0);
    for (int n = 10; n <= 14; ++n) EXPECT_EQ(run.data.match[size_t(n)], n % 2 == 0 ? 1 : 0) << n;
    EXPECT_TRUE(run.data.postprocess[20]);
    for (int n = 21; n <= 23; ++n) EXPECT_FALSE(run.data.postprocess[size_t(n)]);
    int forced = 0;
    for (const auto& line : run.lines) forced += line.find("[forced]") != std::string::npos;
    // Exactly six log lines carry "[forced]", as many as the forced matches at frame 4 and frames
    // 10 to 14.
    EXPECT_EQ(forced, 6);

    // Replaces the file with one bad entry; the constructor must throw, naming entry 1.
    std::ofstream(ovr) << "12 q\n";
    try {
        Telecide t(film.clip, s);
        ADD_FAILURE();
    } catch (const AsifError& e) {
        EXPECT_EQ(std::string(e.what()), "Telecide: can't parse override entry 1");
    }
}

TEST(Telecide, YUY2GivesTheSameDecisions)
{
    for (std::string order : {"t", "b"}) {
        SmallFilm film = smallFilm(order);
        TelecideRun planar = runTelecide(film.clip, debugSettings());
        // The field-preserving YUY2 copy must lead to the same matches and postprocess flags, in
        // both orders.
        TelecideRun packed = runTelecide(toYUY2(film.clip), debugSettings());
        EXPECT_EQ(planar.data.match, packed.data.match) << order;
        EXPECT_EQ(planar.data.postprocess, packed.data.postprocess) << order;
    }
}

TEST(Telecide, ExcludedBandLowersTheMetrics)
{
    SmallFilm film = smallFilm("t");
    TelecideRun all = runTelecide(film.clip, debugSettings());
    TelecideSettings s = debugSettings();
    // Excluding rows 100 to 300 must strictly lower the n, c and p metrics of every frame.
    s.y0 = 100;
    s.y1 = 300;
    TelecideRun band = runTelecide(film.clip, s);
    for (size_t n = 0; n < all.data.metrics.size(); ++n)
        for (int k = 0; k < 3; ++k) EXPECT_LT(band.data.metrics[n][size_t(k)], all.data.metrics[n][size_t(k)]) << n;
}

TEST(Telecide, RejectsWrongInput)
{
    auto expectError = [](ClipPtr clip, TelecideSettings s, const std::string& message) {
        try {
            Telecide t(clip, s);
            ADD_FAILURE() << "no error: " << message;
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    // Only YUY2 and YV12 input is accepted; RGB formats fail with this exact message.
    expectError(testing_support::numberedClip(3, 64, 16, CS_BGR32), {}, "Telecide: YUY2 or YV12 data only");
    expectError(testing_support::numberedClip(3, 64, 16, CS_BGR24), {}, "Telecide: YUY2 or YV12 data only");
    TelecideSettings s;
    // y0 above y1 is rejected.
    s.y0 = 20;
    s.y1 = 10;
    expectError(testing_support::numberedClip(3, 64, 16), s, "Telecide: bad y0/y1 values");
    s = {};
    // A missing override file fails with its path quoted in the message.
    s.ovr = scratchPath("none.txt");
    expectError(testing_support::numberedClip(3, 64, 16), s,
                "Telecide: can't open ovr file \"" + s.ovr + "\": no such file");
}
