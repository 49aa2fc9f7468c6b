#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

namespace fieldmatch_test {

// Where each field of a telecined clip came from: the index of the source
// frame whose field it equals exactly, or -1.
struct FieldSources {
    std::vector<int> top, bottom;
    int frames() const { return int(top.size()); }
};
FieldSources identifyFields(asif::Clip& telecined, asif::Clip& source);

// True when weaving top field of frame t with bottom field of frame b
// (clamped) gives a whole source frame.
bool cleanWeave(const FieldSources& f, int t, int b);

// The test films: the built-in lavfi sources, then the progressive video file
// named by ASIF_TEST_FILM, if set, as "file:<path>" (ASIF_TEST_FILM_START
// skips that many seconds of it), so the accuracy tests run on one's own film.
std::vector<std::string> filmSources(std::vector<std::string> builtIn);

// A progressive test source (lavfi `source`, options allowed, 24000/1001, or
// "file:<path>" scaled to the size) as raw yuv420p, and the same telecined 3:2
// with the given first field ("t" or "b").
std::string progressiveFixture(const std::string& source, int frames, int width, int height);
std::string telecinedFixture(const std::string& source, const std::string& firstField, int frames, int width,
                             int height);

// A progressive fixture (raw yuv420p) from an ffmpeg filter graph that sets
// its own size and rate, and a raw progressive fixture telecined 3:2.
std::string graphFixture(const std::string& name, const std::string& graph, int frames);
std::string telecineRawFixture(const std::string& progressiveRaw, const std::string& firstField, int width, int height);

// The telecined fixture encoded as interlaced MPEG-2 and decoded back to raw yuv420p.
std::string mpeg2Fixture(const std::string& telecinedRaw, const std::string& firstField, int width, int height);

} // namespace fieldmatch_test
