/*
 * Registers all editing functions into one table, one group after another.
 */
#include "filters/builtins.h"
#include "filters/edit/edit.h"

namespace asif {

void registerEditFunctions(FunctionTable& table)
{
    registerTrim(table);
    registerSplices(table);
    registerFrameSelection(table);
    registerAssume(table);
    registerCrop(table);
    registerStackVertical(table);
    registerBlankClip(table);
}

} // namespace asif
