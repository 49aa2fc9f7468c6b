/*
 * Binds each plugin kind's name to a dialog callback through SetPluginDialog. Each callback casts
 * the generic plugin to its concrete type, builds the matching form over the plugin or its
 * settings, and shows it modally. It then writes the form's values back into the plugin and, when
 * the form's Default box is ticked, passes the plugin's settings string out through NewDefault.
 * Forms with a video preview wait for their first picture before exec, while Resize and SCXvid
 * have no preview and open directly.
 */
#include "harv/ui/plugin_dialogs.h"
#include "harv/ui/crop_form.h"
#include "harv/ui/cutter_form.h"
#include "harv/ui/resize_form.h"
#include "harv/ui/telecide_form.h"
#include "harv/ui/tfm_form.h"

#include "harv/core/decimation_plugins.h"

#include <QApplication>
#include <QCheckBox>

namespace {

// The window that has focus owns each dialog; with no active window this is null and the dialog
// has no owner.
QWidget* dialogParent() { return QApplication::activeWindow(); }

// A video dialog is shown once its first picture is there; a preview that
// fails from the start raises before the settings are touched.
template <class Form>
void showVideoDialog(Form& form)
{
    form.WaitForPicture();
    form.exec();
}

} // namespace

void RegisterPluginDialogs(vshared::UserPrompt& prompt)
{
    // The callbacks capture this pointer rather than the reference, so the caller's prompt must
    // stay alive as long as the registrations are used.
    vshared::UserPrompt* p = &prompt;
    SetPluginDialog(TTelecide::GetName(), [p](THarvPlugin& plugin, IAsifScriptEnvironment& env,
                                              const IAsifClipPtr& video, std::string& NewDefault) {
        // The static_cast relies on the registration key: this callback is reached only through
        // Telecide's name, so the plugin is treated as a TTelecide.
        auto& telecide = static_cast<TTelecide&>(plugin);
        TTelecideForm form(telecide.Settings, env, video, *p, dialogParent());
        showVideoDialog(form);
        // ReadBack starts from the plugin's current settings, so fields the form has no control
        // for keep their values.
        telecide.Settings = form.ReadBack(telecide.Settings);
        if (form.MakeDefault->isChecked()) NewDefault = telecide.GetSettings();
    });
    // Kept as one lambda and registered under two names below, so TFM and TFM+TelecideMetrics
    // plugins both get the TFM form and both are cast to TTFM.
    auto tfm = [p](THarvPlugin& plugin, IAsifScriptEnvironment& env, const IAsifClipPtr& video,
                   std::string& NewDefault) {
        auto& tfmPlugin = static_cast<TTFM&>(plugin);
        TTFMForm form(tfmPlugin.Settings, env, video, *p, dialogParent());
        showVideoDialog(form);
        tfmPlugin.Settings = form.ReadBack(tfmPlugin.Settings);
        if (form.MakeDefault->isChecked()) NewDefault = tfmPlugin.GetSettings();
    };
    SetPluginDialog(TTFM::GetName(), tfm);
    SetPluginDialog(TTFMAndTelecide::GetName(), tfm);
    SetPluginDialog(TCrop::GetName(), [p](THarvPlugin& plugin, IAsifScriptEnvironment& env, const IAsifClipPtr& video,
                                          std::string& NewDefault) {
        auto& crop = static_cast<TCrop&>(plugin);
        // The Crop form gets the plugin itself, and its ReadBack writes into the plugin in place
        // instead of returning a settings copy.
        TCropForm form(crop, env, video, *p, dialogParent());
        showVideoDialog(form);
        form.ReadBack(crop);
        if (form.MakeDefault->isChecked()) NewDefault = crop.GetSettings();
    });
    SetPluginDialog(TCutter::GetName(), [p](THarvPlugin& plugin, IAsifScriptEnvironment& env,
                                            const IAsifClipPtr& video, std::string&) {
        // Cutter gets the plugin itself; nothing is read back here and NewDefault is left
        // untouched.
        TCutterForm form(static_cast<TCutter&>(plugin), env, video, *p, dialogParent());
        showVideoDialog(form);
    });
    SetPluginDialog(TResize::GetName(),
                    [](THarvPlugin& plugin, IAsifScriptEnvironment&, const IAsifClipPtr&, std::string& NewDefault) {
                        auto& resize = static_cast<TResize&>(plugin);
                        // No preview: the form opens directly, and the environment and clip
                        // arguments go unused.
                        TResizeForm form(resize, dialogParent());
                        form.exec();
                        form.ReadBack(resize);
                        if (form.MakeDefault->isChecked()) NewDefault = resize.GetSettings();
                    });
    SetPluginDialog(TSCXvid::GetName(),
                    [p](THarvPlugin& plugin, IAsifScriptEnvironment&, const IAsifClipPtr&, std::string& NewDefault) {
                        auto& scxvid = static_cast<TSCXvid&>(plugin);
                        // The SCXvid form sees only the log copy path, which is also the only
                        // value written back.
                        TSCXvidForm form(scxvid.LogCopyPath(), *p, dialogParent());
                        form.exec();
                        scxvid.SetLogCopyPath(form.LogCopyPath());
                        if (form.MakeDefault->isChecked()) NewDefault = scxvid.GetSettings();
                    });
}
