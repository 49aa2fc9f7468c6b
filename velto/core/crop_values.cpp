/*
 * Reads and writes the crop and resize values kept on the project. Writing goes through a single
 * undo step that merges with the steps that follow it, and clamps each margin to 0..20000 and each
 * output size to 16..4096.
 */
#include "velto/core/crop_values.h"

#include "velto/core/undo_stack.h"

#include <algorithm>

namespace velto {

CropValues CropValuesOf(const Project& project)
{
    return {project.CropLeft,   project.CropTop,      project.CropRight, project.CropBottom,
            project.ResizeWidth, project.ResizeHeight, project.Anamorphic};
}

void SetCropValues(Project& project, const CropValues& values)
{
    EditRecorder edit(project, "Crop and Resize");
    // Consecutive "Crop and Resize" steps merge into one, so dragging a value undoes at once.
    edit.MergeRepeats();
    auto margin = [](int32_t value) { return std::clamp(value, 0, 20000); };
    auto size = [](int32_t value) { return std::clamp(value, 16, 4096); };
    project.CropLeft = margin(values.left);
    project.CropTop = margin(values.top);
    project.CropRight = margin(values.right);
    project.CropBottom = margin(values.bottom);
    project.ResizeWidth = size(values.width);
    project.ResizeHeight = size(values.height);
    // Resize is flipped only when Anamorphic actually changes, so storing the same values again
    // keeps a Resize choice made elsewhere.
    if (project.Anamorphic != values.anamorphic) project.Resize = !values.anamorphic;
    project.Anamorphic = values.anamorphic;
}

} // namespace velto
