// DVD material as it comes, through collect, guide, export and render, then
// encoded by x264 and muxed by mkvmerge: soft-telecined film (repeat-field
// flags, made by mpeg2enc and muxed by mplex) and a hybrid stream of soft
// telecine, hard telecine with a cadence break and true 29.97 video. Every
// picture carries its number as a row of black and white blocks, read back
// from each field of every output frame.
#include "fixtures.h"
#include "numbered_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr int kWidth = NumberedWidth, kHeight = NumberedHeight; // DVD half D1: fields of 240 rows code as field pictures
// Picture numbers of the stretches: soft film, hard film, 29.97 video.
constexpr int kSoftBase = 0, kHardBase = 256, kVideoBase = 512;

std::string film(int start, int count)
{
    return "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
           ":rate=24000/1001,trim=start_frame=" + std::to_string(start) + ":end_frame=" + std::to_string(start + count) +
           ",setpts=PTS-STARTPTS";
}

void run(const std::string& command)
{
    std::string output;
    ASSERT_EQ(runCommand(command + " 2>&1", &output), 0) << command << "\n" << output;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Soft telecine as a DVD authoring chain makes it: 240 progressive film
// pictures encoded by mpeg2enc with 3:2 pulldown flags, muxed by mplex.
std::string softVob(bool topFirst)
{
    const std::string name = fixtureDir() + (topFirst ? "/dvd_soft_tff" : "/dvd_soft_bff");
    if (fs::exists(name + ".vob")) return name + ".vob";
    run("ffmpeg -nostdin -v error -f lavfi -i '" + film(0, 240) + "' -vf \"" + numberFilter(kSoftBase) +
        "\" -pix_fmt yuv420p -f yuv4mpegpipe - | mpeg2enc -v 0 -f 8 -p -z " + (topFirst ? "t" : "b") +
        " -b 6000 -o '" + name + ".m2v'");
    run("mplex -v 0 -f 8 -o '" + name + ".tmp.vob' '" + name + ".m2v'");
    fs::rename(name + ".tmp.vob", name + ".vob");
    return name + ".vob";
}

// A hybrid stream: 240 soft-telecined film pictures (300 frames shown), 240
// film pictures hard-telecined in two runs whose cadences differ (300 frames),
// and 150 frames of 29.97 video. One encode of all 690 coded pictures, then
// the picture flags of the soft part are set as a pulldown encoder sets them.
std::string hybridStream(bool topFirst)
{
    const std::string name = fixtureDir() + (topFirst ? "/dvd_hybrid_tff" : "/dvd_hybrid_bff");
    if (fs::exists(name + ".vob")) return name + ".vob";
    const std::string field = topFirst ? "t" : "b";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    // Every coded picture is one 29.97 frame time long in the encoder's eyes.
    const std::string coded = ",settb=1001/30000,setpts=N";
    const std::string graph =
        film(0, 240) + "," + numberFilter(kSoftBase) + coded + "[soft];" + film(240, 120) + "," +
        numberFilter(kHardBase) + ",telecine=first_field=" + field + ":pattern=23" + coded + "[hard1];" +
        film(360, 120) + "," + numberFilter(kHardBase + 120) + ",telecine=first_field=" + field + ":pattern=32" +
        coded + "[hard2];testsrc2=size=" + size + ":rate=30000/1001,trim=end_frame=150," + numberFilter(kVideoBase) +
        coded + "[video];[soft][hard1][hard2][video]concat=n=4,fps=30000/1001";
    run("ffmpeg -nostdin -y -v error -filter_complex \"" + graph + "\" -c:v mpeg2video -pix_fmt yuv420p -q:v 2 -bf 0 " +
        "-g 15 -f mpeg2video '" + name + ".m2v'");

    // Interlaced sequence; the soft part's pictures progressive with the
    // repeat-field pattern, the other pictures interlaced in the stream's field order.
    std::vector<uint8_t> d = readBytes(name + ".m2v");
    static const int tff[4][2] = {{1, 1}, {0, 0}, {0, 1}, {1, 0}};
    static const int bff[4][2] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    const auto& pattern = topFirst ? tff : bff;
    int picture = 0;
    for (size_t i = 0; i + 9 < d.size(); ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1 || d[i + 3] != 0xB5) continue;
        const int extension = d[i + 4] >> 4;
        if (extension == 1) {
            d[i + 5] &= uint8_t(~0x08); // progressive_sequence = 0
        } else if (extension == 8) {
            const bool soft = picture < 240;
            const int topFlag = soft ? pattern[picture % 4][0] : int(topFirst);
            const int repeat = soft ? pattern[picture % 4][1] : 0;
            d[i + 7] = uint8_t((d[i + 7] & ~0x82) | (topFlag << 7) | (repeat << 1));
            d[i + 8] = uint8_t(soft ? d[i + 8] | 0x80 : d[i + 8] & ~0x80); // progressive_frame
            ++picture;
        }
    }
    EXPECT_EQ(picture, 690);
    // A sequence end code, without which mplex leaves the last picture out.
    if (d.size() < 4 || d[d.size() - 1] != 0xB7) d.insert(d.end(), {0x00, 0x00, 0x01, 0xB7});
    writeBytes(name + ".m2v", d);
    run("mplex -v 0 -f 8 -o '" + name + ".tmp.vob' '" + name + ".m2v'");
    fs::rename(name + ".tmp.vob", name + ".vob");
    return name + ".vob";
}

} // namespace

namespace {

double probeDouble(const std::string& arguments)
{
    std::string out;
    EXPECT_EQ(runCommand("ffprobe -v error " + arguments, &out), 0) << arguments;
    return std::atof(out.c_str());
}

// Collects, guides, exports and renders `video` in a folder of its own, then
// checks every film picture comes out once, in order, with both of its fields,
// and that x264 and mkvmerge make a file of the source's duration from it.
void restoresEveryFilmPicture(const std::string& video, const std::string& folderName, int shownFrames, int filmPictures)
{
    const std::string dir = fixtureDir() + "/" + folderName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string source = dir + "/" + fs::path(video).filename().string();
    fs::copy_file(video, source);
    const std::string cli = std::string("cd '") + dir + "' && '" + VELTO_CLI_PATH + "' ";
    run(cli + "collect '" + source + "' -o p.vpj");
    run(cli + "guide p.vpj --sections all --with-decimation on");
    run(cli + "export p.vpj");

    // The source opens as every frame a player shows, at exactly 29.97.
    std::ofstream(dir + "/source.avs") << "FFVideoSource(\"" << source << "\")\n";
    run(cli + "render source.avs -o source.y4m");
    std::string header;
    std::getline(std::ifstream(dir + "/source.y4m"), header);
    EXPECT_NE(header.find(" F30000:1001 "), std::string::npos) << header;
    const uintmax_t frameBytes = 6 + uintmax_t(kWidth) * kHeight * 3 / 2;
    EXPECT_EQ((fs::file_size(dir + "/source.y4m") - header.size() - 1) / frameBytes, uintmax_t(shownFrames));
    fs::remove(dir + "/source.y4m");
    std::string script;
    runCommand("ls '" + dir + "'/p*.avs | head -n 1", &script);
    script = script.substr(0, script.find('\n'));
    ASSERT_FALSE(script.empty());
    // The final resize, if any, would blur the numbers.
    run("grep -v -i 'resize(' '" + script + "' > '" + dir + "/check.avs'");
    run(cli + "render check.avs -o check.y4m");
    const Y4m out = readY4m(dir + "/check.y4m");
    fs::remove(dir + "/check.y4m");
    EXPECT_EQ(out.rate, "24000:1001");
    ASSERT_GT(out.luma.size(), 0u);

    std::vector<int> filmNumbers;
    int combed = 0;
    for (const auto& luma : out.luma) {
        const int top = numberOf(out, luma, false), bottom = numberOf(out, luma, true);
        if (top != bottom && (top < kVideoBase || bottom < kVideoBase)) ++combed;
        else if (top < kVideoBase) filmNumbers.push_back(top);
    }
    EXPECT_EQ(combed, 0) << "output frames woven from two film pictures";
    std::vector<int> expected;
    for (int n = 0; n < filmPictures; ++n) expected.push_back(n < 240 ? kSoftBase + n : kHardBase + n - 240);
    EXPECT_EQ(filmNumbers, expected);

    // Real clients: x264 encodes the render, mkvmerge times it with the exported timecodes.
    std::string timecodes;
    runCommand("ls '" + dir + "'/*.vfr.txt 2>/dev/null | head -n 1", &timecodes);
    timecodes = timecodes.substr(0, timecodes.find('\n'));
    ASSERT_FALSE(timecodes.empty()) << "export wrote no timecode file";
    run(cli + "render '" + script + "' | x264 --quiet --demuxer y4m --preset ultrafast -o out.264 -");
    run("cd '" + dir + "' && mkvmerge -q -o out.mkv --timestamps '0:" + timecodes + "' out.264");
    const double duration = probeDouble("-show_entries format=duration -of csv=p=0 '" + dir + "/out.mkv'");
    const double sourceDuration = shownFrames * 1001.0 / 30000.0;
    EXPECT_NEAR(duration, sourceDuration, 1001.0 / 24000.0) << "muxed duration against the source's";
    const double frames = probeDouble("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                      dir + "/out.mkv'");
    EXPECT_EQ(int(frames), int(out.luma.size()));
}

} // namespace

TEST(DvdMaterial, SoftTelecineComesOutAsEveryFilmFrame)
{
    for (bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "top field first" : "bottom field first");
        restoresEveryFilmPicture(softVob(topFirst), topFirst ? "dvd_soft_tff_run" : "dvd_soft_bff_run", 300, 240);
    }
}

TEST(DvdMaterial, HybridStreamKeepsEveryFilmFrameOfBothTelecines)
{
    for (bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "top field first" : "bottom field first");
        restoresEveryFilmPicture(hybridStream(topFirst), topFirst ? "dvd_hybrid_tff_run" : "dvd_hybrid_bff_run", 750,
                                 480);
    }
}
