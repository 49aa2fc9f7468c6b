#include "velto/ui/frame_source.h"

#include <QMetaObject>

#include <exception>

namespace velto {

namespace {
constexpr int ReadAheadFrames = 3;
}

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
    clip_.reset();
}

void FrameSource::setClip(IAsifClipPtr clip)
{
    // Wait for a running composition, so the old clip is not in use when the
    // caller releases it.
    std::lock_guard clipLock(clipMutex_);
    std::lock_guard lock(stateMutex_);
    clip_ = std::move(clip);
    lastFrame_ = clip_ ? clip_->GetVideoInfo().num_frames - 1 : -1;
    pending_.reset();
    ++generation_;
}

void FrameSource::request(FieldPick pick)
{
    {
        std::lock_guard lock(stateMutex_);
        pending_ = pick;
        ++generation_;
    }
    wake_.notify_one();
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

void FrameSource::run()
{
    for (;;) {
        FieldPick pick;
        uint64_t generation;
        IAsifClipPtr clip;
        {
            std::unique_lock lock(stateMutex_);
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_) return;
            pick = *pending_;
            pending_.reset();
            generation = generation_;
            clip = clip_;
        }
        if (!clip) continue;
        QImage image;
        QString error;
        {
            std::lock_guard clipLock(clipMutex_);
            {
                // The clip may have been replaced while we waited for the lock.
                std::lock_guard lock(stateMutex_);
                if (clip_ != clip) continue;
            }
            try {
                image = ComposeFields(*clip, pick);
            } catch (const std::exception& e) {
                error = QString::fromStdString(e.what());
            }
        }
        {
            std::lock_guard lock(stateMutex_);
            if (generation != generation_) continue; // a newer request is waiting
        }
        QMetaObject::invokeMethod(
            this, [this, image, pick, error] { emit frameReady(image, pick, error); }, Qt::QueuedConnection);
        if (error.isEmpty()) readAhead(*clip, std::max(pick.top, pick.bottom), generation);
    }
}

void FrameSource::readAhead(IAsifClip& clip, int32_t after, uint64_t generation)
{
    for (int32_t n = after + 1; n <= after + ReadAheadFrames; ++n) {
        std::lock_guard clipLock(clipMutex_);
        {
            std::lock_guard lock(stateMutex_);
            if (generation != generation_ || stop_ || n > lastFrame_ || clip_.get() != &clip) return;
        }
        try {
            clip.GetFrame(n);
        } catch (const std::exception&) {
            return;
        }
    }
}

} // namespace velto
