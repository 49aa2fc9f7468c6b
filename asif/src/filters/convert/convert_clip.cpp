/*
 * Wraps a clip in a filter that converts each frame between YV12, YUY2, RGB32 and RGB24.
 * convertClip checks the request first: the clip must have video, the matrix must be known, the
 * input type supported and the sizes fit the target. It returns the clip unchanged when the type
 * already matches. ConvertedClip takes the row kernels once, at construction. For each frame it
 * fetches the source, takes an output frame from its pool and sends both to the routine for that
 * pair of types.
 */
#include "filters/convert/convert_clip.h"
#include "core/error.h"
#include "filters/convert/color_matrix.h"
#include "filters/convert/pixel_conversion.h"
#include "filters/source/frame_pool.h"

namespace asif {

namespace {

class ConvertedClip : public FilterClip {
public:
    ConvertedClip(ClipPtr child, int32_t pixelType, const ColorMatrix& matrix, bool interlaced, InstructionSet level)
        : FilterClip(std::move(child)), matrix_(matrix), interlaced_(interlaced), kernels_(conversionKernels(level))
    {
        // Only the pixel type changes; width, height and audio stay as the child's.
        vi_.pixel_type = pixelType;
        // The pool is created after the pixel type is set, so its frames have the target layout.
        pool_ = FramePool::create(vi_);
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = pool_->get();
        const VideoInfo& from = child_->vi();
        if (isYV12(from)) {
            if (isYUY2(vi_)) convertYV12ToYUY2(*in, *out, interlaced_, kernels_);
            else convertYV12ToRGB(*in, *out, interlaced_, matrix_, kernels_);
        } else if (isYUY2(from)) {
            if (isYV12(vi_)) convertYUY2ToYV12(*in, *out, interlaced_, kernels_);
            else convertYUY2ToRGB(*in, *out, matrix_, kernels_);
        } else {
            if (isYV12(vi_)) convertRGBToYV12(*in, *out, interlaced_, matrix_, kernels_);
            else if (isYUY2(vi_)) convertRGBToYUY2(*in, *out, matrix_, kernels_);
            else convertRGBToRGB(*in, *out);
        }
        return out;
    }

private:
    ColorMatrix matrix_;
    bool interlaced_;
    ConversionKernels kernels_;
    std::shared_ptr<FramePool> pool_; // every output row is written
};

bool samePixelType(const VideoInfo& vi, int32_t pixelType)
{
    switch (pixelType) {
    case CS_YV12: return isYV12(vi);
    case CS_YUY2: return isYUY2(vi);
    case CS_BGR32: return isRGB32(vi);
    // Any other requested type is treated as CS_BGR24.
    default: return isRGB24(vi);
    }
}

} // namespace

ClipPtr convertClip(const std::string& function, ClipPtr clip, int32_t pixelType, const std::string& matrix,
                    bool interlaced, InstructionSet level)
{
    const VideoInfo& vi = clip->vi();
    if (!hasVideo(vi)) throw AsifError(function + ": the clip has no video");
    ColorMatrix m{};
    if (!colorMatrixFromName(matrix, m))
        throw AsifError(function + ": invalid matrix \"" + matrix + "\" (use Rec601, Rec709, PC.601 or PC.709)");
    // The matrix is checked before this shortcut, so a bad name fails even when nothing would be
    // converted.
    if (samePixelType(vi, pixelType)) return clip;
    if (!isYV12(vi) && !isYUY2(vi) && !isRGB32(vi) && !isRGB24(vi))
        throw AsifError(function + ": unsupported input pixel type");
    const bool toSubsampled = pixelType == CS_YV12 || pixelType == CS_YUY2;
    // Chroma pairs two pixels across, so a width of 721 is rejected for either subsampled target.
    if (toSubsampled && (vi.width & 1)) throw AsifError(function + ": the width must be even for YUY2 and YV12");
    if (pixelType == CS_YV12 && (vi.height & 1)) throw AsifError(function + ": the height must be even for YV12");
    const bool yv12Involved = isYV12(vi) || pixelType == CS_YV12;
    // Each field of an interlaced YV12 frame needs whole chroma rows: a height of 480 passes and
    // 482 fails.
    if (interlaced && yv12Involved && (vi.height % 4) != 0)
        throw AsifError(function + ": interlaced YV12 needs a height divisible by 4");
    // Interlacing matters only when YV12 is on one side; conversions between YUY2 and RGB ignore
    // it.
    return std::make_shared<ConvertedClip>(std::move(clip), pixelType, m, interlaced && yv12Involved, level);
}

} // namespace asif
