#include "filters/fieldmatch/tfm_postprocess.h"

#include <algorithm>
#include <cstdlib>

namespace asif {

namespace {
int reflect(int y, int rows)
{
    if (y < 0) return -y;
    if (y >= rows) return 2 * (rows - 1) - y;
    return y;
}

uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
} // namespace

void tfmDeinterlace(const Weave& source, Frame& out, bool rebuildOddRows, TfmRebuild kind, const Frame* previous,
                    const Frame* next, int mthresh, int band, int bands)
{
    const Frame& ref = *source.top;
    const bool interleaved = ref.planeCount() == 1;
    const bool adaptive = previous && next;
    for (int i = 0; i < ref.planeCount(); ++i) {
        const int p = Frame::planeCode(i);
        const int bytes = ref.rowSize(p), rows = ref.height(p);
        auto row = [&](int y) { return source.row(p, reflect(y, rows)); };
        auto moving = [&](int x, int y) {
            if (!adaptive) return true;
            for (int r = std::max(y - 1, 0); r <= std::min(y + 1, rows - 1); ++r) {
                int v = source.row(p, r)[x];
                int a = previous->read(p)[ptrdiff_t(r) * previous->pitch(p) + x];
                int b = next->read(p)[ptrdiff_t(r) * next->pitch(p) + x];
                if (std::abs(v - a) > mthresh || std::abs(v - b) > mthresh) return true;
            }
            return false;
        };
        auto [firstRow, endRow] = bandRows(rows, i > 0 ? 1 : 0, band, bands);
        for (int y = firstRow; y < endRow; ++y) {
            uint8_t* dst = out.write(p) + ptrdiff_t(y) * out.pitch(p);
            const uint8_t* cur = row(y);
            bool rebuilt = kind == TfmRebuild::Blend || ((y & 1) == 1) == rebuildOddRows;
            if (!rebuilt) {
                std::copy_n(cur, bytes, dst);
                continue;
            }
            const uint8_t *up = row(y - 1), *down = row(y + 1), *up3 = row(y - 3), *down3 = row(y + 3);
            for (int x = 0; x < bytes; ++x) {
                if (!moving(x, y)) {
                    dst[x] = cur[x];
                    continue;
                }
                switch (kind) {
                case TfmRebuild::Blend: dst[x] = uint8_t((up[x] + 2 * cur[x] + down[x] + 2) / 4); break;
                case TfmRebuild::Cubic:
                    dst[x] = clampByte((9 * (up[x] + down[x]) - up3[x] - down3[x] + 8) / 16);
                    break;
                case TfmRebuild::Ela: {
                    // Same colour component one and two samples away (YUY2: luma every 2, chroma every 4 bytes).
                    int step = interleaved ? ((x & 1) ? 4 : 2) : 1;
                    int best = std::abs(up[x] - down[x]), value = (up[x] + down[x] + 1) / 2;
                    for (int dir : {-1, 1}) {
                        int xu = x + dir * step, xd = x - dir * step;
                        if (xu < 0 || xd < 0 || xu >= bytes || xd >= bytes) continue;
                        int diff = std::abs(up[xu] - down[xd]);
                        if (diff < best) {
                            best = diff;
                            value = (up[xu] + down[xd] + 1) / 2;
                        }
                    }
                    int lo = std::min(up[x], down[x]), hi = std::max(up[x], down[x]);
                    if (value < lo || value > hi) value = (up[x] + down[x] + 1) / 2;
                    dst[x] = uint8_t(value);
                    break;
                }
                }
            }
        }
    }
}

} // namespace asif
