#include "filters/builtins.h"

namespace asif {

void registerSceneFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
