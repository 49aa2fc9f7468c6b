#include "core/environment.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace asif {

namespace {

// Least-recently-used frame cache in front of a clip, bounded in frames and bytes.
class CacheClip : public FilterClip {
public:
    explicit CacheClip(ClipPtr child) : FilterClip(std::move(child))
    {
        constexpr size_t kMaxBytes = size_t(96) << 20;
        constexpr size_t kMaxFrames = 24;
        size_t frameBytes = size_t(vi_.width) * size_t(std::max(vi_.height, 1)) * 4 + 1;
        capacity_ = std::clamp<size_t>(kMaxBytes / frameBytes, 2, kMaxFrames);
    }

    const ClipPtr& child() const { return child_; }

protected:
    FramePtr frame(int n) override
    {
        {
            std::lock_guard lock(mutex_);
            for (auto& e : entries_) {
                if (e.n == n) {
                    e.stamp = ++clock_;
                    return e.frame;
                }
            }
        }
        FramePtr f = child_->getFrame(n);
        std::lock_guard lock(mutex_);
        if (entries_.size() < capacity_) {
            entries_.push_back({n, f, ++clock_});
        } else {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
            *oldest = {n, f, ++clock_};
        }
        return f;
    }

private:
    struct Entry {
        int n;
        FramePtr frame;
        uint64_t stamp;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t capacity_;
    uint64_t clock_ = 0;

};

} // namespace

ClipPtr cached(ClipPtr clip)
{
    if (!clip || !hasVideo(clip->vi()) || dynamic_cast<CacheClip*>(clip.get())) return clip;
    const int depth = clip->chainDepth();
    auto cache = std::make_shared<CacheClip>(std::move(clip));
    cache->setChainDepth(depth);
    return cache;
}

ClipPtr uncached(const ClipPtr& clip)
{
    if (auto* cache = dynamic_cast<CacheClip*>(clip.get())) return cache->child();
    return clip;
}

} // namespace asif
