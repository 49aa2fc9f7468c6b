/*
 * Rebuilds a combed woven picture plane by plane over one band of rows, so that several threads
 * can each fill their own band of the same output frame. Rows that are kept are copied from the
 * weave. Rebuilt rows come from the chosen kernel, and when both neighbouring frames are given, a
 * motion mask then puts the woven samples back wherever nothing moved.
 */
#include "filters/fieldmatch/tfm_postprocess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace asif {

namespace {
// Reflects a row index back into the picture while keeping its parity, so a tap beyond an edge
// still reads the same field: with 480 rows, -1 becomes 1 and 481 becomes 477.
int reflect(int y, int rows)
{
    if (y < 0) return -y;
    if (y >= rows) return 2 * (rows - 1) - y;
    return y;
}

} // namespace

void tfmDeinterlace(const RebuildKernels& k, const Weave& source, Frame& out, bool rebuildOddRows, TfmRebuild kind,
                    const Frame* previous, const Frame* next, int mthresh, int band, int bands)
{
    const Frame& ref = *source.top;
    const bool interleaved = ref.planeCount() == 1;
    const bool adaptive = previous && next;
    std::vector<uint8_t> motion, rowMotion;
    for (int i = 0; i < ref.planeCount(); ++i) {
        const int p = Frame::planeCode(i);
        const int bytes = ref.rowSize(p), rows = ref.height(p);
        auto row = [&](int y) { return source.row(p, reflect(y, rows)); };
        motion.assign(size_t(bytes), 0);
        rowMotion.assign(size_t(bytes), 0);
        // Samples whose neighbourhood (this row and the rows above and below) moved.
        auto findMotion = [&](int y) {
            std::fill(motion.begin(), motion.end(), uint8_t(0));
            // Neighbour rows are clamped here rather than reflected, so the first and last rows
            // are compared over two rows instead of three.
            for (int r = std::max(y - 1, 0); r <= std::min(y + 1, rows - 1); ++r) {
                k.motionRow(source.row(p, r), previous->read(p) + ptrdiff_t(r) * previous->pitch(p),
                          next->read(p) + ptrdiff_t(r) * next->pitch(p), rowMotion.data(), bytes, mthresh);
                k.orRow(motion.data(), rowMotion.data(), bytes);
            }
        };
        // The second and later planes are found in luma rows and halved, so chroma bands stay
        // aligned with the luma bands of the same thread.
        auto [firstRow, endRow] = bandRows(rows, i > 0 ? 1 : 0, band, bands);
        for (int y = firstRow; y < endRow; ++y) {
            uint8_t* dst = out.write(p) + ptrdiff_t(y) * out.pitch(p);
            const uint8_t* cur = row(y);
            // Blend filters every row; Cubic and Ela rewrite only the rows of the parity
            // rebuildOddRows selects, and the other field passes through unchanged.
            bool rebuilt = kind == TfmRebuild::Blend || ((y & 1) == 1) == rebuildOddRows;
            if (!rebuilt) {
                std::copy_n(cur, bytes, dst);
                continue;
            }
            const uint8_t *up = row(y - 1), *down = row(y + 1);
            switch (kind) {
            case TfmRebuild::Blend: k.blendRow(up, cur, down, dst, bytes, 2); break;
            case TfmRebuild::Cubic: k.cubicRow(row(y - 3), up, down, row(y + 3), dst, bytes); break;
            case TfmRebuild::Ela:
                for (int x = 0; x < bytes; ++x) {
                    // Same colour component one sample away (YUY2: luma every 2, chroma every 4 bytes).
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
                    // A diagonal pair is kept only if its average lies between the vertical
                    // neighbours (up 10 and down 30 allow 10 to 30); otherwise the vertical
                    // average is used, so a false edge cannot bring in a value outside both.
                    int lo = std::min(up[x], down[x]), hi = std::max(up[x], down[x]);
                    if (value < lo || value > hi) value = (up[x] + down[x] + 1) / 2;
                    dst[x] = uint8_t(value);
                }
                break;
            }
            // Rebuilt values survive only where the neighbourhood moved; everywhere else the woven
            // sample is restored.
            if (adaptive) {
                findMotion(y);
                k.keepUnmasked(cur, motion.data(), dst, bytes);
            }
        }
    }
}

} // namespace asif
