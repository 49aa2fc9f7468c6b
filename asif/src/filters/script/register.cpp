#include "filters/builtins.h"

namespace asif {

void registerScriptFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
