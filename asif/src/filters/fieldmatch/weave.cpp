/*
 * Builds woven pictures, splits planes into thread bands and describes how the field filters walk
 * each plane. weaveFrame and weaveRows copy rows through Weave::row. bandRows divides rows so that
 * luma and chroma bands line up, and planeLayouts with byteMask tell the measurers which bytes are
 * luma and which are chroma.
 */
#include "filters/fieldmatch/weave.h"

#include <algorithm>

namespace asif {

FramePtr weaveFrame(const Weave& weave)
{
    // When both fields come from one frame, the woven picture is that frame, so it is copied
    // whole.
    if (weave.top == weave.bottom) return copyFrame(*weave.top);
    const Frame& t = *weave.top;
    auto out = newFrame(t.width(), t.height(), t.pixelType());
    for (int i = 0; i < t.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        int bytes = t.rowSize(p);
        for (int y = 0; y < t.height(p); ++y)
            std::copy_n(weave.row(p, y), bytes, out->write(p) + ptrdiff_t(y) * out->pitch(p));
    }
    return out;
}

std::pair<int, int> bandRows(int rows, int yShift, int band, int bands)
{
    const int lumaRows = rows << yShift;
    // Example: 486 luma rows in 2 bands split at 243, rounded down to 240, so a 243-row chroma
    // plane (yShift 1) splits at 120. The last band always ends at the full count.
    auto start = [&](int k) { return k >= bands ? lumaRows : (lumaRows * k / bands) / 4 * 4; };
    return {start(band) >> yShift, start(band + 1) >> yShift};
}

void weaveRows(const Weave& weave, Frame& out, int band, int bands)
{
    const Frame& t = *weave.top;
    for (int i = 0; i < t.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        int bytes = t.rowSize(p);
        auto [first, end] = bandRows(t.height(p), i > 0 ? 1 : 0, band, bands);
        for (int y = first; y < end; ++y)
            std::copy_n(weave.row(p, y), bytes, out.write(p) + ptrdiff_t(y) * out.pitch(p));
    }
}

std::vector<PlaneLayout> planeLayouts(const VideoInfo& vi, bool withChroma)
{
    std::vector<PlaneLayout> planes;
    if (isYV12(vi)) {
        planes.push_back({PLANAR_Y, vi.width, vi.height, 0, 0, 0, false, false});
        if (withChroma) {
            planes.push_back({PLANAR_U, vi.width / 2, vi.height / 2, 1, 1, 0, true, false});
            planes.push_back({PLANAR_V, vi.width / 2, vi.height / 2, 1, 1, 0, true, false});
        }
    } else {
        // Any format that is not YV12 is laid out as YUY2: one plane twice the width in bytes.
        planes.push_back({0, vi.width * 2, vi.height, 0, 0, 1, false, true});
    }
    return planes;
}

std::vector<uint8_t> byteMask(const PlaneLayout& layout, bool withChroma)
{
    std::vector<uint8_t> mask(size_t(layout.rowBytes), 0xFF);
    if (layout.interleaved && !withChroma)
        for (size_t x = 1; x < mask.size(); x += 2) mask[x] = 0;
    return mask;
}

} // namespace asif
