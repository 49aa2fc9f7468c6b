#pragma once
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the writers of override files and scripts.
namespace velto {

// A text built entry by entry; an entry may hold line breaks of its own
// (a preset body).
using TextEntries = std::vector<std::string>;

// The file text of the entries: every line break inside an entry (CR LF, LF
// or a lone CR) becomes CR LF and every entry, the last included, ends with
// CR LF.
std::string JoinEntries(const TextEntries& entries);

// Number of text lines an entry takes (1 + its line breaks).
int EntryLineCount(std::string_view entry);

// The path with the extension of its file name replaced by `extension`
// (".fh.txt"); a name without an extension gets it appended.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The lower-cased extension of the file name (".d2v"), empty when it has none.
std::string LowerFileExt(const std::string& path);

// Replaces every occurrence of `from` (ASCII case ignored) by `to`.
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);

// A real number with exactly `decimals` decimals and "." as separator.
std::string FormatFixed(double value, int decimals);

// Why the script language cannot hold the text exactly in a string literal
// (a NUL, CR or LF byte; with a double quote, three in a row or one at the
// end), empty when it can.
std::string WhyScriptCannotQuote(const std::string& text);
// A script string literal: the text in double quotes, or in triple quotes
// when it holds a double quote itself. Throws velto::Exception for a text
// that no literal holds exactly.
std::string ScriptString(const std::string& text);

// Writes the text in one piece, replacing the file only once the new text is
// complete. Throws velto::Exception with the file system's message.
void WriteOutputFile(const std::string& fileName, const std::string& text);

} // namespace velto
