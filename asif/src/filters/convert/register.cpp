#include "core/error.h"
#include "filters/builtins.h"
#include "filters/convert/convert_clip.h"

namespace asif {

namespace {

// (clip, string "matrix", bool "interlaced")
NativeFunction toRgb(const char* name, int32_t pixelType)
{
    return [name, pixelType](const Args& a, Environment&) -> Value {
        const ClipPtr& clip = a.clip(0);
        int32_t target = pixelType;
        if (target == 0) target = isRGB24(clip->vi()) ? CS_BGR24 : CS_BGR32; // ConvertToRGB
        return Value(convertClip(name, clip, target, a.getString("matrix", "Rec601"), a.getBool("interlaced", false)));
    };
}

// (clip, bool "interlaced", string "matrix")
NativeFunction toYuv(const char* name, int32_t pixelType)
{
    return [name, pixelType](const Args& a, Environment&) -> Value {
        return Value(convertClip(name, a.clip(0), pixelType, a.getString("matrix", "Rec601"),
                                 a.getBool("interlaced", false)));
    };
}

} // namespace

void registerConvertFunctions(FunctionTable& table)
{
    table.add("ConvertToRGB32", "c[matrix]s[interlaced]b", toRgb("ConvertToRGB32", CS_BGR32));
    table.add("ConvertToRGB24", "c[matrix]s[interlaced]b", toRgb("ConvertToRGB24", CS_BGR24));
    table.add("ConvertToRGB", "c[matrix]s[interlaced]b", toRgb("ConvertToRGB", 0));
    table.add("ConvertToYUY2", "c[interlaced]b[matrix]s", toYuv("ConvertToYUY2", CS_YUY2));
    table.add("ConvertToYV12", "c[interlaced]b[matrix]s", toYuv("ConvertToYV12", CS_YV12));
}

} // namespace asif
