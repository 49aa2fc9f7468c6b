#include "core/instruction_set.h"
#include "filters/decimate/difference_kernels.h"
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/rebuild_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace asif;

namespace {
// Rows of random bytes: some noisy, some smooth with combing teeth, so that every branch is taken.
std::vector<std::vector<uint8_t>> randomRows(int count, int width, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> rows(size_t(count), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int r = 0; r < count; ++r)
        for (int x = 0; x < width; ++x) {
            int base = (x / 37) % 2 ? 60 + (r % 2) * 90 : 128;
            int v = (x / 53) % 3 == 0 ? int(rng() % 256) : base + int(rng() % 9) - 4;
            rows[size_t(r)][size_t(x)] = uint8_t(std::clamp(v, 0, 255));
        }
    return rows;
}

std::vector<uint8_t> randomMask(int width, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> m(static_cast<size_t>(width));
    for (auto& v : m) v = (rng() % 3) ? 0xFF : 0;
    return m;
}
} // namespace

TEST(FieldKernels, FastVersionsMatchThePlainOnes)
{
    struct RestoreLevel {
        ~RestoreLevel() { capInstructionSet(InstructionSet::AVX2); }
    } restore;
    for (InstructionSet level : {InstructionSet::AVX2, InstructionSet::SSE2, InstructionSet::Plain}) {
    capInstructionSet(level);
    SCOPED_TRACE("instruction set " + std::to_string(int(level)));
    const FieldKernels k = fieldKernels();
    for (int width : {1, 15, 16, 33, 47, 64, 720, 723}) {
        auto r = randomRows(5, width, unsigned(width));
        auto mask = randomMask(width, 7);
        for (int nt2 : {-1, 0, 20, 200}) {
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
        for (int cell : {1, 8, 12, 16, 24}) {
            std::vector<uint8_t> ones(static_cast<size_t>(width));
            for (int x = 0; x < width; ++x) ones[size_t(x)] = r[0][size_t(x)] & 1;
            std::vector<uint32_t> fast(size_t(width / cell + 2), 1), plain(size_t(width / cell + 2), 1);
            k.coherentCells(ones.data(), ones.data(), ones.data(), ones.data(), width, cell, fast.data());
            for (int x = 0; x < width; ++x) plain[size_t(x / cell)] += ones[size_t(x)];
            EXPECT_EQ(fast, plain) << width << " cell " << cell;
        }
    }
    }
}

TEST(DifferenceKernels, FastSadMatchesThePlainOne)
{
    struct RestoreLevel {
        ~RestoreLevel() { capInstructionSet(InstructionSet::AVX2); }
    } restore;
    for (InstructionSet level : {InstructionSet::AVX2, InstructionSet::SSE2, InstructionSet::Plain}) {
        capInstructionSet(level);
        const DifferenceKernels k = differenceKernels();
        for (int width : {8, 17, 64, 720, 1440, 1443}) {
            auto r = randomRows(2, width, unsigned(width) + 3);
            for (int cell : {1, 8, 16, 24, 32, 64})
                for (ByteSelection sel : {ByteSelection::All, ByteSelection::Even, ByteSelection::Odd}) {
                    std::vector<uint64_t> fast(size_t(width / cell + 2), 5), plain(size_t(width / cell + 2), 5);
                    k.sadRowCells(r[0].data(), r[1].data(), width, cell, sel, fast.data());
                    sadRowCellsPlain(r[0].data(), r[1].data(), width, cell, sel, plain.data());
                    EXPECT_EQ(fast, plain) << int(level) << " " << width << " cell " << cell << " sel " << int(sel);
                    for (auto [noise, squared] : {std::pair{0, true}, std::pair{3, false}, std::pair{0, false}}) {
                        std::vector<uint64_t> f(fast.size(), 1), p(fast.size(), 1);
                        k.differenceRowCells(r[0].data(), r[1].data(), width, cell, sel, noise, squared, f.data());
                        differenceRowCellsPlain(r[0].data(), r[1].data(), width, cell, sel, noise, squared, p.data());
                        EXPECT_EQ(f, p) << int(level) << " " << width << " noise " << noise << " squared " << squared;
                    }
                }
        }
    }
}

TEST(RebuildKernels, MatchTheirFormulas)
{
    for (int width : {1, 15, 16, 33, 720}) {
        auto r = randomRows(5, width, unsigned(width) * 7);
        const uint8_t *a = r[0].data(), *b = r[1].data(), *c = r[2].data(), *d = r[3].data(), *e = r[4].data();
        std::vector<uint8_t> out(static_cast<size_t>(width));
        for (int t : {0, 3, 7, 40}) {
            motionRow(c, b, d, out.data(), width, t);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(out[size_t(x)], (std::abs(c[x] - b[x]) > t || std::abs(c[x] - d[x]) > t) ? 0xFF : 0) << x;
            spikeRow(b, c, d, out.data(), width, t);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(out[size_t(x)], (c[x] - std::max(b[x], d[x]) > t || std::min(b[x], d[x]) - c[x] > t) ? 0xFF : 0);
        }
        for (int rounding : {0, 2}) {
            blendRow(b, c, d, out.data(), width, rounding);
            for (int x = 0; x < width; ++x) EXPECT_EQ(out[size_t(x)], (b[x] + 2 * c[x] + d[x] + rounding) / 4);
        }
        for (int rounding : {0, 1}) {
            averageRow(b, d, out.data(), width, rounding);
            for (int x = 0; x < width; ++x) EXPECT_EQ(out[size_t(x)], (b[x] + d[x] + rounding) / 2);
        }
        cubicRow(a, b, d, e, out.data(), width);
        for (int x = 0; x < width; ++x) {
            int v = 9 * (b[x] + d[x]) - a[x] - e[x] + 8;
            EXPECT_EQ(out[size_t(x)], std::clamp(v < 0 ? -1 : v / 16, 0, 255)) << x;
        }
        auto mask = randomMask(width, 3);
        std::vector<uint8_t> kept(r[1]);
        keepUnmasked(c, mask.data(), kept.data(), width);
        for (int x = 0; x < width; ++x) EXPECT_EQ(kept[size_t(x)], mask[size_t(x)] ? b[x] : c[x]);
    }
}
