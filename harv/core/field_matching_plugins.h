/*
 * Declares the fixed-layout settings records and the three field-matching plugin kinds. The raw
 * bytes of each record are its hex settings text, so the static_asserts pin its size and offsets.
 * Each kind's static members feed PluginClassOf, and SetFieldOrder lets FollowFieldOrder change
 * nothing but the order byte. TTFMAndTelecide inherits TFM's settings, constructor and output-file
 * reader, and it replaces only Invoke and ProcessLog.
 */
#pragma once
// The field-matching plugin kinds: Telecide (debug lines), TFM (output file)
// and TFM with Telecide's metrics.
#include "harv/core/harv_plugin.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// Settings records: their bytes, padding included, are the settings text. The
// padding is explicit, so the natural layout is the file layout (checked below).
struct TTelecideSettings {
    uint8_t guide = 0;
    uint8_t vthresh = 50;
    uint8_t dthresh = 7;
    // This padding byte puts nt at offset 4.
    uint8_t padding3 = 0;
    int32_t nt = 10;
    uint8_t order = 1;
    uint8_t back = 0;
    uint8_t gthresh = 10;
    uint8_t bthresh = 50;
    int32_t y0 = 0;
    int32_t y1 = 0;
    uint8_t post = 1; // booleans: 0 false, anything else true
    uint8_t blend = 1;
    uint8_t chroma = 1;
    uint8_t show = 1;
};

struct TTFMSettings {
    uint8_t order = 1;
    uint8_t mode = 0;
    uint8_t pp = 6;
    uint8_t slow = 1;
    // field is signed because -1 is a value: ReadTFMOutput treats -1 like a field equal to order.
    int8_t field = 0;
    // This padding puts cthresh at offset 8.
    uint8_t padding5[3] = {};
    int32_t cthresh = 9;
    int32_t mi = 80;
    int32_t blockx = 16;
    int32_t blocky = 16;
    int32_t mthresh = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;
    uint8_t metric = 0;
    uint8_t micmatching = 0;
    uint8_t chroma = 0;
    uint8_t mchroma = 1;
    uint8_t display = 1;
    char d2v[2048] = {}; // UTF-8 path, zero-padded
    // This padding follows d2v, which ends at byte 2088, and brings the size to 2092, a multiple
    // of the four-byte alignment of the int32_t members.
    uint8_t padding2089[3] = {};

    // Returns the bytes of d2v up to the first zero, or all 2048 bytes when there is no zero.
    std::string D2V() const;
    void SetD2V(const std::string& path); // cut to 2048 bytes
};

// The records are stored as native bytes, so their layout matches the settings text only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TTelecideSettings) == 24);
static_assert(offsetof(TTelecideSettings, nt) == 4 && offsetof(TTelecideSettings, order) == 8);
static_assert(offsetof(TTelecideSettings, y0) == 12 && offsetof(TTelecideSettings, post) == 20);
static_assert(sizeof(TTFMSettings) == 2092);
static_assert(offsetof(TTFMSettings, cthresh) == 8 && offsetof(TTFMSettings, metric) == 36);
static_assert(offsetof(TTFMSettings, d2v) == 41 && offsetof(TTFMSettings, padding2089) == 2089);

// Collects metrics, matches and postprocess marks from Telecide's debug lines. It reports MTSafe
// false.
class TTelecide : public THarvPlugin {
public:
    TTelecide(const std::string& settings, bool selected);

    static std::string GetName() { return "Telecide"; }
    static THarvPluginConfig GetConfiguration() { return pcVideo; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2}; }
    static std::vector<std::string> GetUsedFunctions() { return {"Telecide"}; }
    static bool MTSafe() { return false; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TTelecide>(); }

    std::string GetSettings() const override;
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;

    // Invoke and ProcessLog read Settings, and the hex text is made from it.
    TTelecideSettings Settings;
    // Set by Invoke and read by ProcessLog. It stays 0 until Invoke has run.
    int32_t FFramecount = 0;

protected:
    // Changes only the order byte, so that FollowFieldOrder leaves every other setting as it was.
    void SetFieldOrder(uint8_t order) override { Settings.order = order; }
};

// Collects matches, metrics and postprocess marks from the output file TFM writes. It reports
// MTSafe true.
class TTFM : public THarvPlugin {
public:
    TTFM(const std::string& settings, bool selected);

    static std::string GetName() { return "TFM"; }
    static THarvPluginConfig GetConfiguration() { return pcVideo; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2}; }
    static std::vector<std::string> GetUsedFunctions() { return {"TFM"}; }
    static bool MTSafe() { return true; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TTFM>(); }

    std::string GetSettings() const override;
    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;
    // Reads the TFM output file of the run into matches, postprocess marks and,
    // when asked, metrics.
    void ReadTFMOutput(TStrings& Outfile, THarvProjectHeader& Header, bool WithMetrics);

    TTFMSettings Settings;
    // The temporary file given to TFM by a non-preview Invoke. ProcessLog deletes it.
    std::string FLogPath;
    int32_t FFramecount = 0;

protected:
    void SetFieldOrder(uint8_t order) override { Settings.order = order; }
};

// The chain also runs Telecide, so this kind reports MTSafe false, like TTelecide.
class TTFMAndTelecide : public TTFM {
public:
    using TTFM::TTFM;

    static std::string GetName() { return "TFM+TelecideMetrics"; }
    static std::vector<std::string> GetUsedFunctions() { return {"TFM", "Telecide"}; }
    static bool MTSafe() { return false; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TTFMAndTelecide>(); }

    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool Preview) override;
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override;
};
