#include "filters/builtins.h"

namespace asif {

void registerResizeFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
