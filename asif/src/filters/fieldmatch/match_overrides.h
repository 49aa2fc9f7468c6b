#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asif {

// Per-frame overrides of a field matcher, read from its ovr file. Each entry
// is `frame[,last] code`: a run of match letters (repeated over the range),
// a run of '+'/'-' (force combed/clean, repeated likewise), or a value key
// followed by a number that applies to the whole range. Without `last` a run
// covers as many frames as it has letters.
class MatchOverrides {
public:
    MatchOverrides() = default;
    // Throws "<filter>: can't open ovr file" or "<filter>: can't parse override entry N".
    static MatchOverrides load(const std::string& path, int frameCount, std::string_view matchLetters,
                               std::string_view valueKeys, const std::string& filter);

    char match(int n) const { return inRange(n) && !matches_.empty() ? matches_[size_t(n)] : 0; }
    // -1 no override, 0 clean, 1 combed
    int combed(int n) const { return inRange(n) && !combed_.empty() ? combed_[size_t(n)] : -1; }
    std::optional<double> value(char key, int n) const;

private:
    bool inRange(int n) const { return n >= 0 && n < frameCount_; }
    int frameCount_ = 0;
    std::vector<char> matches_;
    std::vector<signed char> combed_;
    std::map<char, std::vector<std::optional<double>>> values_;
};

} // namespace asif
