#pragma once
#include <optional>
#include <string>

// Every question and message box of the programs goes through this interface:
// Qt dialogs in the programs, a scripted answerer (prompt_scripted.h) in tests.
namespace vshared {

enum class PromptAnswer { Yes, No, Cancel };

class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // Question box with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& question) = 0;
    // Question box with Yes, No and Cancel.
    virtual PromptAnswer askYesNoCancel(const std::string& question) = 0;
    // Warning box with OK and Cancel; true for OK.
    virtual bool askOkCancel(const std::string& text) = 0;
    // Error box with one OK button.
    virtual void showError(const std::string& message) = 0;
    // Information box with one OK button.
    virtual void showInformation(const std::string& message) = 0;
    // Input box; nothing when cancelled.
    virtual std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                               const std::string& initial) = 0;
    // File dialogs; `filter` in the form "Name|*.a;*.b|Other|*.c". Nothing when cancelled.
    virtual std::optional<std::string> askOpenFile(const std::string& filter, const std::string& initial) = 0;
    virtual std::optional<std::string> askSaveFile(const std::string& filter, const std::string& defaultExtension,
                                                   const std::string& initial) = 0;
    // Folder chooser; nothing when cancelled.
    virtual std::optional<std::string> askDirectory(const std::string& title, const std::string& initial) = 0;
};

} // namespace vshared
