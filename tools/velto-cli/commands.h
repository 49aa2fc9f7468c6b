#pragma once
#include <string>
#include <vector>

// Each command takes its arguments (after the command word) and returns the exit code.
int renderCommand(const std::vector<std::string>& args);
int collectCommand(const std::vector<std::string>& args);
// Writes the overrides, timecodes and full script of a project beside it.
int exportCommand(const std::vector<std::string>& args);
// Runs pattern guidance over a project's sections and saves it.
int guideCommand(const std::vector<std::string>& args);

// Each command's usage text (synopsis and options), printed on wrong arguments and by its help.
extern const char* const renderUsage;
extern const char* const collectUsage;
extern const char* const exportUsage;
extern const char* const guideUsage;
