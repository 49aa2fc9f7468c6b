// The overlay over the picture: every text stays apart from the next and
// legible on a dark, a light or a mid-grey picture.
#include "velto/ui/frame_view.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace velto;

namespace {

int lightness(QRgb pixel) { return qGray(pixel); }

// The picture with the overlay on it, as shown.
QImage shown(const QColor& picture, const OverlayText& text)
{
    FrameView view;
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(picture);
    view.setImage(image);
    view.setShownSize(image.size());
    view.overlay()->setText(text);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

OverlayText largeMetrics()
{
    OverlayText text;
    text.head = {{15, 10, "MMetric: 243001"}, {105, 10, "DMetric: 16134"}, {195, 10, "VMetric: 8190000"}};
    text.lines << "Default; Start: 0; End: 12345" << "Postprocess";
    return text;
}

} // namespace

TEST(Overlay, TextIsLegibleOnAnyPicture)
{
    for (const QColor picture : {QColor(Qt::black), QColor(Qt::white), QColor(128, 128, 128)}) {
        const QImage image = shown(picture, largeMetrics());
        // In the rows of the head line and of the info lines, the text shows
        // dark on light: both are there in quantity whatever the picture.
        for (const auto& [top, bottom] : {std::pair{10, 24}, std::pair{40, 52}, std::pair{55, 67}}) {
            int dark = 0, light = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 15; x < 100; ++x) {
                    const int l = lightness(image.pixel(x, y));
                    dark += l < 60;
                    light += l > 190;
                }
            EXPECT_GT(dark, 40) << picture.name().toStdString() << " rows " << top;
            EXPECT_GT(light, 200) << picture.name().toStdString() << " rows " << top;
        }
    }
}

TEST(Overlay, LargeMetricsDoNotRunIntoTheNextField)
{
    // On a mid-grey picture each field is a light box; between two fields the
    // picture shows through.
    const QImage image = shown(QColor(128, 128, 128), largeMetrics());
    const int y0 = 10, y1 = 24;
    auto pictureColumn = [&](int x) {
        for (int y = y0; y < y1; ++y)
            if (std::abs(lightness(image.pixel(x, y)) - 128) > 8) return false;
        return true;
    };
    int gaps = 0, x = 15;
    while (x < image.width() && pictureColumn(x)) ++x; // to the first field
    bool inGap = false;
    int gapWidth = 0, lastField = x;
    for (; x < image.width(); ++x) {
        if (pictureColumn(x)) {
            inGap = true;
            ++gapWidth;
            continue;
        }
        if (inGap && gapWidth >= 4) ++gaps;
        inGap = false;
        gapWidth = 0;
        lastField = x;
    }
    EXPECT_EQ(gaps, 2) << "three fields, each apart";
    EXPECT_LT(lastField, image.width() - 1) << "the last field ends on the picture";
}
