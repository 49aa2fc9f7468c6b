/*
 * Describes the byte layout of the supported formats for the adjust filters: the planes of a
 * frame, what each row byte holds, and the distance to the same component of the next pixel. Also
 * checks formats and fails with the filter's name.
 */
#include "filters/adjust/adjust.h"

#include "core/error.h"
#include "core/frame.h"

namespace asif {

std::vector<int> planesOf(const VideoInfo& vi)
{
    if (isPlanar(vi)) return {PLANAR_Y, PLANAR_U, PLANAR_V};
    return {0};
}

Component componentAt(const VideoInfo& vi, int plane, int x)
{
    if (isPlanar(vi)) return plane == PLANAR_Y ? Component::Luma : Component::Chroma;
    // YUY2 rows run Y U Y V, so even bytes are luma.
    if (isYUY2(vi)) return x % 2 == 0 ? Component::Luma : Component::Chroma;
    if (isRGB32(vi) && x % 4 == 3) return Component::Alpha;
    return Component::Colour;
}

int componentStep(const VideoInfo& vi, int plane, int x)
{
    if (isPlanar(vi)) return 1;
    // In YUY2, luma repeats every 2 bytes and U or V every 4, so the U at byte 1 is followed by
    // the next U at byte 5.
    if (isYUY2(vi)) return x % 2 == 0 ? 2 : 4;
    (void)plane;
    return bytesPerPixel(vi);
}

void requireKnownFormat(const VideoInfo& vi, const char* filter)
{
    if (!isYV12(vi) && !isYUY2(vi) && !isRGB32(vi) && !isRGB24(vi))
        fail(std::string(filter) + ": YV12, YUY2, RGB32 or RGB24 data only");
}

void requireYUV(const VideoInfo& vi, const char* filter)
{
    if (!isYV12(vi) && !isYUY2(vi)) fail(std::string(filter) + ": YV12 and YUY2 data only");
}

} // namespace asif
