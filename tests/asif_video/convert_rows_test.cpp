/*
 * Checks that each vector YV12-to-RGB32 row kernel the CPU supports writes exactly the bytes of
 * the plain kernel. It also checks that the RGB32 and RGB24 conversion paths give equal colours,
 * and that each instruction level's vertical filter and 4:2:2 packing match their plain versions.
 * Inputs come from fixed-seed generators, so a failure repeats. Rows are allocated at their exact
 * size, so any read past the end shows up.
 */
#include "core/environment.h"
#include "filters/convert/conversion_kernels.h"
#include "filters/convert/yv12_rgb32_rows.h"
#include "instruction_levels.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace asif;
using testing_support::makeClip;
using testing_support::videoInfo;

namespace {

// runsHere is false for kernels whose instructions the running CPU lacks; those are skipped.
struct Kernel {
    const char* name;
    Yv12ToRgb32Row row;
    bool runsHere;
};

std::vector<Kernel> kernels()
{
    // Fills the CPU feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    return {{"sse2", yv12ToRgb32RowSse2, bool(__builtin_cpu_supports("sse2"))},
            {"avx2", yv12ToRgb32RowAvx2, bool(__builtin_cpu_supports("avx2"))},
            {"best", bestYv12ToRgb32Row(machineInstructionSet()), true}};
}

// Mostly random samples, with runs of the extremes so that every clamp is reached.
std::vector<uint8_t> samples(std::mt19937& random, int count)
{
    std::vector<uint8_t> out(static_cast<size_t>(count));
    for (uint8_t& s : out) {
        // Picks 0 and 1 make a quarter of the samples 0 or 255, the values that reach the clamps.
        const unsigned pick = random() % 8;
        s = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random());
    }
    return out;
}

} // namespace

// Rows sized exactly (the sanitizer sees any read past them), every width class
// around the vector steps, every matrix and vertical weight.
TEST(Yv12ToRgb32Rows, EveryKernelGivesThePlainKernelsBytes)
{
    std::mt19937 random(11);
    for (const char* matrixName : {"Rec601", "Rec709", "PC.601", "PC.709"}) {
        ColorMatrix m{};
        ASSERT_TRUE(colorMatrixFromName(matrixName, m));
        // Widths sit just below, at and above multiples of 16 and 32, plus a larger 98 and 720.
        // Chroma rows are width / 2 long.
        for (int width : {2, 4, 14, 16, 18, 30, 32, 34, 36, 62, 64, 66, 98, 720}) {
            for (int weight = 0; weight <= 8; ++weight) {
                const std::vector<uint8_t> y = samples(random, width), u0 = samples(random, width / 2),
                                           u1 = samples(random, width / 2), v0 = samples(random, width / 2),
                                           v1 = samples(random, width / 2);
                const Yv12RowSources row{y.data(), u0.data(), u1.data(), v0.data(), v1.data(), weight};
                std::vector<uint8_t> expected(size_t(width) * 4);
                yv12ToRgb32RowPlain(row, width, m, expected.data());
                for (const Kernel& kernel : kernels()) {
                    if (!kernel.runsHere) continue;
                    std::vector<uint8_t> got(size_t(width) * 4);
                    kernel.row(row, width, m, got.data());
                    ASSERT_EQ(got, expected) << kernel.name << ", " << matrixName << ", width " << width
                                             << ", weight " << weight;
                }
            }
        }
    }
}

// RGB32 rows mix the two 4:2:0 chroma rows in the row kernel, RGB24 rows are
// made from 4:2:2 rows filtered first: both give the same colours, in both
// chroma layouts.
TEST(Yv12ToRgb32Rows, Rgb32AgreesWithRgb24)
{
    std::mt19937 random(5);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& s : noise) s = uint8_t(random());
    // Each sample is drawn from the noise table through an index mixed from plane, row and column,
    // giving detail in every direction.
    ClipPtr yv12 = makeClip(videoInfo(98, 64, CS_YV12, 1), [&](int, int plane, int x, int y) {
        return noise[size_t((plane * 977 + y * 131 + x * 7) % 4096)];
    });
    Environment env;
    for (bool interlaced : {false, true}) {
        auto converted = [&](const char* function) {
            return env.call(function, {{"", Value(yv12)}, {"interlaced", Value(interlaced)}}).asClip()->getFrame(0);
        };
        FramePtr rgb32 = converted("ConvertToRGB32"), rgb24 = converted("ConvertToRGB24");
        for (int row = 0; row < 64; ++row)
            for (int x = 0; x < 98; ++x) {
                const uint8_t* p32 = rgb32->read() + row * rgb32->pitch() + 4 * x;
                const uint8_t* p24 = rgb24->read() + row * rgb24->pitch() + 3 * x;
                // RGB32 must equal the RGB24 bytes with alpha 255, for both chroma layouts.
                ASSERT_EQ(std::vector<int>({p32[0], p32[1], p32[2], p32[3]}), std::vector<int>({p24[0], p24[1], p24[2], 255}))
                    << "interlaced " << interlaced << ", row " << row << ", x " << x;
            }
    }
}

// Every level against the plain kernels, rows sized exactly, widths around the vector steps.
TEST(ConversionKernels, FastVersionsMatchThePlainOnes)
{
    std::mt19937 random(3);
    testing_support::forEveryInstructionSet([&](InstructionSet level) {
        const ConversionKernels k = conversionKernels(level);
        for (int count : {1, 7, 15, 16, 17, 31, 32, 33, 47, 64, 65, 360, 363}) {
            std::vector<std::vector<uint8_t>> rows;
            for (int t = 0; t < 4; ++t) rows.push_back(samples(random, count));
            const uint8_t* rowPointers[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
            struct Filter {
                int taps, shift;
                std::array<int, 4> weights;
            };
            // The siting filters, and ones only the plain code takes (negative, or adding up past 2^shift).
            for (const Filter& f : {Filter{2, 3, {6, 2}}, Filter{2, 3, {7, 1}}, Filter{4, 3, {1, 3, 3, 1}},
                                    Filter{4, 4, {3, 7, 5, 1}}, Filter{1, 1, {2}}, Filter{3, 2, {1, 2, 1}},
                                    Filter{2, 3, {-1, 9}}, Filter{2, 3, {5, 5}}}) {
                std::vector<uint8_t> fast(static_cast<size_t>(count)), plain(static_cast<size_t>(count));
                k.verticalTaps(rowPointers, f.weights.data(), f.taps, f.shift, count, fast.data());
                verticalTapsPlain(rowPointers, f.weights.data(), f.taps, f.shift, count, plain.data());
                EXPECT_EQ(fast, plain) << "count " << count << ", taps " << f.taps << ", shift " << f.shift;
            }
            const std::vector<uint8_t> y = samples(random, 2 * count);
            std::vector<uint8_t> fast(size_t(count) * 4), plain(size_t(count) * 4);
            k.pack422(y.data(), rows[0].data(), rows[1].data(), count, fast.data());
            pack422Plain(y.data(), rows[0].data(), rows[1].data(), count, plain.data());
            EXPECT_EQ(fast, plain) << "count " << count;
            // The plain packing stores Y0, U, Y1, V for each pixel pair.
            EXPECT_EQ(std::vector<int>({plain[0], plain[1], plain[2], plain[3]}), std::vector<int>({y[0], rows[0][0], y[1], rows[1][0]}));
        }
    });
}
