#pragma once
// The worker of a running job: requests every frame of the final clip once,
// in order, and reports its progress.
#include "common/asif_binding.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct THarvProgressUpdate {
    uint16_t MessageId = 1034;
    int32_t CurrentFrame = 0;   // frame about to be requested
    uint32_t ElapsedTime = 0;   // milliseconds since the worker was created
    uint32_t RemainingTime = 0; // estimated milliseconds left
};

// Milliseconds of a monotonic clock.
using TMillisecondClock = std::function<uint64_t()>;
uint64_t MonotonicMilliseconds();

// When reports are due: only at frames 0, 16, 32, ... and at most once a second.
class TProgressSchedule {
public:
    TProgressSchedule(uint64_t startTime, int32_t frameCount) : FStartTime(startTime), FFrameCount(frameCount) {}
    // The clock is only read for frames where this is true.
    static bool ClockNeeded(int32_t frame) { return frame % 16 == 0; }
    // Before frame i is requested, at time now: true when a report is due, which is then filled.
    bool Check(int32_t frame, uint64_t now, THarvProgressUpdate& report);

private:
    uint64_t FStartTime;
    int32_t FFrameCount;
    uint64_t FNextReport = 0;
};

class TFrameGetThread : public QThread {
public:
    using TProgressHandler = std::function<void(const THarvProgressUpdate&)>;
    using TTerminateHandler = std::function<void()>;

    // Priority 0 idle, 1 lowest, 2 below normal, 3 normal, 4 above normal.
    // OnTerminate runs on the worker thread after the loop ended and the clip
    // was released. Start() begins the work.
    TFrameGetThread(IAsifClipPtr Video, int StartPriority, TProgressHandler OnProgress, TTerminateHandler OnTerminate,
                    TMillisecondClock Clock = MonotonicMilliseconds);
    ~TFrameGetThread() override; // cancels and waits

    void Start();
    // QThread::wait(), with the end of the work marked for ThreadSanitizer
    // (Qt's own synchronisation is hidden from it).
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Asks the worker to stop before the next frame.
    void Terminate();
    bool Cancelled() const { return FCancelled; }
    int Priority() const { return FPriority; }
    void SetPriority(int priority);
    // The message of a frame that could not be made (empty when none).
    std::string Error() const { return FError; }
    int32_t FramesDone() const { return FFramesDone; }

protected:
    void run() override;

private:
    IAsifClipPtr FVideo;
    uint64_t FStartTime;
    std::atomic<bool> FCancelled{false};
    std::atomic<int> FPriority;
    TProgressHandler FOnProgress;
    TTerminateHandler FOnTerminate;
    TMillisecondClock FClock;
    std::string FError;
    std::atomic<int32_t> FFramesDone{0};
};
