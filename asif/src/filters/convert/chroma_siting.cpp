/*
 * Computes the vertical filters that resample chroma between 4:2:0 and 4:2:2, for progressive and
 * for interlaced frames, and applies them to a row. Each VerticalTaps names up to four source rows
 * with integer weights adding to 1 << shift. applyVerticalTaps passes rows of adjacent samples to
 * the chosen row kernel and filters interleaved samples itself.
 */
#include "filters/convert/chroma_siting.h"

#include <algorithm>

namespace asif {

VerticalTaps upsampleTaps(int row, int chromaRows, bool interlaced)
{
    // Two taps in eighths (shift 3).
    VerticalTaps t{2, {0, 0, 0, 0}, {0, 0, 0, 0}, 3};
    if (!interlaced) {
        // Chroma k sits at luma position 2k + 1/2.
        int k = row >> 1;
        // Each row weights its own chroma row 6 and a neighbour 2: the row above for even rows,
        // the row below for odd ones, clamped at the edges. Row 5 gives (6*c2 + 2*c3 + 4) >> 3.
        int other = std::clamp((row & 1) ? k + 1 : k - 1, 0, chromaRows - 1);
        t.rows[0] = k, t.weights[0] = 6;
        t.rows[1] = other, t.weights[1] = 2;
        return t;
    }
    // Field chroma j sits at field luma position 2j + 1/4 (top) or 2j + 3/4 (bottom).
    static const int nearOffset[4] = {0, 1, 0, 1};
    static const int farOffset[4] = {-2, -1, 2, 3};
    static const int nearWeight[4] = {7, 5, 5, 7};
    // Every four frame rows share two chroma rows, one per field. Row 6 has group 2 and position
    // 2, so near is row 2 with weight 5 and far is row 4 with weight 3.
    int group = (row >> 2) * 2;
    int near = std::min(group + nearOffset[row & 3], chromaRows - 1);
    int far = group + farOffset[row & 3];
    // Past the top or bottom, both taps read the near row, so the result is that row unchanged.
    if (far < 0 || far >= chromaRows) far = near;
    t.rows[0] = near, t.weights[0] = nearWeight[row & 3];
    t.rows[1] = far, t.weights[1] = 8 - nearWeight[row & 3];
    return t;
}

VerticalTaps downsampleTaps(int chromaRow, int rows, bool interlaced)
{
    // Four taps in eighths: [1 3 3 1] over rows 2c-1..2c+2.
    VerticalTaps t{4, {0, 0, 0, 0}, {0, 0, 0, 0}, 3};
    if (!interlaced) {
        static const int w[4] = {1, 3, 3, 1};
        for (int i = 0; i < 4; ++i) {
            // Edges are clamped: chroma row 0 reads rows 0, 0, 1 and 2.
            t.rows[i] = std::clamp(2 * chromaRow - 1 + i, 0, rows - 1);
            t.weights[i] = w[i];
        }
        return t;
    }
    // A tent around the field siting, over four rows of the same field.
    static const int top[4] = {3, 7, 5, 1}, bottom[4] = {1, 5, 7, 3};
    int field = chromaRow & 1, j = chromaRow >> 1;
    // Number of rows in this field: 8 frame rows give 4 for either field.
    int fieldRows = (rows - field + 1) / 2;
    // The field weights add to 16, so the shift is 4.
    t.shift = 4;
    for (int i = 0; i < 4; ++i) {
        int fieldRow = std::clamp(2 * j - 1 + i, 0, fieldRows - 1);
        // Field row back to frame row: field 1, row 2 is frame row 5.
        t.rows[i] = 2 * fieldRow + field;
        t.weights[i] = field ? bottom[i] : top[i];
    }
    return t;
}

void applyVerticalTaps(const VerticalTaps& taps, const uint8_t* base, ptrdiff_t pitch, int step, int count,
                       uint8_t* out, VerticalTapsRow row)
{
    const uint8_t* rows[4];
    for (int i = 0; i < taps.count; ++i) rows[i] = base + taps.rows[i] * pitch;
    if (step == 1) {
        row(rows, taps.weights, taps.count, taps.shift, count, out);
        return;
    }
    // Interleaved sources (YUY2 chroma).
    const int round = 1 << (taps.shift - 1);
    for (int i = 0; i < count; ++i) {
        int sum = 0;
        // Sample i of a tap row is i * step bytes in: step 4 with base + 1 or + 3 picks the U or V
        // bytes of YUY2.
        for (int t = 0; t < taps.count; ++t) sum += rows[t][i * step] * taps.weights[t];
        out[i] = uint8_t((sum + round) >> taps.shift);
    }
}

} // namespace asif
