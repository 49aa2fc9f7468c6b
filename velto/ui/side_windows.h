#pragma once

// The editor's other windows as the main window sees them. Each is built in
// its own folder (tools/, settings/, preview/, ...) and plugged in by
// CreateSideWindows at program start; until one exists, the main window runs
// without it and keeps the controls that would open it disabled.
//
// What a side window gets from the main window (TForm1): the editor, project,
// settings, key table, prompt, script environment and frame source through its
// accessors; the signals projectOpened, projectClosed, frameDrawn,
// sectionListChanged, presetListChanged and logMessageAdded; and the slot
// redrawFrame for its own changes. Code that calls into the project's clips
// holds frameSource().ClipLock() meanwhile.
namespace velto {

class TForm1;

enum class SideWindowKind {
    Tools,          // TForm2: button "Tools"
    Settings,       // TForm11: button "Settings"
    Preview,        // TForm4: button and key "Preview"
    ScriptPreview,  // TForm3
    CropResize,     // TCropForm: "Additional" -> "Cropping and Resizing"
    Log,            // TLogwindow: "Additional" -> "Show Log Window"
};

class SideWindow {
public:
    virtual ~SideWindow() = default;
    // Shows the window, or for the preview runs it on the current project.
    virtual void Open() = 0;
};

// Creates the side windows in the order of program start and plugs them into
// the main window (TForm1::plugIn, TForm1::setPresetImportDialog).
void CreateSideWindows(TForm1& mainWindow);

} // namespace velto
