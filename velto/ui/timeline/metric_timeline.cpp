/*
 * Paints the strip of frame metrics around the current frame and turns clicks, drags and wheel
 * turns into frame choices and zoom. Each paint asks shownWindow for the frames in view; drawStrip
 * then writes ranges, marks, the three metric lanes, the threshold line, section starts and the
 * cursor straight into the cached image strip_ through Raster, and the painter draws that image
 * with text labels on top. SummarizeColumns fills columns_ and peaks_, which drawStrip and the
 * labels share. A press freezes dragWindow_ so the window does not re-centre while the chosen
 * frame follows the mouse; release drops it and repaints.
 */
#include "velto/ui/timeline/metric_timeline.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

// Pixel writes into the strip: a few thousand short runs per paint, far
// cheaper than as many painter calls.
class Raster {
public:
    // The stride is counted in pixels (bytesPerLine / 4, as a QRgb is four bytes). The raw pointer
    // is only good while the image is not replaced, so drawStrip builds a Raster after
    // reallocating strip_ and uses it only within that paint.
    explicit Raster(QImage& image)
        : bits_(reinterpret_cast<QRgb*>(image.bits())), stride_(image.bytesPerLine() / 4), width_(image.width()),
          height_(image.height())
    {
    }
    void fill(int x0, int x1, int y0, int y1, QRgb colour)
    {
        // Bounds are inclusive on all four sides; clamping lets callers pass rows such as row - 1
        // at the top edge (FreezeRow 1 gives rows 0..3, all inside).
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width_ - 1);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, height_ - 1);
        for (int y = y0; y <= y1; ++y) std::fill(bits_ + y * stride_ + x0, bits_ + y * stride_ + x1 + 1, colour);
    }
    // Rows y0..y1 of column x (inside the image).
    void column(int x, int y0, int y1, QRgb colour)
    {
        // No clamping here: callers keep x inside the width and y0..y1 inside the height; y0 > y1
        // writes nothing.
        for (QRgb* p = bits_ + y0 * stride_ + x; y0 <= y1; ++y0, p += stride_) *p = colour;
    }

private:
    QRgb* bits_;
    qsizetype stride_;
    int width_;
    int height_;
};

// Pixel height of `value` in a lane `height` high whose top value is `scale`.
int barHeight(int32_t value, int32_t scale, int height)
{
    // Zero, negative values and a non-positive scale draw nothing.
    if (value <= 0 || scale <= 0) return 0;
    // The product is taken in 64 bits so value * height cannot overflow; any positive value shows
    // at least one pixel and values above the scale stop at the lane's height. Example: value 150,
    // scale 300, height 36 gives 18; value 1, scale 1000 gives 36 / 1000 = 0, raised to 1.
    return std::clamp(int(int64_t(value) * height / scale), 1, height);
}

// The metrics are pointers to ColumnSummary members, so one drawLane serves the v, m and d lanes;
// top is the lane's first row and height its row count.
struct Lane {
    int top;
    int height;
    int32_t scale;
    int32_t ColumnSummary::*chosen;
    int32_t ColumnSummary::*alternative; // null: no line
    QRgb bar;
    bool showsCombing;
};

// One metric lane, each pixel once: the lane's background (red where combed
// when the lane shows combing), the chosen match's bar, the alternative's
// line; a line of dots unless frames are several columns wide, as joining
// narrow ones would hide the bars.
void drawLane(Raster& raster, const std::vector<ColumnSummary>& columns, const Lane& lane, bool joinLine)
{
    // The lane's last row, inclusive: VTop 24 and VHeight 36 give 59.
    const int bottom = lane.top + lane.height - 1;
    // -1 means no earlier column has a point to join to.
    int previousY = -1;
    for (int x = 0; x < int(columns.size()); ++x) {
        const ColumnSummary& c = columns[size_t(x)];
        const bool combed = lane.showsCombing && c.combed;
        // A bar of height 0 puts barTop at bottom + 1, so the background fills the whole column
        // and the bar part is skipped.
        const int barTop = bottom - barHeight(c.*lane.chosen, lane.scale, lane.height) + 1;
        if (barTop > lane.top)
            raster.column(x, lane.top, barTop - 1, combed ? MetricTimeline::CombedBackground : MetricTimeline::Background);
        if (barTop <= bottom) raster.column(x, barTop, bottom, combed ? MetricTimeline::CombedBar : lane.bar);
        if (!lane.alternative) continue;
        // A one-pixel value and a zero value both sit on the bottom row. Example: bottom 59 and a
        // 18-pixel alternative give y = 59 - 17 = 42, the top row of an 18-pixel bar.
        const int y = bottom - std::max(barHeight(c.*lane.alternative, lane.scale, lane.height) - 1, 0);
        const bool join = joinLine && previousY >= 0;
        // Joined, the column spans from the previous point to this one so the line stays unbroken;
        // otherwise a two-pixel dot y - 1..y that never rises above the lane's top.
        const int from = join ? std::min(previousY, y) : std::max(y - 1, lane.top);
        const int to = join ? std::max(previousY, y) : y;
        // Written after the bar, so the line shows on top of it.
        raster.column(x, from, to, MetricTimeline::AlternativeLine);
        previousY = y;
    }
}

} // namespace

MetricTimeline::MetricTimeline(const Project& project, QWidget* parent) : QWidget(parent), project_(project)
{
    setObjectName(QStringLiteral("MetricTimeline"));
    setFixedHeight(TimelineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every paint covers all pixels, either by fillRect or by the full-size strip image, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive only with a button held, which is all mouseMoveEvent acts on; tooltips come
    // through event() and need no tracking.
    setMouseTracking(false);
}

void MetricTimeline::setFrames(int32_t frames)
{
    // Only the lower bound is kept here; the clip's length caps the span at paint time in
    // WindowAround, so frames() may exceed the clip.
    frames_ = std::max(frames, MinTimelineFrames);
    update();
}

TimelineWindow MetricTimeline::shownWindow() const
{
    if (dragging_) return dragWindow_;
    // With no file open the clip counts as empty, which yields a window of zero frames.
    return WindowAround(project_.CurrentFrame, frames_, project_.FFileOpen ? project_.FrameCount() : 0, width());
}

void MetricTimeline::drawStrip(const TimelineWindow& window)
{
    // Reallocated only when the widget's size changes; the strip is as wide as the widget, one
    // pixel per column.
    if (strip_.size() != size()) strip_ = QImage(size(), QImage::Format_RGB32);
    strip_.fill(Background);
    Raster raster(strip_);
    // Kept in peaks_ for the labels paintEvent draws after this.
    peaks_ = SummarizeColumns(project_, window, columns_);
    const int last = window.first + window.frames - 1;

    // Ranges, clipped to the window.
    auto range = [&](int32_t start, int32_t end, int row, QRgb colour) {
        // Ranges wholly outside the window or with end before start draw nothing; the rest are cut
        // to the window before turning into columns.
        if (end < window.first || start > last || end < start) return;
        // x0 is the first column of the clipped start and x1 the last column of the clipped end,
        // so a range also covers zoomed-in frames fully.
        const int x0 = window.ColumnsOf(std::max(start, window.first)).first;
        const int x1 = window.ColumnsOf(std::min(end, last)).last;
        raster.fill(x0, x1, row - 1, row + 2, colour);
    };
    for (int i = 0; i < project_.Freeze.Count(); ++i)
        range(project_.Freeze[i].FStartFrame, project_.Freeze[i].FEndFrame, FreezeRow, FreezeColour);
    for (int i = 0; i < project_.NoDecimate.Count(); ++i)
        range(project_.NoDecimate[i].FStartFrame, project_.NoDecimate[i].FEndFrame, NoDecimateRow, NoDecimateColour);
    for (int l = 0; l < project_.CustomLists.Count(); ++l) {
        const TCustomList& list = project_.CustomLists[l];
        for (int i = 0; i < list.Count(); ++i) {
            const TCustomRange& r = *list.GetItem(i);
            // A negative end counts frames: start .. start + (-end) - 1.
            const int32_t end = r.FEndFrame < 0 ? r.FStartFrame - r.FEndFrame - 1 : r.FEndFrame;
            range(r.FStartFrame, end, CustomListRow, CustomListColour);
        }
    }

    // Marks.
    for (int x = 0; x < window.width; ++x) {
        // columns_ has one entry per column of the window, as SummarizeColumns sized it.
        const ColumnSummary& c = columns_[size_t(x)];
        if (c.decimate) raster.column(x, DecimateRow - 1, DecimateRow + 2, DecimateColour);
        if (c.postProcess) raster.column(x, PostProcessRow - 1, PostProcessRow + 2, PostProcessColour);
        // Timing-exact output rate: cycles kept whole (29.97) as no-decimate ranges show, cycles that drop
        // two (17.98) in their own colour; 23.976 cycles leave the row empty.
        const int d = std::max(project_.Distance, 1);
        // Drawn on the no-decimate row, over any range colour there. With Distance 5: a column
        // touching a cycle that keeps all 5 gets the no-decimate colour; one whose cycles keep at
        // most 5 and at least one keeps 3 or fewer gets ExactSlowColour; cycles all keeping 4
        // leave it. With the mode off both values are 0 and nothing is drawn.
        if (c.exactKeptMax == d) raster.column(x, NoDecimateRow - 1, NoDecimateRow + 2, NoDecimateColour);
        else if (c.exactKeptMax > 0 && c.exactKeptMin < d - 1)
            raster.column(x, NoDecimateRow - 1, NoDecimateRow + 2, ExactSlowColour);
    }

    // The vmetric lane always reaches above the threshold, whose line it shows.
    const int32_t threshold = project_.VThreshold;
    // At least one and a half thresholds, so the threshold line stays inside the lane, and at
    // least 1. Example: threshold 100 and a peak of 80 give 150; a peak of 400 gives 400.
    const int32_t vScale = std::max({peaks_.v, threshold + threshold / 2, 1});
    // Join only when each frame spans at least four columns: 200 frames over 800 pixels join, 500
    // frames over 800 pixels show dots.
    const bool joinLine = int64_t(window.frames) * 4 <= window.width;
    drawLane(raster, columns_, {VTop, VHeight, vScale, &ColumnSummary::vChosen, &ColumnSummary::vAlternative, VBar, true},
             joinLine);
    drawLane(raster, columns_,
             {MTop, MHeight, std::max(peaks_.m, 1), &ColumnSummary::mChosen, &ColumnSummary::mAlternative, MBar, false},
             joinLine);
    drawLane(raster, columns_, {DTop, DHeight, std::max(peaks_.d, 1), &ColumnSummary::dMetric, nullptr, DBar, false},
             joinLine);
    // Drawn after the lanes so it lies over them, only while inside the lane. Example: threshold
    // 100, scale 150, height 36 give 24 pixels and y = 36, the top row of a bar exactly at the
    // threshold.
    if (threshold >= 0 && threshold < vScale) {
        const int y = VTop + VHeight - barHeight(threshold, vScale, VHeight);
        // Every third column, for a dotted line.
        for (int x = 0; x < window.width; x += 3) raster.column(x, y, y, CombedBar);
    }

    // Section starts: a tick each; lines across the lanes while they are sparse.
    const int firstSection = std::max(project_.SectionIndexOf(window.first), 0);
    // Sparse means at least eight columns per section in view; 3 sections over 800 pixels draw
    // full-height lines, otherwise only ticks on the section row.
    const bool sparse = (project_.SectionIndexOf(last) - firstSection + 1) * 8 <= window.width;
    for (int i = firstSection; i < project_.Sections.Count(); ++i) {
        const int32_t start = project_.Sections[i].FStartFrame;
        // Stopping at the first start past the window relies on the sections being in ascending
        // start order.
        if (start > last) break;
        if (start < window.first) continue;
        const int x = window.ColumnsOf(start).first;
        raster.column(x, sparse ? 0 : SectionRow - 1, sparse ? height() - 1 : SectionRow + 2, SectionColour);
    }
    const TimelineWindow::Columns cursor = window.ColumnsOf(project_.CurrentFrame);
    // A frame outside the window has last -1 and no cursor; when zoomed in, the frame's first and
    // last columns mark it as a bracket, and a single column gets drawn twice.
    if (cursor.last >= cursor.first) {
        raster.column(cursor.first, 0, height() - 1, CursorColour);
        raster.column(cursor.last, 0, height() - 1, CursorColour);
    }
}

void MetricTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With no clip only the background is painted, and paintedFrame_ goes back to -1 so a waiter
    // sees no frame drawn.
    if (!project_.FFileOpen || project_.FrameCount() == 0) {
        painter.fillRect(rect(), QColor::fromRgb(Background));
        paintedFrame_ = -1;
        return;
    }
    const TimelineWindow window = shownWindow();
    drawStrip(window);
    painter.drawImage(0, 0, strip_);

    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    const int right = width() - 4;
    // Each lane's name at its top left and its peak, the lane's scale, at its top right, in boxes
    // 11 pixels high.
    auto label = [&](int top, const QString& name, int32_t peak) {
        painter.drawText(QRect(2, top, 40, 11), Qt::AlignLeft | Qt::AlignTop, name);
        painter.drawText(QRect(right - 80, top, 80, 11), Qt::AlignRight | Qt::AlignTop, QString::number(peak));
    };
    label(VTop, QStringLiteral("V"), peaks_.v);
    label(MTop, QStringLiteral("M"), peaks_.m);
    label(DTop, QStringLiteral("D"), peaks_.d);
    painter.drawText(QRect(right - 200, 0, 200, 11), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("%1 - %2").arg(window.first).arg(window.first + window.frames - 1));
    // Set after drawing, so it names the frame the picture shows.
    paintedFrame_ = project_.CurrentFrame;
}

void MetricTimeline::chooseAt(int x)
{
    if (!project_.FFileOpen || project_.FrameCount() == 0) return;
    // FrameAt clamps x, so dragging past either edge chooses the window's first or last frame.
    emit frameChosen(shownWindow().FrameAt(x));
}

void MetricTimeline::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses with no file open, go to QWidget.
    if (event->button() != Qt::LeftButton || !project_.FFileOpen) return QWidget::mousePressEvent(event);
    // The window stays put while dragging, so the frame under the mouse stays under it.
    dragWindow_ = shownWindow();
    dragging_ = true;
    // Called after the window is frozen, so the frame comes from the frozen window.
    chooseAt(int(event->position().x()));
}

void MetricTimeline::mouseMoveEvent(QMouseEvent* event)
{
    // Only while the left button is held during a drag.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) chooseAt(int(event->position().x()));
}

void MetricTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    // The window, no longer frozen, re-centres on the current frame at this repaint.
    update();
}

void MetricTimeline::wheelEvent(QWheelEvent* event)
{
    // Fine-grained wheels deliver less than a 120-unit notch per event; the rest is kept until a
    // whole notch builds up.
    wheelRest_ += event->angleDelta().y();
    const int steps = wheelRest_ / 120;
    if (steps == 0) return;
    // Division truncates toward zero, so -150 gives one step back and keeps -30.
    wheelRest_ -= steps * 120;
    const int32_t count = project_.FFileOpen ? project_.FrameCount() : 0;
    // Zoom starts from the span actually shown, not from a wanted span larger than the clip.
    const int32_t shown = count > 0 ? ClampTimelineFrames(frames_, count) : frames_;
    // Away from the user zooms in: each notch shows a fifth fewer frames.
    int32_t wanted = int32_t(std::lround(shown * std::pow(0.8, steps)));
    // When rounding gives back the same span, one frame is still added or taken so every notch has
    // an effect before clamping.
    if (wanted == shown) wanted += steps > 0 ? -1 : 1;
    // Without a clip only the lower bound applies.
    frames_ = count > 0 ? ClampTimelineFrames(wanted, count) : std::max(wanted, MinTimelineFrames);
    event->accept();
    update();
}

bool MetricTimeline::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // With no clip any shown tooltip is hidden and the event still counts as handled.
    if (!project_.FFileOpen || project_.FrameCount() == 0) {
        QToolTip::hideText();
        return true;
    }
    // FrameAt clamps x, so this is a frame of the window.
    const int32_t f = shownWindow().FrameAt(help->pos().x());
    const TFrame& frame = project_.Frames[size_t(f)];
    // Match values of 3 and above count as c, as SummarizeColumns counts them, so the tooltip's
    // numbers match the bars.
    const uint8_t m = frame.Match < 3 ? frame.Match : MatchC;
    const uint8_t alt = AlternativeMatch(frame);
    QString text = QStringLiteral("Frame %1: %2 (%3)  MMetric %4 (%5)  VMetric %6 (%7)  DMetric %8")
                       .arg(f)
                       .arg(QChar(MatchLetter(m)))
                       .arg(QChar(MatchLetter(alt)))
                       .arg(frame.MMetric[m])
                       .arg(frame.MMetric[alt])
                       .arg(frame.VMetric[m])
                       .arg(frame.VMetric[alt])
                       .arg(frame.DMetric);
    if (frame.Decimate) text += QStringLiteral("  Decimate");
    if (frame.PostProcess) text += QStringLiteral("  Postprocess");
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

} // namespace velto
