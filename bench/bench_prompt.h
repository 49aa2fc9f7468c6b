#pragma once
// A prompt for the editor's benchmarks and screenshots: questions answered No
// or Cancel, save dialogs answered with a fixed name (cancelled without one),
// messages printed.
#include "common/prompt.h"

#include <cstdio>
#include <optional>
#include <string>

class BenchPrompt : public vshared::UserPrompt {
public:
    std::string saveAs;
    bool askYesNo(const std::string&) override { return false; }
    vshared::PromptAnswer askYesNoCancel(const std::string&) override { return vshared::PromptAnswer::No; }
    bool askOkCancel(const std::string&) override { return false; }
    void showError(const std::string& m) override { std::fprintf(stderr, "error: %s\n", m.c_str()); }
    void showInformation(const std::string& m) override { std::fprintf(stderr, "info: %s\n", m.c_str()); }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> askOpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> askSaveFile(const std::string&, const std::string&, const std::string&) override
    {
        if (saveAs.empty()) return {};
        return saveAs;
    }
    std::optional<std::string> askDirectory(const std::string&, const std::string&) override { return {}; }
};
