#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Pictures that carry their number as a row of black and white blocks near
// the bottom (ten bits), drawn by ffmpeg and read back from each field of a
// rendered frame: the ground truth of the chain tests.
namespace testing_support {

// Half D1 (fields of 240 rows), the size the blocks are placed for.
constexpr int NumberedWidth = 352, NumberedHeight = 480;

// ffmpeg filters that draw the number (n + base) of each picture.
std::string numberFilter(int base);

// A YUV4MPEG2 file's size, rate ("num:den") and the luma plane of each frame.
struct Y4m {
    int width = 0, height = 0;
    std::string rate;
    std::vector<std::vector<uint8_t>> luma;
};
Y4m readY4m(const std::string& path);

// The number a field of the picture (rows of parity `bottom`) carries.
int numberOf(const Y4m& video, const std::vector<uint8_t>& luma, bool bottom);

} // namespace testing_support
