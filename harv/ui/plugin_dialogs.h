#pragma once
#include "common/prompt.h"

// Gives the plugin kinds their dialogs: Cutter, Crop, Telecide, TFM (also for
// TFM+TelecideMetrics), SCXvid and Resize. Questions go through `prompt`.
void RegisterPluginDialogs(vshared::UserPrompt& prompt);
