/*
 * Shows the engine-evaluated output of the project's preview script. Open checks the project, may
 * write the override files, builds and evaluates the script, and hands the clip to SetPreviewClip,
 * which sizes the slider and the window. Each slider change calls drawFrame, which composes that
 * frame into image_. PreviewPicture paints image_ through a reference it holds. Every read or
 * replacement of clip_ happens under the frame source's ClipLock. Closing the window, or the main
 * window closing its project, releases the clip.
 */
#include "velto/ui/preview/preview_window.h"

#include "common/filter_list.h"
#include "velto/core/errors.h"
#include "velto/core/output_text.h"
#include "velto/core/override_files.h"
#include "velto/ui/frame_composition.h"
#include "velto/ui/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace velto {

// The picture area: the frame unscaled at the top-left corner.
class PreviewPicture : public QWidget {
public:
    // image_ is held by reference, so each repaint shows the window's latest frame. The window
    // owns this widget as a child, so the image outlives it.
    PreviewPicture(QWidget* parent, const QImage& image, std::function<void(Qt::MouseButton)> clicked)
        : QWidget(parent), image_(image), clicked_(std::move(clicked))
    {
        setObjectName(QStringLiteral("PreviewPicture"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.drawImage(0, 0, image_);
    }
    // Every button is forwarded, and pictureClicked decides what to do with it.
    void mousePressEvent(QMouseEvent* event) override { clicked_(event->button()); }

private:
    const QImage& image_;
    std::function<void(Qt::MouseButton)> clicked_;
};

TForm4::TForm4(TForm1& mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      main_(mainWindow)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Preview"));
    picture_ = new PreviewPicture(this, image_, [this](Qt::MouseButton button) { pictureClicked(button); });
    trackBar_ = new QSlider(Qt::Horizontal, this);
    trackBar_->setObjectName(QStringLiteral("TrackBar1"));
    trackBar_->setTickPosition(QSlider::NoTicks);
    // A page step on the slider moves 50 frames.
    trackBar_->setPageStep(50);
    // The range stays 0..0 until a clip is set.
    trackBar_->setRange(0, 0);
    trackBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(trackBar_, &QSlider::valueChanged, this, [this](int frame) { drawFrame(frame); });
    connect(trackBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu lives on the stack, and exec blocks until it closes.
        QMenu menu(this);
        connect(menu.addAction(QStringLiteral("Copy Frame to Clipboard")), &QAction::triggered, this,
                [this] { copyFrameToClipboard(); });
        menu.exec(trackBar_->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture_, 1);
    layout->addWidget(trackBar_);
    // Closing here runs closeEvent, which releases the engine clip.
    connect(&main_, &TForm1::projectClosed, this, [this] { close(); });
}

TForm4::~TForm4()
{
    // The clip is released under the lock, so the release cannot overlap other users of the frame
    // source.
    auto lock = main_.frameSource().ClipLock();
    clip_.reset();
}

QWidget* TForm4::picture() const { return picture_; }

void TForm4::Open()
{
    Project& project = main_.project();
    if (!project.FFileOpen) return;
    if (project.ProjectFileName.empty()) {
        main_.prompt().showError("You have to save the project before previewing.");
        return;
    }
    // Override files are written only for field-matching projects with the setting on. They are
    // named from the project file with its extension changed.
    if (project.OpenMode == ProjectTypeFieldMatching && main_.settings().SaveOVROnPreview) {
        SaveTOvr(project, ChangeFileExt(project.ProjectFileName, ".fh.txt"));
        SaveDOvr(project, ChangeFileExt(project.ProjectFileName, ".dec.txt"));
    }
    // functions collects the preset functions, so an engine error can be traced back to its
    // preset.
    PresetFunctionList functions;
    const std::string text = PreviewScriptText(project, &functions);
    IAsifScriptEnvironment* env = main_.environment();
    if (!env) throw Exception("The script engine is not running.");
    IAsifClipPtr clip;
    try {
        // The lock is held for both filter loading and evaluation.
        auto lock = main_.frameSource().ClipLock();
        LoadFilters(text, main_.pluginContext().pluginDir, *env);
        env->CharArg(text);
        clip = env->InvokeWithClipResult("Eval");
    } catch (const EInvokeFailed& e) {
        // Closing first releases any earlier clip, through closeEvent, before the message shows.
        close();
        // The preset's error text is used when the error lies in a preset, otherwise the raw
        // engine message.
        const std::optional<std::string> presetError = PresetErrorText(e.what(), functions);
        main_.prompt().showError(presetError ? *presetError : std::string(e.what()));
        return;
    }
    SetPreviewClip(clip);
    show();
    raise();
}

void TForm4::SetPreviewClip(IAsifClipPtr clip)
{
    {
        // The old clip is destroyed by this assignment, so it is released while the lock is held.
        auto lock = main_.frameSource().ClipLock();
        clip_ = std::move(clip);
    }
    // For a null clip the picture is blanked and the slider range is left as it was.
    if (!clip_) {
        image_ = QImage();
        picture_->update();
        return;
    }
    const VideoInfo vi = clip_->GetVideoInfo();
    {
        // Signals are blocked so that setting the range and value draws nothing before the window
        // is sized. The single drawFrame at the end does the drawing.
        QSignalBlocker block(trackBar_);
        // A 100-frame clip gives 0..99, and an empty clip gives 0..0.
        trackBar_->setRange(0, std::max(0, vi.num_frames - 1));
        trackBar_->setValue(0);
    }
    // The window is exactly the frame plus the slider. For example, 720x480 with a 20-pixel slider
    // gives 720x500.
    setFixedSize(vi.width, vi.height + trackBar_->sizeHint().height());
    if (main_.settings().PreviewCurrentFrame) {
        QSignalBlocker block(trackBar_);
        trackBar_->setValue(outputFrameOfMain());
    }
    drawFrame(trackBar_->value());
}

// Maps the main window's current frame through FrameMap to an output frame. An index outside
// FrameMap gives 0.
int32_t TForm4::outputFrameOfMain() const
{
    const Project& project = main_.project();
    const int32_t current = project.CurrentFrame;
    if (current < 0 || current >= int32_t(project.FrameMap.size())) return 0;
    return project.FrameMap[size_t(current)];
}

void TForm4::drawFrame(int frame)
{
    if (!clip_) return;
    {
        auto lock = main_.frameSource().ClipLock();
        // Both fields are taken from the same output frame.
        image_ = ComposeFields(*clip_, FieldPick{frame, frame});
    }
    picture_->update();
    setWindowTitle(QStringLiteral("Preview - Frame: %1").arg(frame));
}

void TForm4::pictureClicked(Qt::MouseButton button)
{
    if (!clip_) return;
    const Project& project = main_.project();
    if (button == Qt::LeftButton) {
        // setValue emits valueChanged, which redraws, only when the value actually changes.
        trackBar_->setValue(outputFrameOfMain());
    } else if (button == Qt::RightButton) {
        // A right click maps the shown output frame back through RevFrameMap and moves the main
        // editor there. An out-of-range frame does nothing.
        const int output = trackBar_->value();
        if (output >= 0 && output < int(project.RevFrameMap.size()))
            main_.editor().GoToFrame(project.RevFrameMap[size_t(output)]);
    }
}

void TForm4::copyFrameToClipboard()
{
    // With no clip the image is null and the clipboard is left alone.
    if (!image_.isNull()) QGuiApplication::clipboard()->setImage(image_);
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // The clip is released on every close, so no engine clip stays alive while hidden. Open
    // evaluates the script again.
    SetPreviewClip(nullptr);
    event->accept();
}

} // namespace velto
