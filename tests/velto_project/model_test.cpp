/*
 * Tests the project model: the defaults of a new project and of a freed one, sections, presets and
 * their ids, freeze-frame ranges, no-decimate ranges, decimation marks and the frame maps built
 * from them, the message log, and custom lists. Each test builds its own project with newProject
 * or openEmptyProject. It changes fields directly or through Project methods, then checks the
 * lists' stored items and their display texts.
 */
#include "common/prompt_scripted.h"
#include "test_helpers.h"
#include "velto/core/errors.h"

#include <gtest/gtest.h>

using namespace velto;

// A one-frame clip gets match C, no post-processing or decimation marks, and zero metrics. It has
// one section at frame 0 on preset 0, named "Default" with an empty chain, and identity maps of
// one entry.
TEST(Model, OneFrameProjectHasItsDefaults)
{
    Project p;
    newProject(p, 1);
    ASSERT_EQ(p.FrameCount(), 1);
    const TFrame& f = p.Frames[0];
    EXPECT_EQ(f.Match, MatchC);
    EXPECT_EQ(f.OriginalMatch, MatchC);
    EXPECT_FALSE(f.PostProcess);
    EXPECT_FALSE(f.Decimate);
    EXPECT_EQ(f.DMetric, 0);
    EXPECT_EQ(f.MMetric[0] | f.MMetric[1] | f.MMetric[2] | f.VMetric[0] | f.VMetric[1] | f.VMetric[2], 0);
    ASSERT_EQ(p.GetSectionCount(), 1);
    EXPECT_EQ(p.GetSection(0)->FStartFrame, 0);
    EXPECT_EQ(p.GetSection(0)->FPreset, 0);
    ASSERT_EQ(p.GetPresetCount(), 1);
    EXPECT_EQ(p.Presets.Text(0), "Default");
    EXPECT_EQ(p.GetPresetProperty(0)->FId, 0);
    EXPECT_EQ(p.GetPresetProperty(0)->FChain, "");
    // The map of a one-frame clip never goes below 0.
    EXPECT_EQ(p.FrameMap, std::vector<int32_t>{0});
    EXPECT_EQ(p.RevFrameMap, std::vector<int32_t>{0});
}

// GetVMetric returns the VMetric entry picked by the frame's current Match. Frames outside
// 0..count-1 give 0.
TEST(Model, VMetricFollowsMatchAndIsZeroOutside)
{
    Project p;
    newProject(p, 3);
    p.Frames[1].VMetric[MatchN] = 5;
    p.Frames[1].VMetric[MatchC] = 7;
    p.Frames[1].VMetric[MatchP] = 9;
    EXPECT_EQ(p.GetVMetric(1), 7);
    p.Frames[1].Match = MatchP;
    EXPECT_EQ(p.GetVMetric(1), 9);
    EXPECT_EQ(p.GetVMetric(-1), 0);
    EXPECT_EQ(p.GetVMetric(3), 0);
}

// FreeProject restores the default patterns, Distance, PreTelecide, Resizer and BicubicB. It
// empties frames, maps, audio, cuts, lists and the file name, but keeps OpenMode and Order.
TEST(Model, FreeProjectKeepsTypeAndRestoresDefaults)
{
    Project p;
    newProject(p, 10, 1);
    p.MatchPattern = "cccnn";
    p.DropPattern = "dkkkk";
    p.Distance = 7;
    p.PreTelecide = 0;
    p.FAudioFile = "a.wav";
    p.FAudioDelay = 40;
    p.FCuts.push_back({1, 2});
    p.ProjectFileName = "x.vpj";
    p.AddLogMessage("hello", 3);
    p.AddFreezeFrame(1, 2, 3);
    p.Resizer = 4;
    p.Order = 0;
    p.FreeProject();
    EXPECT_FALSE(p.FFileOpen);
    EXPECT_EQ(p.OpenMode, 1);
    EXPECT_EQ(p.MatchPattern, "ccnnc");
    EXPECT_EQ(p.DropPattern, "kkkkd");
    EXPECT_EQ(p.PostPattern, "ooooo");
    EXPECT_EQ(p.FreezePattern, "ooooo");
    EXPECT_EQ(p.Distance, 5);
    EXPECT_EQ(p.PreTelecide, -1);
    EXPECT_EQ(p.Resizer, 1);
    EXPECT_EQ(p.Order, 0); // held by a control: kept
    EXPECT_TRUE(p.FAudioFile.empty());
    EXPECT_EQ(p.FAudioDelay, 0);
    EXPECT_TRUE(p.FCuts.empty());
    EXPECT_TRUE(p.ProjectFileName.empty());
    EXPECT_EQ(p.FrameCount(), 0);
    EXPECT_TRUE(p.FrameMap.empty());
    EXPECT_EQ(p.GetSectionCount() + p.GetPresetCount() + p.Freeze.Count() + p.ErrorLog.Count(), 0);
    EXPECT_FLOAT_EQ(p.BicubicB, 1.0f / 3.0f);
}

// AddSection returns false for a start already taken or outside 0..count-1, and keeps the list
// sorted by start. A preset id of 256 throws ERangeError. After DeleteSection, later sections move
// down one index.
TEST(Sections, AddRefusesDuplicatesAndFramesBeyondTheEnd)
{
    Project p;
    newProject(p, 100);
    EXPECT_TRUE(p.AddSection(50, 0, 1.0));
    EXPECT_TRUE(p.AddSection(20, 0, 0.5));
    EXPECT_FALSE(p.AddSection(50, 0, 9.0));
    EXPECT_FALSE(p.AddSection(100, 0, 0));
    EXPECT_FALSE(p.AddSection(-1, 0, 0));
    EXPECT_TRUE(p.AddSection(99, 0, 0));
    ASSERT_EQ(p.GetSectionCount(), 4);
    EXPECT_EQ(p.GetSection(1)->FStartFrame, 20);
    EXPECT_EQ(p.GetSection(2)->FStartFrame, 50);
    EXPECT_DOUBLE_EQ(p.GetSection(2)->FTime, 1.0);
    EXPECT_THROW(p.AddSection(10, 256, 0), ERangeError);
    p.DeleteSection(1);
    EXPECT_EQ(p.GetSection(1)->FStartFrame, 50);
}

// SectionInfo gives the section holding a frame: its Index, Start and End frames, its own time
// (CTime) and the next section's time (NTime). For the last section, NTime is the clip's end, 100
// / 25 = 4.0 s. Entry text is "#" plus the three-digit start frame, the time and the preset name.
// A section added with time 0 at frame 34 shows 34 / 25 = 1.36 s.
TEST(Sections, InfoAndEntryText)
{
    Project p;
    newProject(p, 100, 1, 25.0);
    TSectionInfo only = p.SectionInfo(99);
    EXPECT_EQ(only.Index, 0);
    EXPECT_EQ(only.EndFrame, 99);
    EXPECT_DOUBLE_EQ(only.NTime, 100 / 25.0);

    p.AddPreset("Other", 3, "x");
    p.AddSection(40, 3, 1.6);
    TSectionInfo first = p.SectionInfo(39);
    EXPECT_EQ(first.Index, 0);
    EXPECT_EQ(first.StartFrame, 0);
    EXPECT_EQ(first.EndFrame, 39);
    EXPECT_DOUBLE_EQ(first.NTime, 1.6);
    TSectionInfo second = p.SectionInfo(40);
    EXPECT_EQ(second.Index, 1);
    EXPECT_EQ(second.Preset, 3);
    EXPECT_DOUBLE_EQ(second.CTime, 1.6);
    EXPECT_EQ(second.EndFrame, 99);

    EXPECT_EQ(p.Sections.Text(0), "#000 (00:00:00.000) Default");
    EXPECT_EQ(p.Sections.Text(1), "#040 (00:00:01.600) Other");
    p.AddSection(34, 9, 0);
    EXPECT_EQ(p.Sections.Text(1), "#034 (00:00:01.360) [error, preset missing]");
    // 3723.4567 s is 1 h 2 min 3.4567 s, shown rounded to milliseconds.
    EXPECT_EQ(FormatTime(3723.4567), "01:02:03.457");
}

// Explicit ids 0, 1 and 3 are taken, so id -1 picks the free id 2. A taken id throws EPresetError.
// GetPresetName gives "" for -1 and error text for an unknown id, and GetPreset gives null for
// one.
TEST(Presets, IdsNamesAndOrder)
{
    Project p;
    openEmptyProject(p, 10);
    p.AddPreset("b", 0, "");
    p.AddPreset("C", 1, "");
    p.AddPreset("a", 3, "");
    TPreset* automatic = p.AddPreset("B2", -1, "body");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->FId, 2);
    // Sorted by name without regard to case; the new one is selected.
    EXPECT_EQ(p.Presets.Text(0), "a");
    EXPECT_EQ(p.Presets.Text(1), "b");
    EXPECT_EQ(p.Presets.Text(2), "B2");
    EXPECT_EQ(p.Presets.Text(3), "C");
    EXPECT_EQ(p.Presets.ItemIndex(), 2);
    EXPECT_THROW(p.AddPreset("dup", 3, ""), EPresetError);
    try {
        p.AddPreset("dup", 1, "");
    } catch (const EPresetError& e) {
        EXPECT_STREQ(e.what(), "Duplicate preset id");
    }
    EXPECT_EQ(p.GetPresetName(-1), "");
    EXPECT_EQ(p.GetPresetName(3), "a");
    EXPECT_EQ(p.GetPresetName(7), "[error, preset missing]");
    EXPECT_EQ(p.GetPreset(2)->FChain, "body");
    EXPECT_EQ(p.GetPreset(9), nullptr);
}

// 256 automatic presets fill ids 0..255. The next returns null, adds nothing and raises one error
// box.
TEST(Presets, NoFreeSlotIsAnErrorBoxAndAddsNothing)
{
    Project p;
    vshared::ScriptedPrompt prompt;
    p.Prompt = &prompt;
    openEmptyProject(p, 10);
    for (int i = 0; i < 256; ++i) ASSERT_NE(p.AddPreset("p" + std::to_string(i), -1, ""), nullptr);
    EXPECT_EQ(p.GetPreset(255)->FId, 255);
    EXPECT_EQ(p.AddPreset("one more", -1, ""), nullptr);
    EXPECT_EQ(p.GetPresetCount(), 256);
    EXPECT_EQ(prompt.errors(), std::vector<std::string>{"No free slots. Only 256 presets allowed."});
}

// Against 10-20 (replacement 15): a new range may not overlap an existing one, replace its frames
// with a frozen frame or with one inside itself, end before it starts, or leave 0..99. Each case
// runs against the ranges accepted so far, so 21-25 (replacement 30) is in place for the cases
// after it.
TEST(Freeze, ValidationTable)
{
    Project p;
    newProject(p, 100);
    ASSERT_TRUE(p.AddFreezeFrame(10, 20, 15));
    struct Case {
        int start, end, replacement;
        bool accepted;
    };
    const Case cases[] = {
        {21, 25, 30, true},  // after 10-20
        {22, 25, 12, false}, // replacement frozen
        {5, 12, 3, false},   // overlap
        {0, 16, 50, false},  // overlap whatever the replacement
        {30, 30, 30, false}, // a frame replaced by itself
        {40, 39, 1, false},  // end before start
        {-1, 3, 5, false},   // before the clip
        {95, 100, 5, false}, // beyond the last frame
        {40, 45, 22, false}, // replacement inside 21-25
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.AddFreezeFrame(c.start, c.end, c.replacement), c.accepted) << c.start << "-" << c.end;
    }
    // An existing range whose replacement lies inside the new one refuses it.
    EXPECT_FALSE(p.AddFreezeFrame(26, 35, 70));
    EXPECT_TRUE(p.AddFreezeFrame(31, 35, 70));
    EXPECT_TRUE(p.AddFreezeFrame(0, 5, 9));
    ASSERT_EQ(p.Freeze.Count(), 4);
    EXPECT_EQ(p.Freeze.Text(0), "FreezeFrame(0,5,9)");
    EXPECT_EQ(p.Freeze.Text(1), "FreezeFrame(10,20,15)");
    EXPECT_EQ(p.Freeze.Text(3), "FreezeFrame(31,35,70)");
    // GetFreezeFrameRange finds the range holding the frame, or null for an unfrozen frame.
    EXPECT_EQ(p.GetFreezeFrameRange(20)->FFrom, 15);
    EXPECT_EQ(p.GetFreezeFrameRange(26), nullptr);
    // Forced ranges skip every check; ranges with the same start keep their order.
    EXPECT_TRUE(p.AddFreezeFrame(15, 12, 15, true));
    EXPECT_EQ(p.Freeze.Text(2), "FreezeFrame(15,12,15)");
    EXPECT_TRUE(p.AddFreezeFrame(15, 16, 1, true));
    EXPECT_EQ(p.Freeze.Text(2), "FreezeFrame(15,12,15)");
    EXPECT_EQ(p.Freeze.Text(3), "FreezeFrame(15,16,1)");
}

// With 103 frames and cycles of 5, 7-12 widens to whole cycles, 5-14. 101 widens to 100-102,
// because the last cycle is short. The text shows the range and the rate. A new range that starts
// inside an existing one extends it: 12-22 widens to 10-24, and 5-14 becomes 5-24. A new range
// that overlaps without starting inside one is refused, as is one over a decimate-marked frame.
// Both result bits can come back together.
TEST(NoDecimate, SnappingExtensionAndResultBits)
{
    Project p;
    newProject(p, 103);
    EXPECT_EQ(p.AddNoDecimate(7, 12), 0);
    EXPECT_EQ(p.NoDecimate.Text(0), "NoDecimate(5,14,29.97002997003)");
    EXPECT_EQ(p.NoDecimate.ItemIndex(), 0);
    EXPECT_EQ(p.AddNoDecimate(101, 101), 0);
    EXPECT_EQ(p.NoDecimate.Text(1), "NoDecimate(100,102,29.97002997003)");
    // Starting inside 5-14 and reaching 22 extends it to 5-24.
    EXPECT_EQ(p.AddNoDecimate(12, 22), 0);
    EXPECT_EQ(p.NoDecimate.Count(), 2);
    EXPECT_EQ(p.NoDecimate[0].FEndFrame, 24);
    EXPECT_EQ(p.NoDecimate.Text(0), "NoDecimate(5,24,29.97002997003)");
    // Overlap that does not start inside a range.
    EXPECT_EQ(p.AddNoDecimate(0, 7), NoDecimateOverlaps);
    // A marked frame.
    p.Frames[52].Decimate = true;
    EXPECT_EQ(p.AddNoDecimate(50, 53), NoDecimateHasDecimateMark);
    EXPECT_EQ(p.NoDecimate.Count(), 2);
    // Extension blocked by a marked frame keeps the overlap and mark bits.
    p.Frames[27].Decimate = true;
    EXPECT_EQ(p.AddNoDecimate(20, 28), NoDecimateOverlaps | NoDecimateHasDecimateMark);
    EXPECT_EQ(p.NoDecimate[0].FEndFrame, 24);
    p.WithDecimation = false;
    EXPECT_EQ(p.AddNoDecimate(60, 70), NoDecimateDisabled);
}

// In a type 0 project, the text carries "Freedecimate" instead of a rate. 32-41 widens to 30-44.
// NodecimateC sets match C only on the frames asked for, 32-41. NoDecimateToSections adds sections
// at 32 and 42, each on preset 4, the preset of the section at 30. NoDecimateExists is true while
// the given span touches the range.
TEST(NoDecimate, EmptyRangeTypeZeroTextAndTheTwoSettings)
{
    Project p;
    newProject(p, 103, 0);
    p.Distance = 1;
    EXPECT_EQ(p.AddNoDecimate(3, 3), NoDecimateEmpty);
    p.Distance = 5;
    p.NodecimateC = true;
    p.NoDecimateToSections = true;
    for (auto& f : p.Frames) f.Match = MatchN;
    p.AddPreset("P", 4, "");
    p.AddSection(30, 4, 0);
    EXPECT_EQ(p.AddNoDecimate(32, 41), 0);
    EXPECT_EQ(p.NoDecimate.Text(0), "NoDecimate(30,44,Freedecimate)");
    EXPECT_EQ(p.Frames[31].Match, MatchN);
    EXPECT_EQ(p.Frames[32].Match, MatchC);
    EXPECT_EQ(p.Frames[41].Match, MatchC);
    EXPECT_EQ(p.Frames[42].Match, MatchN);
    ASSERT_EQ(p.GetSectionCount(), 4);
    EXPECT_EQ(p.GetSection(2)->FStartFrame, 32);
    EXPECT_EQ(p.GetSection(2)->FPreset, 4);
    EXPECT_EQ(p.GetSection(3)->FStartFrame, 42);
    EXPECT_EQ(p.GetSection(3)->FPreset, 4);
    EXPECT_TRUE(p.NoDecimateExists(44, 50));
    EXPECT_FALSE(p.NoDecimateExists(45, 50));
}

// Out-of-range indexes return false. Deleting 5-9 clears the decimate mark on frame 7 inside it
// but not on frame 12 outside it, then rebuilds the maps. 15 frames minus one frame from each of
// the two decimated cycles leaves 13 outputs, so the first 13 reverse entries are checked.
TEST(NoDecimate, DeleteClearsMarksRemovesTheRangeAndRemapsFrames)
{
    Project p;
    newProject(p, 15);
    p.RestoreNoDecimate(0, 4);
    p.RestoreNoDecimate(5, 9);
    p.Frames[7].Decimate = true;
    p.Frames[12].Decimate = true;
    p.UpdateFrameMap();
    EXPECT_FALSE(p.DeleteNoDecimate(2));
    EXPECT_FALSE(p.DeleteNoDecimate(-1));
    EXPECT_TRUE(p.DeleteNoDecimate(1));
    ASSERT_EQ(p.NoDecimate.Count(), 1);
    EXPECT_EQ(p.NoDecimate[0].FEndFrame, 4);
    EXPECT_FALSE(p.Frames[7].Decimate);
    EXPECT_TRUE(p.Frames[12].Decimate);
    // 5..9 now loses its first frame; 10..14 its marked frame 12.
    EXPECT_EQ(p.FrameMap, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 11, 12}));
    EXPECT_EQ(std::vector<int32_t>(p.RevFrameMap.begin(), p.RevFrameMap.begin() + 13),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14}));
}

// Cycles of 5 frames take one mark each: frame 3 is refused because frame 2 in its cycle is
// marked. Frame 22 sits in the short last cycle, 20..22. Frames inside a no-decimate range, frames
// outside the clip, and every frame once WithDecimation is off, are refused.
TEST(Decimation, CanDecimateRules)
{
    Project p;
    newProject(p, 23);
    EXPECT_TRUE(p.CanDecimate(3));
    p.Frames[2].Decimate = true;
    EXPECT_FALSE(p.CanDecimate(3)); // the cycle has its frame
    EXPECT_FALSE(p.CanDecimate(2));
    EXPECT_TRUE(p.CanDecimate(5));
    EXPECT_TRUE(p.CanDecimate(22)); // the short last cycle 20..22
    EXPECT_EQ(p.AddNoDecimate(10, 12), 0);
    EXPECT_FALSE(p.CanDecimate(11));
    EXPECT_FALSE(p.CanDecimate(-1));
    EXPECT_FALSE(p.CanDecimate(23));
    p.WithDecimation = false;
    EXPECT_FALSE(p.CanDecimate(5));
}

// Decimation turned off, or a type 0 project, gives identity maps. No-decimate ranges keep every
// frame of the cycles they cover. Marks choose which frame of their cycle is dropped. The
// ASSERT_GE allows RevFrameMap to be longer than the expected prefix, which is all that is
// compared.
TEST(Decimation, FrameMapTable)
{
    struct Case {
        const char* name;
        int frames;
        uint8_t type;
        bool decimation;
        std::vector<int> marks;
        std::vector<std::pair<int, int>> noDecimate;
        std::vector<int32_t> map;
        std::vector<int32_t> reverse; // leading part
    };
    const Case cases[] = {
        {"nominal", 10, 1, true, {}, {}, {0, 0, 1, 2, 3, 4, 4, 5, 6, 7}, {0, 2, 3, 4, 5, 7, 8, 9}},
        {"off", 4, 1, false, {1}, {}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"type 0", 4, 0, true, {1}, {}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"marked", 10, 1, true, {3, 9}, {}, {0, 1, 2, 3, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 5, 6, 7, 8}},
        {"last frame starts a cycle", 11, 1, true, {}, {},
         {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7}, {0, 2, 3, 4, 5, 7, 8, 9}},
        {"no-decimate range", 15, 1, true, {}, {{5, 9}},
         {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}},
        {"mark inside no-decimate", 10, 1, true, {7}, {{5, 9}},
         {0, 0, 1, 2, 3, 4, 5, 6, 6, 7}, {0, 2, 3, 4, 5, 6, 7, 9}},
        // The decimators drop one frame of a partial last cycle, the marked one when there is one.
        {"mark in the partial last cycle", 13, 1, true, {11}, {},
         {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 9}, {0, 2, 3, 4, 5, 7, 8, 9, 10, 11}},
        {"unmarked partial last cycle", 13, 1, true, {}, {},
         {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9}, {0, 2, 3, 4, 5, 7, 8, 9, 10, 12}},
        {"marked lone last frame", 11, 1, true, {10}, {},
         {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7}, {0, 2, 3, 4, 5, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        Project p;
        newProject(p, c.frames, c.type);
        p.WithDecimation = c.decimation;
        for (int f : c.marks) p.Frames[size_t(f)].Decimate = true;
        for (auto [s, e] : c.noDecimate) p.RestoreNoDecimate(s, e);
        p.UpdateFrameMap();
        EXPECT_EQ(p.FrameMap, c.map) << c.name;
        ASSERT_GE(p.RevFrameMap.size(), c.reverse.size()) << c.name;
        EXPECT_EQ(std::vector<int32_t>(p.RevFrameMap.begin(), p.RevFrameMap.begin() + long(c.reverse.size())), c.reverse)
            << c.name;
    }
}

// AddLogMessage puts the newest message at index 0, stores its frame as the item, and tells the
// observer each time. DeleteLogMessage(1) removes every message for frame 1, so both "first" and
// "third" go and only "second" stays.
TEST(Log, NewestFirstDeleteByFrameAndClear)
{
    struct Counter : ProjectObserver {
        int shown = 0;
        void LogMessageAdded() override { ++shown; }
    } observer;
    Project p;
    p.Observer = &observer;
    newProject(p, 10);
    p.AddLogMessage("first", 1);
    p.AddLogMessage("second", 2);
    p.AddLogMessage("third", 1);
    EXPECT_EQ(observer.shown, 3);
    ASSERT_EQ(p.ErrorLog.Count(), 3);
    EXPECT_EQ(p.ErrorLog.Text(0), "third");
    EXPECT_EQ(p.ErrorLog[2], 1);
    p.DeleteLogMessage(1);
    ASSERT_EQ(p.ErrorLog.Count(), 1);
    EXPECT_EQ(p.ErrorLog.Text(0), "second");
    p.ClearLog();
    EXPECT_EQ(p.ErrorLog.Count(), 0);
}

// GetCustomRange searches the list given by its second argument and skips count-form entries.
// Frame 11 is only in 5-30. Frame 13 is in both 12-20 and 5-30, and the lookup returns 12-20. List
// 1 does not exist, so it gives null. Sort orders entries by start frame, and the count-form entry
// keeps its negative end.
TEST(CustomLists, RangeLookupSkipsCountForm)
{
    Project p;
    newProject(p, 100);
    auto list = std::make_unique<TCustomList>("L");
    list->Add(10, -5); // count form: 10..14
    list->Add(12, 20);
    list->Add(5, 30);
    p.AddCustomList(std::move(list));
    EXPECT_EQ(p.CustomLists.Text(0), "L");
    EXPECT_EQ(p.GetCustomRange(11, 0)->FEndFrame, 30);
    EXPECT_EQ(p.GetCustomRange(13, 0)->FEndFrame, 20);
    EXPECT_EQ(p.GetCustomRange(31, 0), nullptr);
    EXPECT_EQ(p.GetCustomRange(13, 1), nullptr);
    p.CustomLists[0].Sort();
    EXPECT_EQ(p.CustomLists[0].GetItem(0)->FStartFrame, 5);
    EXPECT_EQ(p.CustomLists[0].GetItem(1)->FEndFrame, -5);
}
