// The timing-exact mode end to end: film edited after telecine (cuts at every
// cadence phase, orphan fields at both ends of a piece) with a 29.97
// progressive insert and a 59.94 interlaced insert, in both field orders,
// lossless and as DVD-like interlaced MPEG-2, through collect, guide
// --timing exact, export and render, then x264 and mkvmerge with the
// exported timecodes. Every picture carries its number in each field.
#include "fixtures.h"
#include "numbered_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Picture numbers: film from 0, 29.97 video from 600, 59.94 fields from 800.
constexpr int kVideoBase = 600, kInterlacedBase = 800;

void run(const std::string& command)
{
    std::string output;
    ASSERT_EQ(runCommand(command + " 2>&1", &output), 0) << command << "\n" << output;
}

struct Piece {
    int first, pictures; // film pictures first .. first + pictures - 1
    int skip, cut;       // telecined frames left out at the start and at the end
};

// The film, cut into pieces at frame boundaries after telecine so that each
// piece starts at another cadence phase (orphan fields where a cut splits a
// picture), with a 29.97 insert after the third piece and a 59.94 interlaced
// insert after the fifth.
std::string editedFilm(bool topFirst)
{
    const std::string name = fixtureDir() + (topFirst ? "/exact_timing_tff" : "/exact_timing_bff");
    if (fs::exists(name + ".mkv")) return name + ".mkv";
    const std::string order = topFirst ? "t" : "b", parity = topFirst ? "tff" : "bff";
    const std::string size = std::to_string(NumberedWidth) + "x" + std::to_string(NumberedHeight);
    const std::string ff = "ffmpeg -nostdin -y -v error ";
    const Piece pieces[] = {{0, 24, 0, 0},  {24, 23, 1, 1}, {47, 22, 2, 0}, {69, 25, 3, 2},
                            {94, 21, 4, 1}, {115, 26, 0, 3}, {141, 22, 2, 4}};
    std::string list;
    int index = 0;
    auto add = [&](const std::string& graph) {
        const std::string part = name + "_part" + std::to_string(index++) + ".mkv";
        run(ff + "-f lavfi -i \"" + graph + ",setfield=" + parity + "\" -c:v ffv1 '" + part + "'");
        list += "file '" + part + "'\n";
    };
    for (const Piece& p : pieces) {
        // 3:2 gives 5 fields for every 2 pictures; the last odd field is not output.
        const int fields = p.pictures / 2 * 5 + (p.pictures % 2) * 2, frames = fields / 2;
        add("testsrc2=size=" + size + ":rate=24000/1001,trim=start_frame=" + std::to_string(p.first) +
            ":end_frame=" + std::to_string(p.first + p.pictures) + ",setpts=PTS-STARTPTS," + numberFilter(p.first) +
            ",telecine=first_field=" + order + ":pattern=23,trim=start_frame=" + std::to_string(p.skip) +
            ":end_frame=" + std::to_string(frames - p.cut) + ",setpts=PTS-STARTPTS");
        if (index == 3)
            add("testsrc2=size=" + size + ":rate=30000/1001,trim=end_frame=27," + numberFilter(kVideoBase));
        if (index == 6)
            add("testsrc2=size=" + size + ":rate=60000/1001,trim=end_frame=44," + numberFilter(kInterlacedBase) +
                ",tinterlace=mode=" + (topFirst ? "interleave_top" : "interleave_bottom") + ",fps=30000/1001");
    }
    std::ofstream(name + ".txt") << list;
    run(ff + "-f concat -safe 0 -i '" + name + ".txt' -vf setfield=" + parity + " -c:v ffv1 '" + name + ".tmp.mkv'");
    for (int i = 0; i < index; ++i) fs::remove(name + "_part" + std::to_string(i) + ".mkv");
    fs::rename(name + ".tmp.mkv", name + ".mkv");
    return name + ".mkv";
}

// The same as interlaced MPEG-2 of DVD bit rates (field-coded where it pays).
std::string dvdLike(bool topFirst)
{
    const std::string name = fixtureDir() + (topFirst ? "/exact_timing_tff.m2v" : "/exact_timing_bff.m2v");
    if (fs::exists(name)) return name;
    run("ffmpeg -nostdin -y -v error -i '" + editedFilm(topFirst) +
        "' -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -flags +ilme+ildct -top " + (topFirst ? "1" : "0") +
        " -pix_fmt yuv420p -f mpeg2video '" + name + ".tmp'");
    fs::rename(name + ".tmp", name);
    return name;
}

// One unit of the output the source calls for: a picture of film or 29.97
// video (both fields the same number), or a frame of 59.94 video (two numbers).
struct Unit {
    std::set<int> numbers;
    double firstField = 0; // where the unit first appears, in fields of the source
};

// Walking the source's fields in time: every picture that has two
// neighbouring fields, once, and every frame of interlaced video.
std::vector<Unit> expectedUnits(const Y4m& source, bool topFirst)
{
    std::vector<int> fields;
    for (const auto& luma : source.luma) {
        const int top = numberOf(source, luma, false), bottom = numberOf(source, luma, true);
        fields.push_back(topFirst ? top : bottom);
        fields.push_back(topFirst ? bottom : top);
    }
    std::map<int, size_t> first;
    for (size_t f = 0; f < fields.size(); ++f) first.emplace(fields[f], f);
    std::vector<Unit> units;
    for (size_t f = 0; f + 1 < fields.size(); ++f) {
        if (fields[f] >= kInterlacedBase) {
            if (f % 2 == 0) units.push_back({{fields[f], fields[f + 1]}, double(f)});
        } else if (fields[f] == fields[f + 1] && (units.empty() || units.back().numbers != std::set<int>{fields[f]})) {
            units.push_back({{fields[f]}, double(first[fields[f]])});
        }
    }
    return units;
}

// Milliseconds of each frame of a Matroska file, as mkvextract reads them
// (and the end of the last frame after them).
std::vector<double> frameTimes(const std::string& dir, const std::string& mkv)
{
    run("cd '" + dir + "' && mkvextract -q '" + mkv + "' timestamps_v2 0:times.txt");
    std::ifstream in(dir + "/times.txt");
    std::vector<double> times;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') times.push_back(std::stod(line));
    return times;
}

double durationOf(const std::string& path)
{
    std::string out;
    EXPECT_EQ(runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'", &out), 0);
    return std::atof(out.c_str());
}

void keepsEveryPictureAtItsTime(const std::string& video, const std::string& folderName, bool topFirst)
{
    const std::string dir = fixtureDir() + "/" + folderName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string source = dir + "/" + fs::path(video).filename().string();
    fs::copy_file(video, source);
    const std::string cli = std::string("cd '") + dir + "' && '" + VELTO_CLI_PATH + "' ";
    run(cli + "collect '" + source + "' -o p.vpj --plugins SCXvid,TFM+TelecideMetrics,TDecimate");
    run(cli + "guide p.vpj --timing exact");
    std::string exported;
    ASSERT_EQ(runCommand(cli + "export p.vpj", &exported), 0) << exported;
    const size_t named = exported.find("timecodes: ");
    ASSERT_NE(named, std::string::npos) << exported;
    const std::string muxTimecodes = exported.substr(named + 11, exported.find('\n', named) - named - 11);

    std::ofstream(dir + "/source.avs") << "FFVideoSource(\"" << source << "\")\n";
    run(cli + "render source.avs -o source.y4m");
    const Y4m sourceFrames = readY4m(dir + "/source.y4m");
    fs::remove(dir + "/source.y4m");
    const std::vector<Unit> expected = expectedUnits(sourceFrames, topFirst);
    ASSERT_GT(expected.size(), 100u);

    // The final resize, if any, would blur the numbers.
    run("grep -v -i 'resize(' '" + dir + "/p.avs' > '" + dir + "/check.avs'");
    run(cli + "render check.avs -o check.y4m");
    const Y4m out = readY4m(dir + "/check.y4m");
    fs::remove(dir + "/check.y4m");

    size_t atPlace = 0, repeats = 0;
    std::set<int> shown;
    for (size_t k = 0; k < out.luma.size(); ++k) {
        const int top = numberOf(out, out.luma[k], false), bottom = numberOf(out, out.luma[k], true);
        // A deinterlaced frame keeps the number of the field it keeps.
        if (k < expected.size() && (expected[k].numbers.count(top) || expected[k].numbers.count(bottom)) &&
            (top == bottom || *expected[k].numbers.begin() >= kInterlacedBase))
            ++atPlace;
        if (top == bottom && top < kInterlacedBase && !shown.insert(top).second) ++repeats;
    }
    size_t pictures = 0, missing = 0, videoPictures = 0, videoMissing = 0;
    for (const Unit& unit : expected) {
        const int number = *unit.numbers.begin();
        if (number >= kInterlacedBase) continue;
        ++pictures;
        missing += !shown.count(number);
        if (number >= kVideoBase) {
            ++videoPictures;
            videoMissing += !shown.count(number);
        }
    }
    std::printf("[ %s ] %zu of %zu output frames at their place (%.2f %%), %zu repeats kept, %zu of %zu pictures "
                "missing, %zu of %zu 29.97 frames missing\n",
                folderName.c_str(), atPlace, expected.size(), 100.0 * double(atPlace) / double(expected.size()),
                repeats, missing, pictures, videoMissing, videoPictures);
    EXPECT_EQ(out.luma.size(), expected.size());
    EXPECT_GE(double(atPlace), 0.99 * double(expected.size()));
    EXPECT_EQ(repeats, 0u) << "duplicates kept";
    EXPECT_EQ(missing, 0u) << "unique pictures dropped";
    EXPECT_GT(videoPictures, 20u);
    EXPECT_EQ(videoMissing, 0u) << "29.97 video frames dropped";

    // x264 and mkvmerge: each frame at its picture's first field, within a
    // field; the file as long as the source, within a frame. Both timecode
    // files, and the one export names for muxing among them.
    run(cli + "render p.avs | x264 --quiet --demuxer y4m --preset ultrafast -o out.264 -");
    const double fieldMs = 1001.0 / 60.0, sourceMs = double(sourceFrames.luma.size()) * 1001.0 / 30.0;
    std::vector<std::string> timecodes{dir + "/p.vfr.txt", dir + "/p.v2.vfr.txt"};
    EXPECT_NE(std::find(timecodes.begin(), timecodes.end(), muxTimecodes), timecodes.end()) << muxTimecodes;
    for (const std::string& file : timecodes) {
        SCOPED_TRACE(file);
        run("cd '" + dir + "' && mkvmerge -q -o out.mkv --timestamps '0:" + file + "' out.264");
        const std::vector<double> times = frameTimes(dir, "out.mkv");
        ASSERT_EQ(times.size(), expected.size() + 1);
        EXPECT_NEAR(times.back(), sourceMs, 2 * fieldMs) << "the last frame ends with the source";
        double worst = 0;
        for (size_t k = 0; k < expected.size(); ++k) worst = std::max(worst, std::abs(times[k] - expected[k].firstField * fieldMs));
        std::printf("[ %s ] %s: worst frame time %.2f ms from its picture's first field; duration %.3f s, source "
                    "%.3f s\n",
                    folderName.c_str(), fs::path(file).filename().c_str(), worst, durationOf(dir + "/out.mkv"),
                    sourceMs / 1000);
        EXPECT_LE(worst, fieldMs);
        EXPECT_NEAR(durationOf(dir + "/out.mkv") * 1000, sourceMs, 2 * fieldMs);
    }
}

struct Material {
    const char* name;
    bool topFirst;
    bool mpeg2;
};

} // namespace

TEST(ExactTiming, EditedFilmWithInsertsComesOutPictureByPictureAtItsTimes)
{
    const Material materials[] = {{"exact_tff_lossless", true, false},
                                  {"exact_bff_lossless", false, false},
                                  {"exact_tff_mpeg2", true, true},
                                  {"exact_bff_mpeg2", false, true}};
    for (const Material& m : materials) {
        SCOPED_TRACE(m.name);
        keepsEveryPictureAtItsTime(m.mpeg2 ? dvdLike(m.topFirst) : editedFilm(m.topFirst), m.name, m.topFirst);
    }
}
