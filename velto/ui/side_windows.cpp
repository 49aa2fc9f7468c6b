#include "velto/ui/side_windows.h"

#include "velto/ui/main_window.h"
#include "velto/ui/crop/crop_window.h"
#include "velto/ui/log/log_window.h"
#include "velto/ui/preview/preview_window.h"
#include "velto/ui/preview/script_preview_window.h"
#include "velto/ui/settings/preset_import_dialog.h"
#include "velto/ui/settings/settings_window.h"
#include "velto/ui/tools/tools_window.h"

namespace velto {

void CreateSideWindows(TForm1& mainWindow)
{
    // Tools (TForm2), Settings (TForm11), Preview (TForm4), Crop and Resize
    // (TCropForm), Script Preview (TForm3), Log (TLogwindow) and Project
    // Settings Import (TPresetImportForm), in that order; the pattern dialog
    // and the About window belong to the main window. They live as long as the
    // main window.
    auto* scriptPreview = new TForm3;
    auto* tools = new TForm2(mainWindow, scriptPreview);
    mainWindow.adoptWindow(tools);
    mainWindow.plugIn(SideWindowKind::Tools, tools);
    mainWindow.plugIn(SideWindowKind::Settings, new TForm11(mainWindow));
    auto* preview = new TForm4(mainWindow);
    mainWindow.adoptWindow(preview);
    mainWindow.plugIn(SideWindowKind::Preview, preview);
    mainWindow.plugIn(SideWindowKind::CropResize, new TCropForm(mainWindow));
    mainWindow.adoptWindow(scriptPreview);
    mainWindow.plugIn(SideWindowKind::Log, new TLogwindow(mainWindow));
    mainWindow.setPresetImportDialog(new TPresetImportForm(&mainWindow));
}

} // namespace velto
