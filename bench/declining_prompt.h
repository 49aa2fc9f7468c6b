#pragma once
#include "common/prompt.h"

#include <cstdio>
#include <optional>
#include <string>

// The benchmarks' and screenshot programs' answerer: every question answered
// No or Cancel, messages to standard error, save dialogs answered with
// `saveAs` (Cancel when empty).
class DecliningPrompt : public vshared::UserPrompt {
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
        if (saveAs.empty()) return std::nullopt;
        return saveAs;
    }
    std::optional<std::string> askDirectory(const std::string&, const std::string&) override { return {}; }
};
