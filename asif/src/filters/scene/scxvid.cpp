/*
 * Runs the requested frames through an Xvid first-pass encoder, whose pass log goes to a file and
 * marks scene cuts through its frame types. frame() fetches frames in order, optionally reduces
 * them to 2x2 block means, and queues up to kQueueDepth of them for a worker thread that encodes
 * one at a time. The first-pass plugin writes into a pipe, and a relay thread copies the pipe into
 * the log file, so write failures come back as messages rather than failing inside the encoder.
 * The first failure from any thread is stored under the mutex and rethrown to the caller. finish()
 * stops the worker, destroys the encoder to flush its log, then joins the relay; it runs after the
 * last frame or on destruction.
 */
#include "filters/scene/scxvid.h"

#include "filters/scene/block_means.h"

#include "core/error.h"
#include "core/video_info.h"

#include <xvid.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <numeric>

namespace asif {

namespace {

void initXvidOnce()
{
    static std::once_flag once;
    // Global Xvid initialisation runs once per process, however many clips are built.
    std::call_once(once, [] {
        xvid_gbl_init_t init{};
        init.version = XVID_VERSION;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

// Xvid keeps the time base in 16 bits.
void timeBase(const VideoInfo& vi, int& increment, int& base)
{
    // Missing rates default to 25/1; the fraction is reduced, then both parts are halved, rounding
    // up, until each fits 16 bits, so 120000/1001 becomes 60000/501.
    uint64_t num = vi.fps_numerator ? vi.fps_numerator : 25, den = vi.fps_denominator ? vi.fps_denominator : 1;
    uint64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    while (num > 65535 || den > 65535) {
        num = (num + 1) / 2;
        den = (den + 1) / 2;
    }
    base = int(std::max<uint64_t>(num, 1));
    increment = int(std::max<uint64_t>(den, 1));
}

// Frames waiting for the encoder: enough to ride over uneven frame times.
constexpr size_t kQueueDepth = 8;

} // namespace

SCXvidClip::SCXvidClip(ClipPtr child, std::string logPath, InstructionSet level, bool smooth)
    : FilterClip(std::move(child)), logPath_(std::move(logPath)), smooth_(smooth), meanRows_(bestBlockMeanRows(level))
{
    if (!hasVideo(vi_) || !(isYV12(vi_) || isYUY2(vi_) || isRGB32(vi_) || isRGB24(vi_)))
        throw AsifError("SCXvid: YV12, YUY2, RGB32 or RGB24 data only");
    // blockMeansYUY2 reads row pairs with no odd-row case, so even sizes are required.
    if (vi_.width % 2 || vi_.height % 2) throw AsifError("SCXvid: width and height must be even");
    if (logPath_.empty()) throw AsifError("SCXvid: a log file name is required");
    // Fail here with a clear message rather than inside the encoder.
    logFile_ = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (logFile_ < 0) throw AsifError("SCXvid: can't open log file " + logPath_ + ": " + std::strerror(errno));
    int ends[2];
    // Each failure path closes what is already open before it throws.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        // errno is saved because close may overwrite it.
        const int error = errno;
        ::close(logFile_);
        throw AsifError("SCXvid: can't open log file " + logPath_ + ": " + std::strerror(error));
    }
    pipeRead_ = ends[0];
    pipeWrite_ = ends[1];
    // The plugin takes a file name, so the pipe's write end is named through the process's own
    // descriptor directory, and the plugin's writes go into the pipe.
    std::string pipePath = "/proc/self/fd/" + std::to_string(pipeWrite_);

    initXvidOnce();
    xvid_plugin_2pass1_t pass1{};
    pass1.version = XVID_VERSION;
    pass1.filename = pipePath.data();
    xvid_enc_plugin_t plugins[1] = {{xvid_plugin_2pass1, &pass1}};

    xvid_enc_create_t create{};
    create.version = XVID_VERSION;
    create.width = vi_.width;
    create.height = vi_.height;
    create.plugins = plugins;
    create.num_plugins = 1;
    create.num_threads = 1;
    create.max_bframes = 0; // no encoder delay: one log line per frame as it is encoded
    timeBase(vi_, create.fincr, create.fbase);
    // Key frames only where the encoder finds a new scene.
    create.max_key_interval = 1 << 30;
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle) {
        // No thread has started yet, so closing the three descriptors releases everything.
        for (int fd : {logFile_, pipeRead_, pipeWrite_}) ::close(fd);
        throw AsifError("SCXvid: the Xvid encoder could not be created");
    }
    encoder_ = create.handle;
    const size_t pixels = size_t(vi_.width) * size_t(vi_.height);
    // Room for one encoded frame: four bytes per pixel plus slack.
    bitstream_.resize(pixels * 4 + 4096);
    // YV12 means hold the Y plane and two quarter-size chroma planes, width × height × 3/2 bytes;
    // other formats hold width × bytes per pixel for each row.
    meansSize_ = isYV12(vi_) ? pixels * 3 / 2 : pixels * size_t(bytesPerPixel(vi_));
    // The relay starts before any encoding, so the pipe always has a reader.
    relay_ = std::thread([this] { relayLog(); });
    // A clip with no frames finishes at once, leaving whatever log the encoder's destruction
    // writes.
    if (vi_.num_frames <= 0) finish();
    else worker_ = std::thread([this] { encodeLoop(); });
}

SCXvidClip::~SCXvidClip() { finish(); }

// The worker stops first so that no encode overlaps the destroy; closeLog comes last. A second
// call finds no joinable worker and a null encoder, and returns.
void SCXvidClip::finish()
{
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // The worker exits only once the queue is empty, so pictures already queued are still
            // encoded.
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    if (!encoder_) return;
    xvid_encore(encoder_, XVID_ENC_DESTROY, nullptr, nullptr); // flushes and closes its log stream
    encoder_ = nullptr;
    closeLog();
}

void SCXvidClip::relayLog()
{
    std::vector<char> buffer(1 << 16);
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(pipeRead_, buffer.data(), buffer.size());
        // An interrupted read is retried; a read of 0 means every write end is closed and the log
        // is complete.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail("SCXvid: reading the log from the encoder failed: " + std::string(std::strerror(errno)));
            return;
        }
        if (got == 0) return;
        // After a failed write the rest is read and dropped: the encoder must not block.
        for (ssize_t done = 0; !failed && done < got;) {
            const ssize_t put = ::write(logFile_, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                failed = true;
                fail("SCXvid: writing the log file " + logPath_ + " failed: " + std::strerror(put < 0 ? errno : EIO));
            }
            done += put;
        }
    }
}

// The write end closes only after the encoder is destroyed, so the relay reaches end of file once
// every log byte has passed through; it is joined before the read end and the file close.
void SCXvidClip::closeLog()
{
    ::close(pipeWrite_); // the relay reads to the end of the log
    relay_.join();
    ::close(pipeRead_);
    // A close error on the log file is reported as a write failure.
    if (::close(logFile_) != 0)
        fail("SCXvid: writing the log file " + logPath_ + " failed: " + std::strerror(errno));
}

void SCXvidClip::fail(const std::string& message)
{
    {
        std::lock_guard lock(mutex_);
        // Only the first error is kept.
        if (error_.empty()) error_ = message;
    }
    // Wakes a producer blocked on a full queue so that it can throw.
    changed_.notify_all();
}

void SCXvidClip::throwIfFailed()
{
    std::lock_guard lock(mutex_);
    if (!error_.empty()) throw AsifError(error_);
}

void SCXvidClip::queue(FramePtr frame)
{
    Picture picture;
    // The worker returns means buffers to spareMeans_, so a buffer is reused instead of
    // reallocated for each frame.
    if (smooth_) {
        {
            std::lock_guard lock(mutex_);
            if (!spareMeans_.empty()) {
                picture.means = std::move(spareMeans_.back());
                spareMeans_.pop_back();
            }
        }
        picture.means.resize(meansSize_);
        smooth(*frame, picture.means.data());
    } else {
        // Without smoothing, the frame itself is held until it is encoded.
        picture.frame = std::move(frame);
    }
    std::unique_lock lock(mutex_);
    // Blocks the caller while the queue is full, unless an error has been recorded.
    changed_.wait(lock, [&] { return pending_.size() < kQueueDepth || !error_.empty(); });
    if (!error_.empty()) throw AsifError(error_);
    pending_.push_back(std::move(picture));
    changed_.notify_all();
}

void SCXvidClip::smooth(const Frame& f, uint8_t* out) const
{
    if (isYV12(vi_)) {
        // The chroma too: the encoder's frame-type analysis still reads it.
        for (int p : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            // Chroma planes are half size in both directions; the means are written packed, one
            // plane after another.
            const int width = p == PLANAR_Y ? vi_.width : vi_.width / 2, height = p == PLANAR_Y ? vi_.height : vi_.height / 2;
            blockMeansOfBytes(f.read(p), f.pitch(p), width, height, meanRows_, out);
            out += size_t(width) * size_t(height);
        }
    } else if (isYUY2(vi_)) {
        blockMeansYUY2(f.read(0), f.pitch(0), vi_.width, vi_.height, out);
    } else {
        blockMeans(f.read(0), f.pitch(0), vi_.width, vi_.height, bytesPerPixel(vi_), out);
    }
}

void SCXvidClip::encodeLoop()
{
    // n counts pictures taken from the queue and appears only in error messages.
    for (int n = 0;; ++n) {
        Picture picture;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !pending_.empty() || closing_; });
            if (pending_.empty()) return;
            picture = std::move(pending_.front());
            pending_.pop_front();
        }
        // Frees a slot for a producer waiting in queue().
        changed_.notify_all();
        try {
            encode(picture, n);
        } catch (const std::exception& e) {
            fail(e.what());
            // Clearing the queue drops pictures that can no longer be encoded; later calls see the
            // stored error.
            std::lock_guard lock(mutex_);
            pending_.clear();
            return;
        }
        if (!picture.means.empty()) {
            std::lock_guard lock(mutex_);
            spareMeans_.push_back(std::move(picture.means));
        }
    }
}

void SCXvidClip::encode(const Picture& picture, int n)
{
    xvid_enc_frame_t frame{};
    frame.version = XVID_VERSION;
    // The fastest search, and only the luma coded: the encoder picks the
    // frame type in its own analysis before the search, so the scene cuts
    // are the same. The quantizer stays the first-pass plugin's (2): the
    // frame types depend on how closely the previous frame is rebuilt.
    frame.vop_flags = XVID_VOP_GREYSCALE;
    frame.motion = 0;
    frame.type = XVID_TYPE_AUTO;
    frame.quant = 0; // chosen by the first-pass plugin
    frame.bitstream = bitstream_.data();
    frame.length = int(bitstream_.size());
    // RGB rows are stored bottom-up.
    frame.input.csp = isYV12(vi_)    ? XVID_CSP_PLANAR
                      : isYUY2(vi_)  ? XVID_CSP_YUY2
                      : isRGB32(vi_) ? int(XVID_CSP_BGRA | XVID_CSP_VFLIP)
                                     : int(XVID_CSP_BGR | XVID_CSP_VFLIP);
    // Only YV12 passes three planes; packed formats pass one.
    const int planes = isYV12(vi_) ? 3 : 1;
    if (picture.frame) {
        const int ids[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (int i = 0; i < planes; ++i) {
            const int id = planes == 3 ? ids[i] : 0;
            frame.input.plane[i] = const_cast<uint8_t*>(picture.frame->read(id));
            frame.input.stride[i] = picture.frame->pitch(id);
        }
    } else {
        // The block means, packed.
        uint8_t* plane = const_cast<uint8_t*>(picture.means.data());
        for (int i = 0; i < planes; ++i) {
            const int width = i ? vi_.width / 2 : vi_.width, height = i ? vi_.height / 2 : vi_.height;
            frame.input.plane[i] = plane;
            // The packed means have strides equal to their row lengths.
            frame.input.stride[i] = planes == 3 ? width : vi_.width * bytesPerPixel(vi_);
            plane += size_t(width) * size_t(height);
        }
    }
    xvid_enc_stats_t stats{};
    stats.version = XVID_VERSION;
    // The first-pass plugin writes the log through its own stream, which the
    // encoder's destruction flushes and closes.
    if (xvid_encore(encoder_, XVID_ENC_ENCODE, &frame, &stats) < 0)
        throw AsifError("SCXvid: the Xvid encoder failed on frame " + std::to_string(n));
}

// Frames are encoded in order: a request for n queues every frame from nextFrame_ through n, while
// earlier frames come straight from the child without encoding.
FramePtr SCXvidClip::frame(int n)
{
    throwIfFailed();
    if (!encoder_ || n < nextFrame_) return child_->getFrame(n);
    FramePtr f;
    for (; nextFrame_ <= n; ++nextFrame_) {
        f = child_->getFrame(nextFrame_);
        queue(f);
    }
    // Once the last frame is queued, finish waits for the encoding and the log, so an error from
    // them is thrown from this call.
    if (nextFrame_ >= vi_.num_frames) {
        finish();
        throwIfFailed();
    }
    return f;
}

} // namespace asif
