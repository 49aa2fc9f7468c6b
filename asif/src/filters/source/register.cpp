#include "filters/builtins.h"

namespace asif {

void registerSourceFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
