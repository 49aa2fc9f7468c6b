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
constexpr int kFitFloor3 = 6;
constexpr int kFitFloor5 = 18;
} // namespace

WeaveTester::WeaveTester(const VideoInfo& vi, const Options& options) : o_(options)
{
    cellWidth_ = o_.blockx / 2;
    cellHeight_ = o_.blocky / 2;
    cols_ = (vi.width + cellWidth_ - 1) / cellWidth_;
    rows_ = (vi.height + cellHeight_ - 1) / cellHeight_;
    for (const PlaneLayout& pl : planeLayouts(vi, o_.combChroma || o_.matchChroma)) {
        PlaneJob job;
        job.layout = pl;
        job.comb = !pl.isChroma || o_.combChroma;
        job.match = !pl.isChroma || o_.matchChroma;
        job.cellBytes = std::max(1, (cellWidth_ >> pl.xShift) << pl.bytesShift);
        job.combMask = byteMask(pl, o_.combChroma);
        for (uint8_t& m : job.combMask) m &= 1;
        job.matchMask = byteMask(pl, o_.matchChroma);
        if (o_.slow == 0)
            for (size_t x = 0; x < job.matchMask.size(); ++x)
                if (((x >> pl.bytesShift) & 1) != 0) job.matchMask[x] = 0;
        jobs_.push_back(std::move(job));
    }
}

WeaveTester::Result WeaveTester::test(const Weave& weave) const
{
    Result r;
    std::vector<uint32_t> cells(size_t(cols_) * size_t(rows_), 0);
    std::vector<uint16_t> columns;
    std::array<std::vector<uint8_t>, 3> masks; // rolling combed rows y-1, y, y+1
    std::vector<uint8_t> coherent;
    for (const PlaneJob& job : jobs_) {
        const PlaneLayout& pl = job.layout;
        const int p = pl.plane, rows = pl.rows, bytes = pl.rowBytes;
        auto row = [&](int y) { return weave.row(p, reflect(y, rows)); };
        const int cellRows = std::max(1, cellHeight_ >> pl.yShift);
        columns.assign(size_t(bytes), 0);
        coherent.assign(size_t(bytes), 0);
        for (auto& m : masks) m.assign(size_t(bytes), 0);
        int cellRow = -1;
        auto flush = [&] {
            if (cellRow < 0) return;
            uint32_t* dst = cells.data() + size_t(cellRow) * size_t(cols_);
            for (int cx = 0, x = 0; x < bytes; ++cx) {
                int end = std::min(x + job.cellBytes, bytes);
                uint32_t sum = 0;
                for (; x < end; ++x) sum += columns[size_t(x)];
                dst[std::min(cx, cols_ - 1)] += sum;
            }
            std::fill(columns.begin(), columns.end(), uint16_t(0));
        };
        // Counts row y once rows y - 1 and y + 1 are known.
        auto count = [&](int y) {
            const uint8_t* above = masks[size_t((y + 2) % 3)].data();
            const uint8_t* mid = masks[size_t(y % 3)].data();
            const uint8_t* below = masks[size_t((y + 1) % 3)].data();
            coherentRow(above, mid, below, job.combMask.data(), coherent.data(), bytes);
            int cr = std::min(y / cellRows, rows_ - 1);
            if (cr != cellRow) {
                flush();
                cellRow = cr;
            }
            addColumns(coherent.data(), columns.data(), bytes);
        };
        for (int y = 0; y < rows; ++y) {
            const uint8_t *a = row(y - 2), *b = row(y - 1), *c = row(y), *d = row(y + 1), *e = row(y + 2);
            if (job.match) {
                int lumaRow = y << pl.yShift;
                bool excluded = o_.y0 != o_.y1 && lumaRow >= o_.y0 && lumaRow <= o_.y1;
                if (!excluded)
                    r.deviation[size_t(y & 1)] += deviationRow(a, b, c, d, e, job.matchMask.data(), bytes, o_.slow < 2,
                                                               o_.slow < 2 ? kFitFloor3 : kFitFloor5);
            }
            if (job.comb) {
                combRow(a, b, c, d, e, masks[size_t(y % 3)].data(), bytes, o_.metric, o_.cthresh);
                if (y == 0) std::fill(masks[2].begin(), masks[2].end(), uint8_t(0)); // nothing above the first row
                if (y >= 1) count(y - 1);
            }
        }
        if (job.comb) {
            std::fill(masks[size_t(rows % 3)].begin(), masks[size_t(rows % 3)].end(), uint8_t(0)); // nothing below the last
            count(rows - 1);
            flush();
        }
    }
    uint32_t worst = 0;
    auto at = [&](int x, int y) { return x < cols_ && y < rows_ ? cells[size_t(y) * size_t(cols_) + size_t(x)] : 0u; };
    for (int y = 0; y < rows_; ++y)
        for (int x = 0; x < cols_; ++x) worst = std::max(worst, at(x, y) + at(x + 1, y) + at(x, y + 1) + at(x + 1, y + 1));
    r.mic = int(worst);
    return r;
}

} // namespace asif
