/*
 * Keeps an INI file as ordered sections of ordered key and value pairs, parses text into that list
 * and writes it back. All lookups go through find, which returns the first section whose name
 * matches without regard to case. Key lookups likewise take the first key that matches. Load
 * rebuilds the text from the file's lines and reparses it, and Save writes Text() through
 * WriteFileReplacing.
 */
#include "harv/core/harv_ini.h"
#include "harv/core/harv_text.h"

#include <algorithm>
#include <filesystem>

namespace {

bool sameText(const std::string& a, const std::string& b)
{
    // ASCII case folding. The cast to unsigned char keeps bytes above 127 valid arguments for
    // tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& s)
{
    // Every byte up to and including a space is trimmed, control characters included. A line of
    // only such bytes becomes empty.
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

} // namespace

void THarvIni::Load()
{
    FSections.clear();
    std::error_code ec;
    // A missing file or an empty name leaves the INI empty. The error_code form of exists does not
    // throw.
    if (FFileName.empty() || !std::filesystem::exists(FFileName, ec)) return;
    std::string text;
    for (const std::string& line : harv::ReadTextLines(FFileName)) text += line + "\n";
    LoadFromText(text);
}

void THarvIni::LoadFromText(const std::string& text)
{
    FSections.clear();
    Section* current = nullptr;
    size_t start = 0;
    // Using <= lets a last line with no line end be read. A text ending in a line end gives one
    // extra empty line, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end, and a lone CR or LF each end a line. For example, in
        // "a\r\nb" the first line ends at 1 and the next starts at 3.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
        // Blank lines and ';' comments are not kept, so Save writes them out of the file.
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            // A repeated section header, even in other case, continues the existing section
            // instead of adding a new one.
            current = find(name);
            if (!current) current = &FSections.emplace_back(Section{name, {}});
            continue;
        }
        // Lines before the first section header are dropped.
        if (!current) continue;
        size_t eq = line.find('=');
        // A line without '=' is kept as a key with an empty value, and Text writes it back as
        // "key=". Other lines split at the first '=', so "a=b=c" gives key "a" and value "b=c".
        if (eq == std::string::npos) current->Values.emplace_back(line, "");
        else current->Values.emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
    }
}

std::string THarvIni::Text() const
{
    std::vector<std::string> lines;
    for (const Section& s : FSections) {
        lines.push_back("[" + s.Name + "]");
        for (const auto& [key, value] : s.Values) lines.push_back(key + "=" + value);
        // Each section is followed by an empty line.
        lines.emplace_back();
    }
    return harv::JoinLines(lines);
}

void THarvIni::Save() const { harv::WriteFileReplacing(FFileName, Text()); }

THarvIni::Section* THarvIni::find(const std::string& section)
{
    for (Section& s : FSections)
        if (sameText(s.Name, section)) return &s;
    return nullptr;
}

const THarvIni::Section* THarvIni::find(const std::string& section) const
{
    // The const overload reuses the non-const search and only reads through the pointer it gets
    // back.
    return const_cast<THarvIni*>(this)->find(section);
}

bool THarvIni::SectionExists(const std::string& section) const { return find(section) != nullptr; }

std::vector<std::pair<std::string, std::string>> THarvIni::ReadSectionValues(const std::string& section) const
{
    const Section* s = find(section);
    return s ? s->Values : std::vector<std::pair<std::string, std::string>>{};
}

bool THarvIni::ValueExists(const std::string& section, const std::string& key) const
{
    const Section* s = find(section);
    return s && std::any_of(s->Values.begin(), s->Values.end(), [&](const auto& kv) { return sameText(kv.first, key); });
}

std::string THarvIni::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    if (const Section* s = find(section))
        for (const auto& [k, v] : s->Values)
            if (sameText(k, key)) return v;
    return defaultValue;
}

int THarvIni::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    int32_t value = 0;
    // A missing key or a value that is not an integer gives defaultValue.
    return harv::TryStrToInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool THarvIni::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // Any nonzero integer reads as true, and a non-integer text gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void THarvIni::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Section* s = find(section);
    // A missing section is created at the end.
    if (!s) s = &FSections.emplace_back(Section{section, {}});
    for (auto& kv : s->Values)
        if (sameText(kv.first, key)) {
            // The first matching key keeps its position and its original spelling, and only its
            // value changes.
            kv.second = value;
            return;
        }
    s->Values.emplace_back(key, value);
}

void THarvIni::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void THarvIni::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void THarvIni::EraseSection(const std::string& section)
{
    // Every section whose name matches is removed, not just the first one.
    FSections.erase(std::remove_if(FSections.begin(), FSections.end(), [&](const Section& s) { return sameText(s.Name, section); }),
                    FSections.end());
}
