#include "filters/builtins.h"

namespace asif {

void registerFieldMatchFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
