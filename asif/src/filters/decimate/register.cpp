#include "filters/builtins.h"

namespace asif {

void registerDecimateFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
