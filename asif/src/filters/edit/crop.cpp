#include "core/error.h"
#include "core/options.h"
#include "filters/edit/edit.h"

namespace asif {

namespace {

class CropClip : public FilterClip {
public:
    CropClip(ClipPtr child, int left, int top, int width, int height) : FilterClip(std::move(child)), left_(left), top_(top)
    {
        vi_.width = width;
        vi_.height = height;
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        const VideoInfo& src = child_->vi();
        if (isYV12(vi_)) {
            for (int i = 0; i < 3; ++i) {
                int p = Frame::planeCode(i);
                int shift = i == 0 ? 0 : 1;
                const uint8_t* from = in->read(p) + ptrdiff_t(top_ >> shift) * in->pitch(p) + (left_ >> shift);
                copyPlane(out->write(p), out->pitch(p), from, in->pitch(p), out->rowSize(p), out->height(p));
            }
        } else {
            // RGB rows are stored bottom-up: the picture's top row is the last memory row.
            int firstRow = isRGB(vi_) ? src.height - top_ - vi_.height : top_;
            const uint8_t* from = in->read(0) + ptrdiff_t(firstRow) * in->pitch(0) + left_ * bytesPerPixel(vi_);
            copyPlane(out->write(0), out->pitch(0), from, in->pitch(0), out->rowSize(0), out->height(0));
        }
        return out;
    }

private:
    int left_, top_;
};

} // namespace

namespace {

// Crop has no settings; "align" is accepted and ignored, as the cropped
// picture is always in an aligned frame: a new one it is copied into, or the
// frame of the stacked part it is.
struct CropSettings {};

const OptionTable<CropSettings>& cropOptions()
{
    static const OptionTable<CropSettings> table = {Option<CropSettings>::ignored("align", 'b')};
    return table;
}

} // namespace

void registerCrop(FunctionTable& table)
{
    // Crop(left, top, width, height): width/height <= 0 are margins from the right/bottom edge.
    table.add("Crop", "ciiii", optionInfos(cropOptions()), [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        const VideoInfo& vi = c->vi();
        int left = a[1].asInt(), top = a[2].asInt();
        int64_t width = a[3].asInt(), height = a[4].asInt();
        if (left < 0 || top < 0) fail("Crop: Top and Left must be more than 0");
        if (width <= 0) width = int64_t(vi.width) - left + width;
        if (height <= 0) height = int64_t(vi.height) - top + height;
        if (width <= 0) fail("Crop: Destination width is 0 or less.");
        if (height <= 0) fail("Crop: Destination height is 0 or less.");
        if (left + width > vi.width || top + height > vi.height)
            fail("Crop: you cannot use crop to enlarge or 'shift' a clip");
        if (isYUY2(vi) || isYV12(vi)) {
            if (left & 1) fail("Crop: YUV images can only be cropped by even numbers (left side).");
            if (width & 1) fail("Crop: YUV images can only be cropped by even numbers (right side).");
        }
        if (isYV12(vi)) {
            if (top & 1) fail("Crop: YV12 images can only be cropped by even numbers (top).");
            if (height & 1) fail("Crop: YV12 images can only be cropped by even numbers (bottom).");
        }
        if (left == 0 && top == 0 && width == vi.width && height == vi.height) return Value(c);
        if (left == 0 && width == vi.width)
            if (ClipPtr part = stackedPart(c, top, int(height))) return Value(part);
        return Value(ClipPtr(std::make_shared<CropClip>(c, left, top, int(width), int(height))));
    });
}

} // namespace asif
