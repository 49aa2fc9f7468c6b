#include "velto/ui/side_windows.h"

#include "velto/ui/main_window.h"
#include "velto/ui/crop/crop_window.h"
#include "velto/ui/log/log_window.h"
#include "velto/ui/settings/preset_import_dialog.h"
#include "velto/ui/settings/settings_window.h"

namespace velto {

void CreateSideWindows(TForm1& mainWindow)
{
    // Tools (TForm2), Settings (TForm11), Preview (TForm4), Crop and Resize
    // (TCropForm), Script Preview (TForm3), Log (TLogwindow) and Project
    // Settings Import (TPresetImportForm) are created here, in that order, as
    // they are added; the pattern dialog and the About window belong to the
    // main window.
    mainWindow.plugIn(SideWindowKind::Settings, new TForm11(mainWindow));
    mainWindow.plugIn(SideWindowKind::CropResize, new TCropForm(mainWindow));
    mainWindow.plugIn(SideWindowKind::Log, new TLogwindow(mainWindow));
    mainWindow.setPresetImportDialog(new TPresetImportForm(&mainWindow));
}

} // namespace velto
