#include "filters/scene/scxvid.h"

#include "core/error.h"
#include "core/video_info.h"

#include <xvid.h>

#include <cstdio>
#include <mutex>
#include <numeric>

namespace asif {

namespace {

void initXvidOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xvid_gbl_init_t init{};
        init.version = XVID_VERSION;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

// Xvid keeps the time base in 16 bits.
void timeBase(const VideoInfo& vi, int& increment, int& base)
{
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

} // namespace

SCXvidClip::SCXvidClip(ClipPtr child, std::string logPath) : FilterClip(std::move(child)), logPath_(std::move(logPath))
{
    if (!hasVideo(vi_) || !(isYV12(vi_) || isYUY2(vi_) || isRGB32(vi_) || isRGB24(vi_)))
        throw AsifError("SCXvid: YV12, YUY2, RGB32 or RGB24 data only");
    if (vi_.width % 2 || vi_.height % 2) throw AsifError("SCXvid: width and height must be even");
    if (logPath_.empty()) throw AsifError("SCXvid: a log file name is required");
    // Fail here with a clear message rather than inside the encoder.
    if (FILE* probe = std::fopen(logPath_.c_str(), "w"))
        std::fclose(probe);
    else
        throw AsifError("SCXvid: can't open log file " + logPath_);

    initXvidOnce();
    xvid_plugin_2pass1_t pass1{};
    pass1.version = XVID_VERSION;
    pass1.filename = logPath_.data();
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
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle)
        throw AsifError("SCXvid: the Xvid encoder could not be created");
    encoder_ = create.handle;
    bitstream_.resize(size_t(vi_.width) * size_t(vi_.height) * 4 + 4096);
    if (vi_.num_frames <= 0) finish();
}

SCXvidClip::~SCXvidClip() { finish(); }

void SCXvidClip::finish()
{
    if (!encoder_) return;
    xvid_encore(encoder_, XVID_ENC_DESTROY, nullptr, nullptr); // closes the log
    encoder_ = nullptr;
}

void SCXvidClip::encode(const Frame& f, int n)
{
    xvid_enc_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.vop_flags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
    frame.motion = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16 | XVID_ME_EXTSEARCH16 |
                   XVID_ME_ADVANCEDDIAMOND8 | XVID_ME_HALFPELREFINE8;
    frame.type = XVID_TYPE_AUTO;
    frame.quant = 0; // chosen by the first-pass plugin
    frame.bitstream = bitstream_.data();
    frame.length = int(bitstream_.size());
    if (isYV12(vi_)) {
        frame.input.csp = XVID_CSP_PLANAR;
        const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (int i = 0; i < 3; ++i) {
            frame.input.plane[i] = const_cast<uint8_t*>(f.read(planes[i]));
            frame.input.stride[i] = f.pitch(planes[i]);
        }
    } else {
        // RGB rows are stored bottom-up.
        frame.input.csp = isYUY2(vi_)    ? XVID_CSP_YUY2
                          : isRGB32(vi_) ? int(XVID_CSP_BGRA | XVID_CSP_VFLIP)
                                         : int(XVID_CSP_BGR | XVID_CSP_VFLIP);
        frame.input.plane[0] = const_cast<uint8_t*>(f.read(0));
        frame.input.stride[0] = f.pitch(0);
    }
    xvid_enc_stats_t stats{};
    stats.version = XVID_VERSION;
    int result = xvid_encore(encoder_, XVID_ENC_ENCODE, &frame, &stats);
    // The first-pass plugin writes through its own stream: flush it with every frame.
    std::fflush(nullptr);
    if (result < 0) {
        finish();
        throw AsifError("SCXvid: the Xvid encoder failed on frame " + std::to_string(n));
    }
}

FramePtr SCXvidClip::frame(int n)
{
    if (!encoder_ || n < nextFrame_) return child_->getFrame(n);
    FramePtr f;
    for (; nextFrame_ <= n; ++nextFrame_) {
        f = child_->getFrame(nextFrame_);
        encode(*f, nextFrame_);
    }
    if (nextFrame_ >= vi_.num_frames) finish();
    return f;
}

} // namespace asif
