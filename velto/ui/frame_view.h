#pragma once
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace velto {

// What the overlay shows, in design coordinates (720 pixels wide); the layer
// scales positions by its scale factor.
struct OverlayText {
    struct Item {
        int x = 0;
        int y = 0;
        QString text;
        bool operator==(const Item&) const = default;
    };
    // One letter of the match strip.
    struct StripLetter {
        QChar letter;
        bool underline = false; // first frame of a cycle
        bool strikeOut = false; // decimated
        bool operator==(const StripLetter&) const = default;
    };
    std::vector<Item> head;            // the head line at y 10
    std::vector<StripLetter> strip;    // the match strip at x 15, y 25
    QStringList lines;                 // info lines at x 15, y 40 + 15 i
    bool operator==(const OverlayText&) const = default;
};

// The text overlay: a transparent layer above the picture, the size of the
// image control, never drawn into the picture.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget* parent);
    void setText(OverlayText text);
    const OverlayText& text() const { return text_; }
    void setScale(double scale);
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OverlayText text_;
    double scale_ = 1.0;
};

// The frame image (`Image1`): the composed picture shown at the zoom, with
// the overlay layer on top. A middle-button press toggles drag scrolling of
// the scroll box around it.
class FrameView : public QWidget {
    Q_OBJECT
public:
    explicit FrameView(QWidget* parent = nullptr);

    void setScrollArea(QScrollArea* area) { scrollArea_ = area; }
    // The picture at the clip's size.
    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // Shown size for the zoom multiple (1..4 magnify, -2..-4 reduce).
    void setShownSize(QSize size);
    OverlayLayer* overlay() const { return overlay_; }
    bool dragging() const { return drag_; }

signals:
    void contextMenuWanted(const QPoint& globalPos);
    void filesDropped(const QStringList& files);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    OverlayLayer* overlay_;
    QScrollArea* scrollArea_ = nullptr;
    bool drag_ = false;
    QPoint last_;
};

} // namespace velto
