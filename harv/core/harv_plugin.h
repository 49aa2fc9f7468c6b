#pragma once
// The plugin interface of the collector: what it knows about one video filter
// (name, formats, needed functions, how to append it to a chain and how to
// turn what it reported into project sections), and the registry of kinds.
#include "common/asif_binding.h"
#include "harv/core/harv_exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum THarvPluginConfig : uint8_t { pcNone, pcNormal, pcVideo };
enum THarvPluginType : uint8_t { hpMetricsCollector, hpVideoFilter };
enum TColorSpace : uint8_t { csNone, csYV12, csYUY2, csRGB24, csRGB32 };
enum TPostProcessor : uint8_t { ppDecombBlend, ppDecombInterpolate, ppKernelDeint, ppLeakKernelDeint, ppSangnom, ppTDeint };

// A set of TColorSpace: bit n stands for the value n.
struct TColorSpaces {
    uint8_t Bits = 0;
    TColorSpaces() = default;
    TColorSpaces(std::initializer_list<TColorSpace> spaces)
    {
        for (TColorSpace s : spaces) Bits |= uint8_t(1u << s);
    }
    bool Contains(TColorSpace s) const { return (Bits >> s) & 1u; }
};

// The header values the plugins of one job agree on while their logs are processed.
struct THarvProjectHeader {
    uint8_t ProjectType = 0;
    uint8_t Order = 0;
    int32_t FrameCount = 0;
    TPostProcessor PostProcessor = ppDecombBlend;
    std::string CutList;
};

using TStrings = std::vector<std::string>;

class THarvPlugin;

// The class-level operations of a plugin kind, askable without an instance.
struct THarvPluginClass {
    std::string (*GetName)();
    THarvPluginConfig (*GetConfiguration)();
    THarvPluginType (*GetPluginType)();
    TColorSpaces (*GetSupportedColorSpaces)();
    std::vector<std::string> (*GetUsedFunctions)();
    bool (*MTSafe)();
    std::unique_ptr<THarvPlugin> (*Create)(const std::string& settings, bool selected);
};

class THarvPlugin {
public:
    THarvPlugin(const std::string& settings, bool selected) : FSelected(selected) { (void)settings; }
    virtual ~THarvPlugin() = default;
    THarvPlugin(const THarvPlugin&) = delete;
    THarvPlugin& operator=(const THarvPlugin&) = delete;

    virtual std::string GetSettings() const { return {}; }
    // Shows the kind's dialog on the current settings (through the dialog
    // registered for the kind). NewDefault receives the settings text when
    // the dialog's "Default" box was ticked, else it is emptied.
    virtual void Configure(IAsifScriptEnvironment& env, const IAsifClipPtr& video, std::string& NewDefault);
    // Appends the filter to the chain; Preview is true for dialog chains.
    virtual IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) = 0;
    // Turns the captured debug lines or the filter's files into project sections.
    virtual void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header)
    {
        (void)Log, (void)Outfile, (void)Header;
    }

    // The kind of this instance; the plain calls below ask it. Each kind also
    // has static members of the same names, so they can be asked of the kind.
    virtual const THarvPluginClass& Class() const = 0;
    std::string GetName() const { return Class().GetName(); }
    THarvPluginConfig GetConfiguration() const { return Class().GetConfiguration(); }
    THarvPluginType GetPluginType() const { return Class().GetPluginType(); }
    TColorSpaces GetSupportedColorSpaces() const { return Class().GetSupportedColorSpaces(); }
    std::vector<std::string> GetUsedFunctions() const { return Class().GetUsedFunctions(); }
    bool MTSafe() const { return Class().MTSafe(); }

    // A new empty file in the program's private temporary folder; deleted at program end.
    static std::string GetTempFile();

    bool Selected() const { return FSelected; }
    void SetSelected(bool selected) { FSelected = selected; }

    // Marks the current settings as the kind's defaults (none were given or saved).
    void MarkDefaultSettings()
    {
        FDefaults = GetSettings();
        FHasDefaults = true;
    }
    // True while the settings are those defaults: nobody has set them up since.
    bool HasDefaultSettings() const { return FHasDefaults && GetSettings() == FDefaults; }
    // A field matcher on default settings matches in the video's own field order
    // (1 top field first, also when the video does not say; 0 bottom field first).
    void FollowFieldOrder(uint8_t order)
    {
        if (!HasDefaultSettings()) return;
        SetFieldOrder(order);
        FDefaults = GetSettings();
    }

protected:
    virtual void SetFieldOrder(uint8_t order) { (void)order; }

    bool FSelected;

private:
    bool FHasDefaults = false;
    std::string FDefaults;
};

// Makes the class record of a kind T from its static operations.
template <class T>
const THarvPluginClass& PluginClassOf()
{
    static const THarvPluginClass cls{
        &T::GetName, &T::GetConfiguration, &T::GetPluginType, &T::GetSupportedColorSpaces, &T::GetUsedFunctions,
        &T::MTSafe, [](const std::string& settings, bool selected) -> std::unique_ptr<THarvPlugin> {
            return std::make_unique<T>(settings, selected);
        }};
    return cls;
}

using THarvPluginClassDynArray = std::vector<const THarvPluginClass*>;

// The process-wide plugin class list.
THarvPluginClassDynArray& PluginClasses();
// Appends a kind to the list; returns its index.
int RegisterPlugin(const THarvPluginClass& cls, THarvPluginClassDynArray& list = PluginClasses());

// The dialog of a plugin kind, provided by the windowed program.
using THarvPluginDialog =
    std::function<void(THarvPlugin& plugin, IAsifScriptEnvironment& env, const IAsifClipPtr& video, std::string& NewDefault)>;
void SetPluginDialog(const std::string& kindName, THarvPluginDialog dialog);
