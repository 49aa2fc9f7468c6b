#pragma once
#include "common/asif_binding.h"
#include "velto/ui/frame_composition.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velto {

// Owns every call on the display clip. Frames are fetched on a worker thread
// so the window stays free to paint; only the latest request counts (a burst
// of key presses fetches just the last frame). The frames fetched last are
// kept, and while idle the worker reads ahead in the stepping direction, so a
// picture whose frames are at hand is composed at once without waiting for
// the worker. Once the first picture is shown and nothing else is to do,
// the worker asks once for a frame far away and for the position again, so
// that the sources take their one-time measurements for seeking while the
// user looks at the picture, not at the first jump.
//
// Clips are used by one thread at a time: other code that calls into the
// project's clips (the preview, the crop dialog) holds ClipLock() meanwhile.
class FrameSource : public QObject {
    Q_OBJECT
public:
    explicit FrameSource(QObject* parent = nullptr);
    ~FrameSource() override;

    // The clip pictures come from; null stops serving (pending requests drop).
    void setClip(IAsifClipPtr clip);
    // Asks for a picture; frameReady follows unless a newer request or
    // another clip comes first.
    void request(FieldPick pick);
    // Composes at once on the calling thread (clipboard, tests).
    QImage composeNow(FieldPick pick);

    std::unique_lock<std::mutex> ClipLock() { return std::unique_lock<std::mutex>(clipMutex_); }

signals:
    // On the window's thread. `error` is set when the clip failed to deliver.
    void frameReady(const QImage& image, velto::FieldPick pick, const QString& error);

private:
    void run();
    // The frames of `pick` when both are kept; call with stateMutex_ held.
    std::optional<std::pair<IAsifVideoFramePtr, IAsifVideoFramePtr>> keptFrames(FieldPick pick) const;
    // The next frame to read ahead, or -1; call with stateMutex_ held.
    int32_t nextToRead() const;
    // The next frame of the warm-up for jumps, or -1; call with stateMutex_ held.
    int32_t nextWarmUp() const;
    // Keeps a fetched frame, dropping those farthest from the position; call
    // with stateMutex_ held.
    void keep(int32_t n, IAsifVideoFramePtr frame);
    void deliver(const QImage& image, FieldPick pick, const QString& error);
    // The picture of two frames, in a reused buffer when one is free.
    QImage compose(const VideoInfo& info, IAsifVideoFrame& top, IAsifVideoFrame& bottom);

    std::mutex clipMutex_; // held during every clip call
    std::mutex stateMutex_;
    std::condition_variable wake_;
    IAsifClipPtr clip_;
    std::optional<FieldPick> pending_;
    uint64_t generation_ = 0; // counts requests and clip changes
    int32_t lastFrame_ = -1;
    VideoInfo info_{};
    std::map<int32_t, IAsifVideoFramePtr> kept_;
    int32_t position_ = -1; // the frame last asked for
    int32_t direction_ = 1; // +1 stepping forwards, -1 backwards
    uint64_t readAheadStopped_ = 0; // the request whose frames failed to read
    int warmUpsDone_ = 0;           // frames of the warm-up for jumps asked for
    bool stop_ = false;
    std::mutex picturesMutex_;
    std::vector<QImage> pictures_; // buffers pictures are composed into
    std::thread worker_;
};

} // namespace velto

Q_DECLARE_METATYPE(velto::FieldPick)
