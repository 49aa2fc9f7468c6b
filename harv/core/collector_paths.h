#pragma once
// Where the collector finds the editor, its settings file and its job file.
#include <string>

// Folder of the running program's executable, ending with "/".
std::string ProgramDirectory();
// The collector's settings (".ini") or job file (".tasks"): "harv" + extension
// beside the executable when that folder is writable, else in
// $XDG_CONFIG_HOME/velto/ (default ~/.config/velto/).
std::string CollectorConfigPath(const std::string& extension);
// Renames a file that could not be used to "<path>.damaged" (or
// ".damaged-2", ...: an earlier one is never replaced) and returns the new
// name; throws std::runtime_error when it cannot be renamed.
std::string KeepAside(const std::string& path);
