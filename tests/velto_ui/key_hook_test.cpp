// The Qt key to virtual-key encoding of the shortcut hook.
#include "velto/core/key_table.h"
#include "velto/ui/key_hook.h"

#include <gtest/gtest.h>

using namespace velto;

namespace {

// One row of the encoding table: a Qt key with its modifiers and the TShortCut expected.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    TShortCut expected;
};

TEST(KeyHook, EncodesQtKeysAsVirtualKeys)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // The rows show Shift as 0x2000, Ctrl as 0x4000 and Alt as 0x8000 over the key code:
    // Ctrl+Alt+Shift+S is 0x2000|0x4000|0x8000|0x53 = 0xE053, and Ctrl+Alt+Up is 0xC026. The
    // keypad modifier adds no bit, but it changes which key code digits and operators get. A key
    // with no code, such as Meta, gives 0.
    const KeyCase cases[] = {
        {Qt::Key_G, none, 0x47},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, 0x4000 | 0x8000 | 0x47},
        {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 0xE053},
        {Qt::Key_Right, none, 0x27},
        {Qt::Key_Left, Qt::ShiftModifier, 0x2000 | 0x25},
        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, 0xC026},
        {Qt::Key_Right, keypad, 0x27}, // keypad arrows (Num Lock off) stay arrows
        {Qt::Key_1, keypad, 0x61},     // Num 1
        {Qt::Key_0, keypad, 0x60},     // Num 0
        {Qt::Key_9, keypad, 0x69},
        {Qt::Key_1, none, 0x31},       // the main block's 1
        {Qt::Key_Plus, keypad | Qt::ShiftModifier, 0x2000 | 0x6B}, // Shift+Num +
        {Qt::Key_Minus, keypad | Qt::ShiftModifier, 0x2000 | 0x6D},
        {Qt::Key_Asterisk, keypad, 0x6A},
        {Qt::Key_Slash, keypad, 0x6F},
        {Qt::Key_Period, keypad, 0x6E},
        {Qt::Key_Plus, none, 0xBB},    // "=" / "+" of the main block
        {Qt::Key_Minus, none, 0xBD},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x2000 | 0x31}, // Shift+1 names the key 1
        {Qt::Key_Return, Qt::ShiftModifier, 0x2000 | 0x0D},
        {Qt::Key_Enter, keypad, 0x0D},
        {Qt::Key_Delete, none, 0x2E},
        {Qt::Key_F5, none, 0x74},
        {Qt::Key_F12, Qt::AltModifier, 0x8000 | 0x7B},
        {Qt::Key_Space, none, 0x20},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x2000 | 0x09},
        {Qt::Key_Meta, none, 0},
        {Qt::Key_unknown, none, 0},
    };
    // The key in hex and the modifier value identify the failing row.
    for (const KeyCase& c : cases)
        EXPECT_EQ(ShortCutFromQtKey(c.key, c.modifiers), c.expected) << std::hex << c.key << " " << int(c.modifiers);
}

// Every default binding is reachable from a Qt key press.
TEST(KeyHook, EveryDefaultBindingHasAQtKey)
{
    // A key-table event and the Qt key press expected to trigger it under the default bindings.
    struct Binding {
        int event;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keypad digits and Shift with keypad + and - appear here because they encode differently from
    // the main block.
    const Binding bindings[] = {
        {keMove5, Qt::Key_1, Qt::KeypadModifier},
        {keMove100, Qt::Key_9, Qt::KeypadModifier},
        {keZoomIn, Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier},
        {keZoomOut, Qt::Key_Minus, Qt::KeypadModifier | Qt::ShiftModifier},
        {kePatternGuidanceOnSection, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier},
        {keSave, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier},
        {keNextFrame, Qt::Key_Right, Qt::NoModifier},
        {keJumpBack50, Qt::Key_Left, Qt::AltModifier},
        {kePreview, Qt::Key_F5, Qt::NoModifier},
        {keGenericDelete, Qt::Key_Delete, Qt::NoModifier},
        {keBackPropagatePreset, Qt::Key_Return, Qt::ShiftModifier},
        {keJumpToNextCustomListEntry, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier},
        {keToggleToolbar, Qt::Key_T, Qt::AltModifier},
    };
    // A default-constructed table holds the default bindings being checked.
    const KeyTable table;
    for (const Binding& b : bindings) {
        const TShortCut code = ShortCutFromQtKey(b.key, b.modifiers);
        // The code is split into its low byte as the key and the ModifierMask bits as the
        // modifiers: Ctrl+Alt+G, 0xC047, is matched as key 0x47 with the Ctrl and Alt bits.
        EXPECT_TRUE(table.Matches(b.event, code & 0xFF, TShortCut(code & ModifierMask))) << table.Description(b.event);
    }
}

} // namespace
