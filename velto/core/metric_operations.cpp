/*
 * Bulk editing commands over a project's frames. They recompute each frame's match from its N, C
 * and P metrics, clear decimation and postprocess flags, turn long runs of equal matches into
 * no-decimate ranges, add freezeframes around section starts and run pattern guidance. Each
 * command reads its parameters through editor.Prompt() and leaves the project untouched when a
 * question is cancelled or declined. An editing command then opens an EditRecorder that names the
 * edit and declares the frames and lists it covers before any frame changes, edits the frames, and
 * ends with editor.Redraw(). sectionBounds, lowerMMetricMatch and switchCombedCN are steps shared
 * by several commands.
 */
#include "velto/core/metric_operations.h"

#include "common/ini.h"
#include "velto/core/errors.h"
#include "velto/core/freeze_range_adder.h"
#include "velto/core/patterns.h"
#include "velto/core/threshold_box.h"
#include "velto/core/undo_stack.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace velto {

namespace {

// Gate of the commands that rewrite every frame; false when the user declines
// WholeProjectQuestion.
bool confirmed(Editor& editor)
{
    return editor.Prompt().askOkCancel(WholeProjectQuestion);
}

// The section list as (first, last) frame pairs.
std::vector<std::pair<int32_t, int32_t>> sectionBounds(const Project& project)
{
    // Each section ends one frame before the next one starts, and the last ends at LastFrame();
    // starts 0 and 100 with LastFrame() 249 give (0, 99) and (100, 249).
    std::vector<std::pair<int32_t, int32_t>> bounds;
    const int count = project.GetSectionCount();
    bounds.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int32_t start = project.GetSection(i)->FStartFrame;
        const int32_t end = i + 1 < count ? project.GetSection(i + 1)->FStartFrame - 1 : project.LastFrame();
        bounds.emplace_back(start, end);
    }
    return bounds;
}

// A tie goes to C: MMetric N 5 and C 5 gives MatchC.
uint8_t lowerMMetricMatch(const TFrame& frame)
{
    return frame.MMetric[MatchN] < frame.MMetric[MatchC] ? MatchN : MatchC;
}

// Pass 2 of the c/n recalculations: a combed frame whose other c/n match is
// clean below the threshold switches to it.
void switchCombedCN(Project& project, int32_t threshold)
{
    for (TFrame& frame : project.Frames) {
        // Only matches numbered up to MatchC take part; any other match is left as it is.
        if (frame.Match > MatchC) continue;
        const uint8_t other = frame.Match == MatchN ? MatchC : MatchN;
        // Both tests are strict, so a vmetric equal to the threshold is neither combed nor clean:
        // with threshold 50, a frame on N with VMetric N 60 and C 40 moves to C, but with C at 50
        // it stays.
        if (frame.VMetric[frame.Match] > threshold && frame.VMetric[other] < threshold) frame.Match = other;
    }
}

int32_t checked32(int64_t value)
{
    // CombinedVAndMMetric uses this so that a score outside int32_t throws instead of wrapping.
    if (value < INT32_MIN || value > INT32_MAX) throw Exception("Integer overflow");
    return int32_t(value);
}

// Sets FrameMap aside while many no-decimate ranges are added, then updates it once.
class DeferredFrameMap {
public:
    // The flag as it was is kept so that a nested deferral can restore it.
    explicit DeferredFrameMap(Editor& editor) : editor_(editor), previous_(editor.project().DeferFrameMap)
    {
        editor_.project().DeferFrameMap = true;
    }
    ~DeferredFrameMap()
    {
        editor_.project().DeferFrameMap = previous_;
        // Only the outermost deferral, the one that found the flag false, rebuilds the frame map,
        // so nested scopes cause a single update.
        if (!previous_) editor_.UpdateFrameMap();
    }
    DeferredFrameMap(const DeferredFrameMap&) = delete;
    DeferredFrameMap& operator=(const DeferredFrameMap&) = delete;

private:
    Editor& editor_;
    bool previous_;
};

} // namespace

void MatchByVMetric(Project& project, int32_t first, int32_t last, int32_t pWeight)
{
    // The range is clamped to 0..LastFrame(); when first then lies above last, nothing changes.
    first = std::max(first, 0);
    last = std::min(last, project.LastFrame());
    for (int32_t f = first; f <= last; ++f) {
        TFrame& frame = project.Frames[size_t(f)];
        // The metrics are widened to 64 bits so that vp + pWeight cannot overflow.
        const int64_t vn = frame.VMetric[MatchN], vc = frame.VMetric[MatchC], vp = frame.VMetric[MatchP];
        // C wins when strictly lowest, then N; P must beat N by more than pWeight and C by more
        // than 10, or the match stays. With N 30, C 30, P 15 and pWeight 10, 25 is below both and
        // P is chosen; with P 25 the match is unchanged.
        if (vc < vn && vc < vp) frame.Match = MatchC;
        else if (vn < vc && vn < vp) frame.Match = MatchN;
        else if (vp + pWeight < vn && vp + 10 < vc) frame.Match = MatchP;
    }
}

void SameAsLog(Editor& editor)
{
    if (!confirmed(editor)) return;
    // The recorder covers all frames before each match is overwritten with the frame's
    // OriginalMatch.
    EditRecorder edit(editor.project(), "Same As Log (Matches only)");
    edit.AllFrames();
    for (TFrame& frame : editor.project().Frames) frame.Match = frame.OriginalMatch;
    editor.Redraw();
}

void GuideZeroPostZero(Editor& editor)
{
    if (!confirmed(editor)) return;
    EditRecorder edit(editor.project(), "Guide=0, Post=0");
    edit.AllFrames();
    for (TFrame& frame : editor.project().Frames) frame.Match = lowerMMetricMatch(frame);
    editor.Redraw();
}

void MatchByVMetricCommand(Editor& editor)
{
    // Default weight offered with the ThresholdDMetric question; this command asks no
    // WholeProjectQuestion although it records all frames.
    int32_t pWeight = 10;
    if (!InputThreshold(editor.Prompt(), ThresholdDMetric, pWeight)) return;
    Project& project = editor.project();
    EditRecorder edit(project, "Match by VMetric");
    edit.AllFrames();
    // MatchByVMetric runs once per section, over the bounds from sectionBounds.
    for (const auto& [first, last] : sectionBounds(project)) MatchByVMetric(project, first, last, pWeight);
    editor.Redraw();
}

void OnlyCNWithVThresh(Editor& editor)
{
    if (!confirmed(editor)) return;
    int32_t threshold = 50;
    if (!InputThreshold(editor.Prompt(), ThresholdVThresh, threshold)) return;
    Project& project = editor.project();
    EditRecorder edit(project, "Only C/N With VThresh Interlacing Considered");
    edit.AllFrames();
    // First pass: every frame takes its lower-mmetric c/n match; switchCombedCN then moves combed
    // frames.
    for (TFrame& frame : project.Frames) frame.Match = lowerMMetricMatch(frame);
    switchCombedCN(project, threshold);
    editor.Redraw();
}

void CombinedVAndMMetric(Editor& editor)
{
    if (!confirmed(editor)) return;
    int32_t threshold = 50;
    if (!InputThreshold(editor.Prompt(), ThresholdVThresh, threshold)) return;
    std::optional<std::string> answer = editor.Prompt().askText("VThresh Const", "Factor:", "200");
    if (answer) {
        // An answer that is not an integer falls back to the factor 200.
        const int64_t factor = ParseInputInteger(*answer).value_or(200);
        Project& project = editor.project();
        // Decide every frame first, so that an overflow leaves the project as it was.
        std::vector<uint8_t> matches(project.Frames.size());
        for (size_t i = 0; i < project.Frames.size(); ++i) {
            const TFrame& frame = project.Frames[i];
            // Each score is MMetric + factor * VMetric, with the product and the sum both checked;
            // the lower score wins, ties to C. Factor 200 with N at M 100, V 2 and C at M 50, V 3
            // gives 500 against 650, so N.
            const int32_t n = checked32(frame.MMetric[MatchN] + int64_t(checked32(factor * frame.VMetric[MatchN])));
            const int32_t c = checked32(frame.MMetric[MatchC] + int64_t(checked32(factor * frame.VMetric[MatchC])));
            matches[i] = n < c ? MatchN : MatchC;
        }
        EditRecorder edit(project, "Combined V and M metric");
        edit.AllFrames();
        for (size_t i = 0; i < project.Frames.size(); ++i) project.Frames[i].Match = matches[i];
        // The same combed c/n pass as OnlyCNWithVThresh runs on the new matches.
        switchCombedCN(project, threshold);
    }
    editor.Redraw();
}

void ClearDecimated(Editor& editor)
{
    if (!confirmed(editor)) return;
    Project& project = editor.project();
    EditRecorder edit(project, "Clear Decimated");
    edit.AllFrames();
    for (TFrame& frame : project.Frames) frame.Decimate = false;
    // Decimation may have changed on any frame, so the whole range is reported.
    editor.MarksChanged(0, project.LastFrame());
    editor.Redraw();
}

void RecalculatePostprocessed(Editor& editor)
{
    if (!confirmed(editor)) return;
    Project& project = editor.project();
    // The project's own VThreshold is the offered default.
    int32_t threshold = project.VThreshold;
    if (!InputThreshold(editor.Prompt(), ThresholdVThresh, threshold)) return;
    EditRecorder edit(project, "Recalculate Postprocessed");
    edit.AllFrames();
    // A frame is postprocessed when its current match's vmetric exceeds the threshold; matches of
    // 3 or more are never marked and their VMetric is not read.
    for (TFrame& frame : project.Frames) frame.PostProcess = frame.Match < 3 && frame.VMetric[frame.Match] > threshold;
    editor.Redraw();
}

void ClearPostprocessed(Editor& editor)
{
    if (!confirmed(editor)) return;
    EditRecorder edit(editor.project(), "Clear Postprocessed");
    edit.AllFrames();
    for (TFrame& frame : editor.project().Frames) frame.PostProcess = false;
    editor.Redraw();
}

void CMatchesToVFR(Editor& editor)
{
    if (!confirmed(editor)) return;
    Project& project = editor.project();
    static const std::pair<int, const char*> flagTexts[] = {
        {NoDecimateOverlaps, " as nodecimate - range already exists"},
        {NoDecimateHasDecimateMark, " as nodecimate - decimation already exists"},
        {NoDecimateEmpty, " as nodecimate - invalid range"},
        {NoDecimateDisabled, " as nodecimate - report this as a bug"},
    };
    // The runs first: adding a range may set the run's own frames to c, never later ones.
    std::vector<std::pair<int32_t, int32_t>> runs;
    const int32_t last = project.LastFrame();
    int32_t runStart = 0;
    // Each frame is compared with the next; a run is closed only where the match changes.
    for (int32_t f = 0; f < last; ++f) {
        if (project.Frames[size_t(f) + 1].Match == project.Frames[size_t(f)].Match) continue;
        // Runs of at least 16 frames qualify: with runStart 0, a change after frame 15 records (0,
        // 15), a change after frame 14 records nothing.
        if (f - runStart + 1 >= 16) runs.emplace_back(runStart, f);
        runStart = f + 1;
    }
    EditRecorder edit(project, "C Matches to VFR");
    edit.Lists(EditNoDecimate | EditLog | (project.NoDecimateToSections ? EditSections : 0u));
    if (project.NodecimateC) edit.AllFrames();
    {
        // The scope closes before Redraw, so the frame map is rebuilt once, after every run is
        // added and before drawing.
        DeferredFrameMap deferred(editor);
        for (const auto& [first, end] : runs) {
            // The result holds flag bits; each set bit listed in flagTexts logs its own message at
            // the run's first frame.
            const int result = project.AddNoDecimate(first, end);
            for (const auto& [flag, text] : flagTexts)
                if (result & flag)
                    project.AddLogMessage("Couldn't mark " + std::to_string(first) + "-" + std::to_string(end) + text,
                                          first);
        }
    }
    editor.Redraw();
}

void SelectLowestVMetricAtSectionBounds(Editor& editor)
{
    int32_t threshold = 40;
    if (!InputThreshold(editor.Prompt(), ThresholdVThresh, threshold)) return;
    Project& project = editor.project();
    EditRecorder edit(project, "Select Lowest Vmetric at Section bounds");
    edit.AllFrames();
    const auto bounds = sectionBounds(project);
    auto lowest = [&](int32_t f) {
        // Only bound frames whose current vmetric exceeds the threshold are changed.
        if (project.GetVMetric(f) <= threshold) return;
        TFrame& frame = project.Frames[size_t(f)];
        const int32_t vn = frame.VMetric[MatchN], vc = frame.VMetric[MatchC], vp = frame.VMetric[MatchP];
        // N needs a strict lead over both others; otherwise P beats C only when strictly lower, so
        // N 20, C 20, P 30 picks C.
        frame.Match = (vn < vc && vn < vp) ? MatchN : (vp < vc ? MatchP : MatchC);
    };
    // The first frame of the first section and the last frame of the last section are not bounds
    // between sections and are skipped.
    for (size_t i = 0; i < bounds.size(); ++i) {
        if (i > 0) lowest(bounds[i].first);
        if (i + 1 < bounds.size()) lowest(bounds[i].second);
    }
    editor.Redraw();
}

void SceneChangeFreezeframe(Editor& editor)
{
    int32_t next = 4, previous = 4;
    if (!InputThreshold(editor.Prompt(), ThresholdNextFreeze, next)) return;
    if (!InputThreshold(editor.Prompt(), ThresholdPreviousFreeze, previous)) return;
    Project& project = editor.project();
    const int32_t lastFrame = project.LastFrame();
    // Frame numbers are int64_t so that b - previous and b + next cannot overflow.
    auto inClip = [&](int64_t f) { return f >= 0 && f <= lastFrame; };
    std::vector<int32_t> boundaries;
    // The first section has no cut before it, so starts from section 1 on are used.
    for (int i = 1; i < project.GetSectionCount(); ++i) boundaries.push_back(project.GetSection(i)->FStartFrame);
    EditRecorder edit(project, "Scene Change Freezeframe");
    edit.Lists(EditFreeze);
    FreezeRangeAdder freeze(project);
    for (const int32_t b : boundaries) {
        // Before the cut: the frame with the lowest match metric among b - P .. b - 2.
        int64_t s = int64_t(b) - previous;
        // With b 100 and previous 4 the candidates are 96..98; if 97 is lowest, 97..99 is frozen
        // to frame 97. When b - previous lies outside the clip, s never moves and nothing is added
        // before this cut.
        for (int64_t i = s; i <= int64_t(b) - 2; ++i)
            if (inClip(s) && inClip(i) && project.GetMMetric(int32_t(i)) < project.GetMMetric(int32_t(s))) s = i;
        if (inClip(s)) freeze.Add(int32_t(s), b - 1, int32_t(s));
        // After the cut: the lowest among b .. b + N - 1.
        int64_t e = b;
        // With next 4 the candidates are 100..103; the range runs from b to the lowest one, which
        // is also the replacement frame.
        for (int64_t i = int64_t(b) + 1; i <= int64_t(b) + next - 1; ++i)
            if (inClip(e) && inClip(i) && project.GetMMetric(int32_t(i)) < project.GetMMetric(int32_t(e))) e = i;
        if (inClip(e)) freeze.Add(b, int32_t(e), int32_t(e));
    }
    editor.Redraw();
}

void SceneChangeFreezeframeWithoutThresholds(Editor& editor)
{
    int32_t next = 4, previous = 4;
    if (!InputThreshold(editor.Prompt(), ThresholdNextFreeze, next)) return;
    if (!InputThreshold(editor.Prompt(), ThresholdPreviousFreeze, previous)) return;
    Project& project = editor.project();
    std::vector<int32_t> starts;
    // Unlike SceneChangeFreezeframe, every section start is used, the first one included.
    for (int i = 0; i < project.GetSectionCount(); ++i) starts.push_back(project.GetSection(i)->FStartFrame);
    EditRecorder edit(project, "Scene Change Freezeframe (without thresholds)");
    edit.Lists(EditFreeze);
    FreezeRangeAdder freeze(project);
    auto add = [&](int64_t start, int64_t end, int64_t replacement) {
        // A range whose bounds do not fit in int32_t or whose replacement lies outside the clip is
        // dropped.
        if (start < INT32_MIN || end > INT32_MAX || replacement < 0 || replacement > project.LastFrame()) return;
        freeze.Add(int32_t(start), int32_t(end), int32_t(replacement));
    };
    for (const int32_t s : starts) {
        // No metrics are read: s 100 with both counts 4 freezes 96..99 to frame 96 and 100..103 to
        // frame 103.
        add(int64_t(s) - previous, int64_t(s) - 1, int64_t(s) - previous);
        add(s, int64_t(s) + next - 1, int64_t(s) + next - 1);
    }
    editor.Redraw();
}

// ---- pattern guidance ----

PatternGuidanceOptions PatternGuidanceOptionsOf(const Editor& editor)
{
    // Copies the editor's pattern guidance switches into the options passed to PatternGuidance and
    // PatternGuidanceAllSections.
    PatternGuidanceOptions options;
    options.UseCCCNN = editor.PGUseCCCNN;
    options.UseCCNNN = editor.PGUseCCNNN;
    options.UseC = editor.PGUseC;
    options.TooShortWarning = editor.PatternGuidanceTooShortWarning;
    options.WithDecimation = editor.PatterguidanceDecimation;
    return options;
}

void PatternGuidanceCommand(Editor& editor)
{
    if (!confirmed(editor)) return;
    Project& project = editor.project();
    EditRecorder edit(project, "Pattern Guidance");
    edit.AllFrames().Lists(EditLog);
    PatternGuidanceAllSections(project, PatternGuidanceOptionsOf(editor), editor.FPGEdgeCutoff, editor.FPGFrameLimit,
                               editor.FCPenalty);
    // Marks may have changed on any frame, so the whole range is reported.
    editor.MarksChanged(0, project.LastFrame());
    editor.Redraw();
}

void PatternGuidanceOnSection(Editor& editor)
{
    Project& project = editor.project();
    // The section is found from the current frame, and only its frames are recorded.
    const TSectionInfo section = project.SectionInfo(editor.CurrentFrame());
    EditRecorder edit(project, "Pattern Guidance On Section");
    edit.Frames(section.StartFrame, section.EndFrame).Lists(EditLog);
    PatternGuidance(project, PatternGuidanceOptionsOf(editor), section.StartFrame, section.EndFrame,
                    editor.FPGEdgeCutoff, editor.FPGFrameLimit, editor.FCPenalty);
    editor.MarksChanged(section.StartFrame, section.EndFrame);
    editor.Redraw();
}

void SetPatternGuidanceMinimalLength(Editor& editor)
{
    auto answer = editor.Prompt().askText("Minimal number of considered frames", "Frames",
                                          std::to_string(editor.FPGFrameLimit));
    // The current value is offered; a cancel or a non-integer answer leaves it unchanged.
    if (auto value = answer ? ParseInputInteger(*answer) : std::nullopt) editor.FPGFrameLimit = *value;
}

void SetPatternGuidanceEdgeCutoff(Editor& editor)
{
    auto answer = editor.Prompt().askText("Edge cutoff", "Frames", std::to_string(editor.FPGEdgeCutoff));
    if (auto value = answer ? ParseInputInteger(*answer) : std::nullopt) editor.FPGEdgeCutoff = *value;
}

void SetPatternGuidanceCPenalty(Editor& editor)
{
    auto answer = editor.Prompt().askText("Relative c match penalty", "Factor", vshared::formatFloat(editor.FCPenalty));
    if (!answer) return;
    std::string text = *answer;
    // Spaces and tabs are trimmed before parsing; an all-blank answer becomes empty, because
    // find_first_not_of returns npos, erase(0, npos) clears the string and npos + 1 on the next
    // line wraps to 0.
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    // An answer that does not parse leaves FCPenalty unchanged.
    if (auto value = vshared::parseFloat(text)) editor.FCPenalty = *value;
}

} // namespace velto
