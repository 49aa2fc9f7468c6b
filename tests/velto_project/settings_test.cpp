/*
 * Exercises the editor's settings. EditorSettings reads its [MAIN] and [RECENT] keys from an
 * IniFile, falling back to a default for any missing or ill-formed value, and writes them back in
 * a fixed order. SettingsFile holds the ini for a path and writes it with CRLF line endings, with
 * the key table in its own [KEYS] section. The tests cover a missing file, a file with other
 * sections or bad values, a full round trip, where the file lives and the recent-project list.
 */
#include "common/text_file.h"
#include "velto/core/editor_settings.h"
#include "velto/core/key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velto;
namespace fs = std::filesystem;

TEST(EditorSettingsFile, MissingFileGivesEveryDefaultAndIsWrittenAtExit)
{
    // A folder named by process id keeps parallel runs apart, and it is removed first so the file
    // is surely missing.
    fs::path dir = fs::temp_directory_path() / ("velto_settings_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The sub folder does not exist either, yet Write below still produces the file.
    SettingsFile file((dir / "sub" / "velto.ini").string());
    EditorSettings settings;
    // A non-default value proves that Load overwrites the field even when its key is absent.
    settings.Speed = -1;
    settings.Load(file.Ini());
    EXPECT_EQ(settings.Speed, 30);
    EXPECT_EQ(settings.VThresh, 25);
    EXPECT_DOUBLE_EQ(settings.PGCPenalty, 1.2);
    EXPECT_TRUE(settings.WithDecimation);
    EXPECT_FALSE(settings.FullSave);
    EXPECT_EQ(settings.DefaultProjectType, 0);

    settings.Save(file.Ini());
    KeyTable keys;
    keys.Save(file.Ini());
    file.Write();
    std::string text = vshared::readTextFile(file.Path());
    // The first 30 bytes are exactly the header and the first two keys: 8 for "[MAIN]" plus CRLF,
    // 10 for Speed and 12 for VThresh.
    EXPECT_EQ(text.substr(0, 30), "[MAIN]\r\nSpeed=30\r\nVThresh=25\r\n");
    EXPECT_NE(text.find("\r\nPGCPenalty=1.2\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nShowText=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFullSave=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPluginDir=\r\n"), std::string::npos);
    // A blank line separates the sections, and key names in [KEYS] keep their inner spaces.
    EXPECT_NE(text.find("\r\n\r\n[KEYS]\r\nMove   5 Frames=97\r\n"), std::string::npos);
    fs::remove_all(dir);
}

TEST(EditorSettingsFile, OnlyKeysSectionKeepsMainDefaultsAndIllFormedValuesFallBack)
{
    auto ini = vshared::IniFile::fromText("[KEYS]\nPlay=65\n[main]\nspeed=abc\nSwitchMethod=7\nShowText=0\n"
                                          "PGCPenalty=x\nDefaultProjectType=1\nPluginDir=/p/\nMetricTimelineFrames=0\n");
    EditorSettings settings;
    // The section is written in lower case and is still read, as ShowText=0 and PluginDir show.
    // speed=abc, SwitchMethod=7, PGCPenalty=x and MetricTimelineFrames=0 each fall back to their
    // default instead.
    settings.Load(ini);
    EXPECT_EQ(settings.MetricTimelineFrames, 500);
    EXPECT_EQ(settings.Speed, 30);
    EXPECT_EQ(settings.SwitchMethod, 0);
    EXPECT_FALSE(settings.ShowText);
    EXPECT_DOUBLE_EQ(settings.PGCPenalty, 1.2);
    EXPECT_EQ(settings.DefaultProjectType, 1);
    EXPECT_EQ(settings.PluginDir, "/p/");

    // A file with only [KEYS] must save the same [MAIN] text as a default-constructed object.
    auto keysOnly = vshared::IniFile::fromText("[KEYS]\nPlay=65\n");
    EditorSettings defaults;
    defaults.Load(keysOnly);
    vshared::IniFile a, b;
    defaults.Save(a);
    EditorSettings().Save(b);
    EXPECT_EQ(a.toText(), b.toText());
}

TEST(EditorSettingsFile, EveryKeyRoundTrips)
{
    EditorSettings s;
    s.Speed = 12;
    s.VThresh = 3;
    s.SwitchMethod = 2;
    s.ShowText = false;
    s.ShowFrozen = false;
    s.NoDecimateToSections = true;
    s.PGUseC = false;
    s.PGUseCCCNN = false;
    s.PGUseCCNNN = false;
    s.PGCPenalty = 2.5;
    s.PGEdgeCutoff = 4;
    s.PGFrameLimit = 9;
    s.PluginDir = "/plugins/";
    s.DefaultSettingsProject = "/d.vpj";
    s.FullSave = true;
    s.ShowMetric = s.ShowSection = s.ShowPattern = s.ShowFF = false;
    s.NodecimateC = s.Singleclicksectionjump = s.ShowFrameNumber = true;
    s.PreviewCurrentFrame = s.SaveOVROnPreview = s.PatterguidanceDecimation = false;
    s.PatternGuidanceTooShortWarning = s.WithDecimation = s.SwapCustomList = s.ShowCLInfo = false;
    s.DefaultProjectType = 1;
    s.ShowMetricTimeline = true;
    s.MetricTimelineFrames = 1234;
    s.AskPluginDir = false;
    vshared::IniFile ini;
    s.Save(ini);
    EXPECT_EQ(ini.sectionLines("MAIN").size(), 33u);
    EditorSettings back;
    // Loading from the text rather than from the IniFile itself tests parsing too, and saving
    // again must give identical text.
    back.Load(vshared::IniFile::fromText(ini.toText()));
    vshared::IniFile again;
    back.Save(again);
    EXPECT_EQ(again.toText(), ini.toText());
    EXPECT_EQ(back.PluginDir, "/plugins/");
    EXPECT_TRUE(back.NodecimateC);
    EXPECT_FALSE(back.ShowCLInfo);
    EXPECT_FALSE(back.AskPluginDir);
    EXPECT_TRUE(back.ShowMetricTimeline);
    EXPECT_EQ(back.MetricTimelineFrames, 1234);
}

TEST(EditorSettingsFile, PathBesideTheProgramOrInTheConfigFolder)
{
    fs::path dir = fs::temp_directory_path() / ("velto_settings_path_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The ini takes the program's base name and sits beside it, with or without an .exe suffix.
    EXPECT_EQ(EditorSettingsPath((dir / "velto").string()), (dir / "velto.ini").string());
    EXPECT_EQ(EditorSettingsPath((dir / "velto.exe").string()), (dir / "velto.ini").string());
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // For a program whose folder does not exist, the path comes from XDG_CONFIG_HOME instead.
    EXPECT_EQ(EditorSettingsPath("/nonexistent-folder/bin/velto"), "/cfg/velto/velto.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

TEST(EditorSettingsFile, RecentProjectsNewestFirstOnceAndCapped)
{
    EditorSettings s;
    // Adding /a.vpj again moves it to the front rather than listing it twice.
    for (const char* file : {"/a.vpj", "/b.vpj", "/a.vpj"}) s.AddRecentProject(file);
    EXPECT_EQ(s.RecentProjects, (std::vector<std::string>{"/a.vpj", "/b.vpj"}));
    // Twelve more leave p11 first and p4 last, so the list is capped at eight and the oldest
    // entries drop off.
    for (int i = 0; i < 12; ++i) s.AddRecentProject("/p" + std::to_string(i) + ".vpj");
    ASSERT_EQ(s.RecentProjects.size(), EditorSettings::MaxRecentProjects);
    EXPECT_EQ(s.RecentProjects.front(), "/p11.vpj");
    EXPECT_EQ(s.RecentProjects.back(), "/p4.vpj");
    s.RemoveRecentProject("/p7.vpj");
    EXPECT_EQ(s.RecentProjects.size(), EditorSettings::MaxRecentProjects - 1);

    vshared::IniFile ini;
    s.Save(ini);
    // File1 holds the newest entry.
    EXPECT_EQ(ini.readString("RECENT", "File1", ""), "/p11.vpj");
    EditorSettings back;
    back.Load(vshared::IniFile::fromText(ini.toText()));
    EXPECT_EQ(back.RecentProjects, s.RecentProjects);
    // A shorter list leaves no stale entries behind.
    back.RecentProjects.resize(2);
    // ini still has the seven entries saved above, so this Save must rewrite the whole section.
    back.Save(ini);
    EXPECT_EQ(ini.sectionLines("RECENT").size(), 2u);
}
