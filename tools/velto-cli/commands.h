#pragma once
#include <string>
#include <vector>

// Each command takes its arguments (after the command word) and returns the exit code.
int renderCommand(const std::vector<std::string>& args);
int guideCommand(const std::vector<std::string>& args);
