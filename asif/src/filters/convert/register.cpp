/*
 * Registers the five script conversion functions; each takes one clip plus named options that are
 * bound into ConvertSettings. The RGB targets list matrix before interlaced and the YUV targets
 * list them the other way round, so a positional second argument means something different for
 * each group. Every callback binds the options, works out the target pixel type and hands the clip
 * to convertClip along with the environment's instruction set.
 */
#include "core/error.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/convert/convert_clip.h"

namespace asif {

namespace {

// Defaults used when a script leaves an option out: the Rec601 matrix and progressive chroma
// handling.
struct ConvertSettings {
    std::string matrix = "Rec601";
    bool interlaced = false;
};

using S = ConvertSettings;

// The RGB conversions take the matrix first, the YUV ones last.
const OptionTable<S>& toRgbOptions()
{
    // The table is a function-local static, so it outlives the registered lambdas that capture it
    // by reference.
    static const OptionTable<S> table = {{"matrix", &S::matrix}, {"interlaced", &S::interlaced}};
    return table;
}

const OptionTable<S>& toYuvOptions()
{
    static const OptionTable<S> table = {{"interlaced", &S::interlaced}, {"matrix", &S::matrix}};
    return table;
}

// pixelType 0: RGB24 stays RGB24, anything else becomes RGB32 (ConvertToRGB).
void addConversion(FunctionTable& table, const char* name, int32_t pixelType, const OptionTable<S>& options)
{
    // Capturing `options` by reference stays valid because every caller passes one of the static
    // tables, and `name` is a string literal.
    table.add(name, "c", optionInfos(options), [name, pixelType, &options](const Args& a, Environment& env) -> Value {
        const ClipPtr& clip = a.clip(0);
        const S s = bindOptions(a, options);
        int32_t target = pixelType;
        // For example, ConvertToRGB on an RGB24 clip keeps CS_BGR24, while on a YV12 or YUY2 clip
        // it gives CS_BGR32.
        if (target == 0) target = isRGB24(clip->vi()) ? CS_BGR24 : CS_BGR32;
        return Value(convertClip(name, clip, target, s.matrix, s.interlaced, env.instructionSet()));
    });
}

} // namespace

void registerConvertFunctions(FunctionTable& table)
{
    addConversion(table, "ConvertToRGB32", CS_BGR32, toRgbOptions());
    addConversion(table, "ConvertToRGB24", CS_BGR24, toRgbOptions());
    addConversion(table, "ConvertToRGB", 0, toRgbOptions());
    addConversion(table, "ConvertToYUY2", CS_YUY2, toYuvOptions());
    addConversion(table, "ConvertToYV12", CS_YV12, toYuvOptions());
}

} // namespace asif
