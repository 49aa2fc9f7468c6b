#include "core/environment.h"
#include "core/error.h"
#include "filters/builtins.h"
#include "filters/scene/scxvid.h"

namespace asif {

void registerSceneFunctions(FunctionTable& table)
{
    table.add("SCXvid", "c[log]s[smooth]b", [](const Args& a, Environment&) -> Value {
        return Value(ClipPtr(std::make_shared<SCXvidClip>(a.clip(0), a.getString("log", ""),
                                                             a.getBool("smooth", true))));
    });
}

} // namespace asif
