#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Readers that follow the collector's rules for the filters' debug lines and
// output files: tokens split at runs of delimiter characters, counted from 0,
// empty when missing; a malformed number fails the whole parse (throws).
namespace fieldmatch_test {

std::string token(std::string_view text, int index, std::string_view delimiters = " \r\n");

// Match codes as in projects: 0 = n, 1 = c, 2 = p.
struct FieldMatchData {
    std::vector<int> match;
    std::vector<std::array<int, 6>> metrics; // n c p match metrics, then n c p vmetrics
    std::vector<bool> postprocess;
};

// Telecide debug lines; `post` is the collector's post setting.
FieldMatchData parseTelecideLog(const std::vector<std::string>& lines, int frameCount, bool post);

// TFM output file. differentField: field set and different from order.
FieldMatchData parseTfmOutput(const std::string& path, int frameCount, bool differentField, int pp);

// Decimate debug lines -> [DECIMATEMETRICS] values.
std::vector<int> parseDecimateLog(const std::vector<std::string>& lines, int frameCount);

// TDecimate output file -> [DECIMATEMETRICS] values.
std::vector<int> parseTDecimateOutput(const std::string& path, int frameCount);

std::vector<std::string> readLines(const std::string& path);

} // namespace fieldmatch_test
