/*
 * Builds interlaced test material whose progressive truth is known, plus field-level measures and
 * clip helpers for deinterlacer tests. `interlacedMaterial` renders a 60 fps lavfi graph to a raw
 * file with ffmpeg, then interlaces those same frames into a 30 fps file, and loads both as clips.
 * `truthFor` maps a field of interlaced frame k back to its source frame. `sameField`, `fieldPsnr`
 * and `lineDoubled` compare or rebuild single fields. `toYUY2`, `withHints` and `asRGB32` re-serve
 * clips in another format or with Decomb hints stamped on.
 */
#include "deint_fixtures.h"

#include "fixtures.h"
#include "test_clips.h"

#include "core/video_info.h"
#include "filters/hints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace asif;
using namespace testing_support;

namespace deint_test {

std::string cameraLike(const std::string& source, int width, int height)
{
    // For cameraLike("testsrc2", 320, 240) this gives
    // "testsrc2=size=1280x960:rate=60,scale=320:240:flags=bicubic".
    return source + "=size=" + std::to_string(4 * width) + "x" + std::to_string(4 * height) + ":rate=60,scale=" +
           std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic";
}

InterlacedMaterial interlacedMaterial(const std::string& graph, bool tff, int frames, int width, int height)
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string tag;
    // Non-alphanumeric characters become '_' so the graph can go into a fixture file name, e.g.
    // "testsrc2=size" becomes "testsrc2_size".
    for (char c : graph) tag += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::string base = "deint_" + tag + "_" + size + "_" + std::to_string(frames);
    // Renders twice as many 60p frames as interlaced frames are wanted, because each interlaced
    // frame takes one field from each of two source frames.
    std::string progressive = ffmpegFixture(base + "_60p.yuv", "-f lavfi -i '" + graph + "' -frames:v " +
                                                                   std::to_string(2 * frames) +
                                                                   " -pix_fmt yuv420p -f rawvideo");
    // Interlaced from the very frames of the progressive file (some sources are random).
    std::string interlaced =
        ffmpegFixture(base + (tff ? "_tff" : "_bff") + ".yuv",
                      "-f rawvideo -pix_fmt yuv420p -s " + size + " -r 60 -i '" + progressive +
                          "' -vf tinterlace=mode=" + (tff ? "interleave_top" : "interleave_bottom") + " -frames:v " +
                          std::to_string(frames) + " -pix_fmt yuv420p -f rawvideo");
    InterlacedMaterial m;
    m.tff = tff;
    m.progressive = loadRawYV12(progressive, width, height, 60, 1, 0);
    // The interlaced clip runs at 30 fps and carries the field order that was used to build it.
    m.interlaced = loadRawYV12(interlaced, width, height, 30, 1, tff ? IT_TFF : IT_BFF);
    // A wrong length is recorded as a test failure, but the material is still returned.
    if (m.progressive->vi().num_frames != 2 * frames || m.interlaced->vi().num_frames != frames)
        ADD_FAILURE() << "unexpected fixture length for " << graph;
    return m;
}

FramePtr truthFor(const InterlacedMaterial& m, int k, bool top)
{
    // The field is the first one when its parity matches the field order. For TFF, top maps to 2k
    // and bottom to 2k+1, so k=3 bottom is source frame 7; for BFF it is the other way round.
    bool first = top == m.tff;
    return m.progressive->getFrame(2 * k + (first ? 0 : 1));
}

bool sameField(const Frame& a, const Frame& b, bool top)
{
    for (int i = 0; i < a.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        // Row 0 for the top field or row 1 for the bottom, stepping by two. Only rowSize bytes of
        // each row are compared, so pitch padding is ignored.
        for (int y = top ? 0 : 1; y < a.height(p); y += 2)
            if (std::memcmp(a.read(p) + y * a.pitch(p), b.read(p) + y * b.pitch(p), size_t(a.rowSize(p))) != 0)
                return false;
    }
    return true;
}

double fieldPsnr(const Frame& a, const Frame& b, bool top)
{
    double sum = 0;
    long count = 0;
    // Only plane 0 is measured: luma in YV12, or the whole packed plane in YUY2.
    for (int y = top ? 0 : 1; y < a.height(0); y += 2) {
        const uint8_t* ra = a.read(0) + y * a.pitch(0);
        const uint8_t* rb = b.read(0) + y * b.pitch(0);
        // YUY2 packs Y U Y V, so every second byte is a luma sample.
        const int step = a.pixelType() == CS_YUY2 ? 2 : 1; // luma bytes of YUY2
        for (int x = 0; x < a.rowSize(0); x += step) {
            double d = double(ra[x]) - double(rb[x]);
            sum += d * d;
            ++count;
        }
    }
    // Equal fields give zero error, and the log would be infinite, so 99 stands as the cap.
    if (sum == 0) return 99;
    // PSNR is 10·log10(255²/MSE); a mean squared error of 1 gives about 48.1 dB.
    return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

FramePtr lineDoubled(const Frame& f, bool keepTop)
{
    FramePtr out = copyFrame(f);
    for (int i = 0; i < f.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        int h = f.height(p);
        // Fills the rows of the other field. With keepTop, odd rows copy the row above. Otherwise
        // even rows copy the row below, and a last even row with no row below copies the row
        // above. For h=5 that fills rows 0, 2, 4 from rows 1, 3, 3.
        for (int y = keepTop ? 1 : 0; y < h; y += 2) {
            int src = keepTop ? y - 1 : (y + 1 < h ? y + 1 : y - 1);
            std::memcpy(out->write(p) + y * out->pitch(p), f.read(p) + src * f.pitch(p), size_t(f.rowSize(p)));
        }
    }
    return out;
}

ClipPtr toYUY2(const ClipPtr& yv12)
{
    VideoInfo vi = yv12->vi();
    vi.pixel_type = CS_YUY2;
    std::vector<FramePtr> frames;
    for (int n = 0; n < yv12->vi().num_frames; ++n) {
        FramePtr s = yv12->getFrame(n);
        FramePtr d = newFrame(vi);
        for (int y = 0; y < vi.height; ++y) {
            // Maps luma rows 0,1,2,3,4,5 to chroma rows 0,1,0,1,2,3. Each field's luma thus takes
            // chroma from rows of its own parity. The value is clamped to the last chroma row.
            int cy = std::min((y / 4) * 2 + (y & 1), s->height(PLANAR_U) - 1); // same field's chroma row
            const uint8_t* luma = s->read(PLANAR_Y) + y * s->pitch(PLANAR_Y);
            const uint8_t* u = s->read(PLANAR_U) + cy * s->pitch(PLANAR_U);
            const uint8_t* v = s->read(PLANAR_V) + cy * s->pitch(PLANAR_V);
            uint8_t* row = d->write(0) + y * d->pitch(0);
            // Each pair of luma samples shares one U and one V byte, written as Y0 U Y1 V.
            for (int x = 0; x < vi.width / 2; ++x) {
                row[4 * x] = luma[2 * x];
                row[4 * x + 1] = u[x];
                row[4 * x + 2] = luma[2 * x + 1];
                row[4 * x + 3] = v[x];
            }
        }
        frames.push_back(d);
    }
    auto clip = std::make_shared<FrameListClip>(vi, std::move(frames));
    return clip;
}

ClipPtr withHints(const ClipPtr& clip, const std::string& marks)
{
    std::vector<FramePtr> frames;
    for (int n = 0; n < clip->vi().num_frames; ++n) {
        FramePtr f = copyFrame(*clip->getFrame(n));
        // Frames past the end of `marks` get no hint. Each frame is copied first, so stamping
        // never touches the source clip's frames.
        char mark = size_t(n) < marks.size() ? marks[size_t(n)] : ' ';
        if (mark == '-') stampHint(*f, kDecombMagic, kHintProgressive);
        if (mark == '+') stampHint(*f, kDecombMagic, 0);
        frames.push_back(f);
    }
    return std::make_shared<FrameListClip>(clip->vi(), std::move(frames));
}

ClipPtr asRGB32(const ClipPtr& clip)
{
    VideoInfo vi = clip->vi();
    vi.pixel_type = CS_BGR32;
    // The pixel value n+x+y wraps to 8 bits; the content is arbitrary.
    return makeClip(vi, [](int n, int, int x, int y) { return uint8_t(n + x + y); });
}

} // namespace deint_test
