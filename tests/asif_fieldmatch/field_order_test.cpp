// Clips that do not say their field order: the field matchers find it.
#include "filters/decimate/decimate.h"
#include "filters/fieldmatch/field_order.h"
#include "filters/fieldmatch/telecide.h"
#include "filters/fieldmatch/tfm.h"
#include "filters/decimate/tdecimate.h"
#include "pipeline.h"
#include "telecine_truth.h"
#include "test_clips.h"

#include <gtest/gtest.h>

using namespace asif;
using namespace fieldmatch_test;
using testing_support::loadRawYV12;

namespace {
// 40 frames of 720x480 raw YV12.
constexpr int kWidth = 720, kHeight = 480, kFrames = 40;

// At 30000/1001 with 0 as the last argument, the clip reports no field order, as the first test
// asserts.
ClipPtr unknownOrder(const std::string& raw) { return loadRawYV12(raw, kWidth, kHeight, 30000, 1001, 0); }
} // namespace

TEST(FieldOrder, GuessedFromTelecinedFrames)
{
    for (const char* source : {"testsrc2", "mandelbrot"})
        for (const char* order : {"t", "b"}) {
            // Each source is telecined top- and bottom-first; the guess must match both on the
            // lossless raw and after an MPEG-2 round trip.
            std::string raw = telecinedFixture(source, order, kFrames, kWidth, kHeight);
            ClipPtr lossless = unknownOrder(raw);
            ASSERT_FALSE(fieldOrderKnown(lossless->vi()));
            EXPECT_EQ(guessTopFieldFirst(*lossless, machineInstructionSet()), std::string(order) == "t") << source << " " << order;
            ClipPtr mpeg2 = unknownOrder(mpeg2Fixture(raw, order, kWidth, kHeight));
            EXPECT_EQ(guessTopFieldFirst(*mpeg2, machineInstructionSet()), std::string(order) == "t") << source << " " << order << " mpeg2";
        }
    // A still picture gives no evidence.
    ClipPtr still = unknownOrder(progressiveFixture("smptebars", 8, kWidth, kHeight));
    // A still gives no evidence either way, and the guess then comes out top field first.
    EXPECT_TRUE(guessTopFieldFirst(*still, machineInstructionSet()));
}

TEST(FieldOrder, MatchersWithoutAnOrderGiveBackTheFilm)
{
    // The untelecined 24000/1001 film is the reference each chain must reproduce frame for frame.
    ClipPtr film = loadRawYV12(progressiveFixture("testsrc2", kFrames, kWidth, kHeight), kWidth, kHeight, 24000, 1001, 0);
    // Top field first: the parity alone would say bottom first.
    ClipPtr telecined = unknownOrder(telecinedFixture("testsrc2", "t", kFrames, kWidth, kHeight));
    TelecideSettings telecide;
    telecide.hints = false;
    TfmSettings tfm;
    tfm.hint = false;
    // Two chains, each field matching then decimating, both working on the clip with no declared
    // order; hints are turned off in both matchers.
    ClipPtr chains[] = {
        std::make_shared<Decimate>(std::make_shared<Telecide>(telecined, telecide), DecimateSettings{}),
        std::make_shared<TDecimate>(std::make_shared<TFM>(telecined, tfm), TDecimateSettings{}),
    };
    for (const ClipPtr& chain : chains) {
        // At least kFrames-1 frames must come out, and each must equal the film frame with the
        // same index.
        ASSERT_GE(chain->vi().num_frames, kFrames - 1);
        for (int k = 0; k < chain->vi().num_frames; ++k)
            EXPECT_TRUE(testing_support::samePixels(*chain->getFrame(k), *film->getFrame(k))) << "frame " << k;
    }
}
