/*
 * Searches the clip for frames whose V metric stands out and for windows of frames that suit no
 * decimation, and builds a custom list from runs of high V. FindValue turns a frame's V metric
 * into the value that the Find page compares against VThreshold. The next and previous searches
 * scan outward from the current frame and jump to the first hit. findWindow counts a run of
 * qualifying frames and jumps to the run's start once the run spans the window plus one frame.
 * Input comes through the editor's prompt, and the new list is added inside a recorded edit.
 */
#include "velto/core/frame_search.h"

#include "velto/core/errors.h"
#include "velto/core/threshold_box.h"
#include "velto/core/undo_stack.h"

#include <algorithm>

namespace velto {

namespace {

// (V(f) / V(other) - 1) x 100, or 79999 when V(other) is 0.
double percentOver(double v, double other)
{
    // A zero reference gives the fixed 79999 instead of a division by zero; for example, v = 30
    // over other = 20 gives (1.5 - 1) x 100 = 50.
    return other == 0 ? 79999.0 : (v / other - 1.0) * 100.0;
}

int32_t askInteger(vshared::UserPrompt& prompt, const char* title, const char* question, const char* initial,
                   bool& cancelled)
{
    std::optional<std::string> answer = prompt.askText(title, question, initial);
    // No answer means the dialog was cancelled; the flag tells the caller to stop, and the 0
    // returned is not meant to be used.
    if (!answer) {
        cancelled = true;
        return 0;
    }
    std::optional<int32_t> value = ParseInputInteger(*answer);
    // Text that does not parse as an integer throws instead of reporting a cancel.
    if (!value) throw EConvertError("'" + *answer + "' is not a valid integer value");
    return *value;
}

} // namespace

double FindValue(const Project& project, int32_t frame, int32_t choice)
{
    const double v = project.GetVMetric(frame);
    // At frame 0 this asks for frame -1, whose V is 0 by the header's rule, so the percentage
    // choices give 79999 there.
    const double previous = project.GetVMetric(frame - 1);
    switch (choice) {
    case FindV: return v;
    case FindVDifferencePrevious: return v - previous;
    case FindPercentDifferencePrevious: return percentOver(v, previous);
    // Taking the smaller rise means the frame must stand out against both neighbours by that much.
    case FindVDifferenceBothSides: return std::min(v - previous, v - double(project.GetVMetric(frame + 1)));
    case FindPercentDifferenceBothSides: {
        const double next = project.GetVMetric(frame + 1);
        const double fromPrevious = percentOver(v, previous);
        // A zero V on the next side would give 79999, so that side is skipped and only the
        // previous side counts.
        return next == 0 ? fromPrevious : std::min(fromPrevious, percentOver(v, next));
    }
    default: return v;
    }
}

bool FindNextV(Editor& editor)
{
    const Project& project = editor.project();
    const double threshold = project.VThreshold;
    for (int32_t f = editor.CurrentFrame() + 1; f <= project.LastFrame(); ++f) {
        if (FindValue(project, f, project.VSetting) > threshold) {
            editor.GoToFrame(f);
            return true;
        }
    }
    return false;
}

bool FindPreviousV(Editor& editor)
{
    const Project& project = editor.project();
    const double threshold = project.VThreshold;
    // The min starts the scan at the last frame when the current frame lies beyond the clip.
    for (int32_t f = std::min(editor.CurrentFrame() - 1, project.LastFrame()); f >= 0; --f) {
        if (FindValue(project, f, project.VSetting) > threshold) {
            editor.GoToFrame(f);
            return true;
        }
    }
    return false;
}

namespace {

// The first i > current whose window i .. i + W (inside the clip) holds only
// frames for which `fits`(j) holds together with `joins`(j - 1, j).
template <class Fits, class Joins>
bool findWindow(Editor& editor, Fits fits, Joins joins)
{
    const Project& project = editor.project();
    // A negative window counts as 0, so a single fitting frame is enough.
    const int32_t window = std::max(editor.VfrWindow, 0);
    int64_t run = 0;
    for (int32_t j = editor.CurrentFrame() + 1; j <= project.LastFrame(); ++j) {
        // A frame that fails resets the run; a frame that fits but does not join the one before it
        // starts a new run of one.
        if (!fits(j)) run = 0;
        else if (run > 0 && !joins(j - 1, j)) run = 1;
        else ++run;
        // A run of window + 1 frames ending at j started at j - window; for example, with window 3
        // and frames 10..13 fitting, j = 13 goes to frame 10.
        if (run >= int64_t(window) + 1) {
            editor.GoToFrame(j - window);
            return true;
        }
    }
    return false;
}

} // namespace

bool FindVfrMethod1(Editor& editor)
{
    const Project& project = editor.project();
    const int32_t threshold = editor.VfrThreshold;
    return findWindow(
        editor, [&](int32_t j) { return project.Frames[size_t(j)].DMetric > threshold; },
        [](int32_t, int32_t) { return true; });
}

bool FindVfrMethod2(Editor& editor)
{
    const Project& project = editor.project();
    return findWindow(
        editor, [](int32_t) { return true; },
        [&](int32_t a, int32_t b) { return project.Frames[size_t(a)].Match == project.Frames[size_t(b)].Match; });
}

void SetVfrThresholds(Editor& editor)
{
    // A cancelled window length skips the question about the threshold.
    if (!InputThreshold(editor.Prompt(), ThresholdDMetric, editor.VfrWindow)) return;
    InputThreshold(editor.Prompt(), ThresholdDMetric, editor.VfrThreshold);
}

TCustomList* CustomListFromVMetric(Editor& editor)
{
    vshared::UserPrompt& prompt = editor.Prompt();
    std::optional<std::string> name = prompt.askText("New List", "Name:", "");
    if (!name || name->empty()) return nullptr;
    bool cancelled = false;
    const int32_t limit = askInteger(prompt, "VMetric", "Upper limit?", "50", cancelled);
    if (cancelled) return nullptr;
    const int32_t length = askInteger(prompt, "Length", "Consecutive frames?", "5", cancelled);
    if (cancelled) return nullptr;

    Project& project = editor.project();
    // The recorded edit covers the custom lists, which is what AddCustomList changes.
    EditRecorder edit(project, "New List From VMetric");
    edit.Lists(EditCustomLists);
    auto list = std::make_unique<TCustomList>(*name);
    int32_t runStart = -1;
    for (int32_t f = 0; f <= project.LastFrame(); ++f) {
        if (project.GetVMetric(f) > limit) {
            if (runStart < 0) runStart = f;
        } else if (runStart >= 0) {
            // A run is added only when a frame at or below the limit closes it; for example, a run
            // 10..15 closed at f = 16 gives 6 > 5 and is added, while a run reaching the last
            // frame is never closed and so never added.
            if (f - runStart > length) list->Add(runStart, f - 1);
            runStart = -1;
        }
    }
    return project.AddCustomList(std::move(list));
}

} // namespace velto
