#pragma once
#include "velto/core/project.h"

#include <cstdint>

// The values of the crop and resize dialog, which belong to the project
// (X1, X2, Y1, Y2, XRES, YRES, ANAMORPHIC).
namespace velto {

struct CropValues {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // 0..20000
    int32_t width = 640, height = 480;                // 16..4096
    bool anamorphic = false;
    bool operator==(const CropValues&) const = default;
};

CropValues CropValuesOf(const Project& project);

// Stores the values, each clamped to its range; "Anamorphic" also sets the
// Tools window's "Resize" to its opposite. An undo step "Crop and Resize";
// changes that follow one another join it, so that a value moved in many
// small steps undoes at once.
void SetCropValues(Project& project, const CropValues& values);

} // namespace velto
