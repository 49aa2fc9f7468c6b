/*
 * Builds in-memory test clips and compares their frames. videoInfo fills a VideoInfo. makeClip
 * allocates each frame with newFrame and fills every byte from a callback, and FrameListClip
 * serves the stored frames by index. loadRawYV12 fills YV12 frames row by row from a packed raw
 * file. samePixels compares frames plane by plane, reading only rowSize bytes of each row so that
 * pitch padding is ignored.
 */
#include "test_clips.h"

#include "core/error.h"

#include <cstring>
#include <fstream>

namespace testing_support {

using namespace asif;

FrameListClip::FrameListClip(const VideoInfo& vi, std::vector<FramePtr> frames) : Clip(vi), frames_(std::move(frames))
{
    // The frame count comes from the list, not from the VideoInfo passed in, so loadRawYV12 can
    // pass 0 frames.
    vi_.num_frames = int(frames_.size());
}

VideoInfo videoInfo(int width, int height, int32_t pixelType, int frames, uint32_t fpsNum, uint32_t fpsDen,
                    int imageType)
{
    VideoInfo vi{};
    vi.width = width;
    vi.height = height;
    vi.pixel_type = pixelType;
    vi.num_frames = frames;
    vi.fps_numerator = fpsNum;
    vi.fps_denominator = fpsDen;
    vi.image_type = imageType;
    return vi;
}

ClipPtr makeClip(const VideoInfo& vi, const std::function<uint8_t(int, int, int, int)>& fill)
{
    std::vector<FramePtr> frames;
    for (int n = 0; n < vi.num_frames; ++n) {
        FramePtr f = newFrame(vi);
        // The callback gets the plane index 0..2, and planeCode maps that index to the code that
        // Frame's accessors expect.
        for (int i = 0; i < f->planeCount(); ++i) {
            int p = Frame::planeCode(i);
            for (int y = 0; y < f->height(p); ++y) {
                // Rows are addressed through pitch, and only rowSize bytes of each row are
                // written.
                uint8_t* row = f->write(p) + y * f->pitch(p);
                for (int x = 0; x < f->rowSize(p); ++x) row[x] = fill(n, i, x, y);
            }
        }
        frames.push_back(f);
    }
    return std::make_shared<FrameListClip>(vi, std::move(frames));
}

ClipPtr numberedClip(int frames, int width, int height, int32_t pixelType)
{
    VideoInfo vi = videoInfo(width, height, pixelType, frames);
    bool yuy2 = isYUY2(vi);
    // YUY2 packs Y U Y V, so odd bytes are chroma and get 128. Even bytes and every byte of the
    // first plane get n % 256, so frame 300 gives 44.
    return makeClip(vi, [yuy2](int n, int plane, int x, int) -> uint8_t {
        if (plane > 0) return 128;
        if (yuy2 && (x & 1)) return 128;
        return uint8_t(n % 256);
    });
}

ClipPtr loadRawYV12(const std::string& path, int width, int height, uint32_t fpsNum, uint32_t fpsDen, int imageType)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open " + path);
    VideoInfo vi = videoInfo(width, height, CS_YV12, 0, fpsNum, fpsDen, imageType);
    std::vector<FramePtr> frames;
    // Frames are read until one cannot be filled completely. A trailing partial frame is dropped,
    // and an empty file gives a clip with no frames.
    for (;;) {
        FramePtr f = newFrame(vi);
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            int p = Frame::planeCode(i);
            for (int y = 0; y < f->height(p) && ok; ++y) {
                // The file is read one row at a time because the file is packed while the frame
                // rows may be padded to pitch.
                ok = bool(in.read(reinterpret_cast<char*>(f->write(p) + y * f->pitch(p)), f->rowSize(p)));
            }
        }
        if (!ok) break;
        frames.push_back(f);
    }
    return std::make_shared<FrameListClip>(vi, std::move(frames));
}

bool samePixels(const Frame& a, const Frame& b)
{
    // Frames with a different size or pixel type count as different before any bytes are compared.
    if (a.width() != b.width() || a.height() != b.height() || a.pixelType() != b.pixelType()) return false;
    for (int i = 0; i < a.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = 0; y < a.height(p); ++y)
            if (std::memcmp(a.read(p) + y * a.pitch(p), b.read(p) + y * b.pitch(p), size_t(a.rowSize(p))) != 0)
                return false;
    }
    return true;
}

} // namespace testing_support
