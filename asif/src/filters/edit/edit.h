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

// The rows top..top+height-1 of a StackVertical clip when they are exactly one
// of its parts (same width and format): a clip that asks every part for its
// frame, as the stack does, and hands back that part's frame uncopied. Null
// for any other clip or rows.
ClipPtr stackedPart(const ClipPtr& clip, int top, int height);

} // namespace asif
