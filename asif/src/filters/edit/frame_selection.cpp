/*
 * Registers FreezeFrame and DeleteFrame, which remap output frame numbers onto input frames
 * without copying pixels. FreezeFrame keeps a list of ranges and folds a nested FreezeFrame's list
 * into its own. DeleteFrame keeps the ascending list of surviving input frames. Parity follows the
 * same remapping as frames.
 */
#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <set>

namespace asif {

namespace {

// Output frames first..last show input frame source. A FreezeFrame of a
// FreezeFrame takes over the inner ranges, so that a script with thousands of
// freeze ranges stays one level deep for frame requests.
class FreezeFrameClip : public FilterClip {
public:
    struct Range {
        int first, last, source;
    };

    static ClipPtr make(const ClipPtr& input, Range range)
    {
        std::vector<Range> ranges;
        ClipPtr child = input;
        // The inner clip's ranges are copied and its child becomes the new child, so requests
        // bypass the inner FreezeFrame.
        if (auto* inner = dynamic_cast<const FreezeFrameClip*>(uncached(input).get())) {
            ranges = inner->ranges_;
            child = inner->child_;
        }
        ranges.push_back(range);
        return std::make_shared<FreezeFrameClip>(std::move(child), std::move(ranges));
    }

    FreezeFrameClip(ClipPtr child, std::vector<Range> ranges) : FilterClip(std::move(child)), ranges_(std::move(ranges))
    {
        chainDepth_ = child_->chainDepth() + 1;
    }

protected:
    FramePtr frame(int n) override { return child_->getFrame(map(n)); }
    bool parity(int n) override { return child_->getParity(map(n)); }

private:
    // The last range applied is the outermost FreezeFrame.
    int map(int n) const
    {
        // Each matching range replaces n, newest first. With outer 10..20 -> 5 and inner 0..9 ->
        // 0, frame 15 becomes 5 and then 0.
        for (auto r = ranges_.rbegin(); r != ranges_.rend(); ++r)
            if (n >= r->first && n <= r->last) n = r->source;
        return n;
    }
    std::vector<Range> ranges_;
};

// The input without the listed frames.
class DeleteFrameClip : public FilterClip {
public:
    DeleteFrameClip(ClipPtr child, std::vector<int> kept) : FilterClip(std::move(child)), kept_(std::move(kept))
    {
        // kept_[n] is the input frame shown as output frame n.
        vi_.num_frames = int(kept_.size());
    }

protected:
    FramePtr frame(int n) override { return child_->getFrame(kept_[size_t(n)]); }
    bool parity(int n) override { return child_->getParity(kept_[size_t(n)]); }

private:
    std::vector<int> kept_;
};

} // namespace

void registerFrameSelection(FunctionTable& table)
{
    table.add("FreezeFrame", "ciii", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        // Only the source frame is clamped, to 0..num_frames-1, or to 0 for an empty clip.
        int source = std::clamp(a[3].asInt(), 0, std::max(c->vi().num_frames - 1, 0));
        return Value(FreezeFrameClip::make(c, {a[1].asInt(), a[2].asInt(), source}));
    });
    table.add("DeleteFrame", "ci+", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        const int n = c->vi().num_frames;
        // The set drops duplicates, so a frame listed twice is removed once and the check below
        // counts distinct frames.
        std::set<int> gone;
        for (const Value& v : a[1].asArray()) {
            int f = v.asInt();
            if (f < 0 || f >= n) fail("DeleteFrame: frame " + std::to_string(f) + " is outside the clip");
            gone.insert(f);
        }
        if (int(gone.size()) >= n) fail("DeleteFrame: cannot delete every frame of the clip");
        std::vector<int> kept;
        kept.reserve(size_t(n));
        for (int f = 0; f < n; ++f)
            if (!gone.count(f)) kept.push_back(f);
        return Value(ClipPtr(std::make_shared<DeleteFrameClip>(c, std::move(kept))));
    });
}

} // namespace asif
