/*
 * Unit tests for the core pieces: how a frame lays out its planes for each pixel type, how call
 * arguments are bound to a parameter string, how a float frame rate becomes a ratio, the message
 * for an unknown function, and how hints are stamped into and read from a frame's first luma row.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace asif;

TEST(Frame, PlaneLayoutFollowsPixelType)
{
    Frame yv12(32, 16, CS_YV12);
    EXPECT_EQ(yv12.rowSize(PLANAR_Y), 32);
    // YV12 chroma is half the width and half the height of luma: 16 by 8 here.
    EXPECT_EQ(yv12.rowSize(PLANAR_U), 16);
    EXPECT_EQ(yv12.height(PLANAR_V), 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(yv12.read(PLANAR_U)) % 64, 0u);
    // The pitch may include padding beyond the 32 visible bytes.
    EXPECT_GE(yv12.pitch(PLANAR_Y), 32);

    Frame rgb(10, 4, CS_BGR32);
    // BGR32 uses 4 bytes per pixel: 10 * 4 = 40.
    EXPECT_EQ(rgb.rowSize(), 40);
    // A packed format has no chroma planes: zero sizes and a null pointer.
    EXPECT_EQ(rgb.rowSize(PLANAR_U), 0);
    EXPECT_EQ(rgb.pitch(PLANAR_V), 0);
    EXPECT_EQ(rgb.read(PLANAR_U), nullptr);
}

TEST(Binding, PositionalOptionalAndNamedArguments)
{
    // Six slots: clip, int, int, then the named optional float b, float c and string name; out
    // keeps that order.
    auto params = parseParameterString("cii[b]f[c]f[name]s");
    std::vector<Value> out;
    ClipPtr none;
    std::vector<Argument> args{{"", Value(none)}, {"", Value(1)}, {"", Value(2)}, {"", Value(0)}, {"NAME", Value("x")}};
    // A null clip pointer is still a clip value.
    ASSERT_TRUE(bindArguments(params, args, out));
    EXPECT_TRUE(out[3].isFloat()); // int converted for f
    // "NAME" still fills the name slot, and c, left unset, stays undefined.
    EXPECT_FALSE(out[4].defined());
    EXPECT_EQ(out[5].asString(), "x");

    std::vector<Argument> unknownName{{"", Value(none)}, {"", Value(1)}, {"", Value(2)}, {"zz", Value(1)}};
    EXPECT_FALSE(bindArguments(params, unknownName, out));
    std::vector<Argument> floatForInt{{"", Value(none)}, {"", Value(1.5f)}, {"", Value(2)}};
    // A float is not narrowed into an int slot.
    EXPECT_FALSE(bindArguments(params, floatForInt, out));
    std::vector<Argument> twice{{"", Value(none)}, {"", Value(1)}, {"", Value(2)}, {"", Value(1)}, {"b", Value(1)}};
    // b filled both by position and by name is refused.
    EXPECT_FALSE(bindArguments(params, twice, out));
    std::vector<Argument> missing{{"", Value(none)}, {"", Value(1)}};
    EXPECT_FALSE(bindArguments(params, missing, out));
}

TEST(Binding, TrailingArrayCollectsArguments)
{
    auto params = parseParameterString("s+[audio]b");
    std::vector<Value> out;
    std::vector<Argument> args{{"", Value("a")}, {"", Value("b")}, {"audio", Value(false)}};
    ASSERT_TRUE(bindArguments(params, args, out));
    EXPECT_EQ(out[0].asArray().size(), 2u);
    // s+ needs at least one string, so an empty list fails.
    EXPECT_FALSE(bindArguments(params, {}, out));
}

TEST(FrameRate, FloatToRatio)
{
    uint32_t n, d;
    floatToRatio(29.97002997f, n, d);
    EXPECT_EQ(n, 30000u);
    EXPECT_EQ(d, 1001u);
    floatToRatio(float(30000.0 / 1001.0), n, d);
    EXPECT_EQ(n, 30000u);
    EXPECT_EQ(d, 1001u);
    floatToRatio(25.0f, n, d);
    EXPECT_EQ(n, 25u);
    EXPECT_EQ(d, 1u);
    floatToRatio(23.976f, n, d);
    // 23.976 has no exact short ratio, so only the round trip to the same float and a denominator
    // under 10000 are required.
    EXPECT_EQ(float(double(n) / d), 23.976f);
    EXPECT_LT(d, 10000u);
}

TEST(Environment, UnknownFunctionMessage)
{
    Environment env;
    try {
        env.call("Tirm", {});
        FAIL();
    } catch (const AsifError& e) {
        EXPECT_STREQ(e.what(), "Script error: there is no function named \"Tirm\"");
    }
}

#include "filters/hints.h"

TEST(Hints, StampReadBackAndVerdicts)
{
    Frame f(64, 4, CS_YV12);
    // 0x81 in every byte of the first 64-byte luma row.
    std::fill(f.write(PLANAR_Y), f.write(PLANAR_Y) + 64, uint8_t(0x81));
    EXPECT_EQ(hintVerdict(f), HintVerdict::None);
    stampHint(f, kDecombMagic, kHintProgressive | kHintInPattern);
    // Progressive and in-pattern read back as 3 under the Decomb magic.
    EXPECT_EQ(readHint(f, kDecombMagic), std::optional<uint32_t>(3u));
    EXPECT_FALSE(readHint(f, kTfmMagic).has_value());
    EXPECT_EQ(hintVerdict(f), HintVerdict::Clean);
    // 0x81 & 0xFE is 0x80, so stamping touches only the lowest bit of each byte.
    EXPECT_EQ(f.read(PLANAR_Y)[0] & 0xFE, 0x80); // only the lowest bit changes
    stampHint(f, kDecombMagic, 0);
    // A Decomb hint without flags gives Combed.
    EXPECT_EQ(hintVerdict(f), HintVerdict::Combed);
    stampHint(f, kTfmMagic, 1 | kTfmCombed);
    EXPECT_EQ(hintVerdict(f), HintVerdict::Combed);
    Frame narrow(16, 4, CS_YV12); // a first row under 64 bytes cannot carry a hint
    stampHint(narrow, kDecombMagic, 1);
    EXPECT_EQ(hintVerdict(narrow), HintVerdict::None);
}
