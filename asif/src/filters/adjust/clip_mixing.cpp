/*
 * Builds the clip-mixing script functions: per-byte weighted merges of two clips, a blended
 * overlay with an optional mask, temporal softening across neighbouring frames, and ApplyRange.
 * Each FilterClip subclass makes its output in frame(n) by reading child_ and its other clips at
 * the same frame number. The registered functions check their arguments and fail before any clip
 * is built. ApplyRange makes no clip class of its own; it calls Trim and AlignedSplice through the
 * environment to splice the filtered range into the source.
 */
#include "filters/adjust/adjust.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/frame.h"

#include <cmath>
#include <cstdlib>

namespace asif {

namespace {

bool sameFormat(const VideoInfo& a, const VideoInfo& b)
{
    // Frame counts are not compared here; ApplyRange checks length separately.
    return a.width == b.width && a.height == b.height && a.pixel_type == b.pixel_type;
}

// Merge, MergeLuma, MergeChroma: each byte of the chosen components becomes
// (1 - weight) * first + weight * second.
class MergeClip : public FilterClip {
public:
    enum Parts { All, Luma, Chroma };
    // The weight is stored in 16.16 fixed point, so 0.5 becomes 32768 and 1.0 becomes 65536.
    MergeClip(ClipPtr child, ClipPtr other, double weight, Parts parts)
        : FilterClip(std::move(child)), other_(std::move(other)), weight_(int(std::lround(weight * 65536))), parts_(parts)
    {
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr a = child_->getFrame(n), b = other_->getFrame(n);
        FramePtr out = newFrame(vi_);
        // Planar formats give Y, U and V planes; interleaved formats give a single plane 0, where
        // componentAt sorts the bytes into luma and chroma.
        for (int p : planesOf(vi_)) {
            for (int y = 0; y < a->height(p); ++y) {
                const uint8_t* s = a->read(p) + y * a->pitch(p);
                const uint8_t* t = b->read(p) + y * b->pitch(p);
                uint8_t* d = out->write(p) + y * out->pitch(p);
                for (int x = 0; x < a->rowSize(p); ++x) {
                    const Component c = componentAt(vi_, p, x);
                    // With All, every byte is mixed, including RGB colour and alpha bytes; Luma
                    // and Chroma select by componentAt, which reports those kinds only for YUV
                    // formats.
                    const bool mixed = parts_ == All || (parts_ == Luma ? c == Component::Luma : c == Component::Chroma);
                    // Rounded fixed-point blend: with weight_ 32768, s 100 and t 200, (3276800 +
                    // 6553600 + 32768) >> 16 gives 150.
                    d[x] = mixed ? uint8_t((s[x] * (65536 - weight_) + t[x] * weight_ + 32768) >> 16) : s[x];
                }
            }
        }
        return out;
    }

private:
    ClipPtr other_;
    int weight_;
    Parts parts_;
};

Value merge(const Args& a, MergeClip::Parts parts, double defaultWeight, const char* name)
{
    const ClipPtr& c = a.clip(0);
    const ClipPtr& other = a.clip(1);
    // The luma and chroma variants need YUV, because in RGB no byte is reported as Luma or Chroma
    // and nothing would be mixed.
    if (parts == MergeClip::All) requireKnownFormat(c->vi(), name);
    else requireYUV(c->vi(), name);
    if (!sameFormat(c->vi(), other->vi())) fail(std::string(name) + ": the clips must have the same size and colour format");
    // The default weight applies only when the third argument is omitted.
    const double weight = a.defined(2) ? a[2].asFloat() : defaultWeight;
    if (weight < 0 || weight > 1) fail(std::string(name) + ": weight must be from 0.0 to 1.0");
    return Value(ClipPtr(std::make_shared<MergeClip>(c, other, weight, parts)));
}

// Overlay (mode "blend"): the overlay clip's picture placed at x, y on the
// base, mixed by opacity and, when given, by the mask clip's luma (255 = all).
class OverlayClip : public FilterClip {
public:
    // Opacity is kept in 1/256 units, so 1.0 becomes 256, and 256 * 255 = 65280 is the
    // full-strength alpha that the blend divides by.
    OverlayClip(ClipPtr base, ClipPtr over, ClipPtr mask, int x, int y, double opacity)
        : FilterClip(std::move(base)), over_(std::move(over)), mask_(std::move(mask)), x_(x), y_(y),
          opacity_(int(std::lround(opacity * 256)))
    {
    }

protected:
    FramePtr frame(int n) override
    {
        // Starts from a copy of the base, so pixels outside the overlay keep the base picture.
        FramePtr out = copyFrame(*child_->getFrame(n));
        FramePtr over = over_->getFrame(n);
        FramePtr mask = mask_ ? mask_->getFrame(n) : nullptr;
        for (int p : planesOf(vi_)) {
            // YV12 chroma planes are half size in both directions, so the position is halved
            // there; registration requires even x and y, so the halving is exact.
            const int shift = p == PLANAR_Y ? 0 : 1;
            const int ox = x_ >> shift, oy = y_ >> shift;
            for (int y = 0; y < over->height(p); ++y) {
                const int ty = y + oy;
                // Rows and columns that fall outside the base are skipped, so the overlay may lie
                // partly off the frame, including at negative positions.
                if (ty < 0 || ty >= out->height(p)) continue;
                const uint8_t* s = over->read(p) + y * over->pitch(p);
                uint8_t* d = out->write(p) + ty * out->pitch(p);
                for (int x = 0; x < over->rowSize(p); ++x) {
                    const int tx = x + ox;
                    if (tx < 0 || tx >= out->rowSize(p)) continue;
                    int alpha = opacity_ * 255;
                    if (mask) {
                        // The mask's luma under this sample (chroma samples take the top-left luma of their 2x2).
                        alpha = opacity_ * mask->read(PLANAR_Y)[(y << shift) * mask->pitch(PLANAR_Y) + (x << shift)];
                    }
                    // alpha / 65280 is the overlay's share, and adding 32640 rounds: alpha 32640
                    // with d 0 and s 255 gives (8323200 + 32640) / 65280 = 128.
                    d[tx] = uint8_t((d[tx] * (65280 - alpha) + s[x] * alpha + 32640) / 65280);
                }
            }
        }
        return out;
    }

private:
    ClipPtr over_, mask_;
    int x_, y_, opacity_;
};

// TemporalSoften: each sample averaged with the same sample of the frames up
// to `radius` away whose value is within the threshold of its component
// (luma or chroma); with scenechange > 0, frames across a change of more than
// that mean luma difference are left out.
class TemporalSoftenClip : public FilterClip {
public:
    TemporalSoftenClip(ClipPtr child, int radius, int lumaThreshold, int chromaThreshold, int sceneChange)
        : FilterClip(std::move(child)), radius_(radius), luma_(lumaThreshold), chroma_(chromaThreshold),
          scene_(sceneChange)
    {
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr centre = child_->getFrame(n);
        std::vector<FramePtr> others;
        // Neighbours are gathered outward on each side, first backwards and then forwards.
        for (int side : {-1, 1}) {
            FramePtr previous = centre;
            for (int k = 1; k <= radius_; ++k) {
                const int f = n + side * k;
                // Stops at the clip's ends, so frames near the start or end average fewer
                // neighbours.
                if (f < 0 || f >= vi_.num_frames) break;
                FramePtr next = child_->getFrame(f);
                // Each frame is compared with the last one accepted on that side, starting from
                // the centre, so a scene change drops that frame and every frame beyond it.
                if (scene_ > 0 && meanLumaDifference(*previous, *next) > scene_) break;
                others.push_back(next);
                previous = next;
            }
        }
        FramePtr out = newFrame(vi_);
        for (int p : planesOf(vi_)) {
            for (int y = 0; y < centre->height(p); ++y) {
                const uint8_t* c = centre->read(p) + y * centre->pitch(p);
                uint8_t* d = out->write(p) + y * out->pitch(p);
                for (int x = 0; x < centre->rowSize(p); ++x) {
                    const int threshold = componentAt(vi_, p, x) == Component::Luma ? luma_ : chroma_;
                    // The centre sample always counts, so count is at least 1, and radius 0
                    // returns a copy.
                    int sum = c[x], count = 1;
                    for (const FramePtr& o : others) {
                        const int v = o->read(p)[y * o->pitch(p) + x];
                        // Each neighbour is judged against the centre value; a threshold of 0
                        // takes only equal values.
                        if (std::abs(v - c[x]) <= threshold) {
                            sum += v;
                            ++count;
                        }
                    }
                    // Rounded average: 10 and 11 give (21 + 1) / 2 = 11.
                    d[x] = uint8_t((sum + count / 2) / count);
                }
            }
        }
        return out;
    }

private:
    double meanLumaDifference(const Frame& a, const Frame& b) const
    {
        // Interleaved formats use plane 0, where only YUY2's even bytes are luma; RGB has no luma
        // bytes, so count stays 0 and the difference is 0.
        const int p = isPlanar(vi_) ? PLANAR_Y : 0;
        int64_t sum = 0, count = 0;
        for (int y = 0; y < a.height(p); ++y)
            for (int x = 0; x < a.rowSize(p); ++x)
                if (componentAt(vi_, p, x) == Component::Luma) {
                    sum += std::abs(a.read(p)[y * a.pitch(p) + x] - b.read(p)[y * b.pitch(p) + x]);
                    ++count;
                }
        return count ? double(sum) / double(count) : 0;
    }

    int radius_, luma_, chroma_, scene_;
};

// ApplyRange(clip, start, end, "Filter", args...): the filter's result for
// frames start..end, the clip itself elsewhere.
Value applyRange(const Args& a, Environment& env)
{
    const ClipPtr& c = a.clip(0);
    // An empty clip gives last = -1, so every range fails the check below.
    const int last = c->vi().num_frames - 1;
    const int start = a[1].asInt(), end = a[2].asInt();
    if (start < 0 || end < start || end > last) fail("ApplyRange: the range must lie within the clip, start not after end");
    // The clip is the filter's first positional argument, followed by the elements of the array in
    // argument 4, if given.
    std::vector<Argument> args{{"", Value(c)}};
    if (a.defined(4))
        for (const Value& v : a[4].asArray()) args.push_back({"", v});
    const Value filtered = env.call(a[3].asString(), args);
    if (!filtered.isClip() || !sameFormat(filtered.asClip()->vi(), c->vi()) ||
        filtered.asClip()->vi().num_frames != c->vi().num_frames)
        fail("ApplyRange: the filter must give a clip of the same size, format and length");
    auto trim = [&](const ClipPtr& clip, int first, int lastFrame) {
        // The third argument is the frame count negated: frames 10..19 pass 10 and -10.
        return env.call("Trim", {{"", Value(clip)}, {"", Value(first)}, {"", Value(-(lastFrame - first + 1))}});
    };
    std::vector<Argument> parts;
    // Only non-empty pieces are added; a range covering the whole clip leaves one piece, which is
    // returned without splicing.
    if (start > 0) parts.push_back({"", trim(c, 0, start - 1)});
    parts.push_back({"", trim(filtered.asClip(), start, end)});
    if (end < last) parts.push_back({"", trim(c, end + 1, last)});
    if (parts.size() == 1) return parts[0].value;
    return env.call("AlignedSplice", parts);
}

} // namespace

void registerClipMixing(FunctionTable& table)
{
    // Merge defaults to an even mix; MergeLuma and MergeChroma default to taking the second clip's
    // component entirely.
    table.add("Merge", "cc[weight]f", [](const Args& a, Environment&) { return merge(a, MergeClip::All, 0.5, "Merge"); });
    table.add("MergeLuma", "cc[weight]f",
              [](const Args& a, Environment&) { return merge(a, MergeClip::Luma, 1.0, "MergeLuma"); });
    table.add("MergeChroma", "cc[weight]f",
              [](const Args& a, Environment&) { return merge(a, MergeClip::Chroma, 1.0, "MergeChroma"); });
    table.add("Overlay", "cc[x]i[y]i[mask]c[opacity]f[mode]s", [](const Args& a, Environment&) -> Value {
        const ClipPtr& base = a.clip(0);
        const ClipPtr& over = a.clip(1);
        if (!isYV12(base->vi()) || !isYV12(over->vi())) fail("Overlay: YV12 data only");
        const std::string mode = a.getString("mode", "blend");
        if (!equalsNoCase(mode, "blend")) fail("Overlay: only the mode \"blend\" is supported");
        const ClipPtr mask = a.getClip("mask");
        if (mask && (!isYV12(mask->vi()) || mask->vi().width != over->vi().width || mask->vi().height != over->vi().height))
            fail("Overlay: the mask must be a YV12 clip of the overlay's size");
        const int x = a.getInt("x", 0), y = a.getInt("y", 0);
        // Odd positions are rejected because YV12 chroma planes are at half resolution.
        if ((x | y) & 1) fail("Overlay: x and y must be even on YV12");
        const double opacity = a.getFloat("opacity", 1);
        if (opacity < 0 || opacity > 1) fail("Overlay: opacity must be from 0.0 to 1.0");
        return Value(ClipPtr(std::make_shared<OverlayClip>(base, over, mask, x, y, opacity)));
    });
    table.add("TemporalSoften", "ciii[scenechange]i[mode]i", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        requireKnownFormat(c->vi(), "TemporalSoften");
        const int radius = a[1].asInt();
        // The cap of 7 limits each output frame to at most 14 neighbour frames.
        if (radius < 0 || radius > 7) fail("TemporalSoften: radius must be from 0 to 7");
        return Value(ClipPtr(std::make_shared<TemporalSoftenClip>(c, radius, a[2].asInt(), a[3].asInt(),
                                                                  a.getInt("scenechange", 0))));
    });
    table.add("ApplyRange", "ciis.*", [](const Args& a, Environment& env) { return applyRange(a, env); });
}

} // namespace asif
