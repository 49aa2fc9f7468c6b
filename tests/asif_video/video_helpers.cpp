#include "video_helpers.h"

#include "core/error.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace video_test {

using namespace asif;

Bytes rawPicture(const Frame& frame)
{
    Bytes out;
    bool bottomUp = (frame.pixelType() & CS_BGR) != 0;
    for (int i = 0; i < frame.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = 0; y < frame.height(p); ++y) {
            int row = bottomUp ? frame.height(p) - 1 - y : y;
            const uint8_t* src = frame.read(p) + size_t(row) * frame.pitch(p);
            out.insert(out.end(), src, src + frame.rowSize(p));
        }
    }
    return out;
}

std::vector<Bytes> ffmpegFrames(const std::string& path, const std::string& pixFmt, size_t frameBytes,
                                const std::string& extra)
{
    // A name of its own per call: tests in other processes may decode the same fixture at the same time.
    static int calls = 0;
    std::string out = path + "." + pixFmt + "." + std::to_string(getpid()) + "." + std::to_string(++calls) + ".raw";
    std::string cmd = "ffmpeg -nostdin -y -v error -i '" + path + "' " + extra + " -vsync passthrough -pix_fmt " +
                      pixFmt + " -f rawvideo '" + out + "' 2>&1";
    std::string log;
    if (testing_support::runCommand(cmd, &log) != 0) {
        ADD_FAILURE() << cmd << "\n" << log;
        return {};
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<Bytes> frames;
    Bytes buf(frameBytes);
    while (in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(frameBytes))) frames.push_back(buf);
    std::filesystem::remove(out);
    return frames;
}

std::string privateCopy(const std::string& fixture, const std::string& name)
{
    std::string dir = testing_support::fixtureDir() + "/private";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    std::filesystem::copy_file(fixture, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path + ".ffindex");
    return path;
}

ClipPtr callSource(Environment& env, const std::string& function, const std::string& path,
                   std::vector<Argument> named)
{
    std::vector<Argument> args{{"", Value(path)}};
    args.insert(args.end(), named.begin(), named.end());
    return env.call(function, args).asClip();
}

std::string errorOf(Environment& env, const std::string& function, std::vector<Argument> args)
{
    try {
        env.call(function, args);
    } catch (const AsifError& e) {
        return e.what();
    }
    return "";
}

Difference compareBytes(const Bytes& a, const Bytes& b)
{
    Difference d;
    if (a.size() != b.size()) {
        ADD_FAILURE() << "sizes differ: " << a.size() << " vs " << b.size();
        d.max = 256;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int diff = std::abs(int(a[i]) - int(b[i]));
        d.max = std::max(d.max, diff);
        sum += diff;
    }
    d.mean = a.empty() ? 0.0 : sum / double(a.size());
    return d;
}

} // namespace video_test
