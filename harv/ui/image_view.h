#pragma once
// A frame shown at scale 1 (or stretched to the widget) with nearest-neighbour
// drawing; an overlay is painted above the picture, never into it.
#include <QImage>
#include <QWidget>

#include <functional>

class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }
    // Stretched: the picture fills the widget; else it is drawn at `scale` from the top left.
    void SetStretched(bool stretched);
    void SetScale(int scale);
    // Painted after the picture, in picture coordinates.
    void SetOverlay(std::function<void(QPainter&)> overlay) { FOverlay = std::move(overlay); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
    bool FStretched = false;
    int FScale = 1;
    std::function<void(QPainter&)> FOverlay;
};
