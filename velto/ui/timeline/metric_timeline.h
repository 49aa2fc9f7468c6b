#pragma once
#include "velto/core/project.h"
#include "velto/ui/timeline/timeline_columns.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace velto {

// The metric timeline under the frame view: the metrics of the frames around
// the current one, one pixel column at a time, with the project's marks and
// ranges and the current frame as a cursor. It reads the project at every
// paint and keeps no copy of it. A click or drag asks for a frame
// (frameChosen); the wheel zooms from MinTimelineFrames to the whole clip.
//
// Lanes, top to bottom: ranges (freeze, no-decimate, custom lists), marks
// (decimation, postprocess, section starts), vmetric, mmetric, dmetric.
// Section starts also cross the lanes while they are sparse. The chosen match's
// metrics are bars, its alternative's (AlternativeMatch) a line; columns
// whose vmetric exceeds the threshold are red.
class MetricTimeline : public QWidget {
    Q_OBJECT
public:
    explicit MetricTimeline(const Project& project, QWidget* parent = nullptr);

    // Frames spanned (as wanted; the clip may hold fewer).
    int32_t frames() const { return frames_; }
    void setFrames(int32_t frames);
    // The frames shown now (fixed while a drag is on).
    TimelineWindow shownWindow() const;
    // The current frame of the last paint (the benchmark waits for it).
    int32_t paintedFrame() const { return paintedFrame_; }

    // Lane rows, for readers of the picture.
    static constexpr int FreezeRow = 1, NoDecimateRow = 5, CustomListRow = 9;
    static constexpr int DecimateRow = 13, PostProcessRow = 17, SectionRow = 21;
    static constexpr int VTop = 24, VHeight = 36, MTop = 61, MHeight = 26, DTop = 88, DHeight = 16;
    static constexpr int TimelineHeight = DTop + DHeight;

    static constexpr QRgb Background = 0xFFF4F4F4;
    static constexpr QRgb CombedBackground = 0xFFFFD2D2;
    static constexpr QRgb CursorColour = 0xFF000000;
    static constexpr QRgb SectionColour = 0xFF7A7A9A;
    static constexpr QRgb VBar = 0xFF3C64C8, CombedBar = 0xFFC81E1E, MBar = 0xFF2E8B57, DBar = 0xFF9A6A30;
    static constexpr QRgb AlternativeLine = 0xFF808080;
    static constexpr QRgb FreezeColour = 0xFF22AACC, NoDecimateColour = 0xFF44AA44, CustomListColour = 0xFFAA44CC;
    static constexpr QRgb DecimateColour = 0xFFD02020, PostProcessColour = 0xFFE08A00;
    static constexpr QRgb ExactSlowColour = 0xFF2050D0; // timing-exact cycles that keep fewer than Distance - 1

signals:
    void frameChosen(int32_t frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawStrip(const TimelineWindow& window);
    void chooseAt(int x);

    const Project& project_;
    int32_t frames_ = 500;
    bool dragging_ = false;
    TimelineWindow dragWindow_;
    int32_t paintedFrame_ = -1;
    int wheelRest_ = 0; // wheel angle not yet turned into a zoom step
    QImage strip_;
    std::vector<ColumnSummary> columns_;
    ColumnPeaks peaks_;
};

} // namespace velto
