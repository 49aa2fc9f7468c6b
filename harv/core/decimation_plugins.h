/*
 * Each of the three plugin kinds builds on THarvPlugin in the same way. It gives static
 * descriptions (name, configuration, plugin type, colour spaces, engine functions used, MTSafe)
 * and answers its class through PluginClassOf. It overrides Invoke, which adds the filter to the
 * script, and ProcessLog, which turns the filter's report into project text. State passes from
 * Invoke to ProcessLog in public fields: the clip's frame count and the temporary output path.
 */
#pragma once
// The decimation and scene plugin kinds: Decimate (debug lines), TDecimate
// (output file) and SCXvid (first-pass log turned into sections).
#include "harv/core/harv_plugin.h"

class TDecimate : public THarvPlugin {
public:
    using THarvPlugin::THarvPlugin;

    static std::string GetName() { return "Decimate"; }
    static THarvPluginConfig GetConfiguration() { return pcNone; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2}; }
    static std::vector<std::string> GetUsedFunctions() { return {"Decimate"}; }
    // Decimate is the only one of the three that returns false here.
    static bool MTSafe() { return false; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TDecimate>(); }

    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;

    // Set by Invoke from the clip; ProcessLog writes exactly this many metric lines, so it must be
    // set before ProcessLog runs.
    int32_t FFramecount = 0;
};

class TTDecimate : public THarvPlugin {
public:
    using THarvPlugin::THarvPlugin;

    static std::string GetName() { return "TDecimate"; }
    static THarvPluginConfig GetConfiguration() { return pcNone; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2}; }
    static std::vector<std::string> GetUsedFunctions() { return {"TDecimate"}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TTDecimate>(); }

    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;

    int32_t FFramecount = 0;
    // The file TDecimate writes, chosen by Invoke only when not previewing and read back by
    // ProcessLog.
    std::string FLogPath;
};

class TSCXvid : public THarvPlugin {
public:
    TSCXvid(const std::string& settings, bool selected);

    static std::string GetName() { return "SCXvid"; }
    static THarvPluginConfig GetConfiguration() { return pcNormal; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2, csRGB24, csRGB32}; }
    static std::vector<std::string> GetUsedFunctions() { return {"SCXvid"}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TSCXvid>(); }

    // The settings text is the copy path itself, so a plugin made again from its saved settings
    // gets the same path, cut to 2048 bytes.
    std::string GetSettings() const override { return LogCopyPath(); }
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;

    // Where the encoder's log is copied after the run (empty: no copy); kept
    // as at most 2048 bytes of UTF-8.
    std::string LogCopyPath() const { return FLogCopyPath; }
    void SetLogCopyPath(const std::string& path);

    // The temporary first-pass log chosen by Invoke; ProcessLog deletes it after reading.
    std::string FLogPath;

private:
    std::string FLogCopyPath;
};
