/*
 * Tests the key table: its event count and descriptions, its default shortcuts and their text
 * form, loading and saving in the [KEYS] section by description, resetting to defaults, and
 * matching a key press with its modifiers. A shortcut is an integer key code with modifier bits
 * added: the checks below show Ctrl as 0x4000, Alt as 0x8000 and Shift as 0x2000.
 */
#include "common/ini.h"
#include "velto/core/key_table.h"

#include <gtest/gtest.h>

#include <set>

using namespace velto;

// 74 described events, then 4 more, give 78. Descriptions must differ even ignoring case, because
// Load finds keys without regard to case.
TEST(KeyTable, HasTheSeventyFourEventsThenTheExtraEventsWithDistinctDescriptions)
{
    KeyTable table;
    ASSERT_EQ(DescribedKeyEventCount, 74);
    ASSERT_EQ(table.Count(), 78);
    EXPECT_EQ(table.Description(keBackPropagatePreset), "Back propagate the current preset");
    EXPECT_EQ(keBackPropagatePreset, 73);
    EXPECT_EQ(table.Description(keUndo), "Undo");
    EXPECT_EQ(table.Description(keRedo), "Redo");
    EXPECT_EQ(table.Description(keToggleTimeline), "Toggle Metric Timeline");
    EXPECT_EQ(table.ShortCut(keToggleTimeline), 0) << "unbound by default";
    EXPECT_EQ(table.Description(keTogglePlayOn), "Toggle playing on past high vmetric");
    EXPECT_EQ(table.ShortCut(keTogglePlayOn), ShiftModifier | 'Y') << "a key that every keyboard has";
    std::set<std::string> lowered;
    for (int i = 0; i < table.Count(); ++i) {
        std::string text = table.Description(i);
        for (char& c : text) c = char(std::tolower((unsigned char)c));
        EXPECT_TRUE(lowered.insert(text).second) << table.Description(i);
    }
}

// An empty text means the event has no default binding. The blanks in "Move   5 Frames" are part
// of its settings key name.
TEST(KeyTable, DefaultBindings)
{
    struct Case {
        int event;
        const char* description;
        const char* text;
    };
    const Case cases[] = {
        {keMove5, "Move   5 Frames", "Num 1"},
        {keMove100, "Move 100 Frames", "Num 9"},
        {keJumpForward5, "Jump +05 frames", ""},
        {keJumpBack10, "Jump -10 frames", "Shift+Left"},
        {keJumpForward50, "Jump +50 frames", "Alt+Right"},
        {keFreezeSectionStartToCurrent, "Freezeframe Section Beginning to Current Frame", "Shift+U"},
        {keIgnoreHighVMetricWhilePlaying, "Ignore high vmetric while playing", "Num 0"},
        {keZoomIn, "Zoom in", "Shift+Num +"},
        {keZoomOut, "Zoom out", "Shift+Num -"},
        {kePatternGuidanceOnSection, "Pattern Guidance On Section", "Ctrl+Alt+G"},
        {keTogglePresetByFrequency, "Toggle Preset based on freq. of use", "K"},
        {kePreview, "Preview", "F5"},
        {keSave, "Save", "Ctrl+Alt+S"},
        {keGenericDelete, "Generic Delete", "Del"},
        {keFindVFR2, "Find VFR 2", ""},
        {keJumpToPreviousCustomListEntry, "Jump to previous Custom List entry", "Ctrl+Alt+Down"},
        {keToggleToolbar, "Toggle Main Window Toolbar", "Alt+T"},
        {keBackPropagatePreset, "Back propagate the current preset", "Shift+Enter"},
    };
    KeyTable table;
    for (const Case& c : cases) {
        EXPECT_EQ(table.Description(c.event), c.description);
        EXPECT_EQ(ShortCutToText(table.ShortCut(c.event)), c.text) << c.description;
    }
    // Ctrl+Alt+G is 0x4000 + 0x8000 + 'G' (0x47); Shift+Num + is 0x2000 + 0x6B.
    EXPECT_EQ(table.ShortCut(kePatternGuidanceOnSection), 0x4000 + 0x8000 + 0x47);
    EXPECT_EQ(table.ShortCut(keZoomIn), 0x2000 + 0x6B);
}

// Load rules: -1 keeps the default and 0 unbinds. Values out of shortcut range (70000, -5) or not
// integers keep the default. 76 is 'L'. A key absent from the file resets that event to its
// default, even when SetShortCut changed it before Load.
TEST(KeyTable, LoadRules)
{
    vshared::IniFile settings = vshared::IniFile::fromText("[KEYS]\n"
                                                           "Play=-1\n"
                                                           "Preview=0\n"
                                                           "save=$4053\n"
                                                           "Zoom in=70000\n"
                                                           "Zoom out=-5\n"
                                                           "Reset=abc\n"
                                                           "Find VFR 2=76\n");
    KeyTable table;
    table.SetShortCut(keGotoFrame, 1234);
    table.Load(settings);
    EXPECT_EQ(table.ShortCut(kePlay), 'Y');     // -1 keeps the default
    EXPECT_EQ(table.ShortCut(kePreview), 0);    // 0 unbinds
    EXPECT_EQ(table.ShortCut(keSave), 0x4053);  // names without regard to case
    EXPECT_EQ(table.ShortCut(keZoomIn), DefaultKeyEvent(keZoomIn).shortcut); // not a shortcut
    EXPECT_EQ(table.ShortCut(keZoomOut), DefaultKeyEvent(keZoomOut).shortcut);
    EXPECT_EQ(table.ShortCut(keReset), 'R');
    EXPECT_EQ(table.ShortCut(keFindVFR2), 'L');
    EXPECT_EQ(table.ShortCut(keGotoFrame), 'G'); // a missing value gives the default
}

// Save writes one line per event, 78 in all. Ctrl+D is 0x4000 + 'D' = 0x4044, and Num 1 is 0x61.
// Loading that text restores both the rebinding and the unbinding. ResetToDefaults then undoes
// them.
TEST(KeyTable, SaveLoadAndReset)
{
    KeyTable table;
    table.SetShortCut(keDecimate, TShortCut(CtrlModifier | 'D'));
    table.SetShortCut(keFreezeframe, 0);
    vshared::IniFile settings;
    table.Save(settings);
    EXPECT_EQ(settings.readInteger("KEYS", "Decimate", -9), 0x4044);
    EXPECT_EQ(settings.readInteger("KEYS", "Move   5 Frames", -9), 0x61);
    EXPECT_EQ(settings.sectionLines("KEYS").size(), 78u);

    KeyTable loaded;
    loaded.Load(settings);
    EXPECT_EQ(loaded.ShortCut(keDecimate), 0x4044);
    EXPECT_EQ(loaded.ShortCut(keFreezeframe), 0);
    loaded.ResetToDefaults();
    for (int i = 0; i < loaded.Count(); ++i) EXPECT_EQ(loaded.ShortCut(i), DefaultKeyEvent(i).shortcut);
}

// No described event shares Undo's or Redo's default shortcut, so these defaults cannot collide
// with a binding from an older settings file.
TEST(KeyTable, UndoAndRedoDefaultsAreTakenByNoOtherEvent)
{
    KeyTable table;
    EXPECT_EQ(ShortCutToText(table.ShortCut(keUndo)), "Ctrl+Z");
    EXPECT_EQ(table.ShortCut(keUndo), 0x4000 + 0x5A);
    EXPECT_EQ(ShortCutToText(table.ShortCut(keRedo)), "Ctrl+Shift+Z");
    for (int event = 0; event < DescribedKeyEventCount; ++event) {
        EXPECT_NE(table.ShortCut(event), table.ShortCut(keUndo)) << table.Description(event);
        EXPECT_NE(table.ShortCut(event), table.ShortCut(keRedo)) << table.Description(event);
    }
}

// A settings file written before undo existed: all 74 events, no "Undo" or "Redo".
TEST(KeyTable, SettingsFileWithoutUndoAndRedoLoads)
{
    std::string text = "[MAIN]\r\nVThresh=25\r\n[KEYS]\r\n";
    for (int event = 0; event < DescribedKeyEventCount; ++event)
        text += DefaultKeyEvent(event).description + "=" +
                std::to_string(event == keDecimate ? 0x4044 : DefaultKeyEvent(event).shortcut) + "\r\n";
    KeyTable table;
    table.Load(vshared::IniFile::fromText(text));
    EXPECT_EQ(table.ShortCut(keDecimate), 0x4044);
    EXPECT_EQ(table.ShortCut(keGotoFrame), 'G');
    EXPECT_EQ(table.ShortCut(keUndo), DefaultKeyEvent(keUndo).shortcut);
    EXPECT_EQ(table.ShortCut(keRedo), DefaultKeyEvent(keRedo).shortcut);

    // Rebound, they are written under their own names and read back.
    table.SetShortCut(keUndo, TShortCut(AltModifier | vk::Left));
    table.SetShortCut(keRedo, 0);
    vshared::IniFile settings = vshared::IniFile::fromText(text);
    table.Save(settings);
    EXPECT_EQ(settings.readInteger("KEYS", "Undo", -9), 0x8000 + 0x25);
    EXPECT_EQ(settings.readInteger("KEYS", "Redo", -9), 0);
    EXPECT_EQ(settings.readInteger("KEYS", "Decimate", -9), 0x4044);
    KeyTable loaded;
    loaded.Load(settings);
    EXPECT_EQ(loaded.ShortCut(keUndo), TShortCut(AltModifier | vk::Left));
    EXPECT_EQ(loaded.ShortCut(keRedo), 0);
}

// Matches needs the key and the exact modifier set: an extra or a missing modifier fails.
TEST(KeyTable, MatchesNeedExactlyTheSameModifiers)
{
    KeyTable table;
    const int g = 'G';
    EXPECT_TRUE(table.Matches(kePatternGuidanceOnSection, g, CtrlModifier | AltModifier));
    EXPECT_FALSE(table.Matches(kePatternGuidanceOnSection, g, CtrlModifier));
    EXPECT_FALSE(table.Matches(kePatternGuidanceOnSection, g, CtrlModifier | AltModifier | ShiftModifier));
    EXPECT_FALSE(table.Matches(kePatternGuidanceOnSection, 'H', CtrlModifier | AltModifier));
    EXPECT_TRUE(table.Matches(keGotoFrame, g, 0));
    EXPECT_FALSE(table.Matches(keGotoFrame, g, ShiftModifier));
    // Unbound events never match.
    EXPECT_FALSE(table.Matches(keFindVFR2, 0, 0));

    // Held asks the callback whether the bound key is down. The modifiers must still match
    // exactly, and the default binding here is Num 0.
    auto numZeroDown = [](int key) { return key == vk::Numpad0; };
    EXPECT_TRUE(table.Held(keIgnoreHighVMetricWhilePlaying, numZeroDown, 0));
    EXPECT_FALSE(table.Held(keIgnoreHighVMetricWhilePlaying, numZeroDown, ShiftModifier));
    EXPECT_FALSE(table.Held(keIgnoreHighVMetricWhilePlaying, [](int) { return false; }, 0));
}

// Modifiers are written in the order Ctrl, Alt, Shift, and numeric-pad keys get a "Num " prefix. A
// code with no name, such as 0xFF, gives empty text.
TEST(KeyTable, ShortCutText)
{
    struct Case {
        TShortCut shortcut;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {TShortCut(CtrlModifier | AltModifier | 'G'), "Ctrl+Alt+G"},
        {TShortCut(ShiftModifier | vk::Add), "Shift+Num +"},
        {TShortCut(CtrlModifier | AltModifier | ShiftModifier | '7'), "Ctrl+Alt+Shift+7"},
        {vk::Escape, "Esc"},
        {TShortCut(vk::F1 + 11), "F12"},
        {0x6E, "Num ."},
        {0xBC, ","},
        {0xFF, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortCutToText(c.shortcut), c.text) << c.shortcut;
}
