/*
 * Small helpers for the plugin parsers: match letters and string trimming, plus writers that
 * append a project's metric, match and post-process sections from a per-frame table.
 */
#include "harv/core/plugin_support.h"

#include <cstdio>
#include <filesystem>

namespace harv {

// Every code other than 1 and 2, not only 0, gives "n".
const char* MatchLetter(int32_t match) { return match == 1 ? "c" : match == 2 ? "p" : "n"; }

std::string WithoutLastChar(const std::string& text) { return text.empty() ? text : text.substr(0, text.size() - 1); }

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

void WriteMetrics(TStrings& out, TFrameTable<TFrameEntry>& table, int32_t frameCount)
{
    out.push_back("[METRICS]");
    char line[128];
    for (int32_t f = 0; f < frameCount; ++f) {
        const auto& m = table[f].Metrics;
        // 128 bytes easily hold six 32-bit integers with separators, at most 6*11+5 = 71
        // characters.
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d", m[0], m[1], m[2], m[3], m[4], m[5]);
        out.push_back(line);
    }
    out.emplace_back();
}

void WriteMatchSections(TStrings& out, TFrameTable<TFrameEntry>& table, int32_t frameCount)
{
    // Both sections receive the same letters, taken from the one match the table keeps per frame.
    for (const char* section : {"[MATCHES]", "[ORIGINALMATCHES]"}) {
        out.push_back(section);
        for (int32_t f = 0; f < frameCount; ++f) out.push_back(MatchLetter(table[f].Match));
        out.emplace_back();
    }
    out.push_back("[POSTPROCESS]");
    for (int32_t f = 0; f < frameCount; ++f)
        if (table[f].PostProcess) out.push_back(std::to_string(f));
    out.emplace_back();
}

void DeleteFileQuietly(const std::string& path)
{
    // An empty path names no file, so nothing is tried.
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace harv
