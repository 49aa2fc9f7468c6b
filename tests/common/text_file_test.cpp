// Reading text files: devices, pipes and endless files are refused at once
// instead of read until memory runs out; a regular file comes through.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TextFile, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const fs::path dir = fs::temp_directory_path() / ("text-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string fifo = (dir / "fifo").string(), link = (dir / "zero").string(), plain = (dir / "a.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", link);
    std::ofstream(plain, std::ios::binary) << "[A]\r\nB=1\r\n";

    const struct {
        std::string path;
        const char* message;
    } refused[] = {
        {"/dev/zero", "It is not a regular file."},
        {"/dev/urandom", "It is not a regular file."},
        {link, "It is not a regular file."},
        {fifo, "It is not a regular file."},
        {dir.string(), "Cannot open file"},
        // Tells no size and would go on for terabytes: stopped by the limit or by a read error.
        {"/proc/self/pagemap", "file \"/proc/self/pagemap\". "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        if (!fs::exists(c.path)) continue;
        try {
            vshared::readTextFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(vshared::readTextFile(plain), "[A]\r\nB=1\r\n");
    fs::remove_all(dir);
}
