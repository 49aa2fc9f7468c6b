/*
 * Translates Qt key events into the key table's shortcut codes and runs an application-wide event
 * filter that passes key presses to a dispatch function. ShortCutFromQtKey picks keypadKey or
 * mainBlockKey, depending on Qt::KeypadModifier, and then ORs in ModifierBits.
 * ShortcutHook::eventFilter uses that code twice: to keep the set of held keys current on press
 * and release, and to decide whether to dispatch. The hook has to be installed on the application
 * so it sees events before the focused widget does. isTextInput keeps typing in editable fields
 * away from the dispatch function.
 */
#include "velto/ui/key_hook.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velto {

namespace {

// Keys of the main block whose code does not follow from Qt's key value.
// Shifted symbols map back to their unshifted key (US layout), as the
// virtual-key code names the key, not the character.
int mainBlockKey(int key)
{
    // Qt's values for letters and digits equal their ASCII codes, which are also the virtual-key
    // codes, so they pass through unchanged; Qt::Key_A stays 'A'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key; // 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key; // '0'..'9'
    // Function keys are consecutive in both numberings, so Key_F3 gives 0x70 + 2 = 0x72.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // A punctuation key and its shifted symbol share one code, so ';' and ':' both give 0xBA.
    // Shift travels separately in the modifier bits.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    // 0 marks a key with no code. ShortCutFromQtKey turns it into an empty shortcut.
    default: return 0;
    }
}

// Keys of the numeric keypad ("Num" keys). Navigation keys of the keypad
// (Num Lock off) keep their own codes, as they do on Windows.
int keypadKey(int key)
{
    // With the keypad flag set, keypad 7 gives 0x60 + 7 = 0x67, which differs from the main-block
    // '7'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0); // Num 0..Num 9
    switch (key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period: case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    // Any other keypad key, such as Enter or the arrows with Num Lock off, falls back to the
    // main-block codes.
    default: return mainBlockKey(key);
    }
}

// Counts line, text and plain-text edits and spin boxes as text input, and combo boxes only while
// they are editable. An object that is not a widget is never text input.
bool isTextInput(QObject* object)
{
    QWidget* w = qobject_cast<QWidget*>(object);
    if (!w) return false;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
        || qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
    return false;
}

} // namespace

// Keeps only Shift, Ctrl and Alt. Meta and the keypad flag are dropped, so the result holds
// nothing but the key table's modifier bits.
TShortCut ModifierBits(Qt::KeyboardModifiers modifiers)
{
    TShortCut bits = 0;
    if (modifiers & Qt::ShiftModifier) bits |= ShiftModifier;
    if (modifiers & Qt::ControlModifier) bits |= CtrlModifier;
    if (modifiers & Qt::AltModifier) bits |= AltModifier;
    return bits;
}

TShortCut ShortCutFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int code = (modifiers & Qt::KeypadModifier) ? keypadKey(qtKey) : mainBlockKey(qtKey);
    // An unmapped key yields 0, not a bare set of modifier bits, so callers can test the low byte
    // for "no key".
    if (code == 0) return 0;
    // The code fills the low byte and the modifier bits are ORed above it; Ctrl+F3 becomes 0x72
    // together with the Ctrl bit.
    return TShortCut(code | ModifierBits(modifiers));
}

ShortcutHook::ShortcutHook(Dispatch dispatch, QObject* parent) : QObject(parent), dispatch_(std::move(dispatch)) {}

TShortCut ShortcutHook::heldModifiers() const
{
    // Reads the modifiers the window system reports as held right now, not those of the last
    // event, and reduces them to the key table's bits.
    return ModifierBits(QApplication::queryKeyboardModifiers());
}

bool ShortcutHook::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses, releases and shortcut overrides are handled here; every other event goes to
    // the base filter.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // A key event travels up the parent chain; only its first delivery counts.
    if (!watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const TShortCut shortcut = ShortCutFromQtKey(key->key(), key->modifiers());
    // The low byte is the virtual key without modifiers, so Shift+A and A share one entry in
    // held_.
    const int virtualKey = shortcut & 0xFF;
    if (type == QEvent::KeyRelease) {
        // Auto-repeat releases arrive while the key is still down, so only a real release takes
        // the key out of held_.
        if (!key->isAutoRepeat()) held_.remove(virtualKey);
        return false;
    }
    // The override is let through untouched; dispatch happens on the key press itself.
    if (type == QEvent::ShortcutOverride) return false;
    // The key is recorded before the text-input test, so a key pressed in a text field still
    // counts as held for playback.
    if (virtualKey) held_.insert(virtualKey);
    if (!virtualKey || isTextInput(watched)) return false;
    // While some widget has focus, only the delivery to that widget dispatches. With no focus
    // widget, any widget delivery can.
    if (QApplication::focusWidget() && watched != QApplication::focusWidget()) return false;
    // The dispatch function gets the key and the Shift/Ctrl/Alt bits separately. Returning true
    // consumes the event, so the focused widget never sees it.
    return dispatch_(virtualKey, TShortCut(shortcut & ModifierMask));
}

} // namespace velto
