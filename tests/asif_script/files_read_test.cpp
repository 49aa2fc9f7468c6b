// The files a script read, as a program asks for them before writing its outputs.
#include "core/environment.h"

#include <gtest/gtest.h>

#include <asif/asif.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace asif;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesRead()
{
    std::vector<std::string> files;
    asif_files_read([](const char* path, void* list) { static_cast<std::vector<std::string>*>(list)->push_back(path); },
                    &files);
    return files;
}

bool listed(const fs::path& file)
{
    const std::vector<std::string> files = filesRead();
    return std::find(files.begin(), files.end(), file.lexically_normal().string()) != files.end();
}

TEST(FilesRead, ImportedScriptsAndFilesNamedByArgumentsAreListed)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("files_read_" + std::to_string(::getpid()));
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "inner.avs") << "BlankClip(length=3, width=16, height=16, pixel_type=\"YV12\")\n";
    std::ofstream(folder / "notes.txt") << "a file a function names\n";
    std::ofstream(folder / "sub" / "outer.avs") << "x = StrLen(\"../notes.txt\")\nImport(\"inner.avs\")\n";
    EXPECT_FALSE(listed(folder / "sub" / "inner.avs"));

    Environment env;
    // Relative names count from the folder of the script that names them.
    env.eval("Import(\"" + (folder / "sub" / "outer.avs").string() + "\")", "Eval");
    EXPECT_TRUE(listed(folder / "sub" / "outer.avs"));
    EXPECT_TRUE(listed(folder / "sub" / "inner.avs"));
    EXPECT_TRUE(listed(folder / "notes.txt"));
    // Texts that name no file, or a folder, are not listed.
    env.eval("StrLen(\"" + (folder / "none.txt").string() + "\")", "Eval");
    env.eval("StrLen(\"" + folder.string() + "\")", "Eval");
    EXPECT_FALSE(listed(folder / "none.txt"));
    EXPECT_FALSE(listed(folder));
    fs::remove_all(folder);
}

} // namespace
