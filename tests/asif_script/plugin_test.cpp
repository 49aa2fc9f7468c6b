// LoadPlugin and load_stdcall_plugin with a real shared-object plugin.
#include "core/environment.h"
#include "script_test_util.h"

#include <gtest/gtest.h>

#include <asif/asif.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace asif;
using script_test::errorOf;

namespace {

// Path of the built test plugin, taken from the TEST_PLUGIN_PATH macro.
const std::string pluginPath = TEST_PLUGIN_PATH;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

TEST(LoadPlugin, RegistersThePluginsFunctions)
{
    // Both loader names must behave the same: no value, and the plugin's functions registered
    // under case-insensitive names. OFFSET matches the plugin's "[offset]" argument.
    for (const char* loader : {"LoadPlugin", "load_stdcall_plugin"}) {
        Environment env;
        EXPECT_FALSE(env.functionExists("PluginTwice"));
        Value v = env.eval(std::string(loader) + "(" + inQuotes(pluginPath) + ")", "Eval");
        EXPECT_FALSE(v.defined()) << loader;
        EXPECT_TRUE(env.functionExists("plugintwice")) << loader;
        EXPECT_EQ(env.eval("PluginTwice(20)", "Eval").asInt(), 40) << loader;
        EXPECT_EQ(env.eval("PluginTwice(20, OFFSET=2)", "Eval").asInt(), 42) << loader;
        EXPECT_EQ(errorOf(env, "x = 1\nPluginRefuse()"), "PluginRefuse: refused\n(Eval, line 2)") << loader;
        EXPECT_EQ(errorOf(env, "PluginTwice(1.5)"), "Script error: Invalid arguments to function \"PluginTwice\"\n(Eval, line 1)");
    }
}

TEST(LoadPlugin, MissingFileIsAnError)
{
    Environment env;
    std::string missing = "/nonexistent/folder/NoSuchPlugin.so";
    EXPECT_EQ(errorOf(env, "\nLoadPlugin(" + inQuotes(missing) + ")"),
              "LoadPlugin: unable to load " + inQuotes(missing) + "\n(Eval, line 2)");
    EXPECT_EQ(errorOf(env, "load_stdcall_plugin(" + inQuotes(missing) + ")"),
              "LoadPlugin: unable to load " + inQuotes(missing) + "\n(Eval, line 1)");
}

// A global, because the sink is a plain function pointer and its user pointer is passed as null.
std::vector<std::string> debugLines;

void collect(const char* line, void*) { debugLines.emplace_back(line); }

TEST(LoadPlugin, ExistingNonPluginFileIsAcceptedWithANote)
{
    // The process id in the folder name keeps concurrent test runs from sharing the file.
    auto dir = std::filesystem::temp_directory_path() / ("asif_script_plugin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string windowsPlugin = (dir / "Decomb521.dll").string();
    // The file starts with "MZ" rather than an ELF header, so it can never load as a shared
    // object.
    std::ofstream(windowsPlugin, std::ios::binary) << "MZ\x90 not an ELF object";

    Environment env;
    debugLines.clear();
    // The sink is cleared straight after the call so that later output cannot reach debugLines.
    // One note naming the file is expected instead of an error, and the second path in the same
    // call still loads.
    asif_set_debug_sink(collect, nullptr);
    // Several paths in one call; the real plugin is loaded as well.
    Value v = env.eval("LoadPlugin(" + inQuotes(windowsPlugin) + ", " + inQuotes(pluginPath) + ")", "Eval");
    asif_set_debug_sink(nullptr, nullptr);
    EXPECT_FALSE(v.defined());
    ASSERT_EQ(debugLines.size(), 1u);
    EXPECT_NE(debugLines[0].find(windowsPlugin), std::string::npos) << debugLines[0];
    EXPECT_EQ(env.eval("PluginTwice(1)", "Eval").asInt(), 2);
    // A function no built-in or plugin provides fails where it is called.
    EXPECT_EQ(errorOf(env, "x = 1\nDecombOnlyFunction(1)"),
              "Script error: there is no function named \"DecombOnlyFunction\"\n(Eval, line 2)");
    std::filesystem::remove_all(dir);
}

} // namespace
