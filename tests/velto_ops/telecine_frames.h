#pragma once
// Raw telecined test video: reading its luma and weaving fields as a match selects them.
#include "fixtures.h"
#include "velto/core/frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ops_test {

using namespace velto;

constexpr int Width = 160, Height = 120;
constexpr int FrameBytes = Width * Height * 3 / 2;

using Luma = std::vector<uint8_t>;

inline std::vector<Luma> readLuma(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Luma> frames;
    for (size_t offset = 0; offset + FrameBytes <= bytes.size(); offset += FrameBytes)
        frames.emplace_back(bytes.begin() + long(offset), bytes.begin() + long(offset) + Width * Height);
    return frames;
}

// The frame a match shows: field order 1 takes n's top field from the next
// frame and p's bottom field from the previous one; field order 0 the other fields.
inline Luma weave(const std::vector<Luma>& frames, size_t f, int match, int order)
{
    if (match == MatchC) return frames[f];
    const size_t other = match == MatchN ? f + 1 : f - 1;
    const bool otherGivesTop = (match == MatchN) == (order == 1);
    Luma out(size_t(Width * Height));
    for (int y = 0; y < Height; ++y) {
        const bool top = y % 2 == 0;
        const Luma& source = top == otherGivesTop ? frames[other] : frames[f];
        std::copy_n(source.begin() + y * Width, Width, out.begin() + y * Width);
    }
    return out;
}

// Combing of a picture: the vertical second difference summed (match metric),
// and the number of pixels that stick out from both vertical neighbours (vmetric).
inline std::pair<int32_t, int32_t> combing(const Luma& p)
{
    int64_t sum = 0;
    int32_t count = 0;
    for (int y = 1; y + 1 < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int c = p[size_t(y * Width + x)], up = p[size_t((y - 1) * Width + x)],
                      down = p[size_t((y + 1) * Width + x)];
            sum += std::abs(2 * c - up - down);
            if ((c - up) * (c - down) > 400) ++count;
        }
    }
    return {int32_t(sum / 16), count};
}

// Empty when the frames a project keeps, woven as matched, are consecutive film
// frames (the last two excepted) and every complete cycle of five drops exactly
// one frame; otherwise what is wrong.
inline std::string restorationError(const TFrames& frames, const std::vector<Luma>& video, int order,
                                    const std::vector<Luma>& film)
{
    std::string matches;
    for (const TFrame& frame : frames) matches += MatchLetter(frame.Match);
    for (size_t cycle = 0; cycle * 5 < frames.size(); ++cycle) {
        int marks = 0;
        for (size_t f = cycle * 5; f < std::min(frames.size(), cycle * 5 + 5); ++f) marks += frames[f].Decimate;
        const bool complete = cycle * 5 + 5 <= frames.size();
        if (complete ? marks != 1 : marks > 1)
            return "cycle " + std::to_string(cycle) + " has " + std::to_string(marks) + " marks: " + matches;
    }
    std::vector<Luma> output;
    for (size_t f = 0; f < frames.size(); ++f)
        if (!frames[f].Decimate) output.push_back(weave(video, f, frames[f].Match, order));
    const auto first = std::find(film.begin(), film.end(), output.front());
    if (first == film.end()) return "the first kept frame is no film frame: " + matches;
    const size_t start = size_t(first - film.begin());
    for (size_t k = 0; k + 2 < output.size(); ++k)
        if (start + k >= film.size() || output[k] != film[start + k])
            return "kept frame " + std::to_string(k) + " is not film frame " + std::to_string(start + k) + ": " + matches;
    return "";
}

// The progressive source of the telecined fixtures.
inline std::vector<Luma> filmFrames()
{
    return readLuma(testing_support::ffmpegFixture(
        "film_60_160x120.yuv",
        "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 60 -pix_fmt yuv420p -f rawvideo"));
}

} // namespace ops_test
