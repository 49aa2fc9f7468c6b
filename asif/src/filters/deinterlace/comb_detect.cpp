/*
 * Decides whether a frame is combed. planeCombed keeps three rolling rows of per-sample comb
 * flags. It counts the samples flagged in three consecutive rows into per-column boxes over bands
 * of boxRows rows, and it returns at the first box above minCount. isFrameCombed sets the box
 * widths and sample steps for each pixel layout and checks luma before chroma.
 */
#include "filters/deinterlace/comb_detect.h"

#include "core/video_info.h"
#include "filters/deinterlace/field_common.h"

#include <algorithm>
#include <vector>

namespace asif::deint {

namespace {

void markCombed(const PlaneRows& p, int y, int threshold, uint8_t* flags)
{
    const uint8_t* a = p.row(y - 1);
    const uint8_t* c = p.row(y);
    const uint8_t* b = p.row(y + 1);
    // The product is positive only when both neighbours lie on the same side of the sample: 10,
    // 200, 20 gives 190 * 180.
    for (int x = 0; x < p.width; ++x) flags[x] = (a[x] - c[x]) * (b[x] - c[x]) > threshold;
}

// Counts samples combed together with their vertical neighbours in boxes of
// `boxBytes` bytes by `boxRows` rows; `sampleStep` 2 counts only even bytes (YUY2 luma).
bool planeCombed(const PlaneRows& p, int threshold, int boxBytes, int boxRows, int sampleStep, int minCount)
{
    if (p.height < 3) return false;
    const int w = p.width;
    std::vector<uint8_t> rows(size_t(w) * 3, 0);
    uint8_t* above = rows.data();
    uint8_t* self = above + w;
    uint8_t* below = self + w;
    std::vector<int> boxes(size_t(w / boxBytes + 1), 0);
    // Row 0 and the last row never get flags, so edge rows count as uncombed.
    markCombed(p, 1, threshold, self);
    for (int y = 1; y < p.height - 1; ++y) {
        if (y + 1 < p.height - 1)
            markCombed(p, y + 1, threshold, below);
        else
            std::fill(below, below + w, uint8_t(0));
        for (int x = 0; x < w; x += sampleStep)
            if (above[x] && self[x] && below[x]) ++boxes[size_t(x / boxBytes)];
        // With boxRows 8 and 20 rows, counts are checked after rows 1..7, 8..15 and 16..18.
        if ((y + 1) % boxRows == 0 || y == p.height - 2) {
            if (std::any_of(boxes.begin(), boxes.end(), [&](int n) { return n > minCount; })) return true;
            std::fill(boxes.begin(), boxes.end(), 0);
        }
        std::swap(above, self);
        std::swap(self, below);
    }
    return false;
}

} // namespace

bool isFrameCombed(const Frame& frame, int threshold, bool chroma, int minCount, int boxWidth, int boxHeight)
{
    boxWidth = std::max(boxWidth, 1);
    boxHeight = std::max(boxHeight, 1);
    // Step 2 counts only the even (luma) bytes; step 1 counts every byte.
    if (frame.planeCount() == 1) // YUY2: two bytes per pixel
        return planeCombed(planeRows(frame, 0), threshold, 2 * boxWidth, boxHeight, chroma ? 1 : 2, minCount);
    if (planeCombed(planeRows(frame, 0), threshold, boxWidth, boxHeight, 1, minCount)) return true;
    if (!chroma) return false;
    return planeCombed(planeRows(frame, 1), threshold, boxWidth, boxHeight, 1, minCount) ||
           planeCombed(planeRows(frame, 2), threshold, boxWidth, boxHeight, 1, minCount);
}

} // namespace asif::deint
