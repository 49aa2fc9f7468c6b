/*
 * Draws the current picture at the view's fixed size, with a transparent layer above it that
 * carries the overlay text. OverlayLayer lays out its head fields, match strip and lines in design
 * coordinates multiplied by a scale factor, putting each run on a light box. FrameView paints the
 * image, toggles a middle-button drag that scrolls the enclosing scroll area, and passes
 * context-menu requests out as a signal. setShownSize and resizeEvent keep the overlay covering
 * the whole view.
 */
#include "velto/ui/frame_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto {

namespace {
constexpr double DesignWidth = 720.0;
// Rounds to the nearest integer: with scale 1.5, 11 becomes 17, since 16.5 rounds away from zero.
int scaled(int v, double scale) { return int(std::lround(v * scale)); }
} // namespace

OverlayLayer::OverlayLayer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FTextLayer"));
    // Mouse events pass through to the view below, so dragging and the context menu still reach
    // FrameView.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void OverlayLayer::setText(OverlayText text)
{
    // An unchanged overlay causes no repaint.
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
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const int pad = std::max(1, scaled(2, scale_));
    // Design y is the top of the text; adding the ascent moves it to the base line that drawText
    // expects.
    auto at = [&](int x, int y) { return QPoint(scaled(x, scale_), scaled(y, scale_) + ascent); };

    // Black text on a light box of its own reads on any picture; the boxes
    // go first so that no text is covered by a neighbour's box.
    struct Run {
        QPoint origin; // on the base line
        QString text;
        QFont font;
    };
    std::vector<Run> runs;
    std::vector<QRect> boxes;
    auto box = [&](QPoint origin, int width) {
        boxes.emplace_back(origin.x() - pad, origin.y() - ascent - pad, width + 2 * pad, metrics.height() + 2 * pad);
    };

    // The head line's fields keep their places unless the one before would run into them.
    int headEnd = 0;
    for (const OverlayText::Item& item : text_.head) {
        QPoint origin = at(item.x, item.y);
        // Example: a field at x 15 that is 105 wide, with pad 2, sets headEnd to 132, so a next
        // field placed at 90 starts at 132.
        origin.setX(std::max(origin.x(), headEnd));
        const int width = metrics.horizontalAdvance(item.text);
        runs.push_back({origin, item.text, font});
        box(origin, width);
        headEnd = origin.x() + width + 6 * pad;
    }

    QPoint pos = at(15, 25);
    const int stripStart = pos.x();
    for (const OverlayText::StripLetter& letter : text_.strip) {
        QFont styled = font;
        styled.setUnderline(letter.underline);
        styled.setStrikeOut(letter.strikeOut);
        runs.push_back({pos, QString(letter.letter), styled});
        // Each letter advances by the width of its own styled font, since underline and strike-out
        // fonts are measured separately.
        pos.rx() += QFontMetrics(styled).horizontalAdvance(letter.letter);
    }
    // One box spans the whole strip, from its first letter to the end of its last.
    if (!text_.strip.empty()) box(QPoint(stripStart, pos.y()), pos.x() - stripStart);

    for (qsizetype i = 0; i < text_.lines.size(); ++i) {
        // Lines stack 15 design pixels apart from y 40, below the head line at 10 and the strip at
        // 25.
        const QPoint origin = at(15, 40 + 15 * int(i));
        runs.push_back({origin, text_.lines[i], font});
        box(origin, metrics.horizontalAdvance(text_.lines[i]));
    }

    for (const QRect& r : boxes) painter.fillRect(r, QColor(255, 255, 255, 220));
    painter.setPen(Qt::black);
    for (const Run& run : runs) {
        painter.setFont(run.font);
        painter.drawText(run.origin, run.text);
    }
}

FrameView::FrameView(QWidget* parent) : QWidget(parent), overlay_(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("Image1"));
    // The paint event covers every pixel itself, with the image or the window colour, so Qt need
    // not erase first.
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
    // Drawn one to one when the sizes match, which skips smoothing.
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
        // Each middle click toggles dragging, and the press point becomes the reference for the
        // next move.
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
        // The integer division truncates, so a one-pixel move scrolls nothing.
        h->setValue(h->value() + (p.x() - last_.x()) / 2);
        v->setValue(v->value() + (p.y() - last_.y()) / 2);
    }
    // Updated even when not dragging, so each move is measured from the previous one.
    last_ = p;
    QWidget::mouseMoveEvent(event);
}

void FrameView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu itself is left to whatever connects to contextMenuWanted, which receives the screen
    // position.
    emit contextMenuWanted(event->globalPos());
}

} // namespace velto
