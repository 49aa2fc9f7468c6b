#pragma once
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace velto {

class TForm1;
struct ScriptSettings;

// The "AVS Generation" page's controls whose values belong to the project:
// "PostProcessor" with its threshold and the "Sharp" and "TwoWay" boxes,
// "Resizing" with "Bicubic b" and "Bicubic c", "Resize", "Crop" and
// "Decimation". Each change is stored in the project at once.
class ScriptSettingsBox : public QWidget {
    Q_OBJECT
public:
    using Runner = std::function<void(const std::function<void()>&)>;
    ScriptSettingsBox(TForm1& mainWindow, Runner run, QWidget* parent);

    // Shows the project's values; the threshold edit too when `refillEdits`.
    void syncFromCore(bool refillEdits);

    QAbstractButton* postProcessor(int index) const;
    QAbstractButton* resizer(int index) const;
    QAbstractButton* decimation(int index) const;
    QGroupBox* postProcessorGroup() const { return postGroup_; }
    QLineEdit* thresholdEdit() const { return threshold_; }
    QLabel* thresholdLabel() const { return thresholdLabel_; }
    QLineEdit* bicubicB() const { return bicubicB_; }
    QLineEdit* bicubicC() const { return bicubicC_; }
    QCheckBox* sharp() const { return sharp_; }
    QCheckBox* twoWay() const { return twoWay_; }
    QCheckBox* resize() const { return resize_; }
    QCheckBox* crop() const { return crop_; }

private:
    // Changes a copy of the project's values and stores it.
    void change(const std::function<void(ScriptSettings&)>& edit);
    void thresholdTyped(const QString& text);
    void bicubicTyped(QLineEdit* edit, const QString& text);

    TForm1& main_;
    Runner run_;
    QGroupBox* postGroup_ = nullptr;
    QButtonGroup* postButtons_ = nullptr;
    QButtonGroup* resizerButtons_ = nullptr;
    QButtonGroup* decimationButtons_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QCheckBox* sharp_ = nullptr;
    QCheckBox* twoWay_ = nullptr;
    QLabel* bicubicLabel_ = nullptr;
    QLineEdit* bicubicB_ = nullptr;
    QLineEdit* bicubicC_ = nullptr;
    QCheckBox* resize_ = nullptr;
    QCheckBox* crop_ = nullptr;
};

} // namespace velto
