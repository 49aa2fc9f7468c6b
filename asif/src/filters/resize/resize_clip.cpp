/*
 * Validates a resize request and builds a clip that scales each frame in up to two separable
 * passes. resizeClip resolves the source area and builds a Pass per direction with makePass, which
 * holds a luma program and, for subsampled formats, a half-size chroma program. It returns the
 * input clip unchanged when neither pass is needed. For each frame, ResizedClip runs the
 * horizontal pass into an intermediate frame at the new width and the source height, then the
 * vertical pass into the final frame. The programs and the column kernel chosen at construction
 * are read-only and shared by every frame.
 */
#include "filters/resize/resize_clip.h"
#include "core/error.h"
#include "filters/resize/resample_passes.h"
#include "filters/resize/resampling_program.h"

namespace asif {

namespace {

// One direction of one plane (or of the chroma of an interleaved format).
struct Pass {
    // False when the direction neither scales nor crops; its programs then stay empty.
    bool active = false;
    ResamplingProgram luma, chroma; // chroma: YUY2 and YV12 only
};

class ResizedClip : public FilterClip {
public:
    // Only the width and height of the child's video info change; the column kernel is chosen
    // once, here, from the instruction set level.
    ResizedClip(ClipPtr child, int width, int height, Pass horizontal, Pass vertical, InstructionSet level)
        : FilterClip(std::move(child)), horizontal_(std::move(horizontal)), vertical_(std::move(vertical)),
          columnRow_(bestColumnRow(level))
    {
        vi_.width = width;
        vi_.height = height;
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr src = child_->getFrame(n);
        // When only the vertical pass runs, mid is the source frame itself, which that pass only
        // reads.
        FramePtr mid = src;
        if (horizontal_.active) {
            mid = newFrame(vi_.width, src->height(), vi_.pixel_type);
            resizeHorizontally(*src, *mid);
        }
        if (!vertical_.active) return mid;
        FramePtr out = newFrame(vi_);
        resizeVertically(*mid, *out);
        return out;
    }

private:
    void resizeHorizontally(const Frame& src, Frame& dst) const
    {
        const int rows = src.height();
        // Each YV12 plane is resampled with its own program, and the two chroma planes use the
        // half-size one.
        if (isYV12(vi_)) {
            for (int i = 0; i < 3; ++i) {
                int p = Frame::planeCode(i);
                resampleRows(i == 0 ? horizontal_.luma : horizontal_.chroma, src.read(p), src.pitch(p), dst.write(p),
                             dst.pitch(p), src.height(p), {0, 1});
            }
        } else if (isYUY2(vi_)) {
            // YUY2 stores Y U Y V: luma at every second byte, U at bytes 1, 5, 9… and V at 3, 7,
            // 11…, so each chroma component has half as many samples per row as luma.
            resampleRows(horizontal_.luma, src.read(), src.pitch(), dst.write(), dst.pitch(), rows, {0, 2});
            resampleRows(horizontal_.chroma, src.read(), src.pitch(), dst.write(), dst.pitch(), rows, {1, 4});
            resampleRows(horizontal_.chroma, src.read(), src.pitch(), dst.write(), dst.pitch(), rows, {3, 4});
        } else {
            // RGB channels are interleaved with stride bpp, and all of them use the luma program.
            const int bpp = bytesPerPixel(vi_);
            for (int c = 0; c < bpp; ++c)
                resampleRows(horizontal_.luma, src.read(), src.pitch(), dst.write(), dst.pitch(), rows, {c, bpp});
        }
    }

    void resizeVertically(const Frame& src, Frame& dst) const
    {
        if (isYV12(vi_)) {
            for (int i = 0; i < 3; ++i) {
                int p = Frame::planeCode(i);
                resampleColumns(columnRow_, i == 0 ? vertical_.luma : vertical_.chroma, src.read(p), src.pitch(p),
                                src.height(p), dst.write(p), dst.pitch(p), dst.rowSize(p), false);
            }
            return;
        }
        // Interleaved formats are resized vertically as whole byte rows; RGB is flagged bottom-up
        // so that picture rows map as resampleColumns expects.
        resampleColumns(columnRow_, vertical_.luma, src.read(), src.pitch(), src.height(), dst.write(), dst.pitch(),
                        dst.rowSize(), isRGB(vi_));
    }

    Pass horizontal_, vertical_;
    ColumnRow columnRow_;
};

Pass makePass(const ResamplingKernel& kernel, int srcSize, double start, double size, int outSize, bool subsampled)
{
    Pass pass;
    // The pass is an identity only with the same size, no offset and a crop that covers the whole
    // source.
    pass.active = !(outSize == srcSize && start == 0.0 && size == srcSize);
    if (!pass.active) return pass;
    pass.luma = makeResamplingProgram(kernel, srcSize, start, size, outSize);
    // Chroma programs halve every span: srcSize 720, start 3 and size 700 become 360, 1.5 and 350.
    if (subsampled) pass.chroma = makeResamplingProgram(kernel, srcSize / 2, start / 2, size / 2, outSize / 2);
    return pass;
}

} // namespace

ClipPtr resizeClip(const std::string& function, ClipPtr clip, int width, int height, const ResamplingKernel& kernel,
                   const SourceArea& area, InstructionSet level)
{
    const VideoInfo& vi = clip->vi();
    if (!hasVideo(vi)) throw AsifError(function + ": the clip has no video");
    if (width <= 0 || height <= 0) throw AsifError(function + ": the target width and height must be greater than 0");
    // Chroma covers pixel pairs, so odd target widths are refused for YUY2 and YV12; only YV12
    // also needs even heights.
    if ((isYV12(vi) || isYUY2(vi)) && (width & 1))
        throw AsifError(function + ": the target width must be even for YUY2 and YV12");
    if (isYV12(vi) && (height & 1)) throw AsifError(function + ": the target height must be even for YV12");
    if (!isYV12(vi) && !isYUY2(vi) && !isRGB32(vi) && !isRGB24(vi))
        throw AsifError(function + ": unsupported pixel type");

    double cropWidth = area.width.value_or(vi.width), cropHeight = area.height.value_or(vi.height);
    // A non-positive width is a margin: source width 720, left 8 and width -8 give 720 - 8 - 8 =
    // 704.
    if (cropWidth <= 0) cropWidth = vi.width - area.left + cropWidth;
    if (cropHeight <= 0) cropHeight = vi.height - area.top + cropHeight;
    if (cropWidth <= 0 || cropHeight <= 0) throw AsifError(function + ": the source area is empty");

    // Horizontal chroma programs exist for both YUY2 and YV12, vertical ones only for YV12, whose
    // chroma rows are halved too.
    Pass horizontal = makePass(kernel, vi.width, area.left, cropWidth, width, isYV12(vi) || isYUY2(vi));
    Pass vertical = makePass(kernel, vi.height, area.top, cropHeight, height, isYV12(vi));
    if (!horizontal.active && !vertical.active) return clip;
    return std::make_shared<ResizedClip>(std::move(clip), width, height, std::move(horizontal), std::move(vertical),
                                         level);
}

} // namespace asif
