#pragma once
#include "common/asif_binding.h"
#include "velto/ui/frame_composition.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace velto {

// Owns every call on the display clip. Pictures are composed on a worker
// thread so the window stays free to paint; only the latest request counts
// (a burst of key presses composes just the last frame), and while idle the
// worker reads the next frames ahead into the clip's cache.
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
    void readAhead(IAsifClip& clip, int32_t after, uint64_t generation);

    std::mutex clipMutex_; // held during every clip call
    std::mutex stateMutex_;
    std::condition_variable wake_;
    IAsifClipPtr clip_;
    std::optional<FieldPick> pending_;
    uint64_t generation_ = 0; // counts requests and clip changes
    int32_t lastFrame_ = -1;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace velto

Q_DECLARE_METATYPE(velto::FieldPick)
