#pragma once
#include "velto/core/key_table.h"

#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;

namespace velto {

// The key table's encoding of a Qt key press: the Windows virtual-key code in
// bits 0-7 (keypad keys as their "Num" codes when Qt::KeypadModifier is set)
// plus the Shift, Ctrl and Alt bits. 0 when the key has no virtual-key code.
TShortCut ShortCutFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The Shift, Ctrl and Alt bits of Qt modifiers.
TShortCut ModifierBits(Qt::KeyboardModifiers modifiers);

// The application-wide shortcut hook. It sees every key press before the
// focused widget; `dispatch` gets the virtual key and the held modifiers and
// returns whether it handled the key (the key then goes no further). Key
// presses in text fields are left alone. It also tracks which keys are held,
// for the "held" test of playback.
class ShortcutHook : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<bool(int virtualKey, TShortCut modifiers)>;
    ShortcutHook(Dispatch dispatch, QObject* parent = nullptr);

    bool isKeyDown(int virtualKey) const { return held_.contains(virtualKey); }
    TShortCut heldModifiers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dispatch dispatch_;
    QSet<int> held_;
};

} // namespace velto
