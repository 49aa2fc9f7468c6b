#pragma once
// Where the collector finds the editor, its settings file and its job file.
#include <string>

// Folder of the running program's executable, ending with "/".
std::string ProgramDirectory();
// The collector's settings (".ini") or job file (".tasks"): "harv" + extension
// beside the executable when that folder is writable, else in
// $XDG_CONFIG_HOME/velto/ (default ~/.config/velto/).
std::string CollectorConfigPath(const std::string& extension);
