#include "editor/Keystrokes.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Qt key -> virtual key code, for the keys that are not letters or digits.
constexpr std::pair<int, int> kSpecialKeys[] = {
    {Qt::Key_Backspace, VkBack}, {Qt::Key_Tab, VkTab},       {Qt::Key_Backtab, VkTab},
    {Qt::Key_Return, VkReturn},  {Qt::Key_Enter, VkReturn},  {Qt::Key_Space, VkSpace},
    {Qt::Key_PageUp, VkPrior},   {Qt::Key_PageDown, VkNext}, {Qt::Key_End, VkEnd},
    {Qt::Key_Home, VkHome},      {Qt::Key_Left, VkLeft},     {Qt::Key_Up, VkUp},
    {Qt::Key_Right, VkRight},    {Qt::Key_Down, VkDown},     {Qt::Key_Insert, VkInsert},
    {Qt::Key_Delete, VkDelete},
};

// X11 key codes of the digit row, "1" to "9" then "0". With Shift (or on layouts whose
// digit row types symbols, such as French) the key event names the symbol the layout
// gives that key, not the digit; the key code still names the key.
constexpr quint32 kDigitRowFirst = 10;
constexpr quint32 kDigitRowLast = 19;

int digitOfKeyCode(quint32 nativeScanCode) {
    if (nativeScanCode < kDigitRowFirst || nativeScanCode > kDigitRowLast)
        return 0;
    return '0' + static_cast<int>((nativeScanCode - kDigitRowFirst + 1) % 10);
}

int keyCodeOf(const QKeyEvent& event) {
    int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // Qt's letter codes are the virtual key codes
    if (int digit = digitOfKeyCode(event.nativeScanCode()))
        return digit;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    for (auto [qtKey, vk] : kSpecialKeys)
        if (qtKey == key)
            return vk;
    return 0;
}

} // namespace

const KeyStroke* findKeystroke(int shortCut) {
    if (shortCut == 0)
        return nullptr;
    auto strokes = Keystrokes();
    auto it = std::find_if(strokes.begin(), strokes.end(),
                           [&](const KeyStroke& k) { return k.shortCut == shortCut; });
    return it == strokes.end() ? nullptr : &*it;
}

int shortCutOf(const QKeyEvent& event) {
    Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::MetaModifier)
        return 0;
    bool shift = (mods & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    int code = keyCodeOf(event);
    if (code == 0)
        return 0;
    return code + (shift ? kShiftValue : 0) + (mods & Qt::ControlModifier ? kCtrlValue : 0) +
           (mods & Qt::AltModifier ? kAltValue : 0);
}
