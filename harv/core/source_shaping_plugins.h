/*
 * Declares the three video-filter kinds that shape the clip before metrics are collected. Each
 * kind reports its name, configuration, colour spaces, functions used and thread safety through
 * static members. Class returns the kind's registered class. Each instance keeps its settings in
 * public fields: the constructor parses them from text, GetSettings turns them back into text, and
 * the crop dialog reads and writes them directly.
 */
#pragma once
// The video-filter plugin kinds that shape what the metric collectors see:
// Cutter (removes frame ranges), Crop (removes borders), Resize (scales).
#include "harv/core/harv_plugin.h"

struct TCutRange {
    int32_t FCutStart = 0;
    int32_t FCutEnd = 0; // inclusive
};

class TCutter : public THarvPlugin {
public:
    TCutter(const std::string& settings, bool selected);

    static std::string GetName() { return "Cutter"; }
    static THarvPluginConfig GetConfiguration() { return pcVideo; }
    static THarvPluginType GetPluginType() { return hpVideoFilter; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2, csRGB24, csRGB32}; }
    static std::vector<std::string> GetUsedFunctions() { return {"Trim"}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TCutter>(); }

    std::string GetSettings() const override;
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;

    // The constructor keeps these in ascending order, apart, and starting at frame 0 or later.
    // Invoke also requires every end to lie below the clip's frame count.
    std::vector<TCutRange> Cuts;
    // Set by Invoke to the clip's frame count and read by ProcessLog; it stays 0 until Invoke
    // runs.
    int32_t FFramecount = 0;
};

class TCrop : public THarvPlugin {
public:
    TCrop(const std::string& settings, bool selected);

    static std::string GetName() { return "Crop"; }
    static THarvPluginConfig GetConfiguration() { return pcVideo; }
    static THarvPluginType GetPluginType() { return hpVideoFilter; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2, csRGB24, csRGB32}; }
    static std::vector<std::string> GetUsedFunctions() { return {}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TCrop>(); }

    std::string GetSettings() const override;
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;

    // Pixels removed from each edge; the constructor reads them in the order left, right, top,
    // bottom.
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
};

class TResize : public THarvPlugin {
public:
    TResize(const std::string& settings, bool selected);

    static std::string GetName() { return "Resize"; }
    static THarvPluginConfig GetConfiguration() { return pcNormal; }
    static THarvPluginType GetPluginType() { return hpVideoFilter; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2, csRGB24, csRGB32}; }
    static std::vector<std::string> GetUsedFunctions() { return {}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TResize>(); }

    std::string GetSettings() const override;
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;

    // The defaults used when the settings are empty or a number does not parse.
    int32_t Width = 720;
    int32_t Height = 480;
    std::string ResizerName() const { return FResizerName; }
    void SetResizerName(const std::string& name); // empty gives "Bicubic"; cut to 64 bytes

private:
    // Private so that every change goes through SetResizerName, which keeps the name non-empty and
    // at most 64 bytes.
    std::string FResizerName = "Bicubic";
};
