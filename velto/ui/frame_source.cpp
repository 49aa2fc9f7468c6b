#include "velto/ui/frame_source.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace velto {

namespace {
// Qt's event queue hands each delivery to the window's thread under locks of
// its own, which ThreadSanitizer cannot see. This lock, held while the event
// is made and taken before it is read, shows it the same order.
std::mutex& deliveryLock()
{
    static std::mutex lock;
    return lock;
}

constexpr int ReadAheadFrames = 4;
constexpr size_t KeptFrames = 12;
// Pictures composed into buffers that are used again once the window let go
// of them, so that no picture faults in fresh memory.
constexpr size_t ReusedPictures = 4;
// A step back by at most this many frames reads ahead backwards.
constexpr int32_t StepBack = 2;
// Frames read before the position, in ascending order, when stepping back.
constexpr int32_t BackStretch = 8;
} // namespace

FrameSource::FrameSource(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<velto::FieldPick>();
    worker_ = std::thread([this] { run(); });
}

FrameSource::~FrameSource()
{
    {
        std::lock_guard lock(stateMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    std::lock_guard clipLock(clipMutex_);
    kept_.clear();
    clip_.reset();
}

void FrameSource::setClip(IAsifClipPtr clip)
{
    // Wait for a running fetch, so the old clip is not in use when the
    // caller releases it.
    std::lock_guard clipLock(clipMutex_);
    std::lock_guard lock(stateMutex_);
    clip_ = std::move(clip);
    lastFrame_ = clip_ ? clip_->GetVideoInfo().num_frames - 1 : -1;
    info_ = clip_ ? clip_->GetVideoInfo() : VideoInfo{};
    kept_.clear();
    position_ = -1;
    direction_ = 1;
    readAheadStopped_ = 0;
    warmUpsDone_ = 0;
    pending_.reset();
    ++generation_;
}

void FrameSource::request(FieldPick pick)
{
    std::optional<std::pair<IAsifVideoFramePtr, IAsifVideoFramePtr>> frames;
    VideoInfo info;
    {
        std::lock_guard lock(stateMutex_);
        ++generation_;
        const int32_t at = std::max(pick.top, pick.bottom);
        direction_ = (at < position_ && position_ - at <= StepBack) ? -1 : 1;
        position_ = at;
        frames = keptFrames(pick);
        if (frames) pending_.reset();
        else pending_ = pick;
        info = info_;
    }
    wake_.notify_one(); // to fetch the pick or read ahead
    if (frames) deliver(compose(info, *frames->first, *frames->second), pick, {});
}

QImage FrameSource::composeNow(FieldPick pick)
{
    std::lock_guard clipLock(clipMutex_);
    IAsifClipPtr clip;
    {
        std::lock_guard lock(stateMutex_);
        clip = clip_;
    }
    if (!clip) return {};
    return ComposeFields(*clip, pick);
}

std::optional<std::pair<IAsifVideoFramePtr, IAsifVideoFramePtr>> FrameSource::keptFrames(FieldPick pick) const
{
    const auto top = kept_.find(pick.top);
    const auto bottom = kept_.find(pick.bottom);
    if (top == kept_.end() || bottom == kept_.end()) return std::nullopt;
    return std::pair(top->second, bottom->second);
}

int32_t FrameSource::nextToRead() const
{
    if (!clip_ || position_ < 0 || readAheadStopped_ == generation_) return -1;
    if (direction_ > 0) {
        for (int32_t n = position_ + 1; n <= position_ + ReadAheadFrames && n <= lastFrame_; ++n)
            if (!kept_.contains(n)) return n;
        return -1;
    }
    // Backwards the source would seek for every frame: once a frame just
    // before the position is missing, a longer stretch is read in ascending
    // order, so that one seek serves several steps.
    bool missing = false;
    for (int32_t n = position_ - 1; n >= position_ - ReadAheadFrames && n >= 0; --n) missing = missing || !kept_.contains(n);
    if (!missing) return -1;
    for (int32_t n = std::max(0, position_ - BackStretch); n < position_; ++n)
        if (!kept_.contains(n)) return n;
    return -1;
}

int32_t FrameSource::nextWarmUp() const
{
    if (!clip_ || position_ < 0 || lastFrame_ <= 0 || kept_.empty()) return -1;
    // A frame far from the position, then the position: a seek each way. The distance is no simple
    // fraction of the length, so that in a clip spliced to itself it is not the same source frame.
    const int64_t frames = int64_t(lastFrame_) + 1;
    if (warmUpsDone_ == 0) return int32_t((position_ + frames * 618 / 1000) % frames);
    if (warmUpsDone_ == 1) return position_;
    return -1;
}

void FrameSource::keep(int32_t n, IAsifVideoFramePtr frame)
{
    kept_[n] = std::move(frame);
    while (kept_.size() > KeptFrames) {
        auto farthest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (std::abs(it->first - position_) > std::abs(farthest->first - position_)) farthest = it;
        kept_.erase(farthest);
    }
}

QImage FrameSource::compose(const VideoInfo& info, IAsifVideoFrame& top, IAsifVideoFrame& bottom)
{
    std::lock_guard lock(picturesMutex_);
    auto unused = std::find_if(pictures_.begin(), pictures_.end(), [](const QImage& p) { return p.isDetached(); });
    if (unused == pictures_.end()) {
        if (pictures_.size() >= ReusedPictures) return ComposeFields(info, top, bottom);
        unused = pictures_.emplace(pictures_.end());
    }
    ComposeFieldsInto(*unused, info, top, bottom);
    return *unused; // shared with the pool, which takes it back when the receiver lets go
}

void FrameSource::deliver(const QImage& image, FieldPick pick, const QString& error)
{
    std::lock_guard made(deliveryLock());
    QMetaObject::invokeMethod(
        this,
        [this, image, pick, error] {
            { std::lock_guard seen(deliveryLock()); }
            emit frameReady(image, pick, error);
        },
        Qt::QueuedConnection);
}

void FrameSource::run()
{
    for (;;) {
        std::optional<FieldPick> pick;
        int32_t ahead = -1, warmUp = -1;
        uint64_t generation;
        IAsifClipPtr clip;
        IAsifVideoFramePtr top, bottom;
        VideoInfo info;
        {
            std::unique_lock lock(stateMutex_);
            wake_.wait(lock, [this] {
                return stop_ || pending_.has_value() || nextToRead() >= 0 || nextWarmUp() >= 0;
            });
            if (stop_) return;
            generation = generation_;
            clip = clip_;
            info = info_;
            if (pending_) {
                pick = *pending_;
                pending_.reset();
                if (auto it = kept_.find(pick->top); it != kept_.end()) top = it->second;
                if (auto it = kept_.find(pick->bottom); it != kept_.end()) bottom = it->second;
            } else {
                ahead = nextToRead();
                if (ahead < 0) warmUp = nextWarmUp();
            }
        }
        if (!clip) continue;
        QString error;
        {
            std::lock_guard clipLock(clipMutex_);
            {
                // The clip may have been replaced, or a picture asked for,
                // while we waited for the lock.
                std::lock_guard lock(stateMutex_);
                if (clip_ != clip) continue;
                if (!pick && pending_) continue;
            }
            if (warmUp >= 0) {
                try {
                    clip->GetFrame(warmUp); // only to have it made; a frame that fails fails again when asked for
                } catch (const std::exception&) {
                }
                std::lock_guard lock(stateMutex_);
                ++warmUpsDone_;
                continue;
            }
            try {
                if (pick) {
                    // The lower frame first: the source decodes forwards, and a
                    // step back would make it seek again.
                    const bool topFirst = pick->top <= pick->bottom;
                    IAsifVideoFramePtr& first = topFirst ? top : bottom;
                    IAsifVideoFramePtr& second = topFirst ? bottom : top;
                    if (!first) first = clip->GetFrame(topFirst ? pick->top : pick->bottom);
                    if (!second) second = pick->bottom == pick->top ? first : clip->GetFrame(topFirst ? pick->bottom : pick->top);
                } else {
                    top = clip->GetFrame(ahead);
                }
            } catch (const std::exception& e) {
                error = QString::fromStdString(e.what());
            }
            std::lock_guard lock(stateMutex_);
            if (!error.isEmpty()) {
                readAheadStopped_ = generation_;
            } else if (pick) {
                keep(pick->top, top);
                keep(pick->bottom, bottom);
            } else {
                keep(ahead, top);
            }
        }
        if (!pick) continue;
        QImage image = error.isEmpty() ? compose(info, *top, *bottom) : QImage();
        {
            std::lock_guard lock(stateMutex_);
            if (generation != generation_) continue; // a newer request is waiting
        }
        deliver(image, *pick, error);
    }
}

} // namespace velto
