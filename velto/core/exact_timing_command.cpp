/*
 * Plans and applies timing-exact output over the whole project as one recorded edit, then tells
 * the editor the marks of every frame may have changed so that the maps and display refresh.
 */
#include "velto/core/editor.h"
#include "velto/core/exact_timing.h"
#include "velto/core/undo_stack.h"

namespace velto {

void ExactTimingCommand(Editor& editor)
{
    Project& project = editor.project();
    if (!project.DecimationApplies()) {
        editor.AddInfo("Decimation not activated");
        editor.Redraw();
        return;
    }
    EditRecorder edit(project, "Exact Timing");
    edit.AllFrames();
    ApplyExactTiming(project, PlanExactTiming(project));
    // Match, Decimate and PostProcess may have changed on any frame, so the whole clip is
    // reported.
    editor.MarksChanged(0, project.LastFrame());
    editor.Redraw();
}

} // namespace velto
