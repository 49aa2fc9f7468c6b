/*
 * Wraps clips so that their frames go through the environment's shared frame cache. cached adds at
 * most one wrapper per clip, and only to clips with video, carrying over the chain depth. uncached
 * strips that wrapper so callers can compare the clips underneath. A wrapper removes its entries
 * from the cache when destroyed, and parity and audio pass straight to the child.
 */
#include "core/environment.h"
#include "core/frame_cache.h"

namespace asif {

namespace {

// A clip whose frames are kept in its environment's frame cache.
class CacheClip : public FilterClip {
public:
    CacheClip(ClipPtr child, std::shared_ptr<FrameCache> cache) : FilterClip(std::move(child)), cache_(std::move(cache))
    {
    }
    ~CacheClip() override { cache_->forget(this); }

    const ClipPtr& child() const { return child_; }

protected:
    FramePtr frame(int n) override
    {
        // On a miss, the frame is fetched from the child and kept under this wrapper and frame
        // number, so another wrapper of the same child does not share its entries.
        if (FramePtr kept = cache_->find(this, n)) return kept;
        FramePtr f = child_->getFrame(n);
        cache_->keep(this, n, f);
        return f;
    }

private:
    std::shared_ptr<FrameCache> cache_;
};

} // namespace

ClipPtr cached(ClipPtr clip, std::shared_ptr<FrameCache> cache)
{
    if (!clip || !hasVideo(clip->vi()) || dynamic_cast<CacheClip*>(clip.get())) return clip;
    const int depth = clip->chainDepth();
    auto cacheClip = std::make_shared<CacheClip>(std::move(clip), std::move(cache));
    cacheClip->setChainDepth(depth);
    return cacheClip;
}

ClipPtr uncached(const ClipPtr& clip)
{
    if (auto* cache = dynamic_cast<CacheClip*>(clip.get())) return cache->child();
    return clip;
}

} // namespace asif
