#pragma once
#include <cstdint>
#include <string>

namespace asif {

// Larger than any script, override or hint file a person or program writes.
constexpr uint64_t maxReadFileBytes = uint64_t(64) << 20;

// Reads a whole file named by a script or a filter. Only regular files of
// at most maxReadFileBytes are read, so that a device, a pipe or a folder
// cannot make a read run away. Failures throw AsifError with `failure`
// followed by the reason, e.g. `Import: couldn't open "x": it is a folder`.
std::string readWholeFile(const std::string& path, const std::string& failure);

} // namespace asif
