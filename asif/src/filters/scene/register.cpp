/*
 * Registers SCXvid, which takes a clip plus named log and smooth options, binds them and builds an
 * SCXvidClip at the environment's instruction set.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/scene/scxvid.h"

namespace asif {

namespace {
struct SCXvidArgs {
    std::string log;
    bool smooth = true; // encode 2x2 block means, so that grain is no scene cut
};

const OptionTable<SCXvidArgs>& scxvidOptions()
{
    // Built once, on first use, and shared by the option listing and the binding.
    static const OptionTable<SCXvidArgs> table = {{"log", &SCXvidArgs::log}, {"smooth", &SCXvidArgs::smooth}};
    return table;
}
} // namespace

void registerSceneFunctions(FunctionTable& table)
{
    table.add("SCXvid", "c", optionInfos(scxvidOptions()), [](const Args& a, Environment& env) -> Value {
        const SCXvidArgs args = bindOptions(a, scxvidOptions());
        return Value(ClipPtr(std::make_shared<SCXvidClip>(a.clip(0), args.log, env.instructionSet(), args.smooth)));
    });
}

} // namespace asif
