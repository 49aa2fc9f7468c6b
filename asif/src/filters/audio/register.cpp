#include "filters/builtins.h"

namespace asif {

void registerAudioFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace asif
