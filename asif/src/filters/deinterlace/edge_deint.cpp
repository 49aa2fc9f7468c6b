/*
 * Intra-field deinterlacing clip: each output frame copies one field of a source frame and
 * rebuilds the other field's rows by edge-directed interpolation from the source's kept rows. At
 * double rate, output n maps to source n / 2 and the kept field alternates.
 */
#include "filters/deinterlace/edge_deint.h"

#include "core/error.h"
#include "core/video_info.h"
#include "filters/deinterlace/edge_interpolator.h"
#include "filters/deinterlace/field_common.h"

namespace asif::deint {

EdgeDeintClip::EdgeDeintClip(ClipPtr child, EdgeDeintOptions options)
    : FilterClip(std::move(child)), opt_(std::move(options))
{
    requireYV12OrYUY2(vi_, opt_.name);
    if (opt_.doubleRate) {
        vi_.num_frames *= 2;
        setFrameRate(vi_, vi_.fps_numerator * 2, vi_.fps_denominator);
    }
}

void rebuildEdgeDirected(const Frame& src, Frame& out, bool keepTop, int radius, int aa)
{
    const bool yuy2 = src.planeCount() == 1;
    forEachRebuiltRow(src, keepTop, [&](int plane, int y) {
        PlaneRows s = planeRows(src, plane);
        MutablePlaneRows o = writableRows(out, plane);
        // Rows y-3 and y+3 that fall past the plane edge are reflected into the same field by
        // PlaneRows::row.
        edgeDirectedRow(o.row(y), s.row(y - 3), s.row(y - 1), s.row(y + 1), s.row(y + 3), s.width, yuy2, radius, aa);
    });
}

FramePtr EdgeDeintClip::frame(int n)
{
    int source = opt_.doubleRate ? n / 2 : n;
    bool keepTop;
    if (opt_.doubleRate) {
        bool topFirst = opt_.firstField == -1 ? child_->getParity(source) : opt_.firstField == 1;
        // For example, bottom first and n 5: the source is 2, and the odd n keeps the top field.
        keepTop = (n % 2 == 0) == topFirst;
    } else {
        keepTop = opt_.field == -1 ? child_->getParity(source) : opt_.field == 1;
    }
    FramePtr src = child_->getFrame(source);
    FramePtr out = newFrame(vi_);
    copyField(*src, *out, keepTop);
    rebuildEdgeDirected(*src, *out, keepTop, opt_.radius, opt_.aa);
    return out;
}

} // namespace asif::deint
