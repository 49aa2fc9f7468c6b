#pragma once
// What the dialogs that show video share: the clip given to them, a frame
// renderer that owns every clip call, the picture, the frame slider and
// "&Goto".
#include "common/asif_binding.h"
#include "common/prompt.h"
#include "harv/ui/frame_renderer.h"
#include "harv/ui/image_view.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

class TVideoDialog : public QDialog {
    Q_OBJECT
public:
    TVideoDialog(IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt, QWidget* parent);
    ~TVideoDialog() override;

    int CurrentFrame() const;
    void SetCurrentFrame(int frame);
    // Waits for the picture of every request made so far; raises the preview's
    // error when the latest one failed (tests, and the first picture).
    void WaitForPicture(int timeoutMs = 60000);
    // The error of the latest preview, empty when it worked.
    QString PreviewError() const { return FPreviewError; }
    TFrameRenderer& Renderer() { return *FRenderer; }

    TImageView* Image;
    QSlider* TrackBar;
    QPushButton* GotoButton;

protected:
    // Shows the current frame of the clip `build` makes (on the renderer's thread).
    void RefreshVideo(TFrameRenderer::TBuild build);
    void ShowFrame();
    // A new picture is on screen.
    virtual void FrameShown(int frame) { (void)frame; }
    void GotoButtonClick();
    // The label that tells a failing preview.
    QLabel* ErrorLabel;

    IAsifScriptEnvironment& FEnv;
    IAsifClipPtr FOriginalVideo;
    VideoInfo FOriginalInfo;
    vshared::UserPrompt& FPrompt;

private:
    void pictureReady(quint64 request, int frame, const QImage& image);
    void pictureFailed(quint64 request, const QString& message);

    TFrameRenderer* FRenderer;
    QString FPreviewError;
    quint64 FShownRequest = 0;
};

// A line edit's text as an integer of 0 or more; marks the edit yellow when it is not one.
bool ReadCount(class QLineEdit* edit, int& value);
void MarkValid(class QLineEdit* edit, bool valid);
