/*
 * Reads line-oriented text files into numbered entries and supplies the small parsing,
 * file-writing and checksum helpers the field matchers use. readTextEntries numbers every physical
 * line, skipped ones included, so a caller can cite the real line of a bad entry; splitText,
 * parseInt and parseNumber then turn an entry's text into fields and values.
 */
#include "filters/fieldmatch/text_entries.h"
#include "core/file_reading.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace asif {

std::vector<TextEntry> readTextEntries(const std::string& path, const std::string& failure)
{
    std::string all = readWholeFile(path, failure + " \"" + path + "\"");
    // A leading byte-order mark would otherwise stick to the first line and spoil its first field.
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);

    std::vector<TextEntry> entries;
    size_t pos = 0;
    int number = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        // Counted before blank and comment lines are skipped, so numbers match the file as an
        // editor shows it.
        ++number;
        std::string_view line(all.data() + pos, end - pos);
        // On a last line without a newline this moves pos past size(), which ends the loop; a
        // final newline leaves pos == size() and adds no empty line.
        pos = end + 1;
        // Treating '\r' as a blank is what makes CR LF files read like LF files.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        size_t last = line.find_last_not_of(" \t\r");
        line = line.substr(first, last - first + 1);
        // The line is non-empty after trimming, so line[0] exists; a '#' after leading blanks also
        // marks a comment.
        if (line[0] == '#') continue;
        entries.push_back({number, std::string(line)});
    }
    return entries;
}

std::vector<std::string_view> splitText(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        // The next pass skips the delimiter run at end, so "a,, b" gives "a" and "b".
        pos = end;
    }
    return parts;
}

bool parseInt(std::string_view text, int& value)
{
    // std::from_chars accepts no '+', so it is dropped here; a lone "+" then fails as empty.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails on trailing characters (such as "12x") and on values out of int range, where
    // from_chars reports result_out_of_range.
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool parseNumber(std::string_view text, double& value)
{
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs even after a short write, so the handle is always released, and a failed close
    // also counts as failure.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool canCreateFile(const std::string& path)
{
    // Append mode creates a missing file without truncating an existing one.
    FILE* f = std::fopen(path.c_str(), "ab");
    return f && std::fclose(f) == 0;
}

uint32_t crc32(std::string_view bytes)
{
    // The lookup table is built once, on the first call, and reused afterwards.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace asif
