/*
 * Builds exact ground truth and ffmpeg fixtures for the field-matching tests. identifyFields
 * compares each field of a telecined clip byte for byte with source frames, searching outward from
 * the 3:2 position. cleanWeave then asks whether a given top and bottom field come from one source
 * frame. The fixture functions build ffmpeg arguments and file names for
 * testing_support::ffmpegFixture: progressive from a lavfi source or a film file, progressive from
 * a filter graph, telecined 3:2 from a raw progressive file, and round-tripped through interlaced
 * MPEG-2. Each name carries the inputs that shape its output: source tag, frame count, size and
 * first field.
 */
#include "telecine_truth.h"

#include "fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>

namespace fieldmatch_test {

using namespace asif;

namespace {
// Compares only the rows of one parity (0 top, 1 bottom) in every plane; size, pitch and row width
// are taken from a, so both frames must share one format.
bool sameField(const Frame& a, const Frame& b, int parity)
{
    for (int i = 0; i < a.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = parity; y < a.height(p); y += 2)
            if (std::memcmp(a.read(p) + y * a.pitch(p), b.read(p) + y * b.pitch(p), size_t(a.rowSize(p))) != 0)
                return false;
    }
    return true;
}

std::string shellQuoted(const std::string& text)
{
    std::string q = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string fileTag(const std::string& source)
{
    std::string tag;
    // Every character that is not a letter or digit becomes '_', e.g. "gradients=speed=0.02" gives
    // "gradients_speed_0_02"; the cast keeps std::isalnum defined for negative chars.
    for (char c : source) tag += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return tag;
}
} // namespace

FieldSources identifyFields(Clip& telecined, Clip& source)
{
    FieldSources f;
    int n = telecined.vi().num_frames, s = source.vi().num_frames;
    for (int i = 0; i < n; ++i) {
        FramePtr frame = telecined.getFrame(i);
        // 3:2 pulldown makes 5 frames of every 4, so frame i starts near source frame i*4/5, e.g.
        // i=7 gives 5.
        int expect = i * 4 / 5;
        int found[2] = {-1, -1};
        for (int parity = 0; parity < 2; ++parity) {
            // Searches outward from expect, nearest first, and stops at the first exact match for
            // this parity; letting d reach s covers every source frame, and a field that matches
            // none stays -1.
            for (int d = 0; d <= s && found[parity] < 0; ++d) {
                for (int cand : {expect - d, expect + d}) {
                    // At d=0 both candidates are expect; the found check makes the lower candidate
                    // win a tie at the same distance.
                    if (cand < 0 || cand >= s || found[parity] >= 0) continue;
                    if (sameField(*frame, *source.getFrame(cand), parity)) found[parity] = cand;
                }
            }
        }
        f.top.push_back(found[0]);
        f.bottom.push_back(found[1]);
    }
    return f;
}

bool cleanWeave(const FieldSources& f, int t, int b)
{
    int last = f.frames() - 1;
    // Indices outside the clip, as a p or n match at the first or last frame gives, are clamped to
    // the nearest end.
    t = std::clamp(t, 0, last);
    b = std::clamp(b, 0, last);
    // An unknown (-1) top field never counts as clean, even when the bottom is unknown too.
    return f.top[size_t(t)] >= 0 && f.top[size_t(t)] == f.bottom[size_t(b)];
}

std::vector<std::string> filmSources(std::vector<std::string> builtIn)
{
    // An unset or empty variable adds nothing to the list.
    if (const char* film = std::getenv("ASIF_TEST_FILM"); film && *film) builtIn.push_back(std::string("file:") + film);
    return builtIn;
}

namespace {
// A fixture name part for a source; a film file's part changes with the file
// and the start time, so fixtures made from an older version are not reused.
std::string sourceTag(const std::string& source)
{
    if (source.rfind("file:", 0) != 0) return fileTag(source);
    std::error_code ec;
    // The file's modification time joins the key, so changing the file changes the tag; the error
    // code is not checked.
    std::string key = source + "@" + std::to_string(std::filesystem::last_write_time(source.substr(5), ec).time_since_epoch().count());
    if (const char* start = std::getenv("ASIF_TEST_FILM_START"); start && *start) key += "@" + std::string(start);
    // Only the hash's digits reach the name, never the path itself.
    return "film_" + std::to_string(std::hash<std::string>{}(key));
}
} // namespace

std::string progressiveFixture(const std::string& source, int frames, int width, int height)
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string input;
    if (source.rfind("file:", 0) == 0) {
        // Given before -i, -ss applies to the input and skips that much of the film.
        if (const char* start = std::getenv("ASIF_TEST_FILM_START"); start && *start)
            input = "-ss " + shellQuoted(start) + " ";
        input += "-i " + shellQuoted(source.substr(5)) + " -vf scale=" + std::to_string(width) + ":" +
                 std::to_string(height) + " ";
    } else {
        // Options follow the source with ':' if it already has some and '=' if not: "testsrc2"
        // becomes "testsrc2=size=720x480:rate=24000/1001".
        input = "-f lavfi -i " + source + (source.find('=') == std::string::npos ? "=" : ":") + "size=" + size +
                ":rate=24000/1001 ";
    }
    return testing_support::ffmpegFixture("prog_" + sourceTag(source) + "_" + std::to_string(frames) + "_" + size + ".yuv",
                                          input + "-frames:v " + std::to_string(frames) + " -pix_fmt yuv420p -f rawvideo");
}

std::string telecinedFixture(const std::string& source, const std::string& firstField, int frames, int width,
                             int height)
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Telecined from the progressive fixture, so that every field is an exact copy of a source field.
    std::string prog = progressiveFixture(source, frames, width, height);
    // A raw file has no header, so size, pixel format and rate are given again; pattern=23 is the
    // 3:2 pulldown.
    return testing_support::ffmpegFixture(
        "tc" + firstField + "_" + sourceTag(source) + "_" + std::to_string(frames) + "_" + size + ".yuv",
        "-f rawvideo -pix_fmt yuv420p -s " + size + " -r 24000/1001 -i '" + prog + "' -vf telecine=first_field=" +
            firstField + ":pattern=23 -pix_fmt yuv420p -f rawvideo");
}

// The hash is reduced mod 100000, so five digits at most reach the name.
std::string graphFixture(const std::string& name, const std::string& graph, int frames)
{
    // The graph's hash in the name: a changed graph makes a new fixture.
    return testing_support::ffmpegFixture(name + "_" + std::to_string(std::hash<std::string>{}(graph) % 100000) + "_" +
                                              std::to_string(frames) + ".yuv",
                                          "-f lavfi -i " + shellQuoted(graph) + " -frames:v " + std::to_string(frames) +
                                              " -pix_fmt yuv420p -f rawvideo");
}

std::string telecineRawFixture(const std::string& progressiveRaw, const std::string& firstField, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The name follows the input's stem, e.g. prog_x_40_720x480.yuv gives
    // prog_x_40_720x480_tct.yuv.
    return testing_support::ffmpegFixture(std::filesystem::path(progressiveRaw).stem().string() + "_tc" + firstField + ".yuv",
                                          "-f rawvideo -pix_fmt yuv420p -s " + size + " -r 24000/1001 -i " +
                                              shellQuoted(progressiveRaw) + " -vf telecine=first_field=" + firstField +
                                              ":pattern=23 -pix_fmt yuv420p -f rawvideo");
}

std::string mpeg2Fixture(const std::string& telecinedRaw, const std::string& firstField, int width, int height)
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string base = std::filesystem::path(telecinedRaw).stem().string();
    // The telecined raw is read at 30000/1001, the rate the telecine produced.
    std::string input = "-f rawvideo -pix_fmt yuv420p -s " + size + " -r 30000/1001 -i '" + telecinedRaw + "' ";
    // Interlaced motion estimation and DCT (+ilme+ildct) code the picture as fields; -top is 1 for
    // "t" and 0 for anything else.
    std::string m2v = testing_support::ffmpegFixture(
        base + ".m2v", input + "-c:v mpeg2video -b:v 5M -maxrate 8M -bufsize 2M -g 15 -bf 2 -flags +ilme+ildct -top " +
                           std::string(firstField == "t" ? "1" : "0") + " -f mpeg2video");
    // Decoded back to raw yuv420p, so the lossy result loads like any other raw fixture.
    return testing_support::ffmpegFixture(base + "_m2v.yuv", "-i '" + m2v + "' -pix_fmt yuv420p -f rawvideo");
}

} // namespace fieldmatch_test
