#pragma once
#include "common/ini.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The table of the rebindable key events: the editor's 74 events, then
// "Undo", "Redo", "Toggle Metric Timeline" and "Toggle playing on past high vmetric". A shortcut keeps the Windows virtual-key code in bits
// 0-7 and the modifiers Shift 0x2000, Ctrl 0x4000, Alt 0x8000 (the numbers
// stored in the settings file); 0 is unbound.
namespace velto {

using TShortCut = uint16_t;

constexpr TShortCut ShiftModifier = 0x2000;
constexpr TShortCut CtrlModifier = 0x4000;
constexpr TShortCut AltModifier = 0x8000;
constexpr TShortCut ModifierMask = ShiftModifier | CtrlModifier | AltModifier;

// Windows virtual-key codes used by the defaults.
namespace vk {
constexpr uint8_t Return = 0x0D, Escape = 0x1B, Shift = 0x10, Control = 0x11, Menu = 0x12;
constexpr uint8_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Delete = 0x2E;
constexpr uint8_t Numpad0 = 0x60, Add = 0x6B, Subtract = 0x6D, F1 = 0x70;
} // namespace vk

// Events 0..73 are those every settings file of the editor knows; the extra
// events come after them under names of their own, so that a settings file
// without them loads with their defaults.
constexpr int DescribedKeyEventCount = 74;
constexpr int KeyEventCount = 78;

// Event numbers, in table order.
enum KeyEvent : int {
    keMove5, keMove10, keMove15, keMove20, keMove25, keMove35, keMove50, keMove75, keMove100,
    keJumpForward5, keJumpBack5, keJumpForward10, keJumpBack10, keJumpForward50, keJumpBack50,
    keFreezeSection, keFreezeCurrentToSectionEnd, keFreezeSectionStartToCurrent,
    keJumpToNextPostprocessed, keJumpToRangeStart, keJumpToNextPNMatch, keNextSection, keNextVMatch,
    keIgnoreHighVMetricWhilePlaying, keZoomIn, keZoomOut, keNoDecimateSection, keOpenTryPatternDialog,
    kePatternGuidanceOnSection, kePatternShiftInSection, kePlay, kePlayFromSectionStart,
    kePostprocessSection, kePreviousSection, kePreviousVMatch, keReplaceWithNext, keReplaceWithPrevious,
    keResetSection, keSelectLowestVMetricMatches, keSwitchToPN, keTogglePresetByFrequency, keTogglePreset,
    keMarkCustomListStartEnd, keMarkCustomListStartCount, keNextCustomList, kePreviousCustomList,
    kePreview, keNextFrame, kePreviousFrame, keSave, keExtendPresetBack, keSelectSectionsWithSamePreset,
    keGenericDelete, keDeleteCurrentFreezeframe, keFreezeframe, keDeleteCurrentSection,
    keExtendDistanceTo5, keFindVFR1, keFindVFR2, kePostprocess, keReset, keDecimate, keRangeStart,
    keSectionStart, keGotoFrame, keSwitch, keTryPattern, keUsePattern, keNoDecimate,
    keJumpToNextCustomListEntry, keJumpToPreviousCustomListEntry, keToggleToolbar,
    keDeleteCurrentCustomListEntry, keBackPropagatePreset,
    keUndo, keRedo, keToggleTimeline, keTogglePlayOn,
};

struct KeyEventEntry {
    std::string description; // also the key in the settings file
    TShortCut shortcut = 0;
};

// Default description and shortcut of an event.
const KeyEventEntry& DefaultKeyEvent(int event);

// Text form of a shortcut: modifiers "Ctrl+", "Alt+", "Shift+" then the key
// name ("G", "Right", "Num +", "F5", "Del", "Enter"); empty for 0 or an
// unknown key.
std::string ShortCutToText(TShortCut shortcut);

class KeyTable {
public:
    // Starts with the defaults.
    KeyTable();

    static constexpr const char* Section = "KEYS";

    int Count() const { return KeyEventCount; }
    const std::string& Description(int event) const { return entries_.at(size_t(event)).description; }
    TShortCut ShortCut(int event) const { return entries_.at(size_t(event)).shortcut; }
    void SetShortCut(int event, TShortCut shortcut) { entries_.at(size_t(event)).shortcut = shortcut; }

    // Every shortcut to 0, then to its default, then to the stored value when
    // one exists and is not -1. A stored value that is not a shortcut (outside
    // 0..65535, or not a number) keeps the default.
    void Load(const vshared::IniFile& settings);
    // Writes every event under its description.
    void Save(vshared::IniFile& settings) const;
    void ResetToDefaults();

    // The event's key is `virtualKey` and its modifiers are exactly `heldModifiers`
    // (a combination of ShiftModifier, CtrlModifier, AltModifier). Unbound
    // events never match.
    bool Matches(int event, int virtualKey, TShortCut heldModifiers) const;
    // The event's key is down and its modifiers are exactly the held ones.
    bool Held(int event, const std::function<bool(int virtualKey)>& isKeyDown, TShortCut heldModifiers) const;

private:
    std::array<KeyEventEntry, KeyEventCount> entries_;
};

} // namespace velto
