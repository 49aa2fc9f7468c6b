/*
 * Reads a DGIndex project file into a D2vProject: a header line, a positive count of listed
 * streams, that many stream paths, then Key=Value settings. Every row is trimmed before it is
 * looked at, and each listed path is resolved against the filesystem as it is read. Of the
 * settings, only Field_Operation is interpreted. Any malformed part, unknown Field_Operation value
 * or missing stream throws AsifError naming the caller's function and the project path.
 */
#include "filters/source/d2v_project.h"
#include "core/error.h"
#include "core/file_reading.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace asif {

namespace fs = std::filesystem;

namespace {

// Strips trailing CR, LF, spaces and tabs and leading spaces and tabs; the byte-order mark is
// looked for after those leading blanks, so it is removed only when it starts the row.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    // A UTF-8 byte-order mark at the very start of the file.
    if (s.compare(start, 3, "\xEF\xBB\xBF") == 0) start += 3;
    return s.substr(start);
}

bool isFile(const fs::path& p)
{
    // The error_code overload makes an uninspectable path count as "not a file" instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string resolveListedFile(const std::string& listed, const fs::path& projectFolder)
{
    // Tries are ordered from most to least literal: e.g. "D:\v\a.vob" listed in a project in /p
    // fails as written and as "D:/v/a.vob", loses its drive to "/v/a.vob" (absolute, so the
    // relative try is skipped), and is finally found as /p/a.vob.
    if (isFile(listed)) return listed;
    std::string slashed = listed;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    fs::path p(slashed);
    if (isFile(p)) return p.string();
    // A Windows drive letter makes the path meaningless here; use what follows it.
    if (slashed.size() > 2 && slashed[1] == ':') p = fs::path(slashed.substr(2));
    if (p.is_relative() && isFile(projectFolder / p)) return (projectFolder / p).string();
    fs::path byName = projectFolder / p.filename();
    if (!p.filename().empty() && isFile(byName)) return byName.string();
    // An empty result means not found; the caller turns it into an error naming the listed file.
    return {};
}

} // namespace

D2vProject readD2vProject(const std::string& function, const std::string& path)
{
    std::istringstream in(readWholeFile(path, function + ": can't open \"" + path + "\""));
    auto bad = [&](const std::string& why) {
        return AsifError(function + ": \"" + path + "\" is not a DGIndex project file (" + why + ")");
    };

    std::string text;
    // rfind at position 0 is a prefix test, so anything after the tag on the header row is
    // accepted.
    if (!std::getline(in, text) || trimmed(text).rfind("DGIndexProjectFile", 0) != 0) throw bad("wrong header");
    if (!std::getline(in, text)) throw bad("no file count");
    int count = 0;
    try {
        size_t used = 0;
        count = std::stoi(trimmed(text), &used);
        // Checking the consumed length rejects rows such as "3 files"; every conversion failure is
        // reported as the same "no file count".
        if (used != trimmed(text).size()) throw std::invalid_argument("count");
    } catch (const std::exception&) {
        throw bad("no file count");
    }
    if (count <= 0) throw bad("no file count");
    // Every listed file is opened at once, each with its own decoder.
    if (count > maxD2vFiles)
        throw AsifError(function + ": \"" + path + "\" lists " + std::to_string(count) + " files; at most " +
                        std::to_string(maxD2vFiles) + " are taken");

    D2vProject project;
    // Made absolute so a bare name like "movie.d2v" still has a parent folder to resolve against.
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    for (int i = 0; i < count; ++i) {
        if (!std::getline(in, text)) throw bad("missing file names");
        std::string listed = trimmed(text);
        std::string resolved = resolveListedFile(listed, folder);
        if (resolved.empty())
            throw AsifError(function + ": the file \"" + listed + "\" listed in \"" + path + "\" was not found");
        project.files.push_back(resolved);
    }

    // Settings follow as Key=Value rows up to the first empty one after them.
    bool inSettings = false;
    // Blank rows before the first setting are skipped; after it, a blank row ends the settings, as
    // does any row without '='. Unknown keys are ignored, and a repeated Field_Operation keeps its
    // last value.
    while (std::getline(in, text)) {
        std::string row = trimmed(text);
        if (row.empty()) {
            if (inSettings) break;
            continue;
        }
        size_t eq = row.find('=');
        if (eq == std::string::npos) break;
        inSettings = true;
        // The key must match exactly up to '=', so "Field_Operation = 1" with spaces is not
        // recognised.
        if (row.compare(0, eq, "Field_Operation") == 0) {
            std::string value = row.substr(eq + 1);
            if (value == "0") project.fieldOperation = D2vProject::FieldOperation::HonourPulldown;
            else if (value == "1") project.fieldOperation = D2vProject::FieldOperation::ForceFilm;
            else if (value == "2") project.fieldOperation = D2vProject::FieldOperation::Ignore;
            else throw bad("unknown Field_Operation " + value);
        }
    }
    // Without a Field_Operation row, fieldOperation keeps its HonourPulldown default.
    return project;
}

} // namespace asif
