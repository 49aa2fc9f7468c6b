#pragma once
// The process-wide capture of the engine's debug output: every line any
// thread emits goes into DebugLog, in emission order, under one lock.
#include <string>
#include <vector>

namespace DebugLog {

// Installs the capture as the engine's debug sink (once; later calls do nothing).
void Install();
// Detaches the capture: later lines are discarded.
void Remove();
bool Installed();

void Append(const std::string& line);
void Clear();
// A copy of the captured lines.
std::vector<std::string> Lines();
size_t Count();

} // namespace DebugLog
