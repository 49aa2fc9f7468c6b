/*
 * Measures a weave's combing and field fit. The constructor plans one job per plane with its
 * column masks. testBand walks one band's rows with a rolling three-row window of comb masks,
 * adding to per-cell counts and per-field fit sums. merge adds bands together, and finish turns
 * the cell grid into MIC, the worst window of 2 x 2 cells.
 */
#include "filters/fieldmatch/weave_tester.h"

#include "filters/fieldmatch/field_kernels.h"

#include <algorithm>

namespace asif {

namespace {
// Row index reflected back into the picture, keeping its parity.
int reflect(int y, int rows)
{
    if (y < 0) return -y;
    if (y >= rows) return 2 * (rows - 1) - y;
    return y;
}

// Below this a fit difference is noise (3-tap and 5-tap scales).
constexpr int kFitFloor3 = 3;
constexpr int kFitFloor5 = 18;
} // namespace

WeaveTester::WeaveTester(const VideoInfo& vi, const Options& options) : o_(options)
{
    // Cells are half a block each way, so a window of 2 x 2 cells is one block and neighbouring
    // windows overlap by half; a width of 720 with blockx 16 gives 8-pixel cells and 90 columns,
    // with a partial cell rounded up.
    cellWidth_ = o_.blockx / 2;
    cellHeight_ = o_.blocky / 2;
    cols_ = (vi.width + cellWidth_ - 1) / cellWidth_;
    rows_ = (vi.height + cellHeight_ - 1) / cellHeight_;
    for (const PlaneLayout& pl : planeLayouts(vi, o_.combChroma || o_.matchChroma)) {
        PlaneJob job;
        job.layout = pl;
        job.comb = !pl.isChroma || o_.combChroma;
        job.match = !pl.isChroma || o_.matchChroma;
        // Cell width in this plane's bytes: 8 pixels are 4 bytes of YV12 chroma or 16 bytes of
        // YUY2, and never less than 1.
        job.cellBytes = std::max(1, (cellWidth_ >> pl.xShift) << pl.bytesShift);
        job.combMask = byteMask(pl, o_.combChroma);
        // Turning 0xFF into 1 lets the comb mask be summed directly as a count of combed samples.
        for (uint8_t& m : job.combMask) m &= 1;
        job.matchMask = byteMask(pl, o_.matchChroma);
        // With slow 0, every other pixel (both bytes of it in YUY2) is left out of the fit
        // measure.
        if (o_.slow == 0)
            for (size_t x = 0; x < job.matchMask.size(); ++x)
                if (((x >> pl.bytesShift) & 1) != 0) job.matchMask[x] = 0;
        jobs_.push_back(std::move(job));
    }
}

WeaveTester::Partial WeaveTester::testBand(const Weave& weave, int band, int bands, Fields fits) const
{
    Partial r;
    r.cells.assign(size_t(cols_) * size_t(rows_), 0);
    // Bands split at cell rows, so that each cell belongs to one band.
    const int lumaRows = jobs_.front().layout.rows;
    auto bandStart = [&](int k) {
        if (k >= bands) return lumaRows;
        // Example: 486 rows, 8-row cells and 2 bands give a band start of 243, rounded down to
        // 240.
        return (lumaRows * k / bands) / cellHeight_ * cellHeight_;
    };
    const int lumaFirst = bandStart(band), lumaEnd = bandStart(band + 1);
    std::array<std::vector<uint8_t>, 3> masks; // rolling combed rows y-1, y, y+1
    std::array<bool, 3> anyCombed{};
    for (const PlaneJob& job : jobs_) {
        const PlaneLayout& pl = job.layout;
        const int p = pl.plane, rows = pl.rows, bytes = pl.rowBytes;
        const int first = lumaFirst >> pl.yShift, end = lumaEnd >> pl.yShift;
        if (first >= end) continue;
        const uint8_t* topBase = weave.top->read(p);
        const uint8_t* bottomBase = weave.bottom->read(p);
        const ptrdiff_t topPitch = weave.top->pitch(p), bottomPitch = weave.bottom->pitch(p);
        auto row = [&](int y) {
            y = reflect(y, rows);
            return (y & 1) ? bottomBase + y * bottomPitch : topBase + y * topPitch;
        };
        const int cellRows = std::max(1, cellHeight_ >> pl.yShift);
        for (auto& m : masks) m.assign(size_t(bytes), 0);
        auto combAt = [&](int y) {
            // Row y uses ring slot (y + 3) % 3, so row -1 lands in slot 2 without a negative
            // index.
            uint8_t* out = masks[size_t((y + 3) % 3)].data();
            bool& any = anyCombed[size_t((y + 3) % 3)];
            if (y < 0 || y >= rows) {
                std::fill_n(out, bytes, uint8_t(0)); // nothing beyond the picture
                any = false;
            } else {
                any = kernels_.combRow(row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2), out, bytes, o_.metric, o_.cthresh);
            }
        };
        // Counts row y once rows y - 1 and y + 1 are known.
        auto count = [&](int y) {
            // If this row or either neighbour has no combed sample, no sample can pass the
            // three-row test, so the cell scan is skipped.
            if (!anyCombed[size_t(y % 3)] || !anyCombed[size_t((y + 2) % 3)] || !anyCombed[size_t((y + 1) % 3)]) return;
            const uint8_t* above = masks[size_t((y + 2) % 3)].data();
            const uint8_t* mid = masks[size_t(y % 3)].data();
            const uint8_t* below = masks[size_t((y + 1) % 3)].data();
            int cr = std::min(y / cellRows, rows_ - 1);
            kernels_.coherentCells(above, mid, below, job.combMask.data(), bytes, job.cellBytes,
                                   r.cells.data() + size_t(cr) * size_t(cols_));
        };
        // The row above the band is tested only to complete the first row's neighbourhood and is
        // never counted itself, so each row is counted by exactly one band.
        if (job.comb) combAt(first - 1);
        for (int y = first; y < end; ++y) {
            // The row's parity names its field, and the row's fit goes into that field's sums.
            if (job.match && fits[size_t(y & 1)]) {
                int lumaRow = y << pl.yShift;
                bool excluded = o_.y0 != o_.y1 && lumaRow >= o_.y0 && lumaRow <= o_.y1;
                if (!excluded) {
                    DeviationSums d = kernels_.deviationRow(row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2),
                                                            job.matchMask.data(), bytes, o_.slow < 2,
                                                            o_.slow < 2 ? kFitFloor3 : kFitFloor5);
                    r.deviation[size_t(y & 1)] += d.counted;
                    r.fineDeviation[size_t(y & 1)] += d.all;
                }
            }
            if (job.comb) {
                combAt(y);
                if (y > first) count(y - 1);
            }
        }
        if (job.comb) {
            // Row end completes the last row's neighbourhood; past the picture it is all zero.
            combAt(end);
            count(end - 1);
        }
    }
    return r;
}

void WeaveTester::merge(Partial& sum, const Partial& part)
{
    for (size_t i = 0; i < sum.cells.size(); ++i) sum.cells[i] += part.cells[i];
    sum.deviation[0] += part.deviation[0];
    sum.deviation[1] += part.deviation[1];
    sum.fineDeviation[0] += part.fineDeviation[0];
    sum.fineDeviation[1] += part.fineDeviation[1];
}

WeaveTester::Result WeaveTester::finish(const Partial& whole) const
{
    Result r;
    r.deviation = whole.deviation;
    r.fineDeviation = whole.fineDeviation;
    // Windows of 2 x 2 cells; cells beyond the picture count 0.
    uint32_t worst = 0;
    // The extra slot stays 0, so a window at the right edge counts its missing column as 0.
    // Example: cells [3, 0] over [1, 2] give pairs [4, 2, 0] and windows of 6 and 2, so MIC is 6.
    std::vector<uint32_t> pairs(size_t(cols_) + 1, 0); // a cell and the one below it
    for (int y = 0; y < rows_; ++y) {
        const uint32_t* cells = whole.cells.data() + size_t(y) * size_t(cols_);
        const uint32_t* below = y + 1 < rows_ ? cells + cols_ : nullptr;
        for (int x = 0; x < cols_; ++x) pairs[size_t(x)] = cells[x] + (below ? below[x] : 0u);
        for (int x = 0; x < cols_; ++x) worst = std::max(worst, pairs[size_t(x)] + pairs[size_t(x) + 1]);
    }
    r.mic = int(worst);
    return r;
}

} // namespace asif
