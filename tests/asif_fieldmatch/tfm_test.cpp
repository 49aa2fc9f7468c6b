/*
 * Tests TFM field matching against exact truth built from telecined ffmpeg fixtures. A test loads
 * a film, runs TFM through runTfm with an output file and debug capture, and turns each frame's
 * match letter into a pair of source frames with tfmFields. evaluate then compares those pairs
 * with the truth from identifyFields, given the weaves each frame could have chosen. Other tests
 * cover MIC separation, splices, video sections, nearly still and held pictures, MPEG-2 round
 * trips, the output file's layout, postprocessing hints, argument errors, overrides and YUY2.
 * TFM's output file is filled once the last frame is out or the filter is destroyed, so tests read
 * it only after one of the two.
 */
#include "collector_parsers.h"
#include "debug_capture.h"
#include "filters/decimate/decimate.h"
#include "filters/decimate/tdecimate.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/tfm.h"
#include "filters/fieldmatch/text_entries.h"
#include "filters/hints.h"
#include "pipeline.h"
#include "telecine_truth.h"
#include "test_clips.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace asif;
using namespace fieldmatch_test;
using testing_support::loadRawYV12;

namespace {
// kSourceFrames film frames telecine to 50 frames of 720x480.
constexpr int kWidth = 720, kHeight = 480, kSourceFrames = 40;

// Top and bottom source frames of a TFM match letter at frame i (kept field top or bottom).
std::pair<int, int> tfmFields(char m, int i, bool keptTop)
{
    // Which frame gives each field depends on the kept field: with top kept, p weaves top of i
    // with bottom of i-1, and with bottom kept the pair swaps; b and u replace the other field
    // instead. Results may be -1 or past the clip's end.
    switch (m) {
    case 'p': return keptTop ? std::pair{i, i - 1} : std::pair{i - 1, i};
    case 'n': return keptTop ? std::pair{i, i + 1} : std::pair{i + 1, i};
    case 'b': return keptTop ? std::pair{i - 1, i} : std::pair{i, i - 1};
    case 'u': return keptTop ? std::pair{i + 1, i} : std::pair{i, i + 1};
    default: return {i, i};
    }
}

// One parsed output line; a frame without a line keeps these defaults.
struct TfmLine {
    char match = 'c';
    bool combed = false;
    int mic = 0;
    // The five MICs in p c n b u order; an unmeasured one reads -1.
    std::array<int, 5> mics{};
};

// Reads TFM's output file the plain way (one line per frame).
std::vector<TfmLine> readTfmFile(const std::string& path, int frames)
{
    std::vector<TfmLine> lines(static_cast<size_t>(frames));
    for (const std::string& l : readLines(path)) {
        int f = 0;
        // Header lines do not start with a number and are skipped.
        if (!parseInt(token(l, 0), f)) continue;
        TfmLine t;
        t.match = token(l, 1)[0];
        t.combed = token(l, 2) == "+";
        std::string mic = token(l, 3);
        // The fourth token is the chosen MIC with one enclosing character on each side, which is
        // dropped.
        t.mic = std::stoi(mic.substr(1, mic.size() - 2));
        // Tokens 4 to 8, split at parentheses as well as spaces, are the five MICs.
        for (int k = 0; k < 5; ++k) t.mics[size_t(k)] = std::stoi(token(l, 4 + k, " ()"));
        // at throws on a frame number outside the clip instead of growing the vector.
        lines.at(size_t(f)) = t;
    }
    return lines;
}

struct TfmRun {
    std::vector<TfmLine> lines;
    std::vector<std::string> debug;
    bool keptTop = true;
};

TfmRun runTfm(ClipPtr clip, TfmSettings s, const std::string& output)
{
    s.output = output;
    // Collects debug lines for the filter's whole life, since TFM is built and destroyed inside
    // this scope.
    DebugCapture capture;
    {
        auto t = std::make_shared<TFM>(clip, s);
        // Asking every frame in order is what completes the output file.
        for (int n = 0; n < t->vi().num_frames; ++n) t->getFrame(n);
        // Complete as soon as the last frame is out, before the filter goes.
        EXPECT_EQ(readTfmFile(output, t->vi().num_frames).size(), size_t(t->vi().num_frames));
    }
    TfmRun run;
    // Read again after the filter is gone, to check the final content.
    run.lines = readTfmFile(output, clip->vi().num_frames);
    run.debug = capture.lines();
    // The second header line names the kept field, which the letters' meaning depends on.
    run.keptTop = readLines(output).at(1) == "field = top";
    return run;
}

std::vector<Verdict> verdictsOf(const TfmRun& run)
{
    std::vector<Verdict> v;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        auto [t, b] = tfmFields(run.lines[i].match, int(i), run.keptTop);
        v.push_back({t, b, run.lines[i].combed});
    }
    return v;
}

std::function<std::vector<std::pair<int, int>>(int)> tfmChoices(int frames, bool keptTop, const std::string& letters)
{
    // Captures frames and letters by value, so the function outlives its arguments; weaves that
    // reach outside the clip are dropped, so p is no choice at frame 0.
    return [=](int i) {
        std::vector<std::pair<int, int>> w;
        for (char m : letters) {
            auto [t, b] = tfmFields(m, i, keptTop);
            if (t >= 0 && b >= 0 && t < frames && b < frames) w.push_back({t, b});
        }
        return w;
    };
}

struct Film {
    ClipPtr source, telecined;
    FieldSources truth;
    bool tff;
};

Film loadFilm(const std::string& source, const std::string& order)
{
    Film f;
    f.tff = order == "t";
    f.source = loadRawYV12(progressiveFixture(source, kSourceFrames, kWidth, kHeight), kWidth, kHeight, 24000, 1001, IT_TFF);
    // The telecined clip runs at 30000/1001 with the field order of the fixture.
    f.telecined = loadRawYV12(telecinedFixture(source, order, kSourceFrames, kWidth, kHeight), kWidth, kHeight, 30000,
                              1001, f.tff ? IT_TFF : IT_BFF);
    f.truth = identifyFields(*f.telecined, *f.source);
    return f;
}

TfmSettings collectorSettings(int mode, int field)
{
    TfmSettings s;
    s.mode = mode;
    s.field = field;
    // micout=2 makes TFM measure all five MICs; with the default 0, b is reported as -1.
    s.micout = 2;
    s.debug = true;
    return s;
}
} // namespace

class TfmOnFilm : public ::testing::TestWithParam<std::tuple<std::string, const char*, int, int>> {};

TEST_P(TfmOnFilm, MatchesAreCleanMicsSeparateAndTheFilmComesBack)
{
    auto [source, order, mode, field] = GetParam();
    Film film = loadFilm(source, order);
    TfmSettings settings = collectorSettings(mode, field);
    settings.micmatching = 0; // as the collector asks by default: the mode's matches alone find the film
    TfmRun run = runTfm(film.telecined, settings, scratchPath("tfm.txt"));
    const int frames = film.truth.frames();
    // All five letters are allowed choices, so any clean weave TFM picks counts as right.
    Evaluation e = evaluate(film.truth, verdictsOf(run), tfmChoices(frames, run.keptTop, "pcnbu"));
    EXPECT_EQ(e.errors(), 0u) << describe(e);

    int maxClean = 0, minWrong = 1 << 30;
    // The first and last frames are skipped, where p or n would reach outside the clip and be
    // clamped onto a neighbour.
    for (int i = 1; i < frames - 1; ++i) {
        for (int k = 0; k < 5; ++k) {
            auto [t, b] = tfmFields("pcnbu"[k], i, run.keptTop);
            int mic = run.lines[size_t(i)].mics[size_t(k)];
            ASSERT_GE(mic, 0);
            // Tracks the worst clean MIC and the best wrong one; every clean weave must stay at or
            // below 80.
            if (cleanWeave(film.truth, t, b)) maxClean = std::max(maxClean, mic);
            else minWrong = std::min(minWrong, mic);
        }
    }
    EXPECT_LE(maxClean, 80);
    if (std::string(source) == "testsrc2") { // every wrong weave there is visibly combed
        EXPECT_GT(minWrong, 80);
        // The classes must be a factor two apart, e.g. a clean maximum of 35 needs every wrong
        // weave at 70 or more, and above 80 as well.
        EXPECT_GE(minWrong, 2 * maxClean) << "clean " << maxClean << " wrong " << minWrong;
    }

    // The lowest fit measured (as the debug lines report them) is a clean weave.
    for (const std::string& line : run.debug) {
        // The third token is the frame number; the five fits follow the word "fits" in p c n b u
        // order.
        int f = std::stoi(token(line, 2));
        int fitsAt = 0;
        while (token(line, fitsAt) != "fits") ++fitsAt;
        long long best = -1;
        char bestLetter = 'c';
        for (int k = 0; k < 5; ++k) {
            long long v = std::stoll(token(line, fitsAt + 1 + k));
            if (v < 0) continue; // not measured
            // A tie keeps the earlier letter.
            if (best < 0 || v < best) {
                best = v;
                bestLetter = "pcnbu"[k];
            }
        }
        auto [t, b] = tfmFields(bestLetter, f, run.keptTop);
        // Edge frames are skipped, as the MIC check above skips them.
        if (f > 0 && f < frames - 1) {
            EXPECT_TRUE(cleanWeave(film.truth, t, b)) << line;
        }
    }

    // Through a field-hint file and TDecimate mode 1.
    std::string fh = scratchPath("tfm.fh.txt");
    {
        std::ofstream out(fh);
        for (int i = 0; i < frames; ++i) {
            auto [t, b] = tfmFields(run.lines[size_t(i)].match, i, run.keptTop);
            // Each hint line is top source, bottom source and combed flag, with the same
            // out-of-clip indices tfmFields gives.
            out << t << "," << b << "," << (run.lines[size_t(i)].combed ? "+" : "-") << "\n";
        }
    }
    TDecimateSettings ts;
    ts.mode = 1;
    auto decimated = std::make_shared<TDecimate>(std::make_shared<FieldHint>(film.telecined, fh, false), ts);
    // At least 39 of the 40 film frames must come back, and each one must equal the source frame
    // of the same index.
    ASSERT_GE(decimated->vi().num_frames, kSourceFrames - 1);
    for (int k = 0; k < decimated->vi().num_frames; ++k)
        EXPECT_TRUE(samePicture(*decimated->getFrame(k), *film.source->getFrame(k))) << "frame " << k;
}

// Either kept field under either order: the collector's two-way mode 0, the
// filter's default mode 1 and the three-way mode 4.
INSTANTIATE_TEST_SUITE_P(AnyField, TfmOnFilm,
                         ::testing::Combine(::testing::ValuesIn(filmSources({"testsrc2", "testsrc"})), ::testing::Values("t", "b"),
                                            ::testing::Values(0, 1, 4), ::testing::Values(0, 1)));

class TfmAtBreaks : public ::testing::TestWithParam<std::tuple<std::string, const char*>> {};

TEST_P(TfmAtBreaks, FlagsEveryFrameLeftCombedLosslessAndMpeg2)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    auto frames = spliceRanges(kSplicePieces);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    FieldSources truth = identifyFields(*spliced, *film.source);
    std::string telecinedRaw = telecinedFixture(source, order, kSourceFrames, kWidth, kHeight);
    // The raw splice uses the same frame list, so before encoding it matches the lossless splice
    // frame for frame.
    std::string raw = spliceRawFixture(telecinedRaw, kWidth, kHeight, frames, splicedFixtureName(telecinedRaw));
    ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(raw, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                                film.tff ? IT_TFF : IT_BFF);

    // The lossy MPEG-2 copy is judged by the truth from the lossless splice, since its fields no
    // longer equal any source field exactly.
    for (ClipPtr clip : {spliced, mpeg2}) {
        for (auto [mode, micmatching] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{4, 0}, std::pair{5, 0}}) {
            SCOPED_TRACE(clip == spliced ? "lossless" : "mpeg2");
            SCOPED_TRACE("mode " + std::to_string(mode) + " micmatching " + std::to_string(micmatching));
            TfmSettings s = collectorSettings(mode, -1);
            s.micmatching = micmatching;
            TfmRun run = runTfm(clip, s, scratchPath("tfm.txt"));
            // b and u are accepted only with mode 5 or MIC matching on.
            std::string letters = (mode == 5 || micmatching > 0) ? "pcnbu" : "pcn";
            Evaluation e = evaluate(truth, verdictsOf(run), tfmChoices(truth.frames(), run.keptTop, letters));
            // Errors are allowed only within 2 frames of a splice.
            expectErrorsOnlyNear(e, kSpliceAt, 2);
            EXPECT_GE(e.stillCombed.size(), 1u) << "the splices must leave orphaned fields";
        }
    }
}

// (On the slow zoom of mandelbrot the orphaned fields comb too little for the
// default MI: their MIC is 59-69 against 31-37 for clean weaves.)
INSTANTIATE_TEST_SUITE_P(Orders, TfmAtBreaks,
                         ::testing::Combine(::testing::ValuesIn(filmSources({"testsrc2"})), ::testing::Values("t", "b")));

TEST(Tfm, FlagsEveryFrameOfAVideoSection)
{
    for (const char* order : {"t", "b"}) {
        Film film = loadFilm("testsrc2", order);
        Hybrid h = hybridClip(film.telecined, film.source, 25);
        FieldSources truth = identifyFields(*h.clip, *film.source);
        for (auto [mode, micmatching] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{5, 0}}) {
            SCOPED_TRACE(std::string(order) + " mode " + std::to_string(mode) + " micmatching " +
                         std::to_string(micmatching));
            TfmSettings s = collectorSettings(mode, -1);
            s.micmatching = micmatching;
            TfmRun run = runTfm(h.clip, s, scratchPath("tfm_video.txt"));
            std::string letters = (mode == 5 || micmatching > 0) ? "pcnbu" : "pcn";
            Evaluation e = evaluate(truth, verdictsOf(run), tfmChoices(truth.frames(), run.keptTop, letters));
            // At least videoEnd - videoFirst frames must be left combed, and any error must lie
            // within 2 frames of the section's ends.
            EXPECT_GE(e.stillCombed.size(), size_t(h.videoEnd - h.videoFirst)) << describe(e);
            expectErrorsOnlyNear(e, {h.videoFirst, h.videoEnd}, 2);
        }
    }
}

// Slowly drifting gradients: no difference between neighbouring frames is
// above the fit's noise floor, so the thresholded fits of the weaves tie.
TEST(Tfm, MotionBelowTheNoiseFloorStillFindsTheFilm)
{
    for (const char* order : {"t", "b"}) {
        // The option string reaches lavfi with size and rate appended after it.
        Film film = loadFilm("gradients=speed=0.02:seed=5", order);
        TfmRun run = runTfm(film.telecined, collectorSettings(1, -1), scratchPath("tfm.txt"));
        Evaluation e = evaluate(film.truth, verdictsOf(run), tfmChoices(film.truth.frames(), run.keptTop, "pcn"));
        EXPECT_EQ(e.errors(), 0u) << order << ": " << describe(e);
        TfmSettings plain;
        plain.hint = false;
        // Plain TFM without hints and default TDecimate must give back every source frame pixel
        // for pixel.
        auto decimated = std::make_shared<TDecimate>(std::make_shared<TFM>(film.telecined, plain), TDecimateSettings{});
        for (int k = 0; k < decimated->vi().num_frames; ++k)
            EXPECT_TRUE(testing_support::samePixels(*decimated->getFrame(k), *film.source->getFrame(k)))
                << order << " frame " << k;
    }
}

// Film that hardly moves, made from an ffmpeg filter graph (kSourceFrames
// frames at 720x480) and telecined 3:2 with the given first field.
Film loadGraphFilm(const std::string& name, const std::string& graph, const std::string& order)
{
    const std::string prog = graphFixture("still_" + name, graph, kSourceFrames);
    Film f;
    f.tff = order == "t";
    f.source = loadRawYV12(prog, kWidth, kHeight, 24000, 1001, IT_TFF);
    f.telecined = loadRawYV12(telecineRawFixture(prog, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                              f.tff ? IT_TFF : IT_BFF);
    f.truth = identifyFields(*f.telecined, *f.source);
    return f;
}

// A still picture with fresh grain in every film frame, and a pan of a
// quarter pixel per film frame: every weave fits about as well as the right
// one, so only the fields that the telecine repeats tell which belong together.
TEST(Tfm, NearlyStillFilmFollowsTheCadenceOfRepeatedFields)
{
    // A single testsrc2 frame looped forever: one still picture.
    const std::string picture = "testsrc2=size=720x480:rate=24000/1001,trim=end_frame=1,loop=loop=-1:size=1";
    // The pan crops 2880 columns of a still 2960-wide picture at x=n, one pixel per frame, and
    // scales by 4 to 720, so it moves a quarter pixel per film frame.
    const struct {
        const char* name;
        std::string graph;
    } films[] = {
        {"grain", picture + ",noise=c0s=7:c0f=t+u:c0_seed=17"},
        {"pan", "mandelbrot=size=2960x1920:rate=24000/1001:start_scale=2.2,trim=end_frame=1,loop=loop=-1:size=1,"
                "crop=2880:1920:x=n:y=0,scale=720:480:flags=bicubic"},
    };
    for (const auto& film : films) {
        for (const char* order : {"t", "b"}) {
            Film f = loadGraphFilm(film.name, film.graph, order);
            for (int mode : {0, 1}) {
                TfmRun run = runTfm(f.telecined, collectorSettings(mode, -1), scratchPath("tfm.txt"));
                Evaluation e = evaluate(f.truth, verdictsOf(run), tfmChoices(f.truth.frames(), run.keptTop, "pcn"));
                // Only the list of wrong matches must be empty; which frames stay combed is not
                // checked.
                EXPECT_TRUE(e.wrongMatch.empty()) << film.name << " " << order << " mode " << mode << ": " << describe(e);
            }
        }
    }
}

// Animation drawn on twos, as a DVD carries it: every picture is held for two
// film frames, so held fields look like the telecine's repeats and many weaves
// fit alike but for coding noise. Matched and decimated, the film must show
// every picture twice, in order (decimated as the exported scripts do).
TEST(Tfm, HeldPicturesComeBackTwiceEachFromMpeg2)
{
    // testsrc2 at 12000/1001 raised to 24000/1001 by fps holds each picture for two film frames.
    const std::string prog = graphFixture("on_twos", "testsrc2=size=720x480:rate=12000/1001,fps=24000/1001", kSourceFrames);
    ClipPtr source = loadRawYV12(prog, kWidth, kHeight, 24000, 1001, IT_TFF);
    auto lumaDistance = [](const Frame& a, const Frame& b) {
        int64_t sum = 0;
        for (int y = 0; y < a.height(0); y += 2) // every other row and fourth sample tell the pictures apart
            for (int x = 0; x < a.rowSize(0); x += 4)
                sum += std::abs(int(a.read(0)[y * a.pitch(0) + x]) - int(b.read(0)[y * b.pitch(0) + x]));
        return sum;
    };
    for (const char* order : {"t", "b"}) {
        const bool tff = std::string(order) == "t";
        // Telecined 3:2 and round-tripped through MPEG-2, so held fields differ only by coding
        // noise.
        ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(telecineRawFixture(prog, order, kWidth, kHeight), order, kWidth, kHeight),
                                    kWidth, kHeight, 30000, 1001, tff ? IT_TFF : IT_BFF);
        TfmSettings s;
        s.hint = false;
        DecimateSettings everyFifth;
        everyFifth.quality = 3;
        auto film = std::make_shared<Decimate>(std::make_shared<TFM>(mpeg2, s), everyFifth);
        // Decimate drops one frame in five: 50 telecined frames become 40.
        ASSERT_EQ(film->vi().num_frames, kSourceFrames);
        for (int k = 0; k < kSourceFrames; ++k) {
            FramePtr out = film->getFrame(k);
            int nearest = 0;
            int64_t best = INT64_MAX;
            // Searches source frames k-4 to k+4, within the clip, for the one nearest by
            // subsampled luma.
            for (int j = std::max(k - 4, 0); j < std::min(k + 5, kSourceFrames); ++j)
                if (int64_t d = lumaDistance(*out, *source->getFrame(j)); d < best) best = d, nearest = j;
            // Source frames 2j and 2j+1 hold the same picture, so either is right: k=5 accepts 4
            // or 5.
            EXPECT_EQ(nearest / 2, k / 2) << order << " frame " << k;
        }
    }
}

TEST(Tfm, OutputFileRoundTripsThroughTheCollectorRules)
{
    Film film = loadFilm("testsrc2", "t");
    auto frames = spliceRanges(kSplicePieces);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    for (int field : {-1, 0}) {
        TfmRun run = runTfm(spliced, collectorSettings(4, field), scratchPath("tfm.txt"));
        // different is true only for field 0 here, the case whose header reports the bottom field
        // kept.
        const bool different = field != -1 && field != 1;
        FieldMatchData d = parseTfmOutput(scratchPath("tfm.txt"), spliced->vi().num_frames, different, 6);
        bool sawCombed = false;
        for (size_t i = 0; i < run.lines.size(); ++i) {
            const TfmLine& l = run.lines[i];
            int expectMatch = (l.match == 'p' || l.match == 'b') ? 2 : l.match == 'c' ? 1 : 0;
            EXPECT_EQ(d.match[i], expectMatch) << i;
            EXPECT_EQ(d.postprocess[i], l.combed) << i;
            sawCombed = sawCombed || l.combed;
            // The MIC on the line is the one of the chosen letter.
            EXPECT_EQ(l.mic, l.mics[std::string_view("pcnbu").find(l.match)]);
            // MICs p c n b u; the collector takes n, c, p in project terms.
            std::array<int, 6> expect = different ? std::array<int, 6>{0, 0, 0, l.mics[2], l.mics[1], l.mics[3]}
                                                  : std::array<int, 6>{0, 0, 0, l.mics[4], l.mics[1], l.mics[0]};
            // With the top kept, the last three of six metrics are u, c, p; with the bottom kept
            // they are n, c, b.
            EXPECT_EQ(d.metrics[i], expect) << i;
        }
        EXPECT_TRUE(sawCombed);
        auto header = readLines(scratchPath("tfm.txt"));
        // Header: a "#TFM " line, the kept field, a crc32 line, then exactly one line per frame.
        EXPECT_EQ(header.at(0).rfind("#TFM ", 0), 0u);
        EXPECT_EQ(header.at(1), field == 0 ? "field = bottom" : "field = top");
        EXPECT_EQ(header.at(2).rfind("crc32 = ", 0), 0u);
        EXPECT_EQ(header.size(), size_t(3 + spliced->vi().num_frames));
    }
}

TEST(Tfm, WritesTheFileWhenDestroyedEvenIfTheLastFrameWasNeverAsked)
{
    Film film = loadFilm("testsrc2", "t");
    std::string path = scratchPath("partial.txt");
    // Removed first, so the size check sees only the file this filter creates.
    std::remove(path.c_str());
    {
        TfmSettings s;
        s.output = path;
        TFM t(film.telecined, s);
        for (int n = 0; n < 5; ++n) t.getFrame(n);
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << "created empty, filled when the filter goes";
    }
    auto lines = readLines(path);
    // Three header lines and frames 0 to 4: only the frames asked for are written.
    ASSERT_EQ(lines.size(), 3u + 5u);
    EXPECT_EQ(token(lines[3], 0), "0");
    EXPECT_EQ(token(lines[7], 0), "4");
    // Token 7, split at spaces and parentheses, is the b MIC.
    EXPECT_EQ(token(lines[3], 7, " ()"), "-1") << "b is not measured with micout=0: " << lines[3];
}

TEST(Tfm, PostprocessingAndHints)
{
    Film film = loadFilm("testsrc2", "t");
    auto frames = spliceRanges(kSplicePieces);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    FieldSources truth = identifyFields(*spliced, *film.source);
    // Every pp from 1 to 7; 8 is rejected in the argument test.
    for (int pp : {1, 2, 3, 4, 5, 6, 7}) {
        TfmSettings s;
        s.pp = pp;
        s.output = scratchPath("pp.txt");
        auto t = std::make_shared<TFM>(spliced, s);
        for (int n = 0; n < t->vi().num_frames; ++n) {
            FramePtr f = t->getFrame(n);
            auto hint = readHint(*f, kTfmMagic);
            ASSERT_TRUE(hint.has_value());
            // The low three bits are the match code; codes below 3 (p, c, n) keep the top field.
            EXPECT_EQ(bool(*hint & kTfmTopFieldKept), (*hint & 7) < 3) << "field top kept for p, c, n";
            bool combed = (*hint & kTfmCombed) != 0;
            if (pp != 1) {
                EXPECT_FALSE(combed) << "deinterlaced frames are clean";
            }
        }
        auto out = readTfmFile(s.output, t->vi().num_frames);
        int changed = 0;
        for (int n = 0; n < t->vi().num_frames; ++n) {
            // Rows are compared as a weave with the top field kept.
            auto [tp, bt] = tfmFields(out[size_t(n)].match, n, true);
            FramePtr a = spliced->getFrame(std::clamp(tp, 0, t->vi().num_frames - 1));
            FramePtr b = spliced->getFrame(std::clamp(bt, 0, t->vi().num_frames - 1));
            bool same = true;
            FramePtr got = t->getFrame(n);
            for (int y = 1; y < kHeight && same; ++y) {
                // Odd rows come from the bottom field's frame, even rows from the top's.
                const Frame& src = (y & 1) ? *b : *a;
                same = std::memcmp(got->read(PLANAR_Y) + y * got->pitch(PLANAR_Y), src.read(PLANAR_Y) + y * src.pitch(PLANAR_Y), kWidth) == 0;
            }
            // Unflagged frames, and every frame under pp 1, must be the plain weave; a flagged
            // frame under pp 2 or more may be changed, and some must be.
            if (!out[size_t(n)].combed || pp == 1) {
                EXPECT_TRUE(same) << "pp " << pp << " frame " << n << " must be the plain weave";
            } else if (!same) {
                ++changed;
            }
        }
        if (pp >= 2) {
            EXPECT_GT(changed, 0) << "pp " << pp << " deinterlaces combed frames";
        }
    }
}

TEST(Tfm, RejectsBadFormatsAndArguments)
{
    auto rgb = testing_support::numberedClip(4, 64, 32, CS_BGR32);
    // RGB input is rejected at construction.
    EXPECT_THROW(TFM(rgb, TfmSettings{}), AsifError);
    auto yv12 = testing_support::numberedClip(4, 64, 32, CS_YV12);
    // Each case changes one setting, and the error text must name it.
    auto expectError = [&](auto change, const std::string& text) {
        TfmSettings s;
        change(s);
        try {
            TFM t(yv12, s);
            ADD_FAILURE() << "no error for " << text;
        } catch (const AsifError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    expectError([](TfmSettings& s) { s.mode = 7; }, "mode 7");
    expectError([](TfmSettings& s) { s.pp = 8; }, "PP");
    expectError([](TfmSettings& s) { s.blockx = 12; }, "blockx");
    expectError([](TfmSettings& s) { s.y0 = 10, s.y1 = 5; }, "y0/y1");
    expectError([](TfmSettings& s) { s.ovr = "/nonexistent/ovr.txt"; }, "ovr");
    // Checks the exact message for the format error.
    try {
        TFM t(rgb, TfmSettings{});
    } catch (const AsifError& e) {
        EXPECT_EQ(std::string(e.what()), "TFM: YV12 and YUY2 data only");
    }
}

// A metrics file that cannot be written is an error, not a silent loss.
TEST(Tfm, MetricsFilesThatCannotBeWrittenAreErrors)
{
    auto clip = testing_support::numberedClip(6, 64, 32, CS_YV12);
    TfmSettings t;
    t.output = "/nonexistent/dir/tfm.txt";
    // An unwritable path fails already at construction, for TFM and TDecimate alike.
    EXPECT_THROW(TFM(clip, t), AsifError);
    TDecimateSettings d;
    d.output = "/nonexistent/dir/tdecimate.txt";
    EXPECT_THROW(TDecimate(clip, d), AsifError);

    // The file's place is taken by a folder while the clip runs: the last frame reports it.
    t.output = scratchPath("tfm_taken.txt");
    d.output = scratchPath("tdecimate_taken.txt");
    auto tfm = std::make_shared<TFM>(clip, t);
    auto tdecimate = std::make_shared<TDecimate>(clip, d);
    for (const std::string& path : {t.output, d.output}) {
        std::filesystem::remove(path);
        // After construction each path is replaced by a directory, so writing fails later.
        std::filesystem::create_directory(path);
    }
    for (int n = 0; n < 5; ++n) tfm->getFrame(n);
    // Frame 5 is the last of 6, where TFM writes its file and reports the failure.
    EXPECT_THROW(tfm->getFrame(5), AsifError);
    EXPECT_THROW(tdecimate->getFrame(tdecimate->vi().num_frames - 1), AsifError);
    // The filters are released before their directories are removed.
    tfm.reset();
    tdecimate.reset();
    for (const std::string& path : {t.output, d.output}) std::filesystem::remove(path);
}

TEST(Tfm, OverridesForceMatchesAndCombing)
{
    Film film = loadFilm("testsrc2", "t");
    std::string ovr = scratchPath("tfm.ovr");
    // "3 n" forces n at frame 3; "5,9 pc" cycles p and c over frames 5 to 9, so 5 is p, 6 c and 9
    // p; "12 +" and "13 -" force combed and clean.
    std::ofstream(ovr) << "# comment\n3 n\n5,9 pc\n12 +\n13 -\n";
    TfmSettings s;
    s.ovr = ovr;
    s.output = scratchPath("tfm.txt");
    s.micout = 2;
    auto t = std::make_shared<TFM>(film.telecined, s);
    for (int n = 0; n < t->vi().num_frames; ++n) t->getFrame(n);
    auto out = readTfmFile(s.output, t->vi().num_frames);
    EXPECT_EQ(out[3].match, 'n');
    EXPECT_EQ(out[5].match, 'p');
    EXPECT_EQ(out[6].match, 'c');
    EXPECT_EQ(out[9].match, 'p');
    EXPECT_TRUE(out[12].combed);
    EXPECT_FALSE(out[13].combed);
}

TEST(Tfm, YUY2GivesTheSameDecisions)
{
    Film film = loadFilm("testsrc2", "b");
    ClipPtr spliced = selectFrames(film.telecined, spliceRanges(kSplicePieces));
    TfmSettings s = collectorSettings(1, -1);
    // The cadence is read from luma alike in both formats, but whether the
    // fits (chroma included) make a close call may differ on a frame that no
    // weave makes whole, such as frame 33 here.
    s.cadence = false;
    TfmRun planar = runTfm(spliced, s, scratchPath("yv12.txt"));
    // The same splice as packed YUY2 must give the same match and combed flag on every frame.
    TfmRun packed = runTfm(toYUY2(spliced), s, scratchPath("yuy2.txt"));
    ASSERT_EQ(planar.lines.size(), packed.lines.size());
    for (size_t i = 0; i < planar.lines.size(); ++i) {
        EXPECT_EQ(planar.lines[i].match, packed.lines[i].match) << i;
        EXPECT_EQ(planar.lines[i].combed, packed.lines[i].combed) << i;
    }
}
