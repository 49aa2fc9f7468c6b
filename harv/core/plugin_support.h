#pragma once
// Helpers shared by the plugin kinds' parsers.
#include "harv/core/harv_plugin.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace harv {

// One entry per frame while a log is parsed.
struct TFrameEntry {
    int32_t Match = 0; // 0 n, 1 c, 2 p
    std::array<int32_t, 6> Metrics{};
    bool PostProcess = false;
};

// A range-checked per-frame table.
template <class Entry>
class TFrameTable {
public:
    explicit TFrameTable(int64_t size) : FEntries(size_t(size > 0 ? size : 0)) {}
    Entry& operator[](int64_t frame)
    {
        if (frame < 0 || frame >= int64_t(FEntries.size()))
            throw ERangeError("Range check error: frame " + std::to_string(frame) + " is outside 0.." +
                              std::to_string(int64_t(FEntries.size()) - 1));
        return FEntries[size_t(frame)];
    }

private:
    std::vector<Entry> FEntries;
};

// "n", "c" or "p" for a match code.
const char* MatchLetter(int32_t match);
// Text without its last character.
std::string WithoutLastChar(const std::string& text);
bool Contains(const std::string& text, const char* word);
// "[METRICS]", "[MATCHES]", "[ORIGINALMATCHES]" and "[POSTPROCESS]" writers
// for frames 0 .. frameCount - 1, each section followed by an empty line.
void WriteMetrics(TStrings& out, TFrameTable<TFrameEntry>& table, int32_t frameCount);
void WriteMatchSections(TStrings& out, TFrameTable<TFrameEntry>& table, int32_t frameCount);
// Deletes a file; a failure is ignored.
void DeleteFileQuietly(const std::string& path);

} // namespace harv
