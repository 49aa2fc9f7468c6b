#pragma once
#include "core/environment.h"

namespace asif {

void registerTrim(FunctionTable& table);
void registerSplices(FunctionTable& table);
void registerFrameSelection(FunctionTable& table); // FreezeFrame, DeleteFrame
void registerAssume(FunctionTable& table);         // AssumeFPS, AssumeTFF, AssumeBFF
void registerCrop(FunctionTable& table);
void registerStackVertical(FunctionTable& table);
void registerBlankClip(FunctionTable& table);

// Splices clips end to end; aligned = audio of each part starts with its first frame.
ClipPtr splice(const std::vector<ClipPtr>& parts, bool aligned);

} // namespace asif
