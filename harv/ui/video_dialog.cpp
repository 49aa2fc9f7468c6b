/*
 * The shared base of the video dialogs drives one frame renderer from the slider, the Goto button
 * and RefreshVideo, and shows its answers. Each request sends the slider's value to the renderer;
 * pictures and failures come back as queued signals, and any answer older than the last one shown
 * is dropped, so a slow early frame cannot replace a later one. A success clears the stored error,
 * a failure keeps the old picture and shows the message, and WaitForPicture turns that stored
 * error into an exception. ReadCount and MarkValid check line edits for counts.
 */
#include "harv/ui/video_dialog.h"

#include "common/ini.h"
#include "harv/core/harv_exceptions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

TVideoDialog::TVideoDialog(IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt,
                           QWidget* parent)
    : QDialog(parent), FEnv(env), FOriginalVideo(std::move(video)), FPrompt(prompt)
{
    // A null clip gives an all-zero VideoInfo, so the slider below gets the range 0..0.
    FOriginalInfo = FOriginalVideo ? FOriginalVideo->GetVideoInfo() : VideoInfo{};
    FRenderer = new TFrameRenderer(this);
    // Queued, so pictureReady and pictureFailed run from this dialog's event loop, not from the
    // renderer's thread.
    connect(FRenderer, &TFrameRenderer::FrameReady, this, &TVideoDialog::pictureReady, Qt::QueuedConnection);
    connect(FRenderer, &TFrameRenderer::Failed, this, &TVideoDialog::pictureFailed, Qt::QueuedConnection);

    Image = new TImageView(this);
    Image->setObjectName(QStringLiteral("Image"));
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setPageStep(50);
    // With no frames, num_frames - 1 is -1 and the max keeps the range at 0..0.
    TrackBar->setRange(0, std::max(0, FOriginalInfo.num_frames - 1));
    connect(TrackBar, &QSlider::valueChanged, this, [this] { ShowFrame(); });
    GotoButton = new QPushButton(QStringLiteral("&Goto"), this);
    GotoButton->setObjectName(QStringLiteral("GotoButton"));
    GotoButton->setAutoDefault(false);
    connect(GotoButton, &QPushButton::clicked, this, &TVideoDialog::GotoButtonClick);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("PreviewError"));
    ErrorLabel->setStyleSheet(QStringLiteral("color: #c00000"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->hide();
}

TVideoDialog::~TVideoDialog()
{
    // The renderer's thread releases the preview chain before the clip given to the dialog goes.
    delete FRenderer;
}

int TVideoDialog::CurrentFrame() const { return TrackBar->value(); }

void TVideoDialog::SetCurrentFrame(int frame) { TrackBar->setValue(frame); }

void TVideoDialog::RefreshVideo(TFrameRenderer::TBuild build)
{
    // The new build only takes effect from the next request, so the current frame is asked for
    // again at once.
    FRenderer->SetBuild(std::move(build));
    ShowFrame();
}

void TVideoDialog::ShowFrame() { FRenderer->RequestFrame(TrackBar->value()); }

void TVideoDialog::WaitForPicture(int timeoutMs)
{
    FRenderer->WaitIdle(timeoutMs);
    // The answers are queued to this thread: take them now.
    QCoreApplication::sendPostedEvents(this);
    QCoreApplication::processEvents();
    if (!FPreviewError.isEmpty()) throw EHarvPluginException(FPreviewError.toStdString());
}

void TVideoDialog::pictureReady(quint64 request, int frame, const QImage& image)
{
    // Requests 5 and 6: if 6 answers first, FShownRequest becomes 6 and the late answer to 5 is
    // ignored; an equal number is still accepted.
    if (request < FShownRequest) return;
    FShownRequest = request;
    // Only the latest answer decides the error, so a success after a failure makes WaitForPicture
    // stop throwing.
    FPreviewError.clear();
    ErrorLabel->hide();
    Image->SetImage(image);
    FrameShown(frame);
}

void TVideoDialog::pictureFailed(quint64 request, const QString& message)
{
    if (request < FShownRequest) return;
    FShownRequest = request;
    // The image is left as it was, so the last good picture stays on screen under the message.
    FPreviewError = message;
    ErrorLabel->setText(QStringLiteral("The preview failed: ") + message);
    ErrorLabel->show();
}

void TVideoDialog::GotoButtonClick()
{
    const auto answer = FPrompt.askText("Goto", "Enter the frame number", std::to_string(CurrentFrame()));
    if (answer)
        if (const auto frame = vshared::parseInteger(*answer)) TrackBar->setValue(*frame);
    // Called even when the value did not change, since setValue then emits no valueChanged and no
    // request would go out.
    ShowFrame();
    TrackBar->setFocus();
}

void MarkValid(QLineEdit* edit, bool valid)
{
    QPalette palette = edit->palette();
    // A valid edit gets the application's Base colour back, undoing an earlier yellow.
    palette.setColor(QPalette::Base, valid ? QApplication::palette().color(QPalette::Base) : QColor(Qt::yellow));
    edit->setPalette(palette);
    edit->setProperty("invalid", !valid);
}

bool ReadCount(QLineEdit* edit, int& value)
{
    // Surrounding spaces are ignored: " 12 " gives 12, while "-3" or "abc" is invalid and leaves
    // value untouched.
    const auto number = vshared::parseInteger(edit->text().trimmed().toStdString());
    const bool valid = number && *number >= 0;
    MarkValid(edit, valid);
    if (valid) value = *number;
    return valid;
}
