/*
 * Builds the text drawn over the frame view and the status bar line from the editor's current
 * position. BuildOverlay collects plain lines in a fixed order, a head line of positioned fields
 * and a strip of match letters into an OverlayText, which the view's overlay layer draws.
 * StatusText returns one string. During the pattern test, the drop, post-processing and freeze
 * patterns override the frame's own flags for the lines shown.
 */
#include "velto/ui/frame_overlay.h"

#include "velto/core/exact_timing.h"
#include "velto/core/frame.h"
#include "velto/core/patterns.h"

#include <algorithm>

namespace velto {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString num(int64_t v) { return QString::number(v); }

bool inPatternTest(const Editor& editor, int32_t pos)
{
    return editor.FTryPattern && pos >= editor.FPatternStartFrame;
}

std::vector<OverlayText::StripLetter> matchStrip(const Project& project, int32_t pos)
{
    std::vector<OverlayText::StripLetter> strip;
    // Clamped to at least 1 so the modulo below never divides by zero; it flags the first frame of
    // each cycle.
    const int32_t distance = std::max(project.Distance, 1);
    // A window of up to 21 frames, 10 on each side of pos, cut at 0 and at the last frame; for
    // example, pos 3 covers frames 0 to 13.
    for (int32_t f = std::max(0, pos - 10); f <= std::min(pos + 10, project.LastFrame()); ++f) {
        const TFrame& frame = project.Frames[size_t(f)];
        const QChar letter = QChar(MatchLetter(frame.Match));
        // The current frame's letter is upper-case, and the other two members carry the cycle
        // start and the frame's decimate flag.
        strip.push_back({f == pos ? letter.toUpper() : letter, f % distance == 0, frame.Decimate});
    }
    return strip;
}

} // namespace

OverlayText BuildOverlay(const Editor& editor, const OverlayOptions& options, std::vector<std::string> commandLines)
{
    OverlayText overlay;
    if (!options.showText) return overlay; // pending lines are dropped
    const Project& project = editor.project();
    const int32_t pos = editor.CurrentFrame();
    // A position outside the project yields an empty overlay.
    if (pos < 0 || pos > project.LastFrame()) return overlay;
    const bool fieldMatching = project.OpenMode == ProjectTypeFieldMatching;
    const bool patternTest = inPatternTest(editor, pos);
    const TFrame& frame = project.Frames[size_t(pos)];
    QStringList& lines = overlay.lines;

    if (options.showSection) {
        const TSectionInfo section = project.SectionInfo(pos);
        lines << q(project.GetPresetName(section.Preset)) + "; Start: " + num(section.StartFrame) +
                     "; End: " + num(section.EndFrame);
    }
    for (const std::string& line : commandLines) lines << q(line);
    if (patternTest && options.showPattern) lines << q(editor.MakeTryPattern()) + " (Pattern Test)";
    if (options.showPattern && fieldMatching) overlay.strip = matchStrip(project, pos);

    // Local copies, so the pattern test can override them without touching the project.
    bool decimate = frame.Decimate;
    bool postprocess = frame.PostProcess;
    if (patternTest) {
        const int32_t start = editor.FPatternStartFrame;
        // Any letter other than the ones listed leaves the frame's own flag in place; the same
        // holds for the two switches below.
        switch (PatternLetter(project.DropPattern, pos, start)) {
        case 'd': decimate = true; break;
        case 'k': decimate = false; break;
        }
        switch (PatternLetter(project.PostPattern, pos, start)) {
        case '+': postprocess = true; break;
        case '-': postprocess = false; break;
        }
        switch (PatternLetter(project.FreezePattern, pos, start)) {
        case 'n': lines << "Replace with next"; break;
        case 'p': lines << "Replace with previous"; break;
        }
    }
    const int selectedList = project.CustomLists.ItemIndex();
    if (options.showCustomListInfo && selectedList >= 0)
        lines << "Range List: " + q(project.CustomLists[selectedList].FName);
    if (decimate) lines << "Decimate";
    else if (postprocess) lines << "Postprocess";
    // Shown only outside the pattern test, because it reads the frame's stored decimate flag and
    // not the tested one.
    if (fieldMatching && project.ExactTiming && project.DecimationApplies() && !patternTest)
        lines << (frame.Decimate ? QString("Exact Timing: repeat, dropped")
                                 : "Exact Timing: " + QString::number(ExactCycleRate(project, pos), 'f', 3) + " fps");

    const bool metrics = options.showMetric && fieldMatching;
    // The match is reduced modulo 3 to pick one of three per-match metric entries.
    const QString mmetric = "MMetric: " + num(frame.MMetric[frame.Match % 3]);
    const QString dmetric = "DMetric: " + num(frame.DMetric);
    const QString vmetric = "VMetric: " + num(frame.VMetric[frame.Match % 3]);
    // With the frame number shown, the metric fields move right to make room; x and y are design
    // coordinates that the view scales.
    if (options.showFrameNumber && metrics)
        overlay.head = {{15, 10, "Frame: " + num(pos)}, {90, 10, mmetric}, {185, 10, dmetric}, {275, 10, vmetric}};
    else if (metrics)
        overlay.head = {{15, 10, mmetric}, {105, 10, dmetric}, {195, 10, vmetric}};
    else if (options.showFrameNumber)
        overlay.head = {{15, 10, "Frame: " + num(pos)}};

    if (options.showFreezeframes)
        if (const TFreezeInfo* freeze = project.GetFreezeFrameRange(pos); freeze && freeze->FFrom != pos)
            lines << "Frozen, Frame used: " + num(freeze->FFrom);
    if (const TDecimateInfo* range = project.GetNoDecimateRange(pos))
        lines << "NoDecimate, Start: " + num(range->FStartFrame) + "; End: " + num(range->FEndFrame);
    if (options.showCustomListInfo) {
        for (int l = 0; l < project.CustomLists.Count(); ++l) {
            const TCustomList& list = project.CustomLists[l];
            for (int i = 0; i < list.Count(); ++i) {
                const TCustomRange* r = list.GetItem(i);
                // A negative end gives a length instead of an end: start 100 with end -5 covers
                // frames 100 to 104. The sum is done in 64 bits.
                const int64_t last = r->FEndFrame < 0 ? int64_t(r->FStartFrame) - r->FEndFrame - 1 : r->FEndFrame;
                // One line per matching range, so a list with several ranges holding pos adds
                // several lines.
                if (pos >= r->FStartFrame && pos <= last) lines << "CL: " + q(list.FName);
            }
        }
    }
    return overlay;
}

std::string StatusText(const Editor& editor)
{
    const Project& project = editor.project();
    const int32_t pos = editor.CurrentFrame();
    const std::string head = "Frame: " + std::to_string(pos);
    // Falls back to 30 when the project's rate is not positive, so the division is always defined.
    const std::string time = "; Time: " + FormatTime(pos / (project.FFPS > 0 ? project.FFPS : 30));
    // The pattern start takes precedence over the range start and over the decimated frame number.
    if (editor.FTryPattern) return head + time + "; Pattern Start: " + std::to_string(editor.FPatternStartFrame);
    if (project.FRangeOn) return head + time + "; Range Start: " + std::to_string(project.FRange);
    // The decimated number is shown only where the frame map covers pos.
    if (project.Distance > 1 && project.OpenMode == ProjectTypeFieldMatching && size_t(pos) < project.FrameMap.size())
        return head + "; Decimated Frame: " + std::to_string(project.FrameMap[size_t(pos)]) + time;
    return head + time;
}

} // namespace velto
