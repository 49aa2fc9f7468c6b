// Script shapes the editor generates and evaluates (preview form).
#include "core/environment.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace asif;
using script_test::errorOf;
using script_test::previewLine;

namespace {

// A preset function the way the generator writes it.
std::string preset(int id, const std::string& name, const std::string& body)
{
    std::string n = std::to_string(id);
    return "function Preset" + n + "(clip c) {\n#Name: " + name + "\nc\n" + body + "\nreturn last\n}\n\n";
}

TEST(GeneratedScripts, PresetFunctionsAndPresetClips)
{
    Environment env;
    ClipPtr source = testing_support::numberedClip(10, 32, 16);
    env.setVar("veltovideosource", Value(source));
    std::string text = "\n" + preset(0, "Default", "") + preset(1, "Odd", "x = Width\nAssert(x == 32, \"width\")") +
                       "veltovideosource\n"
                       "PresetClip0=Preset0()\n"
                       "PresetClip1=Preset1()\n"
                       "VeltoPreMatchClip = last\n"
                       "PresetClip0\n"
                       "Cache()\n";
    for (int round = 0; round < 2; ++round) { // the editor re-evaluates in one environment
        Value v = env.eval(text, "Eval");
        ASSERT_TRUE(v.isClip());
        EXPECT_EQ(v.asClip()->vi().num_frames, 10);
        EXPECT_TRUE(testing_support::samePixels(*v.asClip()->getFrame(7), *source->getFrame(7)));
    }
    // Variables survive between evaluations.
    EXPECT_TRUE(env.eval("PresetClip1.FrameCount == 10 && VeltoPreMatchClip == veltovideosource", "Eval").asBool());
    EXPECT_TRUE(env.eval("veltovideosource\nlast.framerate == FrameRate(veltovideosource)", "Eval").asBool());
}

TEST(GeneratedScripts, FaultInASecondPresetMapsToItsBody)
{
    Environment env;
    env.setVar("veltovideosource", Value(testing_support::numberedClip(4)));
    std::string text = "\n" + preset(0, "Default", "") + preset(3, "Broken", "y = 1\nFieldHnit(ovr=\"a.fh.txt\")") +
                       "veltovideosource\nPresetClip0=Preset0()\nPresetClip3=Preset3()\nconverttorgb32()\n";
    std::string error = errorOf(env, text);
    EXPECT_EQ(error, "Script error: there is no function named \"FieldHnit\"\n(Eval, line 13)");
    // Rows: 1 empty, 2-7 Preset0, 8 empty, 9 header, 10 #Name, 11 c, 12 y = 1, 13 the fault.
    // The preview subtracts the header's position (8, counted from 0) and 3: body row 2.
    EXPECT_EQ(previewLine(error) - 8 - 3, 2);
}

TEST(GeneratedScripts, PresetReferenceWithoutDefinition)
{
    Environment env;
    env.setVar("veltovideosource", Value(testing_support::numberedClip(4)));
    EXPECT_EQ(errorOf(env, "veltovideosource\nPresetClip0=Preset0()\nPresetClip7\n"),
              "Script error: there is no function named \"Preset0\"\n(Eval, line 2)");
}

TEST(GeneratedScripts, PrologueLines)
{
    auto dir = std::filesystem::temp_directory_path() / ("asif_script_prologue_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string avsi = (dir / "helpers.avsi").string();
    std::ofstream(avsi) << "function Helper(int x) { return PluginTwice(x) + 1 }\n";

    Environment env;
    // Loading lines before the script proper: a plugin (twice, both spellings) and an import.
    std::string text = "LoadPlugin(\"" + std::string(TEST_PLUGIN_PATH) + "\")\n"
                       "load_stdcall_plugin(\"" + std::string(TEST_PLUGIN_PATH) + "\")\n"
                       "Import(\"" + avsi + "\")\n"
                       "Helper(3)\n";
    EXPECT_EQ(env.eval(text, "Eval").asInt(), 7);

    // Importing a file that is not a script is a parse error located in that file.
    std::string error = errorOf(env, "x = 1\nImport(\"" + std::string(TEST_PLUGIN_PATH) + "\")");
    EXPECT_NE(error.find("\n(" + std::string(TEST_PLUGIN_PATH) + ", line 1, column 1)"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

} // namespace
