#pragma once
// "Resize": the size and the resizer of the Resize plugin.
#include "harv/core/source_shaping_plugins.h"

#include "common/prompt.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TResizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TResizeForm(const TResize& resize, QWidget* parent = nullptr);
    // Width and height keep their old values when their texts are not integers.
    void ReadBack(TResize& resize) const;

    QGroupBox* ResizerGroup;
    QButtonGroup* ResizerButtons;
    QLineEdit *WidthEdit, *HeightEdit;
    QCheckBox* MakeDefault;
    QPushButton* OKButton;
};

class TSCXvidForm : public QDialog {
    Q_OBJECT
public:
    TSCXvidForm(const std::string& logCopyPath, vshared::UserPrompt& prompt, QWidget* parent = nullptr);
    std::string LogCopyPath() const;

    QLineEdit* LogEdit;
    QCheckBox* MakeDefault;
    QPushButton* OKButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    vshared::UserPrompt& FPrompt;
};
