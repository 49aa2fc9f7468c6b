#pragma once
#include "harv/core/harv_plugin.h"

// Registers the nine built-in kinds in their fixed order (Cutter, Crop,
// Telecide, TFM, TFM+TelecideMetrics, SCXvid, Decimate, TDecimate, Resize).
// Does nothing when the list already holds kinds.
void RegisterInternalPlugins(THarvPluginClassDynArray& list = PluginClasses());
