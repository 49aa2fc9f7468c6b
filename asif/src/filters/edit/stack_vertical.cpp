/*
 * Registers StackVertical, which builds each output frame by fetching the same frame number from
 * every part and copying their planes one below another. It also supplies stackedPart, which
 * recognises a row range that is exactly one part. The height is the sum of the parts' heights,
 * and the length is the longest part's. Parity and audio come from the first part.
 */
#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>

namespace asif {

namespace {

// Clips placed top to bottom; a shorter clip repeats its last frame.
class StackVerticalClip : public Clip {
public:
    explicit StackVerticalClip(std::vector<ClipPtr> parts) : Clip(parts.front()->vi()), parts_(std::move(parts))
    {
        vi_.height = 0;
        vi_.num_frames = 0;
        for (const ClipPtr& p : parts_) {
            vi_.height += p->vi().height;
            // Parts of 100 and 120 frames give a 120-frame stack.
            vi_.num_frames = std::max(vi_.num_frames, p->vi().num_frames);
        }
    }

protected:
    FramePtr frame(int n) override
    {
        std::vector<FramePtr> in;
        for (const ClipPtr& p : parts_) in.push_back(p->getFrame(n));
        FramePtr out = newFrame(vi_);
        // Each plane is stacked separately, since YV12 chroma planes have their own row counts.
        for (int i = 0; i < out->planeCount(); ++i) {
            int plane = Frame::planeCode(i);
            int row = 0;
            // RGB memory is bottom-up, so the last clip's rows come first there.
            for (size_t k = 0; k < in.size(); ++k) {
                // With parts A then B in RGB, B's rows land at memory row 0 and A's follow them.
                const Frame& f = isRGB(vi_) ? *in[in.size() - 1 - k] : *in[k];
                copyPlane(out->write(plane) + ptrdiff_t(row) * out->pitch(plane), out->pitch(plane), f.read(plane), f.pitch(plane),
                          f.rowSize(plane), f.height(plane));
                // The offset advances by the plane's own height, which for YV12 chroma is half the
                // part's pixel height.
                row += f.height(plane);
            }
        }
        return out;
    }

    bool parity(int n) override { return parts_.front()->getParity(n); }
    void audio(void* buffer, int64_t start, int64_t count) override { parts_.front()->getAudio(buffer, start, count); }

private:
    friend ClipPtr asif::stackedPart(const ClipPtr& clip, int top, int height);
    std::vector<ClipPtr> parts_;
};

// One part of a stack cut back out of it: every part is still asked for its
// frame in the stack's order, so their side effects (debug lines, output
// files) stay as they were.
class StackedPartClip : public Clip {
public:
    StackedPartClip(const VideoInfo& vi, std::vector<ClipPtr> parts, size_t chosen)
        : Clip(vi), parts_(std::move(parts)), chosen_(chosen)
    {
    }

protected:
    FramePtr frame(int n) override
    {
        FramePtr kept;
        for (size_t k = 0; k < parts_.size(); ++k) {
            FramePtr f = parts_[k]->getFrame(n);
            // Every part is still asked, but only the chosen part's frame is returned, as fetched
            // and uncopied.
            if (k == chosen_) kept = std::move(f);
        }
        return kept;
    }

    bool parity(int n) override { return parts_.front()->getParity(n); }
    void audio(void* buffer, int64_t start, int64_t count) override { parts_.front()->getAudio(buffer, start, count); }

private:
    std::vector<ClipPtr> parts_;
    size_t chosen_;
};

} // namespace

ClipPtr stackedPart(const ClipPtr& clip, int top, int height)
{
    const auto* stack = dynamic_cast<const StackVerticalClip*>(uncached(clip).get());
    if (!stack) return nullptr;
    int row = 0;
    for (size_t k = 0; k < stack->parts_.size(); ++k) {
        const VideoInfo& part = stack->parts_[k]->vi();
        // A part matches only when it starts exactly at top with exactly the given height. Parts
        // of 240 and 480 rows match top 240, height 480, but nothing matches top 0, height 720.
        if (row == top && part.height == height) {
            // A part whose pixel type differs from the stack's, as YV12 variants may, yields no
            // part clip.
            if (part.pixel_type != stack->vi().pixel_type || part.width != stack->vi().width) return nullptr;
            VideoInfo vi = stack->vi();
            vi.height = height;
            return std::make_shared<StackedPartClip>(vi, stack->parts_, k);
        }
        row += part.height;
    }
    return nullptr;
}

void registerStackVertical(FunctionTable& table)
{
    table.add("StackVertical", "cc+", [](const Args& a, Environment&) -> Value {
        std::vector<ClipPtr> parts{a.clip(0)};
        for (const Value& v : a[1].asArray()) parts.push_back(v.asClip());
        const VideoInfo& first = parts.front()->vi();
        for (const ClipPtr& p : parts) {
            if (p->vi().width != first.width) fail("StackVertical: image widths don't match");
            // YV12 parts may differ in pixel type as long as both count as YV12.
            if (p->vi().pixel_type != first.pixel_type && !(isYV12(p->vi()) && isYV12(first)))
                fail("StackVertical: image formats don't match");
            if (!hasVideo(p->vi())) fail("StackVertical: clips must have video");
        }
        return Value(ClipPtr(std::make_shared<StackVerticalClip>(std::move(parts))));
    });
}

} // namespace asif
