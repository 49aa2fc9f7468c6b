/*
 * Checks the registry of internal plugin kinds and how each kind stores its settings.
 * RegisterInternalPlugins fills a class list in a fixed order. Each class must answer its name,
 * type, configuration, colour spaces, thread safety and used functions both statically and through
 * an instance it creates. The settings tests cover the Telecide and TFM records written as
 * hexadecimal text, and the comma-separated texts of Crop, Cutter and Resize, with their limits
 * and errors. The last test checks temporary file creation.
 */
#include "harv/core/decimation_plugins.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/internal_plugins.h"
#include "harv/core/source_shaping_plugins.h"

#include "recording_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// Joins names with commas and no trailing separator, so an empty list gives "", matching the rows
// that use no function.
std::string joinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
    return text;
}

} // namespace

TEST(PluginRegistry, NineKindsInOrderWithTheirClassOperations)
{
    THarvPluginClassDynArray list;
    // The order is fixed, since the rows below are matched by index.
    RegisterInternalPlugins(list);
    ASSERT_EQ(list.size(), 9u);
    struct Row {
        const char* name;
        THarvPluginType type;
        THarvPluginConfig config;
        int colorBits;
        bool mtSafe;
        const char* functions;
    };
    const Row rows[] = {
        {"Cutter", hpVideoFilter, pcVideo, 30, true, "Trim"},
        {"Crop", hpVideoFilter, pcVideo, 30, true, ""},
        {"Telecide", hpMetricsCollector, pcVideo, 6, false, "Telecide"},
        {"TFM", hpMetricsCollector, pcVideo, 6, true, "TFM"},
        {"TFM+TelecideMetrics", hpMetricsCollector, pcVideo, 6, false, "TFM,Telecide"},
        {"SCXvid", hpMetricsCollector, pcNormal, 30, true, "SCXvid"},
        {"Decimate", hpMetricsCollector, pcNone, 6, false, "Decimate"},
        {"TDecimate", hpMetricsCollector, pcNone, 6, true, "TDecimate"},
        {"Resize", hpVideoFilter, pcNormal, 30, true, ""},
    };
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].name);
        const THarvPluginClass& cls = *list[i];
        EXPECT_EQ(cls.GetName(), rows[i].name);
        EXPECT_EQ(cls.GetPluginType(), rows[i].type);
        EXPECT_EQ(cls.GetConfiguration(), rows[i].config);
        // Only the Bits value of the colour-space set is compared.
        EXPECT_EQ(cls.GetSupportedColorSpaces().Bits, rows[i].colorBits);
        EXPECT_EQ(cls.MTSafe(), rows[i].mtSafe);
        EXPECT_EQ(joinNames(cls.GetUsedFunctions()), rows[i].functions);
        // An instance answers the same as its kind.
        auto plugin = cls.Create("", false);
        EXPECT_EQ(plugin->GetName(), rows[i].name);
        EXPECT_EQ(plugin->MTSafe(), rows[i].mtSafe);
        EXPECT_EQ(&plugin->Class(), &cls);
    }
    // Kinds answer without an instance too.
    EXPECT_EQ(TTFMAndTelecide::GetName(), "TFM+TelecideMetrics");
    EXPECT_EQ(TTFMAndTelecide::GetConfiguration(), pcVideo);
    RegisterInternalPlugins(list); // registering again adds nothing
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(RegisterPlugin(PluginClassOf<TCrop>(), list), 9);
}

TEST(PluginRegistry, ConfigureWithoutDialogNamesThePlugin)
{
    RecordingEnvironment env;
    // Both kinds have pcNone, so Configure without a dialog must refuse with a message naming the
    // kind.
    for (const THarvPluginClass* cls : {&PluginClassOf<TDecimate>(), &PluginClassOf<TTDecimate>()}) {
        auto plugin = cls->Create("", true);
        std::string newDefault = "x";
        try {
            plugin->Configure(env, nullptr, newDefault);
            ADD_FAILURE() << "no error";
        } catch (const EHarvPluginException& e) {
            EXPECT_EQ(std::string(e.what()), "The plugin " + cls->GetName() + " has no configuration.");
        }
    }
}

TEST(PluginSettings, TelecideRecordLayoutAndDefaults)
{
    TTelecide plugin("", false);
    // guide 0, vthresh 50, dthresh 7, pad, nt 10, order 1, back 0, gthresh 10, bthresh 50, y0 0, y1 0, post, blend, chroma, show
    EXPECT_EQ(plugin.GetSettings(), "0032070" "0" "0A000000" "01000A32" "00000000" "00000000" "01010101");
    // Two hex digits per byte, so the record is 24 bytes.
    EXPECT_EQ(plugin.GetSettings().size(), 48u);

    TTelecide changed("", false);
    changed.Settings.nt = -2;
    changed.Settings.y1 = 0x01020304;
    changed.Settings.post = 0;
    TTelecide back(changed.GetSettings(), true);
    EXPECT_EQ(back.Settings.nt, -2);
    EXPECT_EQ(back.Settings.y1, 0x01020304);
    EXPECT_EQ(back.Settings.post, 0);
    EXPECT_EQ(back.GetSettings(), changed.GetSettings());
    // Integers are written low byte first in two's complement, so nt -2 shows as FEFFFFFF at
    // characters 8 to 15.
    EXPECT_EQ(changed.GetSettings().substr(8, 8), "FEFFFFFF");
}

TEST(PluginSettings, HexTextEdgeCases)
{
    const std::string full = TTelecide("", false).GetSettings();
    // 47 characters fill 23 bytes; the last byte (show) keeps its default.
    std::string text = std::string(46, '0') + "0" + "0";
    text.resize(47);
    TTelecide partial(text, false);
    EXPECT_EQ(partial.Settings.guide, 0);
    EXPECT_EQ(partial.Settings.chroma, 0);
    EXPECT_EQ(partial.Settings.show, 1);
    // Pairs beyond the record are ignored.
    TTelecide longer(full + "FFFF", false);
    EXPECT_EQ(longer.GetSettings(), full);
    // Lower-case digits read too; a pair that is not hexadecimal fails.
    TTelecide lower("0a", false);
    EXPECT_EQ(lower.Settings.guide, 10);
    EXPECT_THROW(TTelecide("0G", false), EConvertError);
}

TEST(PluginSettings, TFMRecordLayoutAndD2V)
{
    TTFM plugin("", false);
    const std::string text = plugin.GetSettings();
    // 4184 digits make a record of 2092 bytes.
    ASSERT_EQ(text.size(), 4184u);
    // order 1, mode 0, pp 6, slow 1, field 0, padding, cthresh 9, mi 80, blockx 16, blocky 16
    EXPECT_EQ(text.substr(0, 48), "0100060100000000" "09000000" "50000000" "10000000" "10000000");
    // metric 0, micmatching 0, chroma false, mchroma true, display true at offsets 36..40
    EXPECT_EQ(text.substr(72, 10), "0000000101");
    plugin.Settings.SetD2V("/video/a.d2v");
    plugin.Settings.field = -1;
    // TFM+TelecideMetrics reads the TFM record, so one settings text moves between the two kinds.
    TTFMAndTelecide both(plugin.GetSettings(), true);
    EXPECT_EQ(both.Settings.D2V(), "/video/a.d2v");
    EXPECT_EQ(both.Settings.field, -1);
    EXPECT_EQ(plugin.GetSettings().substr(82, 4), "2F76");
    plugin.Settings.SetD2V(std::string(3000, 'x'));
    // A longer D2V path is cut to 2048 characters instead of failing.
    EXPECT_EQ(plugin.Settings.D2V().size(), 2048u);
}

TEST(PluginSettings, TextSettingsOfTheSourceShapingKinds)
{
    EXPECT_EQ(TCrop("", false).GetSettings(), "0,0,0,0");
    // Empty fields are skipped, so "8,,4,2,6" yields Left 8, Right 4, Top 2, Bottom 6, and
    // GetSettings writes them back without the gap.
    TCrop crop("8,,4,2,6", false);
    EXPECT_EQ(crop.Left, 8);
    EXPECT_EQ(crop.Right, 4);
    EXPECT_EQ(crop.Top, 2);
    EXPECT_EQ(crop.Bottom, 6);
    EXPECT_EQ(crop.GetSettings(), "8,4,2,6");
    // Fewer than four numbers, or a non-number, is a conversion error.
    EXPECT_THROW(TCrop("8,8,0", false), EConvertError);
    EXPECT_THROW(TCrop("8,x,0,0", false), EConvertError);

    EXPECT_EQ(TCutter("", false).Cuts.size(), 0u);
    TCutter cutter("10,20,50,60", false);
    ASSERT_EQ(cutter.Cuts.size(), 2u);
    EXPECT_EQ(cutter.Cuts[1].FCutStart, 50);
    EXPECT_EQ(cutter.GetSettings(), "10,20,50,60");
    EXPECT_EQ(TCutter("10,20,30", false).GetSettings(), "10,20"); // a dangling number is dropped
    EXPECT_THROW(TCutter("10,x", false), EConvertError);

    TResize resize("", false);
    EXPECT_EQ(resize.GetSettings(), "720,480,Bicubic");
    EXPECT_EQ(TResize("1280,720,", false).GetSettings(), "1280,720,Bicubic");
    // A missing resizer name falls back to Bicubic and an unreadable width to 720, while the other
    // fields are kept.
    EXPECT_EQ(TResize("abc,576,Spline36", false).GetSettings(), "720,576,Spline36");
    // The resizer name is capped at 64 characters.
    EXPECT_EQ(TResize(std::string("1,2,") + std::string(70, 'L'), false).ResizerName().size(), 64u);

    EXPECT_EQ(TSCXvid("", false).GetSettings(), "");
    EXPECT_EQ(TSCXvid("/logs/a b.txt", true).GetSettings(), "/logs/a b.txt");
    // The log path is capped at 2048 characters. Decimate keeps no settings, so any text reads
    // back empty.
    EXPECT_EQ(TSCXvid(std::string(2100, 'p'), true).GetSettings().size(), 2048u);
    EXPECT_EQ(TDecimate("ignored", true).GetSettings(), "");
}

// Cuts must be ranges in order and apart; a reversed range once gave more
// frames than the video had.
TEST(PluginSettings, CutterRefusesCutsOutOfOrder)
{
    struct Case {
        const char* settings;
        const char* message;
    };
    // Each cut must start at 0 or later, end no earlier than it starts, and start after the
    // previous cut's end. Sharing a frame, as 10,20 and 20,30 do, is refused.
    const Case cases[] = {
        {"50,10", "the cut 50,10 ends before it starts"},
        {"-5,10", "the cut -5,10 starts before frame 0"},
        {"10,20,15,30", "the cut 15,30 does not come after the cut 10,20"},
        {"30,40,10,20", "the cut 10,20 does not come after the cut 30,40"},
        {"10,20,20,30", "the cut 20,30 does not come after the cut 10,20"},
    };
    for (const Case& c : cases) {
        try {
            TCutter cutter(c.settings, true);
            ADD_FAILURE() << c.settings << ": accepted";
        } catch (const EHarvPluginException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_NO_THROW(TCutter("5,5,6,9", true)); // one-frame and touching cuts are fine
}

TEST(PluginSettings, BadHexTextSaysWhatWasExpected)
{
    try {
        TTelecide telecide("garbage", true);
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
        // The message quotes the first pair with a $ prefix and says two hex digits per byte are
        // expected.
        EXPECT_STREQ(e.what(), "'$ga' is not a valid integer value (a settings text is two hexadecimal digits per byte)");
    }
}

TEST(PluginSettings, EveryKindReadsBackItsOwnText)
{
    THarvPluginClassDynArray list;
    RegisterInternalPlugins(list);
    // Kinds without a sample get only the default round trip, which covers the Telecide and TFM
    // records.
    const std::map<std::string, std::string> samples = {
        {"Cutter", "0,9,30,40"}, {"Crop", "2,4,6,8"}, {"Resize", "640,360,Lanczos4"}, {"SCXvid", "/tmp/x.log"}};
    for (const THarvPluginClass* cls : list) {
        SCOPED_TRACE(cls->GetName());
        auto defaults = cls->Create("", false);
        // Default settings written out and read back must give the same text.
        EXPECT_EQ(cls->Create(defaults->GetSettings(), true)->GetSettings(), defaults->GetSettings());
        auto it = samples.find(cls->GetName());
        if (it != samples.end()) {
            EXPECT_EQ(cls->Create(it->second, true)->GetSettings(), it->second);
        }
    }
}

TEST(PluginTempFiles, NewEmptyFilesInOnePrivateFolder)
{
    // Each call makes a new empty regular file whose name starts with Harv, and all of them share
    // one folder.
    const std::string a = THarvPlugin::GetTempFile(), b = THarvPlugin::GetTempFile();
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::is_regular_file(a));
    EXPECT_EQ(std::filesystem::file_size(b), 0u);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), std::filesystem::path(b).parent_path());
    EXPECT_EQ(std::filesystem::path(a).filename().string().substr(0, 4), "Harv");
}
