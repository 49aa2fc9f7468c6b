#include "filters/builtins.h"

namespace asif {

void registerEditFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
