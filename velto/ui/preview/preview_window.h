#pragma once
#include "common/asif_binding.h"
#include "velto/ui/side_windows.h"

#include <QImage>
#include <QWidget>

class QSlider;

namespace velto {

class PreviewPicture;

// "Preview": the output of the full script, evaluated by the engine, frame by
// frame. Open() generates and evaluates the script; an engine error closes the
// window and is reported, mapped to its preset when it lies in one.
class TForm4 : public QWidget, public SideWindow {
    Q_OBJECT
public:
    explicit TForm4(TForm1& mainWindow);
    ~TForm4() override;

    void Open() override;

    // Shows a clip: the track bar spans it, the window fits it and, with the
    // setting on, the main window's frame is shown. Null releases the clip.
    void SetPreviewClip(IAsifClipPtr clip);
    const IAsifClipPtr& PreviewClip() const { return clip_; }

    QSlider* trackBar() const { return trackBar_; }
    QWidget* picture() const;
    const QImage& shownImage() const { return image_; }
    // "Copy Frame to Clipboard".
    void copyFrameToClipboard();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void drawFrame(int frame);
    void pictureClicked(Qt::MouseButton button);
    int32_t outputFrameOfMain() const;

    TForm1& main_;
    IAsifClipPtr clip_;
    QImage image_;
    PreviewPicture* picture_ = nullptr;
    QSlider* trackBar_ = nullptr;
};

} // namespace velto
