// Every instruction level of the deinterlacers' row kernels gives the plain
// kernels' bytes, over widths around the vector steps with rows sized exactly.
#include "filters/deinterlace/row_kernels.h"
#include "instruction_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace asif;
using namespace asif::deint;
using testing_support::forEveryInstructionSet;
using testing_support::randomMask;

namespace {

using Row = std::vector<uint8_t>;

// Random rows with runs of the extremes (every clamp is reached) and of near
// equal samples (thresholds are crossed both ways).
std::vector<Row> randomRows(int count, int width, unsigned seed)
{
    // A fixed seed per width makes each run repeat the same rows.
    std::mt19937 rng(seed);
    std::vector<Row> rows(static_cast<size_t>(count), Row(static_cast<size_t>(width)));
    for (int r = 0; r < count; ++r)
        for (int x = 0; x < width; ++x) {
            // Out of eight picks, one gives 0, one gives 255, three give a value in 120 to 131,
            // and three give any byte.
            const unsigned pick = rng() % 8;
            rows[size_t(r)][size_t(x)] = pick == 0 ? 0 : pick == 1 ? 255 : pick < 5 ? uint8_t(120 + rng() % 12) : uint8_t(rng());
        }
    return rows;
}

} // namespace

TEST(DeinterlaceRowKernels, FastVersionsMatchThePlainOnes)
{
    forEveryInstructionSet([](InstructionSet level) {
        // The fast kernels for this instruction level. They are checked against the plain
        // functions of the same names without "Plain".
        const RowKernels k = rowKernels(level);
        // Widths sit just below, on and above the 16-, 32- and 64-byte steps, plus 720 and the odd
        // tail of 723.
        for (int width : {1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 720, 723}) {
            // Fourteen rows per width, from seed width*13+1; width 16 uses seed 209.
            const auto r = randomRows(14, width, unsigned(width) * 13 + 1);
            // Rows 0 to 3 are the kept rows, rows 4 to 8 are reference A and rows 9 to 13 are
            // reference B.
            const uint8_t* kept[4] = {r[0].data(), r[1].data(), r[2].data(), r[3].data()};
            const uint8_t* refA[5] = {r[4].data(), r[5].data(), r[6].data(), r[7].data(), r[8].data()};
            const uint8_t* refB[5] = {r[9].data(), r[10].data(), r[11].data(), r[12].data(), r[13].data()};
            // Both outputs start as copies of row 6 and the whole row is compared, so bytes a
            // kernel leaves alone must also agree.
            auto same = [&](auto fast, auto plain, const std::string& what) {
                Row f(r[6]), p(r[6]); // kernels that keep bytes start from the same row
                fast(f.data());
                plain(p.data());
                EXPECT_EQ(f, p) << what << " width " << width;
            };
            for (bool sharp : {false, true}) {
                const std::string tag = sharp ? " sharp" : "";
                same([&](uint8_t* o) { k.kernelRow(o, kept, refA, width, sharp); },
                     [&](uint8_t* o) { kernelRowPlain(o, kept, refA, width, sharp); }, "kernel" + tag);
                same([&](uint8_t* o) { k.kernelRowAveraged(o, kept, refA, refB, width, sharp); },
                     [&](uint8_t* o) { kernelRowAveragedPlain(o, kept, refA, refB, width, sharp); }, "averaged" + tag);
            }
            same([&](uint8_t* o) { k.cubicRow(o, kept, width); }, [&](uint8_t* o) { cubicRowPlain(o, kept, width); },
                 "cubic");
            // Averaging uses the two middle kept rows, kept[1] and kept[2].
            same([&](uint8_t* o) { k.averageRow(o, kept[1], kept[2], width); },
                 [&](uint8_t* o) { averageRowPlain(o, kept[1], kept[2], width); }, "average");
            same([&](uint8_t* o) { k.blendRow(o, kept[1], refA[2], kept[2], width); },
                 [&](uint8_t* o) { blendRowPlain(o, kept[1], refA[2], kept[2], width); }, "blend");
            // The same random mask drives the fast and the plain keepStatic.
            const Row mask = randomMask(width, 9);
            same([&](uint8_t* o) { k.keepStatic(o, kept[0], mask.data(), width); },
                 [&](uint8_t* o) { keepStaticPlain(o, kept[0], mask.data(), width); }, "keep static");
            // Pair i joins reference A row i with reference B row i, giving up to five pairs for
            // the motion kernels.
            const RowPair pairs[5] = {{r[4].data(), r[9].data()},  {r[5].data(), r[10].data()}, {r[6].data(), r[11].data()},
                                      {r[7].data(), r[12].data()}, {r[8].data(), r[13].data()}};
            // Thresholds include a negative value and one above 255, so both kernels must agree on
            // inputs outside the byte range.
            for (int count : {1, 3, 5})
                for (int threshold : {-2, 0, 4, 10, 254, 300}) {
                    const std::string tag = " pairs " + std::to_string(count) + " threshold " + std::to_string(threshold);
                    same([&](uint8_t* o) { k.motionMask(o, pairs, count, threshold, width); },
                         [&](uint8_t* o) { motionMaskPlain(o, pairs, count, threshold, width); }, "motion" + tag);
                    same([&](uint8_t* o) { k.keepStaticWhere(o, kept[0], pairs, count, threshold, width); },
                         [&](uint8_t* o) { keepStaticWherePlain(o, kept[0], pairs, count, threshold, width); },
                         "keep static where" + tag);
                }
        }
    });
}
