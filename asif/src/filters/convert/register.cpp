#include "filters/builtins.h"

namespace asif {

void registerConvertFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
