#pragma once
#include "core/environment.h"
#include "core/function_table.h"
#include "core/options.h"

#include <memory>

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
void registerAdjustFunctions(FunctionTable& table);      // Blur, Levels, Tweak, AddBorders, Merge, Overlay, ApplyRange, ...

// A filter built the usual way: its settings bound from the call by its
// table (over `start`), printing through the environment's debug output.
template <typename Filter, typename Settings>
Value buildFilter(const Args& a, Environment& env, const OptionTable<Settings>& table, Settings start = Settings())
{
    Settings s = bindOptions(a, table, std::move(start));
    s.debugOutput = env.debugOutput();
    if constexpr (requires { s.instructionSet; }) s.instructionSet = env.instructionSet();
    return Value(ClipPtr(std::make_shared<Filter>(a.clip(0), s)));
}

} // namespace asif
