/*
 * Draws a picture's number into the picture with ffmpeg filters and reads it back from a decoded
 * frame, one field at a time. numberFilter lays a black backdrop and ten white boxes, where box i
 * is lit on frames whose (n + base) has bit i set. readY4m keeps only the luma plane of each
 * YUV4MPEG2 frame. numberOf averages the inside of each box over the rows of one parity and
 * rebuilds the number. Both sides use the same box geometry constants, so changing one of them
 * moves what is drawn and what is read together.
 */
#include "numbered_pictures.h"

#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

// Box i spans x = 20 + 32i to 44 + 32i and rows 408..447, so the ten boxes end at x = 332, inside
// the 352-pixel width.
constexpr int kBits = 10, kBoxX = 20, kBoxStep = 32, kBoxWidth = 24, kBoxY = 408, kBoxHeight = 40;

} // namespace

std::string numberFilter(int base)
{
    // The backdrop covers x 16..335 and rows 400..455, so an unlit box reads as dark whatever the
    // source picture has there.
    std::string f = "drawbox=x=16:y=" + std::to_string(kBoxY - 8) + ":w=320:h=" + std::to_string(kBoxHeight + 16) +
                    ":color=black:t=fill";
    // The enable expression is bit i of (n + base): with base 0, frame 5 lights boxes 0 and 2.
    for (int i = 0; i < kBits; ++i)
        f += ",drawbox=x=" + std::to_string(kBoxX + kBoxStep * i) + ":y=" + std::to_string(kBoxY) +
             ":w=" + std::to_string(kBoxWidth) + ":h=" + std::to_string(kBoxHeight) +
             ":color=white:t=fill:enable='mod(floor((n+" + std::to_string(base) + ")/" + std::to_string(1 << i) +
             "),2)'";
    return f;
}

Y4m readY4m(const std::string& path)
{
    Y4m video;
    std::ifstream in(path, std::ios::binary);
    std::string header;
    std::getline(in, header);
    std::istringstream words(header);
    for (std::string w; words >> w;) {
        // Only the W, H and F tags are read and all other header tags are skipped; std::stoi
        // throws on a malformed number.
        if (w[0] == 'W') video.width = std::stoi(w.substr(1));
        if (w[0] == 'H') video.height = std::stoi(w.substr(1));
        if (w[0] == 'F') video.rate = w.substr(1);
    }
    const size_t lumaBytes = size_t(video.width) * size_t(video.height);
    std::string frameLine;
    // Only the line's prefix is checked, so FRAME lines that carry parameters are still accepted.
    while (std::getline(in, frameLine) && frameLine.rfind("FRAME", 0) == 0) {
        // A 4:2:0 frame holds 1.5 times its luma bytes. For 352x480 that is 253440 bytes read and
        // 168960 kept, and a short final frame ends the read.
        std::vector<uint8_t> frame(lumaBytes * 3 / 2);
        if (!in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) break;
        frame.resize(lumaBytes);
        video.luma.push_back(std::move(frame));
    }
    return video;
}

int numberOf(const Y4m& video, const std::vector<uint8_t>& luma, bool bottom)
{
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // The 4-pixel inset keeps the samples off the box edges, leaving 16 columns per box.
        const int x0 = kBoxX + kBoxStep * bit + 4;
        long sum = 0, count = 0;
        // Top-field rows start even and bottom-field rows start odd. Stepping by 2 over rows
        // 412..443 gives 16 rows, so 256 samples in all.
        for (int y = kBoxY + 4 + (bottom ? 1 : 0); y < kBoxY + kBoxHeight - 4; y += 2)
            for (int x = x0; x < x0 + kBoxWidth - 8; ++x, ++count) sum += luma[size_t(y) * size_t(video.width) + size_t(x)];
        // The bit is set when the mean luma is above 128.
        if (sum > 128 * count) number |= 1 << bit;
    }
    return number;
}

} // namespace testing_support
