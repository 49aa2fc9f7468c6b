#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/scene/scxvid.h"

namespace asif {

namespace {
struct SCXvidArgs {
    std::string log;
};

const OptionTable<SCXvidArgs>& scxvidOptions()
{
    static const OptionTable<SCXvidArgs> table = {{"log", &SCXvidArgs::log}};
    return table;
}
} // namespace

void registerSceneFunctions(FunctionTable& table)
{
    table.add("SCXvid", "c", optionInfos(scxvidOptions()), [](const Args& a, Environment&) -> Value {
        return Value(ClipPtr(std::make_shared<SCXvidClip>(a.clip(0), bindOptions(a, scxvidOptions()).log)));
    });
}

} // namespace asif
