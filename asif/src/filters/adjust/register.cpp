/*
 * Registers the picture adjustment, picture layout and clip mixing functions into one table.
 */
#include "filters/adjust/adjust.h"
#include "filters/builtins.h"

namespace asif {

void registerAdjustFunctions(FunctionTable& table)
{
    registerPictureAdjustments(table);
    registerPictureLayout(table);
    registerClipMixing(table);
}

} // namespace asif
