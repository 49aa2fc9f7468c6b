#pragma once
#include "core/clip.h"
#include "core/environment.h"

#include <string>
#include <vector>

namespace video_test {

using Bytes = std::vector<uint8_t>;

// The frame's pixels in ffmpeg's raw layout: planes one after another, rows
// top-down without padding (RGB rows turned back to top-down).
Bytes rawPicture(const asif::Frame& frame);

// Decodes `path` with ffmpeg into raw frames of `pixFmt` (extra holds filters
// or options put before the output); one entry per frame of frameBytes.
std::vector<Bytes> ffmpegFrames(const std::string& path, const std::string& pixFmt, size_t frameBytes,
                                const std::string& extra = "");

// A copy of a fixture under a name of its own, for tests that touch its index.
std::string privateCopy(const std::string& fixture, const std::string& name);

// Calls an engine function with positional string and named arguments.
asif::ClipPtr callSource(asif::Environment& env, const std::string& function, const std::string& path,
                         std::vector<asif::Argument> named = {});

// The error text of a call that must fail ("" when it succeeded).
std::string errorOf(asif::Environment& env, const std::string& function, std::vector<asif::Argument> args);

// Largest absolute difference and mean absolute difference of two byte strings of equal size.
struct Difference {
    int max = 0;
    double mean = 0.0;
};
Difference compareBytes(const Bytes& a, const Bytes& b);

} // namespace video_test
