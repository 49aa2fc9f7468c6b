#include "filters/builtins.h"

namespace asif {

void registerDeinterlaceFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
