#pragma once
#include "common/prompt.h"

#include <deque>
#include <string>
#include <vector>

// A UserPrompt that answers from a script and records what it was asked, for
// tests. A question without a scripted answer throws std::logic_error, so an
// unexpected question fails the test; messages (error and information boxes)
// need no answer.
namespace vshared {

class ScriptedPrompt : public UserPrompt {
public:
    enum class Kind { YesNo, YesNoCancel, OkCancel, Error, Information, Text, OpenFile, SaveFile, Directory };

    struct Record {
        Kind kind;
        std::string text; // question, message, prompt or filter
        std::string initial = {}; // the file a file dialog starts on
    };

    // Scripted answers, used in order. For text and file questions an empty
    // optional means Cancel.
    void answerYes();
    void answerNo();
    void answerCancel();
    void answerText(std::optional<std::string> text);

    bool askYesNo(const std::string& question) override;
    PromptAnswer askYesNoCancel(const std::string& question) override;
    bool askOkCancel(const std::string& text) override;
    void showError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<std::string> askOpenFile(const std::string& filter, const std::string& initial) override;
    std::optional<std::string> askSaveFile(const std::string& filter, const std::string& defaultExtension,
                                           const std::string& initial) override;
    std::optional<std::string> askDirectory(const std::string& title, const std::string& initial) override;

    const std::vector<Record>& records() const { return records_; }
    // Texts of the error boxes shown so far.
    std::vector<std::string> errors() const;
    bool allAnswersUsed() const { return answers_.empty(); }

private:
    struct Answer {
        PromptAnswer choice = PromptAnswer::Yes;
        bool isText = false;
        std::optional<std::string> text;
    };
    Answer next(Kind kind, const std::string& text, const std::string& initial = {});

    std::deque<Answer> answers_;
    std::vector<Record> records_;
};

} // namespace vshared
