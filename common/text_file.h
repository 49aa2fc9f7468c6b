#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing of the programs' text files. Files are written as UTF-8
// without byte-order mark with CR LF line ends; readers accept UTF-8 and
// UTF-16 byte-order marks, plain UTF-8, and Windows-1252 for bytes that are
// not valid UTF-8 (files made on Windows).
namespace vshared {

// Decodes raw file bytes to UTF-8.
std::string decodeText(std::string_view bytes);
// The same; valid UTF-8 without byte-order mark is returned without a copy.
std::string decodeTextMoving(std::string&& bytes);

// The largest text file read (a project of millions of frames stays far below).
constexpr uint64_t maxTextFileBytes = uint64_t(256) << 20;

// Reads and decodes a whole regular file of at most maxTextFileBytes. Throws
// std::runtime_error with a message for the user when the file cannot be read
// or is a device, pipe or folder.
std::string readTextFile(const std::string& path);

// Cuts text into lines at CR LF, LF or a lone CR. The views point into `text`.
// A final line end does not make an extra empty line.
std::vector<std::string_view> splitLines(std::string_view text);

// Appends `line` and CR LF.
void appendLine(std::string& out, std::string_view line);

// Writes `data` to `path` in one piece, replacing the file. Throws
// std::runtime_error with a message for the user on failure; a partly written
// file is removed.
void writeFile(const std::string& path, std::string_view data);

// Replaces `path` through a temporary file of its own (FileReplacement), so
// the file is either the old or the complete new one. Throws like writeFile.
void writeFileReplacing(const std::string& path, std::string_view data);

// Trims leading and trailing blanks and control characters (bytes <= 0x20).
std::string_view trimBlanks(std::string_view text);

} // namespace vshared
