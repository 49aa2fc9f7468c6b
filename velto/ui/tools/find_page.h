#pragma once
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velto {

class TForm1;

// The Tools window's "Find" page: the vmetric search ("&Next", "&Previous"
// with the "Value to use" choice and the threshold) and the VFR searches.
// Every value lives in the project or the editor; the page only shows them.
class FindPage : public QWidget {
    Q_OBJECT
public:
    using Runner = std::function<void(const std::function<void()>&)>;
    FindPage(TForm1& mainWindow, Runner run, QWidget* parent);

    // Shows the project's choice, the threshold and the VFR values.
    void syncFromCore();

    QRadioButton* choice(int index) const { return choices_.at(size_t(index)); }
    QLineEdit* thresholdEdit() const { return threshold_; }
    QLabel* thresholdLabel() const { return thresholdLabel_; }
    QLabel* vfrValues() const { return vfrValues_; }

    // The "Value to use" texts, in FindValueChoice order.
    static constexpr std::array<const char*, 5> ChoiceTexts{
        "&V", "V &Difference from previous", "&% Difference from previous", "V &Difference on both sides",
        "&% Difference on both sides"};

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addButton(const QString& text, const QString& objectName, std::function<void()> action);
    void thresholdTyped(const QString& text);

    TForm1& main_;
    Runner run_;
    std::array<QRadioButton*, 5> choices_{};
    QLineEdit* threshold_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    QLabel* vfrValues_ = nullptr;
};

} // namespace velto
