/*
 * Builds the Blur/Sharpen, Levels, ColorYUV and Tweak script functions. Levels and ColorYUV
 * compute 256-entry tables once at creation and give them to LutClip, which maps each byte through
 * the table of its component. Blur and Sharpen share BlurClip, with Sharpen negating the amounts.
 * Tweak has its own clip because its hue rotation mixes U and V together. Argument checks fail
 * before any clip is made.
 */
#include "filters/adjust/adjust.h"

#include "core/error.h"
#include "core/frame.h"

#include <array>
#include <cmath>

namespace asif {

namespace {

using Lut = std::array<uint8_t, 256>;

Lut identity()
{
    Lut l;
    for (int i = 0; i < 256; ++i) l[size_t(i)] = uint8_t(i);
    return l;
}

// Called only for chroma bytes: the V plane when planar, or byte 3 of each Y U Y V group in YUY2.
bool isVByte(const VideoInfo& vi, int plane, int x) { return isPlanar(vi) ? plane == PLANAR_V : x % 4 == 3; }

// Each byte through the table of its component: luma, U, V, or an RGB colour.
class LutClip : public FilterClip {
public:
    LutClip(ClipPtr child, Lut luma, Lut u, Lut v, Lut colour)
        : FilterClip(std::move(child)), luma_(luma), u_(u), v_(v), colour_(colour)
    {
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        for (int p : planesOf(vi_)) {
            const int width = in->rowSize(p), height = in->height(p);
            for (int y = 0; y < height; ++y) {
                const uint8_t* s = in->read(p) + y * in->pitch(p);
                uint8_t* d = out->write(p) + y * out->pitch(p);
                for (int x = 0; x < width; ++x) {
                    switch (componentAt(vi_, p, x)) {
                    case Component::Luma: d[x] = luma_[s[x]]; break;
                    case Component::Chroma: d[x] = (isVByte(vi_, p, x) ? v_ : u_)[s[x]]; break;
                    case Component::Colour: d[x] = colour_[s[x]]; break;
                    // Alpha bytes of RGB32 are copied unchanged.
                    case Component::Alpha: d[x] = s[x]; break;
                    }
                }
            }
        }
        return out;
    }

private:
    Lut luma_, u_, v_, colour_;
};

// A separable 3-tap kernel: each pixel keeps 1 - 2w and takes w from each
// neighbour of the same component (edges repeat). w = amount / 4.74, so that
// an amount of 1.58 averages three pixels evenly; negative amounts sharpen.
class BlurClip : public FilterClip {
public:
    // Weights are in 12-bit fixed point: 1.58 / 4.74 = 1/3 gives 1365, leaving 4096 - 2730 = 1366
    // for the centre, about a third each.
    BlurClip(ClipPtr child, double amountH, double amountV)
        : FilterClip(std::move(child)), weightH_(int(std::lround(amountH / 4.74 * 4096))),
          weightV_(int(std::lround(amountV / 4.74 * 4096)))
    {
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        for (int p : planesOf(vi_)) {
            const int width = in->rowSize(p), height = in->height(p);
            // One int per byte of the plane holds the horizontally filtered value scaled by 4096.
            std::vector<int> rows(size_t(width) * size_t(height));
            // Horizontal pass into 12-bit fixed point, vertical pass back to bytes.
            for (int y = 0; y < height; ++y) {
                const uint8_t* s = in->read(p) + y * in->pitch(p);
                int* r = rows.data() + size_t(y) * size_t(width);
                for (int x = 0; x < width; ++x) {
                    // Alpha bytes get no horizontal mixing, only the 4096 scale that the vertical
                    // pass expects.
                    if (componentAt(vi_, p, x) == Component::Alpha) {
                        r[x] = s[x] * 4096;
                        continue;
                    }
                    const int step = componentStep(vi_, p, x);
                    // Neighbours are the same component, so YUY2 U mixes with U four bytes away;
                    // at the edges the centre byte stands in for a missing neighbour.
                    const int left = x - step >= 0 ? s[x - step] : s[x];
                    const int right = x + step < width ? s[x + step] : s[x];
                    // With a negative weight (Sharpen), the centre gets more than 4096 and the
                    // neighbours subtract, so values can leave the 0..255 range until the final
                    // clamp.
                    r[x] = s[x] * (4096 - 2 * weightH_) + (left + right) * weightH_;
                }
            }
            for (int y = 0; y < height; ++y) {
                const int* r = rows.data() + size_t(y) * size_t(width);
                const int* up = y > 0 ? r - width : r;
                const int* down = y + 1 < height ? r + width : r;
                uint8_t* d = out->write(p) + y * out->pitch(p);
                for (int x = 0; x < width; ++x) {
                    // Two 4096 scales make 2^24; 64-bit math keeps the products of scaled values
                    // and weights from overflowing int.
                    const int64_t sum = int64_t(r[x]) * (4096 - 2 * weightV_) + int64_t(up[x] + down[x]) * weightV_;
                    // Adding 2^23 rounds the shift by 24, and clampByte catches sharpening
                    // overshoot.
                    d[x] = clampByte(int((sum + (int64_t(1) << 23)) >> 24));
                }
            }
        }
        return out;
    }

private:
    int weightH_, weightV_;
};

Value blur(const Args& a, double sign, const char* name)
{
    const ClipPtr& c = a.clip(0);
    requireKnownFormat(c->vi(), name);
    const double h = a[1].asFloat();
    // The vertical amount defaults to the horizontal one.
    const double v = a.defined(2) ? a[2].asFloat() : h;
    for (double amount : {h, v})
        if (amount < -1.0 - 1e-6 || amount > 1.58 + 1e-6) fail(std::string(name) + ": the amounts must be from -1.0 to 1.58");
    return Value(ClipPtr(std::make_shared<BlurClip>(c, sign * h, sign * v)));
}

// Levels: the input range input_low..input_high maps to output_low..output_high
// through gamma. With coring, YUV luma is first stretched from 16..235 to
// 0..255 and back after; chroma is scaled around 128 by the same ratio.
Value levels(const Args& a)
{
    const ClipPtr& c = a.clip(0);
    const VideoInfo& vi = c->vi();
    requireKnownFormat(vi, "Levels");
    const int inLow = a[1].asInt(), inHigh = a[3].asInt(), outLow = a[4].asInt(), outHigh = a[5].asInt();
    const double gamma = a[2].asFloat();
    const bool coring = a.getBool("coring", true);
    if (gamma <= 0) fail("Levels: gamma must be more than 0");
    if (inHigh == inLow) fail("Levels: input_low and input_high must differ");
    auto map = [&](int value) {
        double p = std::clamp(double(value - inLow) / (inHigh - inLow), 0.0, 1.0);
        // Gamma 1 mapping 0..255 to 16..235 sends 128 to 128 / 255 * 219 + 16 = 125.9, stored as
        // 126.
        return std::pow(p, 1.0 / gamma) * (outHigh - outLow) + outLow;
    };
    Lut luma, chroma, colour;
    for (int i = 0; i < 256; ++i) {
        colour[size_t(i)] = clampByte(int(std::lround(map(i))));
        if (coring) {
            // Coring clamps i to 16..235 and stretches it to full range: 235 becomes 255, 16
            // becomes 0, and 126 becomes 128.
            const int full = int(std::lround((std::clamp(i, 16, 235) - 16) * 255.0 / 219.0));
            // The result is squeezed back into 16..235, so with an identity mapping full 255
            // returns to 235.
            luma[size_t(i)] = clampByte(int(std::lround(map(full) * 219.0 / 255.0 + 16)));
        } else {
            luma[size_t(i)] = colour[size_t(i)];
        }
        // Chroma is scaled by the output span over the input span: 0..255 to 16..235 gives
        // 219/255, so 240 becomes 112 * 0.859 + 128 = 224.
        const double ratio = double(outHigh - outLow) / (inHigh - inLow);
        chroma[size_t(i)] = clampByte(int(std::lround((i - 128) * ratio + 128)));
    }
    // U and V share the chroma table; the colour table serves RGB bytes.
    return Value(ClipPtr(std::make_shared<LutClip>(c, luma, chroma, chroma, colour)));
}

// ColorYUV basics: per channel gain (scales from 0, 256 = double), offset
// (added) and contrast (scales around 128); luma also brightness-like off_y.
Value colorYUV(const Args& a)
{
    const ClipPtr& c = a.clip(0);
    requireYUV(c->vi(), "ColorYUV");
    auto table = [&](const char* gain, const char* off, const char* cont) {
        const double g = a.getFloat(gain, 0), o = a.getFloat(off, 0), k = a.getFloat(cont, 0);
        Lut l;
        for (int i = 0; i < 256; ++i) {
            // Gain scales from 0, contrast scales around 128, and the offset is added last: i =
            // 100 with cont 256 gives (100 - 128) * 2 + 128 = 72.
            double v = i * (256 + g) / 256;
            v = (v - 128) * (256 + k) / 256 + 128 + o;
            l[size_t(i)] = clampByte(int(std::lround(v)));
        }
        return l;
    };
    // requireYUV rules out RGB, so no byte reaches the colour table and identity is enough there.
    return Value(ClipPtr(std::make_shared<LutClip>(c, table("gain_y", "off_y", "cont_y"), table("gain_u", "off_u", "cont_u"),
                                                   table("gain_v", "off_v", "cont_v"), identity())));
}

// Tweak: luma (y - 16) * cont + bright + 16; chroma rotated by hue degrees
// and scaled by sat around 128. Coring keeps 16..235 / 16..240.
class TweakClip : public FilterClip {
public:
    TweakClip(ClipPtr child, double hue, double sat, double bright, double cont, bool coring)
        : FilterClip(std::move(child)), coring_(coring)
    {
        // Hue in degrees becomes radians; cos and sin are pre-scaled by sat and 4096.
        const double angle = hue * 3.14159265358979323846 / 180;
        cos_ = int(std::lround(std::cos(angle) * sat * 4096));
        sin_ = int(std::lround(std::sin(angle) * sat * 4096));
        for (int i = 0; i < 256; ++i) {
            // cont 1.2 and bright 10 map 100 to 84 * 1.2 + 10 + 16 = 126.8, stored as 127.
            const int v = int(std::lround((i - 16) * cont + bright + 16));
            luma_[size_t(i)] = coring ? uint8_t(std::clamp(v, 16, 235)) : clampByte(v);
        }
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr in = child_->getFrame(n);
        FramePtr out = newFrame(vi_);
        auto mix = [&](int u, int v, uint8_t& outU, uint8_t& outV) {
            const int du = u - 128, dv = v - 128;
            // Rotates (U, V) around 128: hue 0 and sat 1 give cos_ 4096 and sin_ 0, so U passes
            // through; hue 90 makes U take V's offset and V take minus U's.
            const int nu = ((du * cos_ + dv * sin_ + 2048) >> 12) + 128;
            const int nv = ((dv * cos_ - du * sin_ + 2048) >> 12) + 128;
            outU = coring_ ? uint8_t(std::clamp(nu, 16, 240)) : clampByte(nu);
            outV = coring_ ? uint8_t(std::clamp(nv, 16, 240)) : clampByte(nv);
        };
        if (isYV12(vi_)) {
            for (int y = 0; y < in->height(PLANAR_Y); ++y) {
                const uint8_t* s = in->read(PLANAR_Y) + y * in->pitch(PLANAR_Y);
                uint8_t* d = out->write(PLANAR_Y) + y * out->pitch(PLANAR_Y);
                for (int x = 0; x < in->rowSize(PLANAR_Y); ++x) d[x] = luma_[s[x]];
            }
            for (int y = 0; y < in->height(PLANAR_U); ++y) {
                const uint8_t* u = in->read(PLANAR_U) + y * in->pitch(PLANAR_U);
                const uint8_t* v = in->read(PLANAR_V) + y * in->pitch(PLANAR_V);
                uint8_t* du = out->write(PLANAR_U) + y * out->pitch(PLANAR_U);
                uint8_t* dv = out->write(PLANAR_V) + y * out->pitch(PLANAR_V);
                // The YV12 U and V planes have the same size, so each pair at the same position is
                // rotated together.
                for (int x = 0; x < in->rowSize(PLANAR_U); ++x) mix(u[x], v[x], du[x], dv[x]);
            }
        } else {
            for (int y = 0; y < in->height(0); ++y) {
                const uint8_t* s = in->read(0) + y * in->pitch(0);
                uint8_t* d = out->write(0) + y * out->pitch(0);
                // Each 4-byte YUY2 group Y U Y V has two lumas through the table and one U/V pair
                // rotated.
                for (int x = 0; x + 3 < in->rowSize(0); x += 4) {
                    d[x] = luma_[s[x]];
                    d[x + 2] = luma_[s[x + 2]];
                    mix(s[x + 1], s[x + 3], d[x + 1], d[x + 3]);
                }
            }
        }
        return out;
    }

private:
    Lut luma_;
    // These identity defaults are replaced in the constructor.
    int cos_ = 4096, sin_ = 0;
    bool coring_;
};

} // namespace

void registerPictureAdjustments(FunctionTable& table)
{
    table.add("Blur", "cf[amountV]f[MMX]b", [](const Args& a, Environment&) { return blur(a, 1, "Blur"); });
    table.add("Sharpen", "cf[amountV]f[MMX]b", [](const Args& a, Environment&) { return blur(a, -1, "Sharpen"); });
    table.add("Levels", "cifiii[coring]b", [](const Args& a, Environment&) { return levels(a); });
    table.add("ColorYUV",
              "c[gain_y]f[off_y]f[gamma_y]f[cont_y]f[gain_u]f[off_u]f[gamma_u]f[cont_u]f[gain_v]f[off_v]f[gamma_v]f"
              "[cont_v]f",
              [](const Args& a, Environment&) {
                  // The gamma arguments are accepted, but any nonzero value fails.
                  for (const char* g : {"gamma_y", "gamma_u", "gamma_v"})
                      if (a.getFloat(g, 0) != 0) fail("ColorYUV: gamma is not supported");
                  return colorYUV(a);
              });
    table.add("Tweak", "c[hue]f[sat]f[bright]f[cont]f[coring]b", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        requireYUV(c->vi(), "Tweak");
        const double sat = a.getFloat("sat", 1), cont = a.getFloat("cont", 1);
        if (sat < 0 || sat > 10) fail("Tweak: sat must be from 0 to 10");
        if (cont < 0 || cont > 10) fail("Tweak: cont must be from 0 to 10");
        return Value(ClipPtr(std::make_shared<TweakClip>(c, a.getFloat("hue", 0), sat, a.getFloat("bright", 0), cont,
                                                         a.getBool("coring", true))));
    });
}

} // namespace asif
