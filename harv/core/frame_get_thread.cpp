/*
 * Runs a job's frame loop on a QThread: each frame of the clip is requested once, in order, until
 * the end or a cancel. TProgressSchedule reads the clock only on every 16th frame and allows at
 * most one report a second. After the loop the clip is released so filters finish their files,
 * then OnTerminate runs. vshared::HandOver and TakeOver mark the end of the work for
 * ThreadSanitizer.
 */
#include "harv/core/frame_get_thread.h"

#include "common/thread_sanitizer.h"
#include "harv/core/harv_text.h"

#include <algorithm>
#include <chrono>

namespace {

QThread::Priority qtPriority(int priority)
{
    // Values outside 0 to 4 are clamped, so anything above 3 gives HighPriority.
    switch (std::clamp(priority, 0, 4)) {
    case 0: return QThread::IdlePriority;
    case 1: return QThread::LowestPriority;
    case 2: return QThread::LowPriority;
    case 3: return QThread::NormalPriority;
    default: return QThread::HighPriority;
    }
}

} // namespace

uint64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    // Offset by one second so that the first report (due when the time is past 0) always comes.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + 1000;
}

bool TProgressSchedule::Check(int32_t frame, uint64_t now, THarvProgressUpdate& report)
{
    // FNextReport starts at 0 and the clock is offset by 1000, so the check at frame 0 always
    // reports.
    if (!ClockNeeded(frame) || FNextReport >= now) return false;
    FNextReport = now + 1000;
    const uint64_t elapsed = now >= FStartTime ? now - FStartTime : 0;
    report = THarvProgressUpdate{};
    report.CurrentFrame = frame;
    report.ElapsedTime = uint32_t(elapsed);
    // The estimate is time per frame done multiplied by the frames left. For example, 2000 ms at
    // frame 99 of 1000 gives 2000 / 100 * 900 = 18000 ms.
    const double remaining = double(elapsed) / double(frame + 1) * double(FFrameCount - frame - 1);
    // The value is clamped to the uint32_t range before the conversion.
    report.RemainingTime = uint32_t(std::clamp(harv::RoundHalfEven(remaining), 0.0, 4294967295.0));
    return true;
}

TFrameGetThread::TFrameGetThread(IAsifClipPtr Video, int StartPriority, TProgressHandler OnProgress,
                                 TTerminateHandler OnTerminate, TMillisecondClock Clock)
    : FVideo(std::move(Video)), FPriority(std::clamp(StartPriority, 0, 4)), FOnProgress(std::move(OnProgress)),
      FOnTerminate(std::move(OnTerminate)), FClock(std::move(Clock))
{
    // ElapsedTime counts from here, not from Start().
    FStartTime = FClock();
}

TFrameGetThread::~TFrameGetThread()
{
    // Cancels first so that wait() returns once the current frame is finished.
    Terminate();
    wait();
}

void TFrameGetThread::Start() { start(qtPriority(FPriority)); }

bool TFrameGetThread::wait(QDeadlineTimer deadline)
{
    const bool finished = QThread::wait(deadline);
    // Pairs with HandOver at the end of run(), so later reads of FError are ordered after the
    // worker's writes.
    if (finished) vshared::TakeOver(this);
    return finished;
}

void TFrameGetThread::Terminate() { FCancelled = true; }

void TFrameGetThread::SetPriority(int priority)
{
    FPriority = std::clamp(priority, 0, 4);
    // Start() applies the stored value when the thread is not running yet.
    if (isRunning()) setPriority(qtPriority(FPriority));
}

void TFrameGetThread::run()
{
    try {
        const int32_t frames = FVideo->GetVideoInfo().num_frames;
        TProgressSchedule schedule(FStartTime, frames);
        THarvProgressUpdate report;
        for (int32_t i = 0; i < frames && !FCancelled; ++i) {
            if (TProgressSchedule::ClockNeeded(i) && schedule.Check(i, FClock(), report) && FOnProgress) FOnProgress(report);
            FVideo->GetFrame(i); // requested and released at once
            FFramesDone = i + 1;
        }
    } catch (const std::exception& e) {
        FError = e.what();
        // An exception with an empty message still leaves a non-empty Error().
        if (FError.empty()) FError = "A frame could not be made.";
    }
    try {
        FVideo.reset(); // filters finish their output files when released
    } catch (const std::exception& e) {
        // A release error is kept only when no frame error came first.
        if (FError.empty()) FError = e.what();
    }
    if (FOnTerminate) FOnTerminate();
    vshared::HandOver(this);
}
