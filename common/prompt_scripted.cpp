/*
 * Answers UserPrompt questions from a queue filled in advance and logs every question and message
 * for tests to inspect. The answer methods append to the queue, and each ask call takes the front
 * entry through next. next throws std::logic_error when the queue is empty or the entry's kind
 * does not fit. Error and information messages are only logged and consume no answer.
 */
#include "common/prompt_scripted.h"

#include <stdexcept>

namespace vshared {

void ScriptedPrompt::answerYes() { answers_.push_back({PromptAnswer::Yes, false, {}}); }
void ScriptedPrompt::answerNo() { answers_.push_back({PromptAnswer::No, false, {}}); }
void ScriptedPrompt::answerCancel() { answers_.push_back({PromptAnswer::Cancel, false, {}}); }
// A text entry carries Yes only as filler; an empty optional stands for a cancelled dialog.
void ScriptedPrompt::answerText(std::optional<std::string> text) { answers_.push_back({PromptAnswer::Yes, true, std::move(text)}); }

ScriptedPrompt::Answer ScriptedPrompt::next(Kind kind, const std::string& text, const std::string& initial)
{
    // The question is logged before the checks, so one that throws still appears in records_.
    records_.push_back({kind, text, initial});
    if (answers_.empty()) throw std::logic_error("unexpected question: " + text);
    Answer answer = answers_.front();
    answers_.pop_front();
    // Input, file and folder questions need an answerText entry; the button questions need
    // answerYes, answerNo or answerCancel.
    bool wantsText = kind == Kind::Text || kind == Kind::OpenFile || kind == Kind::SaveFile || kind == Kind::Directory;
    if (answer.isText != wantsText) throw std::logic_error("scripted answer of the wrong kind for: " + text);
    return answer;
}

bool ScriptedPrompt::askYesNo(const std::string& question)
{
    Answer answer = next(Kind::YesNo, question);
    // A Yes/No box has no Cancel button, so a queued Cancel throws.
    if (answer.choice == PromptAnswer::Cancel) throw std::logic_error("Cancel is no answer to: " + question);
    return answer.choice == PromptAnswer::Yes;
}

PromptAnswer ScriptedPrompt::askYesNoCancel(const std::string& question)
{
    return next(Kind::YesNoCancel, question).choice;
}

bool ScriptedPrompt::askOkCancel(const std::string& text)
{
    Answer answer = next(Kind::OkCancel, text);
    // OK maps to Yes, and a queued No throws because this box has no No button.
    if (answer.choice == PromptAnswer::No) throw std::logic_error("No is no answer to: " + text);
    return answer.choice == PromptAnswer::Yes;
}

void ScriptedPrompt::showError(const std::string& message) { records_.push_back({Kind::Error, message}); }

void ScriptedPrompt::showInformation(const std::string& message) { records_.push_back({Kind::Information, message}); }

// Only the prompt is logged; the title and initial text are ignored.
std::optional<std::string> ScriptedPrompt::askText(const std::string&, const std::string& prompt, const std::string&)
{
    return next(Kind::Text, prompt).text;
}

std::optional<std::string> ScriptedPrompt::askOpenFile(const std::string& filter, const std::string&)
{
    return next(Kind::OpenFile, filter).text;
}

std::optional<std::string> ScriptedPrompt::askSaveFile(const std::string& filter, const std::string&,
                                                       const std::string& initial)
{
    // Both the filter and the initial name are logged, so tests can check the proposed file.
    return next(Kind::SaveFile, filter, initial).text;
}

std::optional<std::string> ScriptedPrompt::askDirectory(const std::string& title, const std::string&)
{
    return next(Kind::Directory, title).text;
}

// Collects the texts of showError calls in call order, skipping every other record.
std::vector<std::string> ScriptedPrompt::errors() const
{
    std::vector<std::string> out;
    for (const Record& record : records_)
        if (record.kind == Kind::Error) out.push_back(record.text);
    return out;
}

} // namespace vshared
