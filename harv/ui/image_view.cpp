/*
 * Shows one stored QImage, either at an integer scale from the top left or stretched to fill the
 * widget. Pixels are drawn nearest-neighbour, and an optional overlay callback is painted on top
 * in picture coordinates. sizeHint follows the image size times the scale, so layouts are told
 * whenever either one changes.
 */
#include "harv/ui/image_view.h"

#include <QPainter>

TImageView::TImageView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills every pixel before drawing, so Qt can skip clearing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageView::SetImage(const QImage& image)
{
    const bool resized = image.size() != FImage.size();
    FImage = image;
    // Only a change of image size alters sizeHint, so layouts are asked to recompute only then.
    if (resized) updateGeometry();
    update();
}

void TImageView::SetStretched(bool stretched)
{
    FStretched = stretched;
    update();
}

void TImageView::SetScale(int scale)
{
    // Any scale below 1 is stored as 1.
    FScale = std::max(1, scale);
    updateGeometry();
    update();
}

QSize TImageView::sizeHint() const { return FImage.isNull() ? QSize(320, 240) : FImage.size() * FScale; }

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(150));
    if (FImage.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Each axis is scaled on its own, so the aspect ratio follows the widget. A 320×240 image in a
    // 640×360 widget is scaled by 2 across and 1.5 down.
    if (FStretched) painter.scale(double(width()) / FImage.width(), double(height()) / FImage.height());
    else painter.scale(FScale, FScale);
    painter.drawImage(0, 0, FImage);
    // The overlay is painted after the scale is applied, so it draws in picture coordinates.
    if (FOverlay) FOverlay(painter);
}
