#pragma once
// Owns every clip call of a preview on a thread of its own, so the window
// stays free to paint: it builds the preview clip when asked and hands back
// frames as images. Only the latest request is served.
#include "common/asif_binding.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class TFrameRenderer : public QObject {
    Q_OBJECT
public:
    // Builds the clip to show (32-bit RGB); runs on the renderer's thread.
    using TBuild = std::function<IAsifClipPtr()>;

    explicit TFrameRenderer(QObject* parent = nullptr);
    ~TFrameRenderer() override; // stops the thread; the clips are released there

    // The next frame comes from a clip made by `build`.
    void SetBuild(TBuild build);
    void RequestFrame(int frame);
    // Blocks until every request made so far is answered (tests and benchmarks).
    bool WaitIdle(int timeoutMs);
    // Serial number of the latest request.
    uint64_t LatestRequest() const;

signals:
    // Frame `frame` of the current clip (clamped to it); `request` is the
    // serial number of the request it answers.
    void FrameReady(quint64 request, int frame, const QImage& image);
    // Building the clip or making the frame failed.
    void Failed(quint64 request, const QString& message);

private:
    void run();

    mutable std::mutex FLock;
    std::condition_variable FSignal;
    TBuild FPendingBuild;
    bool FHasBuild = false;
    int FPendingFrame = 0;
    uint64_t FRequested = 0; // serial of the latest request
    uint64_t FAnswered = 0;  // serial of the latest request answered
    bool FStop = false;
    std::thread FThread;
};
