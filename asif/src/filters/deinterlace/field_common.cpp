/*
 * Shared helpers of the field deinterlacers: the format check, plane access as rows of bytes,
 * copying one field, and carrying a frame hint over.
 */
#include "filters/deinterlace/field_common.h"

#include "core/error.h"
#include <algorithm>
#include "core/video_info.h"
#include "filters/hints.h"

namespace asif::deint {

void requireYV12OrYUY2(const VideoInfo& vi, const std::string& name)
{
    if (!hasVideo(vi) || !(isYV12(vi) || isYUY2(vi))) throw AsifError(name + ": YV12 or YUY2 data only");
    // At height 4, YV12 chroma still has two rows, one per field.
    if (vi.height < 4) throw AsifError(name + ": height must be at least 4");
}

PlaneRows planeRows(const Frame& frame, int planeIndex)
{
    int p = Frame::planeCode(planeIndex);
    // Width is the plane's row size in bytes, so YUY2 rows are twice the pixel width.
    return {frame.read(p), frame.pitch(p), frame.rowSize(p), frame.height(p)};
}

MutablePlaneRows writableRows(Frame& frame, int planeIndex)
{
    int p = Frame::planeCode(planeIndex);
    return {frame.write(p), frame.pitch(p), frame.rowSize(p), frame.height(p)};
}

void copyField(const Frame& src, Frame& dst, bool top)
{
    for (int i = 0; i < src.planeCount(); ++i) {
        PlaneRows s = planeRows(src, i);
        MutablePlaneRows d = writableRows(dst, i);
        for (int y = top ? 0 : 1; y < s.height; y += 2)
            std::copy(s.data + ptrdiff_t(y) * s.pitch, s.data + ptrdiff_t(y) * s.pitch + s.width, d.row(y));
    }
}

void carryHint(const Frame& src, Frame& dst)
{
    // A Decomb hint wins over a TFM hint; only one of them is stamped.
    if (auto h = readHint(src, kDecombMagic))
        stampHint(dst, kDecombMagic, *h);
    else if (auto t = readHint(src, kTfmMagic))
        stampHint(dst, kTfmMagic, *t);
}

} // namespace asif::deint
