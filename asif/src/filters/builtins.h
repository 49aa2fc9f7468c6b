#pragma once
#include "core/function_table.h"

namespace asif {

// Each domain registers its functions here.
void registerScriptFunctions(FunctionTable& table);      // values, control, clip properties, Eval/Import/LoadPlugin
void registerEditFunctions(FunctionTable& table);        // Trim, splices, FreezeFrame, Crop, BlankClip, ...
void registerAudioFunctions(FunctionTable& table);       // AudioDub, DelayAudio, WavSource
void registerSourceFunctions(FunctionTable& table);      // FFVideoSource, AviSource, FFmpegSource, ...
void registerConvertFunctions(FunctionTable& table);     // ConvertTo*
void registerResizeFunctions(FunctionTable& table);      // *Resize
void registerFieldMatchFunctions(FunctionTable& table);  // Telecide, TFM, FieldHint
void registerDecimateFunctions(FunctionTable& table);    // Decimate, TDecimate
void registerDeinterlaceFunctions(FunctionTable& table); // FieldDeinterlace, TelecideHints, KernelDeint, TDeint, ...
void registerSceneFunctions(FunctionTable& table);       // SCXvid

} // namespace asif
