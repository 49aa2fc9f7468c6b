#pragma once
#include "velto/core/project.h"

#include <string>

// A project set up as the open sequence leaves it before reading a file or
// creating a new project: defaults, frame rate, frame table.
inline void openEmptyProject(velto::Project& project, int frames, uint8_t type = 1, double fps = 30000.0 / 1001.0)
{
    project.SetDefaults();
    project.FFPS = fps;
    project.FActualFramecount = frames;
    project.InitFrames(frames);
    project.OpenMode = type;
}

// A new project as created from a video: "Default" preset and a section at 0.
inline void newProject(velto::Project& project, int frames, uint8_t type = 1, double fps = 30000.0 / 1001.0)
{
    openEmptyProject(project, frames, type, fps);
    if (project.GetPresetCount() == 0) project.AddPreset("Default", 0, "");
    project.AddSection(0, 0, 0);
    project.UpdateFrameMap();
    project.FFileOpen = true;
}
