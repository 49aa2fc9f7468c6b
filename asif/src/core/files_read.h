#pragma once
#include <string>
#include <vector>

namespace asif {

// The files that scripts and filters of this process have read: imported
// scripts, sources, overrides, hints, plugins. A program that writes files
// asks for them, so that it never writes over an input.
void noteFileRead(const std::string& path);
// Notes `text` when it names an existing regular file (a function argument
// that may be a file to read).
void noteIfNamesFile(const std::string& text);
// Absolute paths, each once, in no particular order.
std::vector<std::string> filesRead();

} // namespace asif
