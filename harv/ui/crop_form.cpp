/*
 * Builds the Crop dialog: four spin boxes hold the margins, the full frame is painted with the
 * cropped borders in red, and a 40x40 corner of the frame is shown three times enlarged. Each
 * margin change first checks the margins against the clip's colour format and size, which enables
 * or disables OK, and then redraws the zoom and the frame. Choosing another corner or showing
 * another frame also redraws. ReadBack copies the four spin boxes back into the plugin.
 */
#include "harv/ui/crop_form.h"
#include "harv/ui/dialog_parts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* marginEdit(QWidget* parent, const char* name, int step, int value)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The upper bound only limits typing; CheckMargins decides whether the values fit the clip.
    edit->setRange(0, 20000);
    edit->setSingleStep(step);
    edit->setValue(value);
    return edit;
}

void markMargin(QSpinBox* edit, bool valid, const QString& why)
{
    QPalette palette = edit->palette();
    // An invalid edit gets a yellow background and its reason as the tooltip; a valid one returns
    // to the application's base colour.
    palette.setColor(QPalette::Base, valid ? QApplication::palette().color(QPalette::Base) : QColor(Qt::yellow));
    edit->setPalette(palette);
    edit->setProperty("invalid", !valid);
    edit->setToolTip(valid ? QString() : why);
}

} // namespace

TCropForm::TCropForm(const TCrop& crop, IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt,
                     QWidget* parent)
    : TVideoDialog(env, std::move(video), prompt, parent)
{
    setObjectName(QStringLiteral("CropForm"));
    setWindowTitle(QStringLiteral("Crop"));
    setMinimumHeight(400);
    // Sized to the clip's width and height, at least 1 pixel each, so the overlay's coordinates
    // match frame pixels.
    Image->setFixedSize(std::max(1, FOriginalInfo.width), std::max(1, FOriginalInfo.height));
    Image->SetOverlay([this](QPainter& painter) {
        const int w = Image->Image().width(), h = Image->Image().height();
        const int left = Edit2->value(), top = Edit3->value(), right = Edit4->value(), bottom = Edit5->value();
        const QColor red(Qt::red);
        // Each red strip spans a whole edge, so the corners are painted twice; a left margin of 8
        // covers columns 0..7.
        painter.fillRect(QRect(0, 0, left, h), red);
        painter.fillRect(QRect(0, 0, w, top), red);
        painter.fillRect(QRect(0, h - bottom, w, bottom), red);
        painter.fillRect(QRect(w - right, 0, right, h), red);
    });
    ZoomImage = new TImageView(this);
    ZoomImage->setObjectName(QStringLiteral("ZoomImage"));
    // A 3x scale makes the 40x40 zoom image fill the 120x120 view.
    ZoomImage->SetScale(3);
    ZoomImage->setFixedSize(120, 120);
    RadioGroup1 = RadioGroup(this, "RadioGroup1", "&Zoom", {"Upper Left", "Upper Right", "Lower Left", "Lower Right"}, 1,
                             ZoomCorner);
    // Upper Left is checked first, which UpdateForm's default case handles.
    ZoomCorner->button(0)->setChecked(true);
    // The steps are even, so the arrows keep an even margin even, as CheckMargins requires for
    // chroma-subsampled formats.
    Edit3 = marginEdit(this, "Edit3", 4, crop.Top);
    Edit2 = marginEdit(this, "Edit2", 2, crop.Left);
    Edit4 = marginEdit(this, "Edit4", 2, crop.Right);
    Edit5 = marginEdit(this, "Edit5", 4, crop.Bottom);
    MakeDefault = CheckBox(this, "MakeDefault", "Default");
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The four margins in a cross: top above, bottom below, left and right beside each other.
    auto* cross = new QGridLayout;
    cross->addWidget(new QLabel(QStringLiteral("Top"), this), 0, 1, Qt::AlignCenter);
    cross->addWidget(Edit3, 1, 1);
    cross->addWidget(new QLabel(QStringLiteral("Left"), this), 2, 0, Qt::AlignCenter);
    cross->addWidget(new QLabel(QStringLiteral("Right"), this), 2, 2, Qt::AlignCenter);
    cross->addWidget(Edit2, 3, 0);
    cross->addWidget(Edit4, 3, 2);
    cross->addWidget(Edit5, 4, 1);
    cross->addWidget(new QLabel(QStringLiteral("Bottom"), this), 5, 1, Qt::AlignCenter);
    auto* controls = new QVBoxLayout;
    controls->addWidget(ZoomImage, 0, Qt::AlignHCenter);
    controls->addWidget(RadioGroup1);
    controls->addLayout(cross);
    controls->addStretch();
    controls->addWidget(MakeDefault);
    LayOutVideoDialog(this, controls, OKButton);

    for (QSpinBox* edit : {Edit2, Edit3, Edit4, Edit5})
        connect(edit, &QSpinBox::valueChanged, this, [this] {
            CheckMargins();
            UpdateForm();
        });
    // Checks the margins loaded from the plugin before the user changes any.
    CheckMargins();
    connect(ZoomCorner, &QButtonGroup::idClicked, this, [this] { UpdateForm(); });
    // The preview shows the original clip converted to cached RGB32.
    TVideoDialog::RefreshVideo([env = &FEnv, clip = FOriginalVideo] { return ToCachedRGB32(*env, clip); });
}

void TCropForm::ReadBack(TCrop& crop) const
{
    crop.Left = Edit2->value();
    crop.Top = Edit3->value();
    crop.Right = Edit4->value();
    crop.Bottom = Edit5->value();
}

void TCropForm::FrameShown(int frame)
{
    setWindowTitle(QStringLiteral("Crop - Frame: %1").arg(frame));
    UpdateForm();
}

void TCropForm::UpdateForm()
{
    const QImage& frame = Image->Image();
    const int w = frame.width(), h = frame.height();
    const int left = Edit2->value(), top = Edit3->value(), right = Edit4->value(), bottom = Edit5->value();
    QPoint offset;
    switch (ZoomCorner->checkedId()) {
    // The offset places the chosen 40x40 corner, just inside the margins, in the zoom. For Upper
    // Right on a 720-wide frame with a right margin of 8, x is 40-720+8 = -672, so frame columns
    // 672..711 are drawn: the last 40 before the cut.
    case 1: offset = {40 - w + right, -top}; break;
    case 2: offset = {-left, 40 - h + bottom}; break;
    case 3: offset = {40 - w + right, 40 - h + bottom}; break;
    // Upper Left and the case where no corner is checked: the corner starts at the left and top
    // margins.
    default: offset = {-left, -top}; break;
    }
    QImage zoom(40, 40, QImage::Format_RGB32);
    // The black fill shows where the frame is missing or does not cover the zoom.
    zoom.fill(Qt::black);
    if (!frame.isNull()) {
        QPainter painter(&zoom);
        painter.drawImage(offset, frame);
    }
    ZoomImage->SetImage(zoom);
    // Repaints the main view so its overlay follows the new margins.
    Image->update();
}

void TCropForm::CheckMargins()
{
    // 4:2:0 shares chroma between pairs of columns and rows, 4:2:2 between pairs of columns.
    const int type = FOriginalInfo.pixel_type;
    // YV12, I420 and YUY2 need even left and right margins; only YV12 and I420 also need even top
    // and bottom margins.
    const bool halfWidth = type == CS_YV12 || type == CS_I420 || type == CS_YUY2;
    const bool halfHeight = type == CS_YV12 || type == CS_I420;
    const QString evenWhy = QStringLiteral("This video's colour format takes only even margins here.");
    const QString sizeWhy = QStringLiteral("Nothing of the picture would be left.");
    // At least one column and one row must remain: on a 720-wide clip, left 360 with right 360
    // fails.
    const bool widthLeft = Edit2->value() + Edit4->value() < FOriginalInfo.width;
    const bool heightLeft = Edit3->value() + Edit5->value() < FOriginalInfo.height;
    bool valid = true;
    auto check = [&](QSpinBox* edit, bool half, bool sizeLeft) {
        const bool even = !half || edit->value() % 2 == 0;
        // An odd value shows the even-margin reason; an even value that fails shows the size
        // reason.
        markMargin(edit, even && sizeLeft, even ? sizeWhy : evenWhy);
        valid = valid && even && sizeLeft;
    };
    check(Edit2, halfWidth, widthLeft);
    check(Edit4, halfWidth, widthLeft);
    check(Edit3, halfHeight, heightLeft);
    check(Edit5, halfHeight, heightLeft);
    // OK is enabled only when all four margins pass.
    OKButton->setEnabled(valid);
}
