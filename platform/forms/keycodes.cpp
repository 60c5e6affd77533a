/*
 * Converts key numbers between Qt and the virtual-key set, and packs a virtual key with its
 * modifiers into a 16-bit short-cut value and back. Both directions try the digits and letters
 * first, then the F keys by offset, then the kKeys table. A result of 0 stands for no key, and the
 * key sequence functions pass it on as 0 or as an empty sequence.
 */
#include "platform/forms/keycodes.h"

#include <array>
#include <utility>

namespace {

// Keys whose numbers differ between the two sets.
constexpr std::array<std::pair<int, int>, 23> kKeys{{
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},           {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},       {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},     {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},         {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Slash, VK_DIVIDE},
}};

} // namespace

int VirtualKeyFromQt(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    // F keys are consecutive in both sets, so the offset carries over: Qt::Key_F3 is 2 past F1 and
    // gives 0x70 + 2 = 0x72.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    for (const auto& [qt, vk] : kKeys)
        if (qt == qtKey)
            return vk;
    return 0;
}

int QtKeyFromVirtualKey(int virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return Qt::Key_F1 + (virtualKey - VK_F1);
    // The first match wins, so VK_RETURN comes back as Qt::Key_Return, which the table lists
    // before Qt::Key_Enter; swapping the two would change the result.
    for (const auto& [qt, vk] : kKeys)
        if (vk == virtualKey)
            return qt;
    return 0;
}

TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers modifiers) {
    // The key takes the low byte and the modifier bits lie above it: VK_F3 with Shift gives 0x72 |
    // 0x2000 = 0x2072.
    TShortCut result = TShortCut(virtualKey & 0xFF);
    if (modifiers & Qt::ShiftModifier)
        result |= scShift;
    if (modifiers & Qt::ControlModifier)
        result |= scCtrl;
    if (modifiers & Qt::AltModifier)
        result |= scAlt;
    return result;
}

TShortCut ShortCutFromKeySequence(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination first = sequence[0];
    const int virtualKey = VirtualKeyFromQt(first.key());
    return virtualKey == 0 ? 0 : ShortCut(virtualKey, first.keyboardModifiers());
}

QKeySequence KeySequenceFromShortCut(TShortCut shortCut) {
    const int qtKey = QtKeyFromVirtualKey(shortCut & 0xFF);
    if (qtKey == 0)
        return QKeySequence();
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey)));
}
