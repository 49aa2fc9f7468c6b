#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// INI text as the project, settings and job files use it:
// - the text is cut into lines, each trimmed of blanks and control characters;
// - empty lines and lines starting with ";" are ignored, as are lines before
//   the first section;
// - "[name]" opens a section; names of sections and keys compare without
//   regard to ASCII case; a section that occurs twice is one section;
// - a key is read from the first line NAME=VALUE of its section, blanks around
//   the first "=" removed; a list section is read as its kept lines.
namespace vshared {

// Number forms of the key values: an integer is an optional "-" and decimal
// digits, or hexadecimal after "$" or "0x"/"0X"; it must fit 32 bits.
std::optional<int32_t> parseInteger(std::string_view text);
// A decimal floating-point number with "." as separator; finite values only.
std::optional<double> parseFloat(std::string_view text);

// Text of a double as the programs write it: up to 15 significant digits,
// "." as separator, no trailing zeros, scientific form for very large and very
// small values (e.g. 0.333333343267441, 29.97002997003, 1E-6).
std::string formatFloat(double value);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Read-only view of parsed INI text; fast for files with large list sections.
class IniDocument {
public:
    IniDocument();
    static IniDocument fromText(std::string utf8Text);
    // Reads and decodes a file; throws std::runtime_error when it cannot be read.
    static IniDocument fromFile(const std::string& path);

    bool hasSection(std::string_view section) const;
    // The kept lines of a section (trimmed), empty when it does not exist.
    const std::vector<std::string_view>& sectionLines(std::string_view section) const;
    // Section names in the order of their first occurrence.
    std::vector<std::string> sectionNames() const;
    // The line number in the text (from 1) of a kept line of this document,
    // for messages; 0 for a view that does not point into it.
    size_t lineNumber(std::string_view keptLine) const;

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    int32_t readInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    double readFloat(std::string_view section, std::string_view key, double fallback) const;

private:
    struct Section {
        std::string name;
        std::vector<std::string_view> lines;
    };
    const Section* find(std::string_view section) const;

    std::unique_ptr<std::string> text_; // the views point into it
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;
};

// Splits a kept line into key and value when it holds "="; blanks around the
// first "=" are removed.
bool splitKeyValue(std::string_view line, std::string_view& key, std::string_view& value);

// Editable INI content held in memory (settings and job files): read with the
// rules above, written as "[section]", NAME=VALUE lines and an empty line
// after each section, CR LF line ends.
class IniFile {
public:
    IniFile() = default;
    static IniFile fromDocument(const IniDocument& document);
    static IniFile fromText(std::string utf8Text);
    // A missing file gives an empty IniFile; an unreadable one throws.
    static IniFile load(const std::string& path);

    std::string toText() const;
    // Writes the text in one piece; throws std::runtime_error on failure.
    void save(const std::string& path) const;

    bool hasSection(std::string_view section) const;
    std::vector<std::string> sectionLines(std::string_view section) const;
    void setSectionLines(std::string_view section, std::vector<std::string> lines);
    void eraseSection(std::string_view section);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    int32_t readInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    double readFloat(std::string_view section, std::string_view key, double fallback) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int64_t value);
    // Written as 1 or 0.
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeFloat(std::string_view section, std::string_view key, double value);

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };
    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;
    Section& obtain(std::string_view section);

    std::vector<Section> sections_;
};

} // namespace vshared
