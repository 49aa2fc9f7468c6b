#pragma once
#include "common/prompt.h"

#include <QString>

class QWidget;

namespace vshared {

// The programs' UserPrompt: Qt message boxes, input boxes and file dialogs,
// parented to a window so they stay on top of it.
class QtPrompt : public UserPrompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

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

private:
    QWidget* parent_;
};

// "Name|*.a;*.b|Other|*.c" → "Name (*.a *.b);;Other (*.c)".
QString qtFileFilter(const std::string& filter);

} // namespace vshared
