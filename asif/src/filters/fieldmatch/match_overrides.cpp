/*
 * Reads an ovr file into per-frame override tables for a field matcher. readTextEntries gives the
 * file's entries with their line numbers, and splitText cuts each one into parts. Each entry
 * becomes a run of match letters, a run of '+'/'-' comb flags, or a keyed number. Each table is
 * sized to frameCount the first time an entry needs it, so an empty table means no overrides of
 * that kind. Later entries overwrite earlier ones frame by frame.
 */
#include "filters/fieldmatch/match_overrides.h"

#include "core/error.h"
#include "filters/fieldmatch/text_entries.h"

#include <algorithm>

namespace asif {

// A key with no table, or a frame outside 0..frameCount-1, gives nullopt; so does a frame that no
// entry for that key covered.
std::optional<double> MatchOverrides::value(char key, int n) const
{
    auto it = values_.find(key);
    if (it == values_.end() || !inRange(n)) return std::nullopt;
    return it->second[size_t(n)];
}

MatchOverrides MatchOverrides::load(const std::string& path, int frameCount, std::string_view matchLetters,
                                    std::string_view valueKeys, const std::string& filter)
{
    const auto entries = readTextEntries(path, filter + ": can't open ovr file");
    MatchOverrides o;
    o.frameCount_ = frameCount;
    for (const TextEntry& entry : entries) {
        auto bad = [&] { return AsifError(filter + ": can't parse override entry " + std::to_string(entry.lineNumber)); };
        auto parts = splitText(entry.text);
        int first = 0, last = 0;
        if (parts.empty() || !parseInt(parts[0], first) || first < 0) throw bad();
        size_t next = 1;
        // A second numeric part is taken as the last frame only when a third part follows. So in
        // "5 7" the 7 is read as the code and rejected, while "5 7 c" covers frames 5 to 7.
        bool hasLast = parts.size() > 2 && parseInt(parts[1], last);
        if (hasLast) {
            if (last < first) throw bad();
            next = 2;
        }
        if (next >= parts.size()) throw bad();
        std::string_view code = parts[next];
        bool isMatchRun = std::all_of(code.begin(), code.end(), [&](char ch) { return matchLetters.find(ch) != std::string_view::npos; });
        bool isCombRun = std::all_of(code.begin(), code.end(), [](char ch) { return ch == '+' || ch == '-'; });
        if ((isMatchRun || isCombRun) && next + 1 == parts.size()) {
            // Without a last frame, the run covers one frame per letter: "10 ppc" sets frames 10,
            // 11 and 12.
            if (!hasLast) last = first + int(code.size()) - 1;
            // Frames at or past frameCount are dropped without an error.
            for (int n = first; n <= last && n < frameCount; ++n) {
                // With a last frame the code repeats over the range: "10 14 pc" gives p c p c p
                // for frames 10 to 14.
                char ch = code[size_t(n - first) % code.size()];
                if (isMatchRun) {
                    // 0 marks a frame with no match override, which is what match() returns for
                    // such a frame.
                    if (o.matches_.empty()) o.matches_.assign(size_t(frameCount), 0);
                    o.matches_[size_t(n)] = ch;
                } else {
                    if (o.combed_.empty()) o.combed_.assign(size_t(frameCount), -1);
                    o.combed_[size_t(n)] = ch == '+' ? 1 : 0;
                }
            }
            continue;
        }
        double v = 0;
        // A value entry has exactly one key letter from valueKeys followed by one number; anything
        // else falls through to the error below.
        if (code.size() == 1 && valueKeys.find(code[0]) != std::string_view::npos && next + 2 == parts.size() &&
            parseNumber(parts[next + 1], v)) {
            auto& table = o.values_[code[0]];
            if (table.empty()) table.assign(size_t(frameCount), std::nullopt);
            for (int n = first; n <= last && n < frameCount; ++n) table[size_t(n)] = v;
            continue;
        }
        throw bad();
    }
    return o;
}

} // namespace asif
