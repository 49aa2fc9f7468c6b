/*
 * Plain per-row kernels for field matching: a telecide deviation with comb counting, a comb mask,
 * a row deviation, and per-cell counts of coherent mask samples. fieldKernels() groups them as the
 * fallback set and picks the SSE2 or AVX2 set for the given level.
 */
#include "filters/fieldmatch/field_kernels.h"

#include "core/instruction_set.h"
#include "filters/fieldmatch/field_kernels_simd.h"

#include <algorithm>

namespace asif {

namespace {
inline int absInt(int v) { return v < 0 ? -v : v; }
// Comb teeth: both rows of the other field lie more than 4 above, or both
// more than 4 below, their kept-field neighbours.
inline int combedSample(int t0, int b1, int t2, int b3, int t4)
{
    // Each of the other field's rows must clear both of its neighbours by more than 4, in the same
    // direction.
    bool up = b1 > std::max(t0, t2) + 4 && b3 > std::max(t2, t4) + 4;
    bool down = b1 < std::min(t0, t2) - 4 && b3 < std::min(t2, t4) - 4;
    return (up || down) ? 1 : 0;
}
} // namespace

DeviationSums telecideSampleRowPlain(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                               const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width, int twiceNt)
{
    DeviationSums sum;
    for (int x = 0; x < width; ++x) {
        if (!mask[x]) continue;
        // Both fields' rows are weighted to a total of 6, so a flat area gives 0: 2 * 300 - 3 *
        // 200 when every sample is 100.
        int d = absInt(2 * (t0[x] + t2[x] + t4[x]) - 3 * (b1[x] + b3[x]));
        sum.all += d;
        if (d > twiceNt) sum.counted += d;
        // combCount is optional; a null pointer skips the comb count, and each combed sample adds
        // 2.
        if (combCount) combCount[x] += uint16_t(2 * combedSample(t0[x], b1[x], t2[x], b3[x], t4[x]));
    }
    return sum;
}

bool combRowPlain(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                  uint8_t* out, int width, int metric, int cthresh)
{
    bool any = false;
    for (int x = 0; x < width; ++x) {
        // A negative cthresh marks every sample as combed.
        if (cthresh < 0) {
            out[x] = 1;
            any = true;
            continue;
        }
        int d1 = c[x] - b[x], d2 = c[x] - d[x];
        bool combed;
        if (metric == 0) {
            // Metric 0 needs c to differ from both b and d by more than cthresh in one direction,
            // and a five-tap response above 6 * cthresh.
            bool same = (d1 > cthresh && d2 > cthresh) || (d1 < -cthresh && d2 < -cthresh);
            combed = same && absInt(a[x] + 4 * c[x] + e[x] - 3 * (b[x] + d[x])) > 6 * cthresh;
        } else {
            // The product is positive only when c lies above or below both neighbours: with b = d
            // = 100, c = 120 and cthresh 10, 400 > 100 counts as combed.
            combed = (b[x] - c[x]) * (d[x] - c[x]) > cthresh * cthresh;
        }
        out[x] = combed ? 1 : 0;
        any = any || combed;
    }
    return any;
}

DeviationSums deviationRowPlain(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                          const uint8_t* e, const uint8_t* mask, int width, bool threeTap, int floor)
{
    DeviationSums sum;
    for (int x = 0; x < width; ++x) {
        if (!mask[x]) continue;
        // The three-tap form measures how far c is from the rounded mean of b and d.
        int v = threeTap ? absInt(c[x] - (b[x] + d[x] + 1) / 2) : absInt(a[x] + 4 * c[x] + e[x] - 3 * (b[x] + d[x]));
        sum.all += v;
        if (v > floor) sum.counted += v;
    }
    return sum;
}

void coherentCellsPlain(const uint8_t* above, const uint8_t* mid, const uint8_t* below, const uint8_t* mask,
                        int width, int cellBytes, uint32_t* cells)
{
    // For 0/1 masks, this adds 1 to the sample's cell wherever all four bytes are set.
    for (int x = 0; x < width; ++x) cells[x / cellBytes] += uint32_t(mid[x] & above[x] & below[x] & mask[x]);
}

FieldKernels fieldKernels(InstructionSet level)
{
    // The plain set is used when no faster set applies.
    const FieldKernels plain{telecideSampleRowPlain, combRowPlain, deviationRowPlain, coherentCellsPlain};
    return chooseKernels(level, plain, sse2FieldKernels(), avx2FieldKernels());
}

} // namespace asif
