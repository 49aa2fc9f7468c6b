#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <set>

namespace asif {

namespace {

// Output frames first..last show input frame source.
class FreezeFrameClip : public FilterClip {
public:
    FreezeFrameClip(ClipPtr child, int first, int last, int source)
        : FilterClip(std::move(child)), first_(first), last_(last), source_(source) {}

protected:
    FramePtr frame(int n) override { return child_->getFrame(map(n)); }
    bool parity(int n) override { return child_->getParity(map(n)); }

private:
    int map(int n) const { return n >= first_ && n <= last_ ? source_ : n; }
    int first_, last_, source_;
};

// The input without the listed frames.
class DeleteFrameClip : public FilterClip {
public:
    DeleteFrameClip(ClipPtr child, std::vector<int> kept) : FilterClip(std::move(child)), kept_(std::move(kept))
    {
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
        int source = std::clamp(a[3].asInt(), 0, std::max(c->vi().num_frames - 1, 0));
        return Value(ClipPtr(std::make_shared<FreezeFrameClip>(c, a[1].asInt(), a[2].asInt(), source)));
    });
    table.add("DeleteFrame", "ci+", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        const int n = c->vi().num_frames;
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
