#include "fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

std::string fixtureDir()
{
    std::filesystem::create_directories(VELTO_FIXTURE_DIR);
    return VELTO_FIXTURE_DIR;
}

int runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf;
    size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        if (output) output->append(buf.data(), got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ffmpegFixture(const std::string& name, const std::string& args)
{
    std::string path = fixtureDir() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    // Written under a private name first, so that tests running in parallel never see half a file.
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + std::filesystem::path(name).extension().string();
    std::string cmd = "ffmpeg -nostdin -y -v error " + args + " '" + tmp + "' 2>&1";
    std::string out;
    int rc = runCommand(cmd, &out);
    if (rc != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << cmd << "\n" << out;
        return path;
    }
    // A fixture another process finished first stays: replacing it would change a file
    // that process may have indexed already (muxers write fresh ids on every run).
    std::error_code linked;
    std::filesystem::create_hard_link(tmp, path, linked);
    if (linked && !std::filesystem::exists(path)) std::filesystem::rename(tmp, path);
    else std::filesystem::remove(tmp);
    return path;
}

std::string telecinedRawFixture(const std::string& order, int frames, int width, int height)
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string name = "telecine_" + order + "_" + std::to_string(frames) + "_" + size + ".yuv";
    std::string first = order == "tff" ? "t" : "b";
    return ffmpegFixture(name, "-f lavfi -i testsrc2=size=" + size + ":rate=24000/1001 -frames:v " +
                                   std::to_string(frames) + " -vf telecine=first_field=" + first +
                                   ":pattern=23 -pix_fmt yuv420p -f rawvideo");
}

} // namespace testing_support
