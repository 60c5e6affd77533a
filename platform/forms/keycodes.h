#pragma once

#include <QKeySequence>

#include <cstdint>

// The virtual-key numbers that the windows compare key presses with, and the short-cut
// value (virtual key plus modifier bits) that menus and actions store.
enum : int {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F12 = 0x7B,
    VK_F24 = 0x87,
};

using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The virtual key of a Qt key (letters and digits keep their codes); 0 when it has none.
int VirtualKeyFromQt(int qtKey);
// The Qt key of a virtual key; 0 when it has none.
int QtKeyFromVirtualKey(int virtualKey);

// The short-cut of a key with its modifiers (Shift, Ctrl, Alt; others are ignored).
TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers modifiers);
// The first key of a sequence as a short-cut; 0 for an empty sequence or an unknown key.
TShortCut ShortCutFromKeySequence(const QKeySequence& sequence);
// The sequence of a short-cut; empty for 0 or a key without a Qt key.
QKeySequence KeySequenceFromShortCut(TShortCut shortCut);
