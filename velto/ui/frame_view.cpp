#include "velto/ui/frame_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace velto {

namespace {
constexpr double DesignWidth = 720.0;
int scaled(int v, double scale) { return int(std::lround(v * scale)); }
} // namespace

OverlayLayer::OverlayLayer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FTextLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void OverlayLayer::setText(OverlayText text)
{
    if (text == text_) return;
    text_ = std::move(text);
    update();
}

void OverlayLayer::setScale(double scale)
{
    scale_ = scale;
    update();
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = this->font();
    // The size of an 8-point font at 96 dpi, whatever the screen says.
    font.setPixelSize(std::max(1, scaled(11, scale_)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(font).ascent();
    auto at = [&](int x, int y) { return QPoint(scaled(x, scale_), scaled(y, scale_) + ascent); };

    for (const OverlayText::Item& item : text_.head) painter.drawText(at(item.x, item.y), item.text);

    QPoint pos = at(15, 25);
    for (const OverlayText::StripLetter& letter : text_.strip) {
        QFont styled = font;
        styled.setUnderline(letter.underline);
        styled.setStrikeOut(letter.strikeOut);
        painter.setFont(styled);
        painter.drawText(pos, QString(letter.letter));
        pos.rx() += QFontMetrics(styled).horizontalAdvance(letter.letter);
    }
    painter.setFont(font);

    for (qsizetype i = 0; i < text_.lines.size(); ++i) painter.drawText(at(15, 40 + 15 * int(i)), text_.lines[i]);
}

FrameView::FrameView(QWidget* parent) : QWidget(parent), overlay_(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("Image1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void FrameView::setImage(QImage image)
{
    image_ = std::move(image);
    update();
}

void FrameView::setShownSize(QSize size)
{
    setFixedSize(size);
    overlay_->setGeometry(0, 0, size.width(), size.height());
}

void FrameView::resizeEvent(QResizeEvent*)
{
    overlay_->setGeometry(rect());
}

void FrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    if (image_.size() == size()) {
        painter.drawImage(0, 0, image_);
    } else {
        // Zoomed pictures are interpolated linearly.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }
}

void FrameView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        drag_ = !drag_;
        last_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FrameView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (drag_ && scrollArea_) {
        // The picture follows the mouse at half speed.
        QScrollBar* h = scrollArea_->horizontalScrollBar();
        QScrollBar* v = scrollArea_->verticalScrollBar();
        h->setValue(h->value() + (p.x() - last_.x()) / 2);
        v->setValue(v->value() + (p.y() - last_.y()) / 2);
    }
    last_ = p;
    QWidget::mouseMoveEvent(event);
}

void FrameView::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuWanted(event->globalPos());
}

} // namespace velto
