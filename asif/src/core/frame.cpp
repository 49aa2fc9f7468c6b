/*
 * Lays out frames and lends them pixel memory from a pool. The Frame constructor gives interleaved
 * types one plane and YV12 three with half-size chroma, pads each pitch to 64 bytes and takes one
 * buffer holding the planes back to back. The destructor returns that buffer to the pool under its
 * byte size, which take matches exactly. copyFrame and makeWritable build on newFrame, and
 * makeWritable copies only when the pointer has other owners.
 */
#include "core/frame.h"
#include "core/error.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace asif {

namespace {
constexpr int kAlign = 64;
// Rounds up to a multiple of 64: 100 gives 128, and 64 stays 64.
int alignUp(int v) { return (v + kAlign - 1) / kAlign * kAlign; }

// Buffers of released frames, handed out again for frames of the same size:
// filters make a new frame for nearly every frame they deliver, and fresh
// memory costs a page fault per page on first touch.
class BufferPool {
public:
    uint8_t* take(size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            // Searches newest first, and only an exact byte size matches.
            for (size_t i = free_.size(); i-- > 0;)
                if (free_[i].bytes == bytes) {
                    uint8_t* p = free_[i].data;
                    free_.erase(free_.begin() + ptrdiff_t(i));
                    held_ -= bytes;
                    return p;
                }
        }
        // A pool miss. bufferBytes rounds every size to 64, as aligned_alloc needs a multiple of
        // the alignment, and the constructor turns a null result into bad_alloc.
        return static_cast<uint8_t*>(std::aligned_alloc(kAlign, bytes));
    }
    void give(uint8_t* data, size_t bytes)
    {
        std::lock_guard lock(mutex_);
        free_.push_back({data, bytes});
        held_ += bytes;
        // A buffer larger than the cap on its own is freed too, after every older one.
        while (held_ > kMaxHeld) { // the oldest go back to the system
            std::free(free_.front().data);
            held_ -= free_.front().bytes;
            free_.erase(free_.begin());
        }
    }

private:
    static constexpr size_t kMaxHeld = size_t(64) << 20;
    struct Entry {
        uint8_t* data;
        size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Entry> free_;
    size_t held_ = 0;
};

BufferPool& bufferPool()
{
    static BufferPool* pool = new BufferPool; // outlives frames released during exit
    return *pool;
}

std::string formatName(const VideoInfo& vi)
{
    return isYV12(vi) ? "YV12" : isYUY2(vi) ? "YUY2" : isRGB32(vi) ? "RGB32" : isRGB24(vi) ? "RGB24" : "its pixel type";
}

size_t bufferBytes(const int* pitch, const int* rows, int planes)
{
    size_t total = 0;
    // A plane with no rows still reserves one row, so a 0x0 frame takes 64 bytes rather than none.
    // For YV12 100x50: 128*50 + 64*25 + 64*25 = 9600 bytes, already a multiple of 64.
    for (int i = 0; i < planes; ++i) total += size_t(pitch[i]) * size_t(rows[i] > 0 ? rows[i] : 1);
    return (total + kAlign - 1) / kAlign * kAlign;
}
} // namespace

Frame::Frame(int width, int height, int32_t pixelType) : width_(width), height_(height), pixelType_(pixelType)
{
    // Beyond any real video; also keeps row sizes and pitches within int.
    if (width < 0 || height < 0 || width > maxFrameDimension || height > maxFrameDimension)
        throw AsifError("Frame size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is out of range: width and height must be at most " + std::to_string(maxFrameDimension));
    VideoInfo vi{};
    vi.width = width;
    vi.height = height;
    vi.pixel_type = pixelType;
    if (isYV12(vi)) {
        planeCount_ = 3;
        rowSize_[0] = width;
        rows_[0] = height;
        // Odd sizes round down: 101x51 gives 50x25 chroma planes.
        rowSize_[1] = rowSize_[2] = width / 2;
        rows_[1] = rows_[2] = height / 2;
    } else {
        planeCount_ = 1;
        rowSize_[0] = width * bytesPerPixel(vi);
        rows_[0] = height;
    }
    for (int i = 0; i < planeCount_; ++i) {
        pitch_[i] = alignUp(rowSize_[i] > 0 ? rowSize_[i] : 1);
        // Byte offsets within a plane (row * pitch) stay within int.
        if (int64_t(pitch_[i]) * rows_[i] > maxPlaneBytes)
            throw AsifError("Frame size " + std::to_string(width) + "x" + std::to_string(height) +
                            " is out of range for " + formatName(vi) + ": a plane must take at most " +
                            std::to_string(maxPlaneBytes) + " bytes");
    }
    buffer_ = bufferPool().take(bufferBytes(pitch_, rows_, planeCount_));
    if (!buffer_) throw std::bad_alloc();
    uint8_t* p = buffer_;
    for (int i = 0; i < planeCount_; ++i) {
        data_[i] = p;
        // Uses the same step as bufferBytes, so the planes stay inside the buffer.
        p += size_t(pitch_[i]) * size_t(rows_[i] > 0 ? rows_[i] : 1);
    }
}

size_t Frame::byteSize() const { return bufferBytes(pitch_, rows_, planeCount_); }

// Computes the same sum as the constructor, so give files the buffer under the size that take
// looked for.
Frame::~Frame() { bufferPool().give(buffer_, bufferBytes(pitch_, rows_, planeCount_)); }

FramePtr newFrame(const VideoInfo& vi) { return std::make_shared<Frame>(vi.width, vi.height, vi.pixel_type); }

FramePtr newFrame(int width, int height, int32_t pixelType) { return std::make_shared<Frame>(width, height, pixelType); }

void copyPlane(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rowBytes, int rows)
{
    // Rows that lie back to back in both planes go in a single copy.
    if (dstPitch == srcPitch && rowBytes == srcPitch) {
        std::memcpy(dst, src, size_t(rowBytes) * size_t(rows));
        return;
    }
    for (int y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * dstPitch, src + size_t(y) * srcPitch, size_t(rowBytes));
}

FramePtr copyFrame(const Frame& frame)
{
    auto out = newFrame(frame.width(), frame.height(), frame.pixelType());
    for (int i = 0; i < frame.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        // Copies only rowSize bytes of each row, not the padding; interleaved frames have one
        // plane.
        copyPlane(out->write(p), out->pitch(p), frame.read(p), frame.pitch(p), frame.rowSize(p), frame.height(p));
    }
    return out;
}

Frame& makeWritable(FramePtr& frame)
{
    // Other holders keep the original unchanged; the caller's pointer now holds the copy.
    if (frame.use_count() != 1) frame = copyFrame(*frame);
    return *frame;
}

} // namespace asif
