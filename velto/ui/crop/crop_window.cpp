/*
 * A window for the project's crop and resize values, with a preview. Each of the six value edits
 * and its arrow buttons writes straight into the Project field, clamped to that value's range,
 * then calls refresh. frameChanged builds the frame chosen on the slider from the field clip under
 * the frame source's clip lock. refresh redraws everything from that image and the project: the
 * crop line, the aspect text, a magnified corner, and either the frame with the cropped borders
 * painted red or the cropped part scaled to the output size. Open loads the slider and edits from
 * the project, then shows the window.
 */
#include "velto/ui/crop/crop_window.h"

#include "velto/ui/field_marks.h"
#include "velto/ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

// The limits of one value; step is how far one arrow click moves it. The caption is the row's
// label and, with spaces removed, the edit's object name.
struct Range {
    const char* caption;
    int minimum, maximum, step;
};
// Indexed by Value, so entry v describes the field that valueRef(Value(v)) returns. The resize
// values move by 4 per click, e.g. width 720 goes to 724.
constexpr Range Ranges[TCropForm::ValueCount] = {
    {"Crop Left", 0, 20000, 1},   {"Crop Top", 0, 20000, 1},      {"Crop Right", 0, 20000, 1},
    {"Crop Bottom", 0, 20000, 1}, {"Resize Width", 16, 4096, 4}, {"Resize Height", 16, 4096, 4},
};
// The zoom shows a 40 by 40 pixel piece of the frame, drawn 3 times larger at 120 by 120.
constexpr int ZoomSize = 40;
constexpr int ZoomScale = 3;

} // namespace

TCropForm::TCropForm(TForm1& mainWindow) : QWidget(&mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName(QStringLiteral("CropForm"));
    setWindowTitle(QStringLiteral("Crop and Resize"));

    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->installEventFilter(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    connect(slider_, &QSlider::valueChanged, this, &TCropForm::frameChanged);
    auto* left = new QVBoxLayout;
    left->addWidget(picture_, 1);
    left->addWidget(slider_);

    auto* controls = new QGridLayout;
    int row = 0;
    for (int v = 0; v < ValueCount; ++v) {
        const Value value = Value(v);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(Ranges[v].caption).remove(' '));
        edit->setMaximumWidth(70);
        // textEdited fires only on typing, not on setText, so filling the edits in Open or
        // stepValue does not call edited again.
        connect(edit, &QLineEdit::textEdited, this, [this, value](const QString& text) { edited(value, text); });
        edits_[v] = edit;
        auto* up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        // Auto-repeat keeps emitting clicked while the button is held, so holding it steps the
        // value repeatedly.
        up->setAutoRepeat(true);
        connect(up, &QToolButton::clicked, this, [this, value] { stepValue(value, 1); });
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        down->setAutoRepeat(true);
        connect(down, &QToolButton::clicked, this, [this, value] { stepValue(value, -1); });
        controls->addWidget(new QLabel(QString::fromLatin1(Ranges[v].caption), this), row, 0);
        controls->addWidget(edit, row, 1);
        controls->addWidget(down, row, 2);
        controls->addWidget(up, row, 3);
        ++row;
    }
    anamorphic_ = new QCheckBox(QStringLiteral("Anamorphic"), this);
    connect(anamorphic_, &QCheckBox::clicked, this, [this](bool on) {
        Project& p = main_.project();
        p.Anamorphic = on;
        // Anamorphic and Resize are always set opposite to each other.
        p.Resize = !on; // the Tools window's "Resize"
        refresh();
    });
    controls->addWidget(anamorphic_, row++, 0, 1, 4);
    cropLine_ = new QLineEdit(this);
    cropLine_->setReadOnly(true);
    controls->addWidget(cropLine_, row++, 0, 1, 4);
    aspectLabel_ = new QLabel(this);
    aspect_ = new QLineEdit(this);
    aspect_->setReadOnly(true);
    controls->addWidget(aspectLabel_, row, 0);
    controls->addWidget(aspect_, row++, 1, 1, 3);

    zoomCorner_ = new QComboBox(this);
    zoomCorner_->addItems({"Upper Left", "Upper Right", "Lower Left", "Lower Right"});
    pixelAspect_ = new QComboBox(this);
    pixelAspect_->addItems({"1:1", "4:3 NTSC DVD", "16:9 NTSC DVD", "4:3 PAL DVD", "16:9 PAL DVD"});
    // Starts on "4:3 NTSC DVD".
    pixelAspect_->setCurrentIndex(1);
    controls->addWidget(new QLabel(QStringLiteral("Zoom"), this), row, 0);
    controls->addWidget(zoomCorner_, row++, 1, 1, 3);
    controls->addWidget(new QLabel(QStringLiteral("Pixel Aspect Ratio"), this), row, 0);
    controls->addWidget(pixelAspect_, row++, 1, 1, 3);
    zoom_ = new QLabel(this);
    zoom_->setFixedSize(ZoomSize * ZoomScale, ZoomSize * ZoomScale);
    controls->addWidget(zoom_, row++, 0, 1, 4);
    showResized_ = new QCheckBox(QStringLiteral("Show Resized"), this);
    mplayerPar_ = new QCheckBox(QStringLiteral("MPlayer PAR"), this);
    controls->addWidget(showResized_, row++, 0, 1, 4);
    controls->addWidget(mplayerPar_, row++, 0, 1, 4);
    controls->setRowStretch(row, 1);
    connect(zoomCorner_, &QComboBox::currentIndexChanged, this, &TCropForm::refresh);
    connect(pixelAspect_, &QComboBox::currentIndexChanged, this, &TCropForm::refresh);
    connect(showResized_, &QCheckBox::clicked, this, &TCropForm::refresh);
    connect(mplayerPar_, &QCheckBox::clicked, this, &TCropForm::refresh);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(controls);

    connect(&main_, &TForm1::projectOpened, this, [this] {
        // A hidden window is not reloaded here; it loads from the project at its next Open.
        if (isVisible()) Open();
    });
    connect(&main_, &TForm1::projectClosed, this, [this] {
        // Dropping the composed frame makes refresh clear the picture instead of showing a frame
        // from the closed clip.
        frame_ = QImage();
        hide();
    });
}

void TCropForm::Open()
{
    const Project& p = main_.project();
    // The max with 0 keeps the slider range valid when LastFrame is negative.
    const int last = std::max(0, p.LastFrame());
    {
        // Blocked so that setting the range and value does not run frameChanged before the edits
        // are filled; frameChanged runs once at the end instead.
        const QSignalBlocker block(slider_);
        slider_->setRange(0, last);
        slider_->setValue(std::clamp(p.CurrentFrame, 0, last));
    }
    for (int v = 0; v < ValueCount; ++v) {
        edits_[v]->setText(QString::number(valueRef(Value(v))));
        markField(edits_[v], true);
    }
    {
        const QSignalBlocker block(anamorphic_);
        anamorphic_->setChecked(p.Anamorphic);
    }
    show();
    raise();
    frameChanged(slider_->value());
}

// Returns a reference into the Project, so every write lands directly in the project. Any value
// past ResizeWidth maps to ResizeHeight.
int& TCropForm::valueRef(Value value)
{
    Project& p = main_.project();
    switch (value) {
    case CropLeft: return p.CropLeft;
    case CropTop: return p.CropTop;
    case CropRight: return p.CropRight;
    case CropBottom: return p.CropBottom;
    case ResizeWidth: return p.ResizeWidth;
    default: return p.ResizeHeight;
    }
}

void TCropForm::setValue(Value value, int v)
{
    // For example, Crop Left 25000 becomes 20000, and Resize Width 8 becomes 16.
    valueRef(value) = std::clamp(v, Ranges[value].minimum, Ranges[value].maximum);
}

void TCropForm::stepValue(Value value, int steps)
{
    setValue(value, valueRef(value) + steps * Ranges[value].step);
    // The text is rewritten from the stored value because clamping may have changed the result.
    // For example, Crop Left at 0 stepped down stays 0.
    edits_[value]->setText(QString::number(valueRef(value)));
    markField(edits_[value], true);
    refresh();
}

void TCropForm::edited(Value value, const QString& text)
{
    const std::optional<int> number = fieldInteger(text);
    // Unreadable or negative text marks the edit as not valid and leaves the project value
    // unchanged. Accepted text is not rewritten after clamping.
    if (!number || *number < 0) {
        markField(edits_[value], false);
        return;
    }
    setValue(value, *number);
    markField(edits_[value], true);
    refresh();
}

void TCropForm::frameChanged(int frame)
{
    const Project& p = main_.project();
    // Without an open file and field clip, frame_ keeps its previous image, or stays null.
    if (p.FFileOpen && p.FFieldClip) {
        const auto lock = main_.frameSource().ClipLock();
        // FieldPick{frame, frame} takes both fields from the same frame.
        frame_ = ComposeFields(*p.FFieldClip, FieldPick{frame, frame});
    }
    setWindowTitle(QStringLiteral("Cropping and Resizing - Frame: %1").arg(frame));
    refresh();
}

CropFigures TCropForm::figures() const
{
    const Project& p = main_.project();
    CropFigures f;
    f.frameWidth = frame_.width();
    f.frameHeight = frame_.height();
    f.left = p.CropLeft;
    f.top = p.CropTop;
    f.right = p.CropRight;
    f.bottom = p.CropBottom;
    f.resizeWidth = p.ResizeWidth;
    f.resizeHeight = p.ResizeHeight;
    f.anamorphic = p.Anamorphic;
    // The max with 0 turns a currentIndex of -1 into the first pixel aspect.
    f.par = PixelAspectRatio(PixelAspect(std::max(0, pixelAspect_->currentIndex())), mplayerPar_->isChecked());
    return f;
}

void TCropForm::refresh()
{
    const CropFigures f = figures();
    const Project& p = main_.project();
    for (Value v : {ResizeWidth, ResizeHeight})
        if (fieldInteger(edits_[v]->text()) == valueRef(v)) markField(edits_[v], valueRef(v) % 16 == 0);
    edits_[ResizeWidth]->setEnabled(!p.Anamorphic);
    edits_[ResizeHeight]->setEnabled(!p.Anamorphic);
    aspectLabel_->setText(p.Anamorphic ? QStringLiteral("Display size") : QStringLiteral("Aspect ratio error"));
    aspect_->setText(QString::fromStdString(f.AspectText()));
    cropLine_->setText(QString::fromStdString(f.CropText()));
    // The crop line is marked not valid whenever CropOdd reports true.
    markField(cropLine_, !f.CropOdd());
    if (frame_.isNull()) {
        picture_->clear();
        zoom_->clear();
        return;
    }

    // The zoom: the chosen corner of the crop rectangle in the same corner.
    QImage zoom(ZoomSize, ZoomSize, QImage::Format_RGB32);
    zoom.fill(Qt::black);
    {
        const int corner = zoomCorner_->currentIndex();
        // Corner 0 draws the frame at (-left, -top), so the crop's upper-left pixel sits at the
        // zoom's (0,0). On the right, with frame width 720 and right crop 8, x = 40 - 720 + 8 =
        // -672, so frame column 712 (the crop's right edge) lands at the zoom's right edge. y
        // works the same way for the lower corners.
        const int x = corner % 2 == 0 ? -f.left : ZoomSize - f.frameWidth + f.right;
        const int y = corner < 2 ? -f.top : ZoomSize - f.frameHeight + f.bottom;
        QPainter painter(&zoom);
        painter.drawImage(x, y, frame_);
    }
    zoom_->setPixmap(QPixmap::fromImage(zoom.scaled(ZoomSize * ZoomScale, ZoomSize * ZoomScale)));

    QImage shown;
    // Keeps the copy at least 1 by 1 when the crops meet or pass the frame size.
    const int w = std::max(1, f.croppedWidth()), h = std::max(1, f.croppedHeight());
    if (showResized_->isChecked()) {
        const QImage cropped = frame_.copy(f.left, f.top, w, h);
        // Anamorphic keeps the cropped width and divides the height by the pixel aspect ratio
        // (height 480, par 1.2 gives 400). Otherwise the picture is scaled to the project's resize
        // size.
        const QSize size = p.Anamorphic ? QSize(w, std::max(1, int(std::lround(h / f.par))))
                                        : QSize(p.ResizeWidth, p.ResizeHeight);
        shown = cropped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        shown = frame_.copy();
        QPainter painter(&shown);
        const QColor red(Qt::red);
        // Red bands, each as wide as its crop value, along the left, top, bottom and right edges.
        painter.fillRect(0, 0, f.left, f.frameHeight, red);
        painter.fillRect(0, 0, f.frameWidth, f.top, red);
        painter.fillRect(0, f.frameHeight - f.bottom, f.frameWidth, f.bottom, red);
        painter.fillRect(f.frameWidth - f.right, 0, f.right, f.frameHeight, red);
    }
    picture_->setPixmap(QPixmap::fromImage(shown));
    // The minimum size followed by adjustSize makes the window grow or shrink to fit the picture.
    picture_->setMinimumSize(shown.size());
    adjustSize();
}

bool TCropForm::eventFilter(QObject* watched, QEvent* event)
{
    // Clicks count only while a file is open. A left click moves the slider to the project's
    // current frame, which runs frameChanged. Any other button sends the editor to the slider's
    // frame. Returning true consumes the press.
    if (watched == picture_ && event->type() == QEvent::MouseButtonPress && main_.project().FFileOpen) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) slider_->setValue(main_.project().CurrentFrame);
        else main_.editor().GoToFrame(slider_->value());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velto
