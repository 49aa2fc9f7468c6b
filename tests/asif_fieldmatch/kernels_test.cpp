/*
 * These tests check every accelerated kernel table that forEveryInstructionSet supplies against
 * the plain reference kernels, byte for byte, over random rows, and check the plain rebuild
 * kernels against their formulas written out inline. Widths are chosen around the 8-, 16- and
 * 32-byte steps and rows are sized exactly, so tail handling and over-reads show up. Output
 * buffers are prefilled with non-zero values, so a kernel that skips an element, or that stores
 * where it should add to the existing value, differs from the reference.
 */
#include "core/instruction_set.h"
#include "filters/decimate/difference_kernels.h"
#include "filters/fieldmatch/block_sum_kernels.h"
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/rebuild_kernels.h"
#include "instruction_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace asif;
using testing_support::forEveryInstructionSet;
using testing_support::randomMask;

namespace {
// Rows of random bytes: some noisy, some smooth with combing teeth, so that every branch is taken.
std::vector<std::vector<uint8_t>> randomRows(int count, int width, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> rows(size_t(count), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int r = 0; r < count; ++r)
        for (int x = 0; x < width; ++x) {
            // Columns alternate in 37-wide stripes: a flat 128, or teeth of 60 and 150 by row
            // parity; e.g. x=40, r=1 gives base 150. Every third 53-wide stripe is pure noise, and
            // elsewhere values jitter by up to 4.
            int base = (x / 37) % 2 ? 60 + (r % 2) * 90 : 128;
            int v = (x / 53) % 3 == 0 ? int(rng() % 256) : base + int(rng() % 9) - 4;
            rows[size_t(r)][size_t(x)] = uint8_t(std::clamp(v, 0, 255));
        }
    return rows;
}
} // namespace

TEST(FieldKernels, FastVersionsMatchThePlainOnes)
{
    forEveryInstructionSet([](InstructionSet level) {
        const FieldKernels k = fieldKernels(level);
        for (int width : {1, 15, 16, 33, 47, 64, 720, 723}) {
            auto r = randomRows(5, width, unsigned(width));
            auto mask = randomMask(width, 7);
            for (int nt2 : {-1, 0, 20, 200}) {
                // Both prefilled with 3, so entries a kernel leaves untouched are compared too.
                std::vector<uint16_t> fast(static_cast<size_t>(width), 3), plain(static_cast<size_t>(width), 3);
                DeviationSums sums = k.telecideSampleRow(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(),
                                                       mask.data(), fast.data(), width, nt2);
                EXPECT_EQ(sums, telecideSampleRowPlain(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(),
                                                       mask.data(), plain.data(), width, nt2))
                    << width << " " << nt2;
                if (nt2 < 0) {
                    EXPECT_EQ(sums.counted, sums.all); // nothing below the threshold
                }
                EXPECT_EQ(fast, plain) << width;
            }
            for (int metric : {0, 1})
                for (int cthresh : {-1, 0, 4, 9, 30, 255}) {
                    std::vector<uint8_t> fast(static_cast<size_t>(width)), plain(static_cast<size_t>(width));
                    // combRow fills a per-column mask and returns whether any column was set; mask
                    // and flag must agree for both metrics and for thresholds from -1 to 255.
                    bool anyFast = k.combRow(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(), fast.data(),
                                           width, metric, cthresh);
                    bool anyPlain = combRowPlain(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(),
                                                 plain.data(), width, metric, cthresh);
                    EXPECT_EQ(fast, plain) << width << " metric " << metric << " cthresh " << cthresh;
                    EXPECT_EQ(anyFast, anyPlain);
                }
            for (bool threeTap : {true, false})
                for (int floor : {0, 3, 18, 300})
                    EXPECT_EQ(k.deviationRow(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(), mask.data(),
                                           width, threeTap, floor),
                              deviationRowPlain(r[0].data(), r[1].data(), r[2].data(), r[3].data(), r[4].data(),
                                                mask.data(), width, threeTap, floor))
                        << width << " " << threeTap << " " << floor;
            // Cells are checked against a direct count of low bits per cell index x/cell, with the
            // same row passed as all four inputs.
            for (int cell : {1, 4, 8, 12, 16, 24, 32}) {
                std::vector<uint8_t> ones(static_cast<size_t>(width));
                for (int x = 0; x < width; ++x) ones[size_t(x)] = r[0][size_t(x)] & 1;
                // Prefilled with 1 and summed onto it, so the kernel must add into out rather than
                // overwrite; the two extra slots give room for a partial last cell, e.g. width 15,
                // cell 4 fills cells 0 to 3.
                std::vector<uint32_t> fast(size_t(width / cell + 2), 1), plain(size_t(width / cell + 2), 1);
                k.coherentCells(ones.data(), ones.data(), ones.data(), ones.data(), width, cell, fast.data());
                for (int x = 0; x < width; ++x) plain[size_t(x / cell)] += ones[size_t(x)];
                EXPECT_EQ(fast, plain) << width << " cell " << cell;
            }
        }
    });
}

TEST(DifferenceKernels, FastSadMatchesThePlainOne)
{
    forEveryInstructionSet([](InstructionSet level) {
        const DifferenceKernels k = differenceKernels(level);
        for (int width : {8, 17, 48, 56, 64, 80, 360, 720, 1440, 1443}) {
            auto r = randomRows(2, width, unsigned(width) + 3);
            for (int cell : {1, 8, 16, 24, 32, 64})
                for (ByteSelection sel : {ByteSelection::All, ByteSelection::Even, ByteSelection::Odd}) {
                    // Prefilled with 5: sadRowCells, like the plain one, must accumulate per cell.
                    std::vector<uint64_t> fast(size_t(width / cell + 2), 5), plain(size_t(width / cell + 2), 5);
                    k.sadRowCells(r[0].data(), r[1].data(), width, cell, sel, fast.data());
                    sadRowCellsPlain(r[0].data(), r[1].data(), width, cell, sel, plain.data());
                    EXPECT_EQ(fast, plain) << width << " cell " << cell << " sel " << int(sel);
                    // Three noise and squared combinations cover the thresholded and the squared
                    // difference paths.
                    for (auto [noise, squared] : {std::pair{0, true}, std::pair{3, false}, std::pair{0, false}}) {
                        std::vector<uint64_t> f(fast.size(), 1), p(fast.size(), 1);
                        k.differenceRowCells(r[0].data(), r[1].data(), width, cell, sel, noise, squared, f.data());
                        differenceRowCellsPlain(r[0].data(), r[1].data(), width, cell, sel, noise, squared, p.data());
                        EXPECT_EQ(f, p) << width << " noise " << noise << " squared " << squared;
                    }
                }
        }
    });
}

TEST(RebuildKernels, PlainOnesMatchTheirFormulas)
{
    for (int width : {1, 15, 16, 33, 720}) {
        auto r = randomRows(5, width, unsigned(width) * 7);
        const uint8_t *a = r[0].data(), *b = r[1].data(), *c = r[2].data(), *d = r[3].data(), *e = r[4].data();
        std::vector<uint8_t> out(static_cast<size_t>(width));
        for (int t : {0, 3, 7, 40}) {
            // 0xFF where the centre row differs from either neighbour by more than t, else 0.
            motionRowPlain(c, b, d, out.data(), width, t);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(out[size_t(x)], (std::abs(c[x] - b[x]) > t || std::abs(c[x] - d[x]) > t) ? 0xFF : 0) << x;
            // 0xFF where c sits more than t above both neighbours or more than t below both.
            spikeRowPlain(b, c, d, out.data(), width, t);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(out[size_t(x)], (c[x] - std::max(b[x], d[x]) > t || std::min(b[x], d[x]) - c[x] > t) ? 0xFF : 0);
        }
        for (int rounding : {0, 2}) {
            // A 1-2-1 vertical blend; b=10, c=20, d=30 with rounding 2 gives (10+40+30+2)/4 = 20.
            blendRowPlain(b, c, d, out.data(), width, rounding);
            for (int x = 0; x < width; ++x) EXPECT_EQ(out[size_t(x)], (b[x] + 2 * c[x] + d[x] + rounding) / 4);
        }
        for (int rounding : {0, 1}) {
            averageRowPlain(b, d, out.data(), width, rounding);
            for (int x = 0; x < width; ++x) EXPECT_EQ(out[size_t(x)], (b[x] + d[x] + rounding) / 2);
        }
        // Four-tap cubic (9(b+d) - a - e + 8) / 16, clamped; a=e=255 with b=d=0 gives v=-502, so
        // 0.
        cubicRowPlain(a, b, d, e, out.data(), width);
        for (int x = 0; x < width; ++x) {
            int v = 9 * (b[x] + d[x]) - a[x] - e[x] + 8;
            EXPECT_EQ(out[size_t(x)], std::clamp(v < 0 ? -1 : v / 16, 0, 255)) << x;
        }
        auto mask = randomMask(width, 3);
        // kept starts as a copy of b; where the mask is set it keeps b, elsewhere it gets c.
        std::vector<uint8_t> kept(r[1]);
        keepUnmaskedPlain(c, mask.data(), kept.data(), width);
        for (int x = 0; x < width; ++x) EXPECT_EQ(kept[size_t(x)], mask[size_t(x)] ? b[x] : c[x]);
    }
}

TEST(RebuildKernels, FastVersionsMatchThePlainOnes)
{
    forEveryInstructionSet([](InstructionSet level) {
        const RebuildKernels k = rebuildKernels(level);
        // Widths around the 16- and 32-byte steps; rows sized exactly, so over-reads show.
        for (int width : {1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 720, 723}) {
            auto r = randomRows(5, width, unsigned(width) * 11);
            const uint8_t *a = r[0].data(), *b = r[1].data(), *c = r[2].data(), *d = r[3].data(), *e = r[4].data();
            auto same = [&](auto fast, auto plain, const char* what, int arg) {
                // Both outputs start as a copy of row 3, so kernels that keep some output bytes
                // (keepUnmasked, orRow) begin from identical data.
                std::vector<uint8_t> f(r[3]), p(r[3]); // kernels that keep bytes start from the same row
                fast(f.data());
                plain(p.data());
                EXPECT_EQ(f, p) << what << " width " << width << " argument " << arg;
            };
            // Thresholds below 0 and from 255 up test the saturating edges of the byte
            // comparisons.
            for (int t : {-3, 0, 1, 7, 40, 254, 255, 300}) {
                same([&](uint8_t* o) { k.motionRow(c, b, d, o, width, t); },
                     [&](uint8_t* o) { motionRowPlain(c, b, d, o, width, t); }, "motion", t);
                same([&](uint8_t* o) { k.spikeRow(b, c, d, o, width, t); },
                     [&](uint8_t* o) { spikeRowPlain(b, c, d, o, width, t); }, "spike", t);
            }
            for (int rounding : {0, 1, 2, 3, 5})
                same([&](uint8_t* o) { k.blendRow(b, c, d, o, width, rounding); },
                     [&](uint8_t* o) { blendRowPlain(b, c, d, o, width, rounding); }, "blend", rounding);
            for (int rounding : {0, 1, 2})
                same([&](uint8_t* o) { k.averageRow(b, d, o, width, rounding); },
                     [&](uint8_t* o) { averageRowPlain(b, d, o, width, rounding); }, "average", rounding);
            same([&](uint8_t* o) { k.cubicRow(a, b, d, e, o, width); },
                 [&](uint8_t* o) { cubicRowPlain(a, b, d, e, o, width); }, "cubic", 0);
            auto mask = randomMask(width, 5);
            same([&](uint8_t* o) { k.keepUnmasked(c, mask.data(), o, width); },
                 [&](uint8_t* o) { keepUnmaskedPlain(c, mask.data(), o, width); }, "keep", 0);
            same([&](uint8_t* o) { k.orRow(o, mask.data(), width); }, [&](uint8_t* o) { orRowPlain(o, mask.data(), width); },
                 "or", 0);
        }
    });
}

TEST(BlockSumKernels, FastVersionsMatchThePlainOnes)
{
    forEveryInstructionSet([](InstructionSet level) {
        const BlockSumRows fast = bestBlockSumRows(level);
        // Widths around the 8-, 16- and 32-byte steps; the last row ends the buffer, so over-reads show.
        for (int width : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 63, 64, 65, 720, 723})
            for (int step : {1, 2})
                for (int rows : {1, 3, 8}) {
                    // Five spare bytes per row make the pitch differ from the row width; the
                    // buffer ends at the last byte read, e.g. width 9, step 2, 3 rows gives pitch
                    // 23 and 2*23 + 16 + 1 = 63 bytes.
                    const int pitch = width * step + 5;
                    auto bytes = randomRows(1, (rows - 1) * pitch + (width - 1) * step + 1, unsigned(width * step + rows))[0];
                    // One sum per 8 columns, rounded up, so width 9 gives 2 blocks; all three
                    // vectors start at 7 and are summed onto.
                    const size_t blocks = size_t((width + 7) / 8);
                    std::vector<int32_t> f(blocks, 7), p(blocks, 7), direct(blocks, 7);
                    fast(bytes.data(), pitch, rows, width, step, f.data());
                    blockSumRowsPlain(bytes.data(), pitch, rows, width, step, p.data());
                    // The direct sum is a third reference, so a fault shared by both kernels still
                    // fails.
                    for (int r = 0; r < rows; ++r)
                        for (int x = 0; x < width; ++x) direct[size_t(x / 8)] += bytes[size_t(r * pitch + x * step)];
                    EXPECT_EQ(p, direct) << width << " step " << step << " rows " << rows;
                    EXPECT_EQ(f, p) << width << " step " << step << " rows " << rows;
                }
    });
}
