/*
 * Builds FlipVertical, FlipHorizontal and AddBorders. FlipClip copies rows in reverse order for
 * vertical flips and reverses the pixels within each row for horizontal ones. BordersClip enlarges
 * its output VideoInfo in the constructor, fills each new frame with the border colour, and then
 * copies the source picture into place. The registration checks keep YUV borders aligned to chroma
 * sampling.
 */
#include "filters/adjust/adjust.h"

#include "core/error.h"
#include "core/frame.h"

#include <cmath>
#include <cstring>

namespace asif {

namespace {

class FlipClip : public FilterClip {
public:
    FlipClip(ClipPtr child, bool vertical) : FilterClip(std::move(child)), vertical_(vertical) {}

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        for (int p : planesOf(vi_)) {
            const int width = in->rowSize(p), height = in->height(p);
            for (int y = 0; y < height; ++y) {
                // A vertical flip reads output row y from source row height - 1 - y.
                const uint8_t* s = in->read(p) + (vertical_ ? height - 1 - y : y) * in->pitch(p);
                uint8_t* d = out->write(p) + y * out->pitch(p);
                if (vertical_) std::memcpy(d, s, size_t(width));
                else mirrorRow(s, d, width);
            }
        }
        return out;
    }

private:
    // Pixels in reverse order; YUY2 pairs keep their chroma and swap their lumas.
    void mirrorRow(const uint8_t* s, uint8_t* d, int width) const
    {
        if (isYUY2(vi_)) {
            for (int x = 0; x + 3 < width; x += 4) {
                // For an 8-byte row, x = 0 takes bytes 4..7; the two lumas swap places so the
                // pixel order reverses.
                const uint8_t* from = s + (width - 4 - x);
                d[x] = from[2];
                d[x + 1] = from[1];
                d[x + 2] = from[0];
                d[x + 3] = from[3];
            }
            return;
        }
        const int bytes = isPlanar(vi_) ? 1 : bytesPerPixel(vi_);
        // Whole pixels are copied in reverse order: in a 6-byte RGB24 row, x = 0 takes bytes 3..5.
        for (int x = 0; x + bytes <= width; x += bytes) std::memcpy(d + x, s + (width - bytes - x), size_t(bytes));
    }

    bool vertical_;
};

// AddBorders: the picture moved right by `left` and down by `top` on a larger
// frame filled with `color` (0xRRGGBB; YUV from it by BT.601, studio range).
class BordersClip : public FilterClip {
public:
    BordersClip(ClipPtr child, int left, int top, int right, int bottom, int color)
        : FilterClip(std::move(child)), left_(left), top_(top)
    {
        // The output grows by the borders, and frames made by newFrame use this enlarged size.
        vi_.width += left + right;
        vi_.height += top + bottom;
        const double r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
        // BT.601 studio range: white 0xFFFFFF gives Y 235, and its U and V terms cancel to 128.
        fill_[0] = clampByte(int(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)));
        fill_[1] = clampByte(int(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)));
        fill_[2] = clampByte(int(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)));
        // RGB bytes are stored as B, G, R, and the colour's top byte fills RGB32's fourth byte.
        rgb_[0] = uint8_t(b);
        rgb_[1] = uint8_t(g);
        rgb_[2] = uint8_t(r);
        rgb_[3] = uint8_t((color >> 24) & 255);
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        const VideoInfo& src = child_->vi();
        for (int p : planesOf(vi_)) {
            const bool chromaPlane = p == PLANAR_U || p == PLANAR_V;
            const int shift = chromaPlane ? 1 : 0;
            const int width = out->rowSize(p), height = out->height(p);
            for (int y = 0; y < height; ++y) {
                uint8_t* d = out->write(p) + y * out->pitch(p);
                for (int x = 0; x < width; ++x) d[x] = fillByte(p, x);
            }
            // RGB rows are stored bottom-up: the top border is at the end of memory.
            const int firstRow = isRGB(vi_) ? vi_.height - top_ - src.height : top_ >> shift;
            // Chroma planes take half the left border, which is even for YUV; interleaved formats
            // offset by bytes.
            const int offset = isPlanar(vi_) ? left_ >> shift : left_ * bytesPerPixel(vi_);
            copyPlane(out->write(p) + firstRow * out->pitch(p) + offset, out->pitch(p), in->read(p), in->pitch(p),
                      in->rowSize(p), in->height(p));
        }
        return out;
    }

private:
    uint8_t fillByte(int plane, int x) const
    {
        if (plane == PLANAR_U) return fill_[1];
        if (plane == PLANAR_V) return fill_[2];
        if (isPlanar(vi_)) return fill_[0];
        // YUY2 even bytes take Y; byte 1 of each four takes U and byte 3 takes V.
        if (isYUY2(vi_)) return x % 2 == 0 ? fill_[0] : fill_[x % 4 == 1 ? 1 : 2];
        return rgb_[size_t(x % bytesPerPixel(vi_))];
    }

    int left_, top_;
    uint8_t fill_[3];
    uint8_t rgb_[4];
};

} // namespace

void registerPictureLayout(FunctionTable& table)
{
    table.add("FlipVertical", "c", [](const Args& a, Environment&) -> Value {
        requireKnownFormat(a.clip(0)->vi(), "FlipVertical");
        return Value(ClipPtr(std::make_shared<FlipClip>(a.clip(0), true)));
    });
    table.add("FlipHorizontal", "c", [](const Args& a, Environment&) -> Value {
        requireKnownFormat(a.clip(0)->vi(), "FlipHorizontal");
        return Value(ClipPtr(std::make_shared<FlipClip>(a.clip(0), false)));
    });
    table.add("AddBorders", "ciiii[color]i", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        const VideoInfo& vi = c->vi();
        requireKnownFormat(vi, "AddBorders");
        const int left = a[1].asInt(), top = a[2].asInt(), right = a[3].asInt(), bottom = a[4].asInt();
        if (left < 0 || top < 0 || right < 0 || bottom < 0) fail("AddBorders: the borders must be 0 or more");
        // YUY2 pairs and YV12 chroma share one chroma sample per two pixels across, so left and
        // right must be even.
        if ((isYV12(vi) || isYUY2(vi)) && ((left | right) & 1)) fail("AddBorders: YUV borders left and right must be even");
        if (isYV12(vi) && ((top | bottom) & 1)) fail("AddBorders: YV12 borders top and bottom must be even");
        return Value(ClipPtr(std::make_shared<BordersClip>(c, left, top, right, bottom, a.getInt("color", 0))));
    });
}

} // namespace asif
