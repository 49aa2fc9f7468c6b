#include "collector_parsers.h"
#include "debug_capture.h"
#include "filters/decimate/decimate.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/telecide.h"
#include "filters/hints.h"
#include "pipeline.h"
#include "telecine_truth.h"
#include "test_clips.h"

#include "core/environment.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace asif;
using namespace fieldmatch_test;
using testing_support::loadRawYV12;

namespace {
constexpr int kWidth = 720, kHeight = 480, kSourceFrames = 40;

struct TelecideRun {
    FieldMatchData data;
    std::vector<std::string> lines;
    std::vector<FramePtr> frames;
};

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

TelecideSettings debugSettings()
{
    TelecideSettings s;
    s.debug = true;
    return s;
}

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
    return [=](int i) {
        std::vector<std::pair<int, int>> w{fieldsOfMatch(1, i, tff)};
        if (i < frames - 1) w.push_back(fieldsOfMatch(0, i, tff));
        if (withP && i > 0) w.push_back(fieldsOfMatch(2, i, tff));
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
    f.telecined = loadRawYV12(telecinedFixture(source, order, kSourceFrames, kWidth, kHeight), kWidth, kHeight, 30000,
                              1001, f.tff ? IT_TFF : IT_BFF);
    f.truth = identifyFields(*f.telecined, *f.source);
    return f;
}
} // namespace

class TelecideOnFilm : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(TelecideOnFilm, MetricsRankTheCleanMatchFirstAndSeparateCombing)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    ASSERT_GT(film.truth.frames(), 40);
    TelecideRun run = runTelecide(film.telecined, debugSettings());
    const int frames = film.truth.frames();
    int maxCleanV = 0, minWrongV = 1 << 30;
    for (int i = 0; i < frames; ++i) {
        const auto& m = run.data.metrics[size_t(i)]; // n c p, then vmetrics n c p
        int lowest = -1;
        for (int code : {1, 0, 2}) {
            bool exists = !(code == 0 && i == frames - 1) && !(code == 2 && i == 0);
            if (!exists) continue;
            auto [t, b] = fieldsOfMatch(code, i, film.tff);
            bool clean = cleanWeave(film.truth, t, b);
            int v = m[size_t(3 + (code == 0 ? 0 : code == 1 ? 1 : 2))];
            if (clean) maxCleanV = std::max(maxCleanV, v);
            else minWrongV = std::min(minWrongV, v);
            int metric = m[size_t(code == 0 ? 0 : code == 1 ? 1 : 2)];
            if (lowest < 0 || metric < m[size_t(lowest == 0 ? 0 : lowest == 1 ? 1 : 2)]) lowest = code;
        }
        auto [t, b] = fieldsOfMatch(lowest, i, film.tff);
        EXPECT_TRUE(cleanWeave(film.truth, t, b)) << "frame " << i << ": lowest metric is not a clean weave";
    }
    EXPECT_LE(maxCleanV, 50);
    EXPECT_GT(minWrongV, 50);
    EXPECT_GE(minWrongV * 2, maxCleanV * 3) << "clean " << maxCleanV << " wrong " << minWrongV;
}

TEST_P(TelecideOnFilm, ChosenMatchesThroughFieldHintAndDecimateGiveBackTheFilm)
{
    auto [source, order] = GetParam();
    Film film = loadFilm(source, order);
    TelecideRun run = runTelecide(film.telecined, debugSettings());
    Evaluation e = evaluate(film.truth, verdictsOf(run.data, film.tff),
                            telecideChoices(film.truth.frames(), film.tff, false));
    EXPECT_EQ(e.errors(), 0u) << describe(e);

    std::string fh = scratchPath("matches.fh.txt");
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

INSTANTIATE_TEST_SUITE_P(Sources, TelecideOnFilm,
                         ::testing::Combine(::testing::Values("testsrc2", "testsrc"), ::testing::Values("t", "b")));

namespace {
const auto& kBreaks = kSplicePieces;
const auto& kBreakAt = kSpliceAt;

void expectOnlyNearBreaks(const Evaluation& e, size_t perBreak)
{
    EXPECT_TRUE(e.missedCombed.empty()) << describe(e);
    EXPECT_LE(e.errors(), perBreak * kBreakAt.size()) << describe(e);
    for (const auto* list : {&e.wrongMatch, &e.falseCombed})
        for (int f : *list) {
            bool near = false;
            for (int b : kBreakAt) near = near || std::abs(f - b) <= 3;
            EXPECT_TRUE(near) << "frame " << f << " is far from a break; " << describe(e);
        }
}
} // namespace

class TelecideAtBreaks : public ::testing::TestWithParam<const char*> {};

TEST_P(TelecideAtBreaks, FlagsEveryFrameLeftCombedLosslessAndMpeg2)
{
    std::string order = GetParam();
    Film film = loadFilm("testsrc2", order);
    auto frames = spliceRanges(kBreaks);
    ClipPtr spliced = selectFrames(film.telecined, frames);
    FieldSources truth = identifyFields(*spliced, *film.source);

    std::string telecinedRaw = telecinedFixture("testsrc2", order, kSourceFrames, kWidth, kHeight);
    std::string raw = spliceRawFixture(telecinedRaw, kWidth, kHeight, frames, splicedFixtureName(telecinedRaw));
    ClipPtr mpeg2 = loadRawYV12(mpeg2Fixture(raw, order, kWidth, kHeight), kWidth, kHeight, 30000, 1001,
                                film.tff ? IT_TFF : IT_BFF);
    ASSERT_EQ(mpeg2->vi().num_frames, spliced->vi().num_frames);

    for (ClipPtr clip : {spliced, mpeg2}) {
        for (int back : {0, 2}) {
            TelecideSettings s = debugSettings();
            s.back = back;
            TelecideRun run = runTelecide(clip, s);
            Evaluation e = evaluate(truth, verdictsOf(run.data, film.tff),
                                    telecideChoices(truth.frames(), film.tff, back == 2));
            SCOPED_TRACE(clip == spliced ? "lossless" : "mpeg2");
            SCOPED_TRACE("back=" + std::to_string(back));
            expectOnlyNearBreaks(e, 2);
            if (back == 0) {
                EXPECT_GE(e.stillCombed.size(), 2u) << "the splice must leave orphaned fields";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TelecideAtBreaks, ::testing::Values("t", "b"));
