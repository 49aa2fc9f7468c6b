/*
 * Holds the default shortcut of each key event, names shortcuts for display, and keeps a table of
 * the current shortcuts that can be reset, loaded from an ini file and saved to one. A shortcut
 * keeps its key code in the low byte and its modifier flags in other bits, and 0 means no key. The
 * table is indexed by event number in the order of the defaults. Matches and Held compare a key
 * press, or the key state, against an event's shortcut, and the modifiers must be exactly those
 * held.
 */
#include "velto/core/key_table.h"

#include <stdexcept>

namespace velto {

namespace {

// One-letter names keep the modifier combinations in the defaults table short.
constexpr TShortCut S = ShiftModifier, C = CtrlModifier, A = AltModifier;

constexpr TShortCut key(char letter) { return TShortCut(letter); }
// Numpad codes are consecutive from vk::Numpad0, so digit d maps to Numpad0 + d; keyName reverses
// this as "Num d".
constexpr TShortCut num(int digit) { return TShortCut(vk::Numpad0 + digit); }

const std::array<KeyEventEntry, KeyEventCount>& defaults()
{
    // The table has one entry per event, in event order, and is built once on first use; a 0 entry
    // has no default key. Each description is also the ini key that Load and Save use, so renaming
    // one drops any stored setting under the old name.
    static const std::array<KeyEventEntry, KeyEventCount> table = {{
        {"Move   5 Frames", num(1)},
        {"Move  10 Frames", num(2)},
        {"Move  15 Frames", num(3)},
        {"Move  20 Frames", num(4)},
        {"Move  25 Frames", num(5)},
        {"Move  35 Frames", num(6)},
        {"Move  50 Frames", num(7)},
        {"Move  75 Frames", num(8)},
        {"Move 100 Frames", num(9)},
        {"Jump +05 frames", 0},
        {"Jump -05 frames", 0},
        {"Jump +10 frames", TShortCut(S | vk::Right)},
        {"Jump -10 frames", TShortCut(S | vk::Left)},
        {"Jump +50 frames", TShortCut(A | vk::Right)},
        {"Jump -50 frames", TShortCut(A | vk::Left)},
        {"Freezeframe Section", TShortCut(C | key('A'))},
        {"Freezeframe Current to Section End Frame", TShortCut(C | key('U'))},
        {"Freezeframe Section Beginning to Current Frame", TShortCut(S | key('U'))},
        {"Jump To Next Postprocessed", key('M')},
        {"Jump To Range Start", key('J')},
        {"Jump To Next p/n Match", TShortCut(C | key('M'))},
        {"Next Section", TShortCut(C | vk::Up)},
        {"Next V Match", vk::Up},
        {"Ignore high vmetric while playing", num(0)},
        {"Zoom in", TShortCut(S | vk::Add)},
        {"Zoom out", TShortCut(S | vk::Subtract)},
        {"NoDecimate section", TShortCut(C | key('O'))},
        {"Open Try Pattern Dialog", TShortCut(C | key('T'))},
        {"Pattern Guidance On Section", TShortCut(C | A | key('G'))},
        {"Pattern Shift In Section", TShortCut(C | key('S'))},
        {"Play", key('Y')},
        {"Play From Section Start", TShortCut(C | key('Y'))},
        {"Postprocess Section", TShortCut(C | key('P'))},
        {"Previous Section", TShortCut(C | vk::Down)},
        {"Previous V Match", vk::Down},
        {"Replace Current Frame With Next", TShortCut(C | key('F'))},
        {"Replace Current Frame With Previous", TShortCut(S | key('F'))},
        {"Reset Section", TShortCut(C | key('R'))},
        {"Select Lowest VMetric Matches", TShortCut(C | key('B'))},
        {"Switch Current Match To p/n", key('W')},
        {"Toggle Preset based on freq. of use", key('K')},
        {"Toggle Preset", key('H')},
        {"Mark Start/End for a Custom List", key('C')},
        {"Mark Start/FrameNum for a Custom List", TShortCut(S | key('C'))},
        {"Cycle to the next Custom List", key('Z')},
        {"Cycle to the previous Custom List", key('X')},
        {"Preview", TShortCut(vk::F1 + 4)},
        {"Next Frame", vk::Right},
        {"Previous Frame", vk::Left},
        {"Save", TShortCut(C | A | key('S'))},
        {"Extend Preset back to previous", key('B')},
        {"Select all sections with the same preset", key('A')},
        {"Generic Delete", vk::Delete},
        {"Delete Current Freezeframe", key('Q')},
        {"Freezeframe", key('F')},
        {"Delete Current Section", TShortCut(C | key('Q'))},
        {"Extend Distance to 5", TShortCut(C | key('E'))},
        {"Find VFR 1", key('L')},
        {"Find VFR 2", 0},
        {"Postprocess", key('P')},
        {"Reset", key('R')},
        {"Decimate", key('D')},
        {"Range start", key('E')},
        {"Section start", key('I')},
        {"Goto frame", key('G')},
        {"Switch", key('S')},
        {"Try pattern", key('T')},
        {"Use Pattern", key('U')},
        {"NoDecimate", key('O')},
        {"Jump to next Custom List entry", TShortCut(C | A | vk::Up)},
        {"Jump to previous Custom List entry", TShortCut(C | A | vk::Down)},
        {"Toggle Main Window Toolbar", TShortCut(A | key('T'))},
        {"Delete Current Custom List entry", TShortCut(S | key('Q'))},
        {"Back propagate the current preset", TShortCut(S | vk::Return)},
        // Ctrl+Y already plays from the section start: redo takes Ctrl+Shift+Z.
        {"Undo", TShortCut(C | key('Z'))},
        {"Redo", TShortCut(C | S | key('Z'))},
        {"Toggle Metric Timeline", 0},
        // Holding Num 0 needs a keypad; this one stays on until pressed again.
        {"Toggle playing on past high vmetric", TShortCut(S | key('Y'))},
    }};
    return table;
}

std::string keyName(uint8_t code)
{
    // key() uses the character itself as the code, so a digit or capital letter prints as that
    // character.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, char(code));
    if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9) {
        std::string name = "Num ";
        name += char('0' + code - vk::Numpad0);
        return name;
    }
    // F-key codes are consecutive; F1 + n prints as "F" followed by n + 1, so the Preview default
    // F1 + 4 shows as "F5".
    if (code >= vk::F1 && code <= vk::F1 + 23) {
        std::string name = "F";
        name += std::to_string(code - vk::F1 + 1);
        return name;
    }
    switch (code) {
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x13: return "Pause";
    case 0x14: return "CapsLock";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "PgUp";
    case 0x22: return "PgDown";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2C: return "Print";
    case 0x2D: return "Ins";
    case 0x2E: return "Del";
    case 0x5D: return "Menu";
    case 0x6A: return "Num *";
    case 0x6B: return "Num +";
    case 0x6D: return "Num -";
    case 0x6E: return "Num .";
    case 0x6F: return "Num /";
    case 0x90: return "NumLock";
    case 0x91: return "ScrollLock";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    // An unnamed code gives an empty name, and ShortCutToText then returns no text at all,
    // modifiers included.
    default: return "";
    }
}

} // namespace

const KeyEventEntry& DefaultKeyEvent(int event)
{
    // at() throws std::out_of_range for an event number outside the table.
    return defaults().at(size_t(event));
}

std::string ShortCutToText(TShortCut shortcut)
{
    // Modifiers are written in a fixed order of Ctrl, Alt, Shift; for example, C | S | 'Z' gives
    // "Ctrl+Shift+Z".
    std::string name = keyName(uint8_t(shortcut & 0xFF));
    if (name.empty()) return "";
    std::string text;
    if (shortcut & CtrlModifier) text += "Ctrl+";
    if (shortcut & AltModifier) text += "Alt+";
    if (shortcut & ShiftModifier) text += "Shift+";
    return text + name;
}

KeyTable::KeyTable()
{
    ResetToDefaults();
}

void KeyTable::ResetToDefaults()
{
    entries_ = defaults();
}

void KeyTable::Load(const vshared::IniFile& settings)
{
    for (KeyEventEntry& entry : entries_) entry.shortcut = 0;
    // Every event starts from its default, so an event absent from the file keeps it.
    ResetToDefaults();
    for (KeyEventEntry& entry : entries_) {
        auto stored = settings.value(Section, entry.description);
        if (!stored) continue;
        auto value = vshared::parseInteger(*stored);
        // Unparsable text and the value -1 both leave the default in place.
        if (!value || *value == -1) continue;
        // A shortcut fits in 16 bits, so negative or larger values are ignored instead of
        // truncated.
        if (*value < 0 || *value > 0xFFFF) continue;
        entry.shortcut = TShortCut(*value);
    }
}

// Every entry with a description is written, defaults included, under that description as the key.
void KeyTable::Save(vshared::IniFile& settings) const
{
    for (const KeyEventEntry& entry : entries_)
        if (!entry.description.empty()) settings.writeInteger(Section, entry.description, entry.shortcut);
}

bool KeyTable::Matches(int event, int virtualKey, TShortCut heldModifiers) const
{
    TShortCut shortcut = ShortCut(event);
    // An event without a shortcut never matches, even for a key code of 0.
    if (shortcut == 0) return false;
    // Modifiers must match exactly, so Ctrl+Z does not fire while Shift is also held; this keeps
    // Undo and Redo apart.
    return (shortcut & 0xFF) == virtualKey && (shortcut & ModifierMask) == (heldModifiers & ModifierMask);
}

bool KeyTable::Held(int event, const std::function<bool(int virtualKey)>& isKeyDown, TShortCut heldModifiers) const
{
    TShortCut shortcut = ShortCut(event);
    if (shortcut == 0) return false;
    // The key is tested through the caller's callback on its current state rather than taken from
    // an event, with the same exact rule for modifiers.
    return isKeyDown(shortcut & 0xFF) && (shortcut & ModifierMask) == (heldModifiers & ModifierMask);
}

} // namespace velto
