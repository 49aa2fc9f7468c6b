/*
 * Tests the filter list helpers. LoadFilterList parses a text file of "kind file function"
 * declarations into a TAvisynthFilters list. NeededFilters scans script text for calls to listed
 * functions and returns the entries whose files must be loaded, reading imported scripts for
 * further calls. LoadingPrologue turns those entries into script lines, and LoadFilters loads them
 * into a TAsifScriptEnvironment.
 */
#include "common/filter_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Binary mode keeps "\r\n" and bare "\n" endings exactly as written, so the parser sees both
// kinds; the path is returned so the call can sit inline as an argument.
std::string writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The name is appended with no separator, so it relies on gtest's TempDir ending in one.
std::string tempPath(const std::string& name) { return ::testing::TempDir() + name; }

// Keeps list order, so a comparison checks both which entries are present and their order.
std::vector<std::string> fileNames(const TAvisynthFilters& list)
{
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.FileName);
    return out;
}

} // namespace

TEST(FilterList, DeclarationsAndErrors)
{
    // An empty error means the load must succeed without throwing.
    struct Case {
        const char* text;
        std::vector<std::string> files; // declarations in effect afterwards
        const char* error;
    } cases[] = {
        {"# comment\r\n\r\nNormal a.so FnA extra\r\nSTDCALL  b.so   FnB\r\nimport c.avsi FnC\r\n", {"a.so", "b.so", "c.avsi"}, ""},
        {"Normal a.so FnA\n  # not a comment\nNormal d.so FnD\n", {"a.so"},
         "Incorrect filter declaration on line 2\r\n  # not a comment"},
        {"Normal a.so FnA\r\nStdcall b.so\r\n", {"a.so"}, "Incorrect filter declaration on line 2\r\nStdcall b.so"},
        {"Plugin a.so FnA\r\n", {}, "Incorrect filter declaration on line 1\r\nPlugin a.so FnA"},
    };
    // The first case shows that comments and blank lines are skipped, kinds match in any case,
    // runs of blanks separate fields, and tokens after the function are ignored. The second case
    // shows that a "#" after leading blanks is not a comment. The last two show that a line with
    // no function name or an unknown kind is refused, and that entries before the bad line stay
    // loaded while later ones never do.
    for (const auto& tc : cases) {
        // Every case starts with an "Old" entry that none of the expected lists contain, which
        // proves the old contents are dropped before parsing.
        TAvisynthFilters list{{"Old", "old.so", ftNormal}};
        std::string error;
        try {
            // The same temporary file is rewritten for every case.
            LoadFilterList(writeFile(tempPath("filterlist.txt"), tc.text), list);
        } catch (const EAsifException& e) {
            // The message gives the 1-based line number, then "\r\n" and the offending line as
            // written.
            error = e.what();
        }
        EXPECT_EQ(error, tc.error) << tc.text;
        EXPECT_EQ(fileNames(list), tc.files) << tc.text;
    }
    // A missing file throws nothing; otherwise the test would abort here. It still empties the
    // list.
    TAvisynthFilters list{{"Old", "old.so", ftNormal}};
    LoadFilterList(tempPath("missing-filterlist.txt"), list);
    EXPECT_TRUE(list.empty());
}

TEST(FilterList, NeededFilters)
{
    TAsifScriptEnvironment env;
    // Two functions share olddecode.so, Helper is a stdcall plugin, and Trim is also built into
    // the engine.
    const TAvisynthFilters list{
        {"DGSource", "dgdecodenv.so", ftNormal},  {"OldSource", "olddecode.so", ftNormal},
        {"OldDecode_OldSource", "olddecode.so", ftNormal}, {"Helper", "helper.so", ftSTDCALL},
        {"Trim", "trim.so", ftNormal},
    };
    struct Case {
        const char* text;
        bool force;
        std::vector<std::string> files;
    } cases[] = {
        {"DGSource", true, {"dgdecodenv.so"}},                                   // the whole text is the name
        {"x = DGSource (\"a\")", true, {}},                                     // a blank before "(" is no call
        {"function Helper(clip c) {\r\nc\r\n}", false, {}},                     // a definition is no call
        {"oldsource(\"a\").OldDecode_OldSource(\"b\")", false, {"olddecode.so"}}, // one file, once
        {"helper(last)", false, {"helper.so"}},
        {"Trim(0,10)", false, {}},                                               // the engine knows Trim
        {"Trim(0,10)", true, {"trim.so"}},                                       // the prologue still loads it
    };
    // The plugin folder "/plugins/" does not exist, so these cases show that plugin entries need
    // no file access. Matching ignores case ("oldsource", "helper").
    for (const auto& tc : cases)
        EXPECT_EQ(fileNames(NeededFilters(tc.text, tc.force, "/plugins/", env, 1, list)), tc.files) << tc.text;

    // Lines follow list order, not the order of the calls in the text: dgdecodenv, then helper,
    // then trim. Stdcall entries use load_stdcall_plugin, and each file is prefixed with the
    // folder given to LoadingPrologue.
    EXPECT_EQ(LoadingPrologue(NeededFilters("Helper() DGSource(x) Trim(1,2)", true, "/p/", env, 1, list), "/p/"),
              "LoadPlugin(\"/p/dgdecodenv.so\")\r\nload_stdcall_plugin(\"/p/helper.so\")\r\nLoadPlugin(\"/p/trim.so\")\r\n");
}

TEST(FilterList, ImportsAreFollowedOneLevel)
{
    TAsifScriptEnvironment env;
    std::string dir = tempPath("plugins-import/");
    std::filesystem::create_directories(dir);
    // Outer's body calls Inner and Deep, and Inner's body calls Deep again, so deep.so is needed
    // twice but must appear once.
    writeFile(dir + "outer.avsi", "function Outer(clip c) { return Inner(c).Deep(c) }\r\n");
    writeFile(dir + "inner.avsi", "function Inner(clip c) { return Deep(c) }\r\n");
    const TAvisynthFilters list{{"Outer", "outer.avsi", ftImport}, {"Inner", "inner.avsi", ftImport},
                                {"Deep", "deep.so", ftNormal},     {"Gone", "gone.avsi", ftImport}};
    // NeededFilters reads the import files from dir, so they must exist there. deep.so comes last,
    // after both scripts.
    EXPECT_EQ(fileNames(NeededFilters("Outer(last)", false, dir, env, 1, list)),
              (std::vector<std::string>{"outer.avsi", "inner.avsi", "deep.so"}));
    // The prologue puts plugin loads before imports even though NeededFilters listed deep.so last.
    // "D/" only affects the printed paths.
    EXPECT_EQ(LoadingPrologue(NeededFilters("Outer(last)", true, dir, env, 1, list), "D/"),
              "LoadPlugin(\"D/deep.so\")\r\nImport(\"D/outer.avsi\")\r\nImport(\"D/inner.avsi\")\r\n");
    try {
        // gone.avsi is declared but never written, so reading it for calls throws.
        NeededFilters("Gone(last)", false, dir, env, 1, list);
        FAIL();
    } catch (const EAsifException& e) {
        EXPECT_STREQ(e.what(), "Couldn't locate \"gone.avsi\"");
    }
}

TEST(FilterList, LoadFiltersLoadsRealPluginsAndRestoresTheFolder)
{
    TAsifScriptEnvironment env;
    const TAvisynthFilters list{{"PluginAnswer", "common_test_plugin.so", ftNormal},
                                {"PluginTwice", "common_test_plugin.so", ftNormal},
                                {"Missing", "missing.so", ftNormal}};
    // LoadFilters must leave the working directory as it found it, both after success and after
    // the failure below.
    const auto before = std::filesystem::current_path();
    EXPECT_FALSE(env.FunctionExists("PluginAnswer"));
    // Both functions come from one file, and the assignment text is still scanned for calls.
    LoadFilters("a = PluginAnswer() + PluginTwice(2)", TEST_PLUGIN_DIR, env, list);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(env.Invoke("PluginAnswer").IntVal, 42);
    env.IntArg(21);
    // The lower-case name still resolves, so function lookup ignores case.
    EXPECT_EQ(env.Invoke("plugintwice").IntVal, 42);
    // Known now: nothing left to load.
    EXPECT_TRUE(NeededFilters("PluginAnswer()", false, TEST_PLUGIN_DIR, env, 1, list).empty());
    try {
        LoadFilters("Missing()", TEST_PLUGIN_DIR, env, list);
        FAIL();
    } catch (const EAsifException& e) {
        EXPECT_STREQ(e.what(), "Couldn't locate \"missing.so\"");
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
}
