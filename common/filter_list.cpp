/*
 * Reads plugin declarations and works out which of them a script needs, then either loads them
 * into an engine environment or writes script lines that would. LoadFilterList parses lines of
 * kind, file and function. NeededFilters scans script text for called names, keeps declarations
 * whose function is called and not already known to the environment, and reads imported scripts
 * one level deep. LoadFilters loads the needed plugins first and imports scripts afterwards, with
 * the working folder moved to the plugin folder and restored at the end. LoadingPrologue produces
 * the same order as text, and FilterList holds the list shared by the whole process.
 */
#include "common/filter_list.h"
#include "common/vshared.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Compares byte by byte, ignoring letter case.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// Identifier characters: ASCII letters, digits, "_" and characters beyond the
// 8-bit range (code points above 255; UTF-8 text is decoded).
struct Identifier {
    std::string text;
    size_t end; // byte offset after it
};

// Splits the text into runs of identifier characters. For example, "Blur(x)" gives "Blur" with end
// 4 and "x" with end 6.
std::vector<Identifier> identifiers(const std::string& s)
{
    std::vector<Identifier> out;
    std::string current;
    size_t i = 0;
    auto flush = [&](size_t at) {
        if (!current.empty()) out.push_back({current, at});
        current.clear();
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        bool ident;
        if (c < 0x80) {
            ident = std::isalnum(c) || c == '_';
        } else {
            // The lead byte gives the sequence length. A stray continuation byte, or a sequence
            // cut off at the end of the text, counts as one non-identifier byte.
            len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (i + len > s.size()) len = 1;
            // Two-byte sequences with lead C2/C3 encode code points 128..255.
            ident = !(len == 2 && (c == 0xC2 || c == 0xC3)) && len > 1;
        }
        if (ident) current.append(s, i, len);
        else flush(i);
        i += len;
    }
    flush(s.size());
    return out;
}

std::vector<std::string> calledNames(const std::string& text)
{
    std::vector<std::string> names;
    std::vector<Identifier> ids = identifiers(text);
    for (size_t k = 0; k < ids.size(); ++k) {
        // A name counts as called only when "(" follows it directly, so "Blur (x)" does not count.
        if (ids[k].end >= text.size() || text[ids[k].end] != '(') continue;
        // A name right after the word "function" is a definition, not a call, so it is skipped.
        if (k > 0 && sameText(ids[k - 1].text, "function")) continue;
        names.push_back(lower(ids[k].text));
    }
    return names;
}

// Entries count as the same when their type and file match, so several functions from one plugin
// file add that file only once.
bool holds(const TAvisynthFilters& result, const TAvisynthFilter& f)
{
    return std::any_of(result.begin(), result.end(),
                       [&](const TAvisynthFilter& r) { return r.FilterType == f.FilterType && r.FileName == f.FileName; });
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

} // namespace

TAvisynthFilters& FilterList()
{
    static TAvisynthFilters list;
    return list;
}

void LoadFilterList(const std::string& path, TAvisynthFilters& list)
{
    // The list is cleared first. A file that cannot be read leaves the list empty without an
    // error.
    list.clear();
    std::string text;
    if (!readFile(path, text)) return;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Strips the carriage return of CRLF lines. Blank lines and "#" lines are skipped but
        // still counted for the line number in error messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        TAvisynthFilter f;
        std::string kind = vshared::token(line, 0, " \r\n");
        f.FileName = vshared::token(line, 1, " \r\n");
        f.FunctionName = vshared::token(line, 2, " \r\n");
        if (sameText(kind, "Normal")) f.FilterType = ftNormal;
        else if (sameText(kind, "Stdcall")) f.FilterType = ftSTDCALL;
        else if (sameText(kind, "Import")) f.FilterType = ftImport;
        list.push_back(f);
        // On a bad line, the entries parsed before it stay in the list.
        if (f.FilterType == ftError || f.FileName.empty() || f.FunctionName.empty()) {
            list.pop_back();
            throw EAsifException("Incorrect filter declaration on line " + std::to_string(number) + "\r\n" + line);
        }
    }
}

TAvisynthFilters NeededFilters(const std::string& text, bool force, const std::string& pluginDir,
                               IAsifScriptEnvironment& env, int depth, const TAvisynthFilters& list)
{
    const std::vector<std::string> called = calledNames(text);
    TAvisynthFilters result;
    for (const TAvisynthFilter& f : list) {
        // Also matches when the whole text is exactly the function name, ignoring case, so a bare
        // name can be looked up.
        bool wanted = sameText(text, f.FunctionName) ||
                      std::find(called.begin(), called.end(), lower(f.FunctionName)) != called.end();
        // A function the environment already knows is skipped unless force is set.
        if (!wanted || !(force || !env.FunctionExists(f.FunctionName)) || holds(result, f)) continue;
        result.push_back(f);
        // Only at depth 1 are imported scripts read. An import found at depth 2 is still added,
        // but its own script is not scanned.
        if (f.FilterType != ftImport || depth != 1) continue;
        std::string script;
        // pluginDir is joined directly to the file name, so it has to end with a separator.
        if (!fs::is_regular_file(pluginDir + f.FileName) || !readFile(pluginDir + f.FileName, script))
            throw EAsifException("Couldn't locate " + quoted(f.FileName));
        // The inner needs are added after the import that needs them, and duplicates are skipped.
        for (const TAvisynthFilter& inner : NeededFilters(script, force, pluginDir, env, 2, list))
            if (!holds(result, inner)) result.push_back(inner);
    }
    return result;
}

void LoadFilters(const std::string& text, const std::string& pluginDir, IAsifScriptEnvironment& env,
                 const TAvisynthFilters& list)
{
    std::error_code ec;
    // If the current folder cannot be read, previous stays empty and nothing is restored.
    const fs::path previous = fs::current_path(ec);
    struct Restore {
        fs::path dir;
        ~Restore()
        {
            std::error_code e;
            if (!dir.empty()) fs::current_path(dir, e);
        }
    } restore{previous};

    TAvisynthFilters needed = NeededFilters(text, false, pluginDir, env, 1, list);
    if (needed.empty()) return;
    // A failure to change into the plugin folder is ignored; the plugin paths below use pluginDir
    // in full.
    fs::current_path(pluginDir, ec);
    auto locate = [&](const TAvisynthFilter& f) {
        // The error_code form of exists does not throw; a missing file becomes an EAsifException
        // naming it.
        if (!fs::exists(pluginDir + f.FileName, ec)) throw EAsifException("Couldn't locate " + quoted(f.FileName));
    };
    // All plugins are loaded before any script is imported, so imported scripts can call plugin
    // functions.
    for (const TAvisynthFilter& f : needed) {
        if (f.FilterType == ftImport) continue;
        locate(f);
        try {
            env.CharArg(pluginDir + f.FileName);
            // An engine failure is replaced by a message that names the file; the engine's own
            // text is not kept.
            env.Invoke(f.FilterType == ftSTDCALL ? "load_stdcall_plugin" : "LoadPlugin");
        } catch (const EAsifException&) {
            throw EAsifException("Couldn't load the plugin " + quoted(f.FileName));
        }
    }
    for (const TAvisynthFilter& f : needed) {
        if (f.FilterType != ftImport) continue;
        locate(f);
        try {
            env.CharArg(pluginDir + f.FileName);
            env.Invoke("Import");
        } catch (const EAsifException&) {
            throw EAsifException("Couldn't import the script " + quoted(f.FileName));
        }
    }
}

// Uses the same order as LoadFilters, plugins before imports, with CRLF line endings.
std::string LoadingPrologue(const TAvisynthFilters& needed, const std::string& pluginDir)
{
    std::string text;
    for (const TAvisynthFilter& f : needed) {
        if (f.FilterType == ftNormal) text += "LoadPlugin(\"" + pluginDir + f.FileName + "\")\r\n";
        else if (f.FilterType == ftSTDCALL) text += "load_stdcall_plugin(\"" + pluginDir + f.FileName + "\")\r\n";
    }
    for (const TAvisynthFilter& f : needed)
        if (f.FilterType == ftImport) text += "Import(\"" + pluginDir + f.FileName + "\")\r\n";
    return text;
}
