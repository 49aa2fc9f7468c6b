/*
 * Runs all clip work for one preview on a worker thread that the constructor starts. SetBuild and
 * RequestFrame post the latest build function and frame number under FLock and bump FRequested.
 * The thread wakes whenever FAnswered lags behind FRequested and takes only the newest pending
 * values. It renders the frame and emits FrameReady or Failed tagged with the serial it served,
 * then records that serial as answered. Requests posted while a frame is being made collapse into
 * a single further round. The destructor sets FStop and joins the thread, so the last clip is
 * released on the worker.
 */
#include "harv/ui/frame_renderer.h"

#include "common/frame_transfer.h"

#include <algorithm>
#include <chrono>

// FThread is declared after all the state run() uses, so that state is built before the thread
// starts.
TFrameRenderer::TFrameRenderer(QObject* parent) : QObject(parent), FThread([this] { run(); }) {}

TFrameRenderer::~TFrameRenderer()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FSignal.notify_all();
    // join waits for any frame in progress to finish; a request still pending is dropped, because
    // the loop checks FStop before doing any work.
    FThread.join();
}

void TFrameRenderer::SetBuild(TBuild build)
{
    {
        std::lock_guard lock(FLock);
        FPendingBuild = std::move(build);
        FHasBuild = true;
        ++FRequested;
    }
    FSignal.notify_all();
}

void TFrameRenderer::RequestFrame(int frame)
{
    {
        std::lock_guard lock(FLock);
        FPendingFrame = frame;
        ++FRequested;
    }
    FSignal.notify_all();
}

uint64_t TFrameRenderer::LatestRequest() const
{
    std::lock_guard lock(FLock);
    return FRequested;
}

bool TFrameRenderer::WaitIdle(int timeoutMs)
{
    std::unique_lock lock(FLock);
    // The predicate is re-checked after each round's notify; the call returns false if the timeout
    // passes first.
    return FSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FAnswered == FRequested; });
}

void TFrameRenderer::run()
{
    IAsifClipPtr clip;
    int frames = 0, width = 0, height = 0;
    for (;;) {
        TBuild build;
        bool rebuild = false;
        int frame = 0;
        uint64_t request = 0;
        {
            std::unique_lock lock(FLock);
            FSignal.wait(lock, [this] { return FStop || FAnswered != FRequested; });
            if (FStop) break;
            rebuild = FHasBuild;
            // Only the newest build posted since the last round is taken. Posting an empty
            // function still counts as a rebuild and leaves no clip.
            if (rebuild) build = std::move(FPendingBuild);
            FHasBuild = false;
            FPendingBuild = nullptr;
            frame = FPendingFrame;
            request = FRequested;
        }
        try {
            if (rebuild) {
                clip.reset(); // the old chain goes before the new one is made
                if (build) clip = build();
                build = nullptr;
                if (clip) {
                    const VideoInfo vi = clip->GetVideoInfo();
                    frames = vi.num_frames, width = vi.width, height = vi.height;
                }
            }
            // With no clip or a clip of no frames, nothing is emitted, yet the request still
            // counts as answered below.
            if (clip && frames > 0) {
                frame = std::clamp(frame, 0, frames - 1);
                QImage image(width, height, QImage::Format_RGB32);
                CopyFrameToImage(*clip, frame, {image.bits(), int(image.bytesPerLine()), width, height});
                emit FrameReady(request, frame, image);
            }
        } catch (const std::exception& e) {
            // After a failure the clip is dropped, so later frame requests emit nothing until a
            // new build arrives.
            clip.reset();
            frames = 0;
            emit Failed(request, QString::fromStdString(e.what()));
        }
        {
            std::lock_guard lock(FLock);
            // Taking the max keeps FAnswered from ever going backwards.
            FAnswered = std::max(FAnswered, request);
        }
        FSignal.notify_all();
    }
    clip.reset();
}
