#pragma once
#include <string>

namespace testing_support {

// Folder for generated fixtures (inside the build tree).
std::string fixtureDir();

// Makes `name` in the fixture folder by running `ffmpeg -y -v error <args> <path>`
// once; later calls reuse the file. Returns its path; fails the test when ffmpeg fails.
std::string ffmpegFixture(const std::string& name, const std::string& args);

// Runs a shell command line, returning its exit status and standard output.
int runCommand(const std::string& command, std::string* output = nullptr);

// A moving progressive 24000/1001 test source, telecined 3:2 to 30000/1001
// with the given field order ("tff" or "bff"). `frames` counts source frames.
std::string telecinedRawFixture(const std::string& order, int frames, int width = 320, int height = 240);

} // namespace testing_support
