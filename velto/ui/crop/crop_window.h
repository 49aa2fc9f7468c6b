#pragma once
#include "velto/core/crop_figures.h"
#include "velto/ui/side_windows.h"

#include <QImage>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace velto {

class TForm1;

// The "Crop and Resize" dialog: the project's crop margins and output size,
// edited while looking at a frame, with the aspect figures they lead to.
class TCropForm : public QWidget, public SideWindow {
    Q_OBJECT
public:
    // The six values in the order of their edits.
    enum Value { CropLeft, CropTop, CropRight, CropBottom, ResizeWidth, ResizeHeight, ValueCount };

    explicit TCropForm(TForm1& mainWindow);

    void Open() override;

    QLineEdit* edit(Value value) const { return edits_[value]; }
    // Steps the value's up-down by one step (negative: down).
    void stepValue(Value value, int steps);
    QCheckBox* anamorphic() const { return anamorphic_; }
    QCheckBox* showResized() const { return showResized_; }
    QCheckBox* mplayerPar() const { return mplayerPar_; }
    QComboBox* pixelAspect() const { return pixelAspect_; }
    QComboBox* zoomCorner() const { return zoomCorner_; }
    QLabel* aspectLabel() const { return aspectLabel_; }
    QLineEdit* aspectField() const { return aspect_; }
    QLineEdit* cropField() const { return cropLine_; }
    QSlider* frameSlider() const { return slider_; }
    QLabel* picture() const { return picture_; }
    QLabel* zoom() const { return zoom_; }
    CropFigures figures() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int& valueRef(Value value);
    void setValue(Value value, int v);
    void edited(Value value, const QString& text);
    void frameChanged(int frame);
    // Shows the values, the pictures and the figures again.
    void refresh();

    TForm1& main_;
    QImage frame_;
    std::array<QLineEdit*, ValueCount> edits_{};
    QCheckBox* anamorphic_ = nullptr;
    QCheckBox* showResized_ = nullptr;
    QCheckBox* mplayerPar_ = nullptr;
    QComboBox* pixelAspect_ = nullptr;
    QComboBox* zoomCorner_ = nullptr;
    QLabel* aspectLabel_ = nullptr;
    QLineEdit* aspect_ = nullptr;
    QLineEdit* cropLine_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* zoom_ = nullptr;
};

} // namespace velto
