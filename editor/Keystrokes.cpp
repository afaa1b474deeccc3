#include "Keystrokes.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

using enum TSynEditorCommand;

constexpr int S = kShiftValue;
constexpr int C = kCtrlValue;
constexpr int A = kAltValue;

// Virtual key codes of the keys the bindings use.
enum Vk : int {
    VkBack = 8,
    VkTab = 9,
    VkReturn = 13,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkInsert = 45,
    VkDelete = 46,
};

constexpr int digit(int d) {
    return '0' + d;
}
constexpr int letter(char l) {
    return l;
}

// clang-format off
constexpr std::array<TSynEditKeyStroke, 105> kKeystrokes{{
    {ecUp, VkUp}, {ecSelUp, S + VkUp}, {ecScrollUp, C + VkUp},
    {ecDown, VkDown}, {ecSelDown, S + VkDown}, {ecScrollDown, C + VkDown},
    {ecLeft, VkLeft}, {ecSelLeft, S + VkLeft}, {ecWordLeft, C + VkLeft},
    {ecSelWordLeft, C + S + VkLeft},
    {ecRight, VkRight}, {ecSelRight, S + VkRight}, {ecWordRight, C + VkRight},
    {ecSelWordRight, C + S + VkRight},
    {ecPageDown, VkNext}, {ecSelPageDown, S + VkNext}, {ecPageBottom, C + VkNext},
    {ecSelPageBottom, C + S + VkNext},
    {ecPageUp, VkPrior}, {ecSelPageUp, S + VkPrior}, {ecPageTop, C + VkPrior},
    {ecSelPageTop, C + S + VkPrior},
    {ecLineStart, VkHome}, {ecSelLineStart, S + VkHome}, {ecEditorTop, C + VkHome},
    {ecSelEditorTop, C + S + VkHome},
    {ecLineEnd, VkEnd}, {ecSelLineEnd, S + VkEnd}, {ecEditorBottom, C + VkEnd},
    {ecSelEditorBottom, C + S + VkEnd},
    {ecToggleMode, VkInsert}, {ecCopy, C + VkInsert}, {ecPaste, S + VkInsert},
    {ecDeleteChar, VkDelete}, {ecCut, S + VkDelete},
    {ecDeleteLastChar, VkBack}, {ecDeleteLastChar, S + VkBack}, {ecDeleteLastWord, C + VkBack},
    {ecUndo, A + VkBack}, {ecRedo, S + A + VkBack},
    {ecLineBreak, VkReturn}, {ecSelectAll, C + letter('A')}, {ecCopy, C + letter('C')},
    {ecBlockIndent, C + S + letter('I')}, {ecLineBreak, C + letter('M')},
    {ecInsertLine, C + letter('N')}, {ecDeleteWord, C + letter('T')},
    {ecBlockUnindent, C + S + letter('U')}, {ecPaste, C + letter('V')}, {ecCut, C + letter('X')},
    {ecDeleteLine, C + letter('Y')}, {ecDeleteEOL, C + S + letter('Y')},
    {ecUndo, C + letter('Z')}, {ecRedo, C + S + letter('Z')},
    {ecGotoMarker0, C + digit(0)}, {ecGotoMarker1, C + digit(1)}, {ecGotoMarker2, C + digit(2)},
    {ecGotoMarker3, C + digit(3)}, {ecGotoMarker4, C + digit(4)}, {ecGotoMarker5, C + digit(5)},
    {ecGotoMarker6, C + digit(6)}, {ecGotoMarker7, C + digit(7)}, {ecGotoMarker8, C + digit(8)},
    {ecGotoMarker9, C + digit(9)},
    {ecSetMarker0, C + S + digit(0)}, {ecSetMarker1, C + S + digit(1)},
    {ecSetMarker2, C + S + digit(2)}, {ecSetMarker3, C + S + digit(3)},
    {ecSetMarker4, C + S + digit(4)}, {ecSetMarker5, C + S + digit(5)},
    {ecSetMarker6, C + S + digit(6)}, {ecSetMarker7, C + S + digit(7)},
    {ecSetMarker8, C + S + digit(8)}, {ecSetMarker9, C + S + digit(9)},
    {EcFoldLevel1, S + A + digit(1)}, {EcFoldLevel2, S + A + digit(2)},
    {EcFoldLevel3, S + A + digit(3)}, {EcFoldLevel4, S + A + digit(4)},
    {EcFoldLevel5, S + A + digit(5)}, {EcFoldLevel6, S + A + digit(6)},
    {EcFoldLevel7, S + A + digit(7)}, {EcFoldLevel8, S + A + digit(8)},
    {EcFoldLevel9, S + A + digit(9)}, {EcFoldLevel0, S + A + digit(0)},
    {EcFoldCurrent, S + A + VkInsert},
    {EcUnFoldCurrent, S + A + 43}, // a key code no key of a usual keyboard produces
    {EcToggleMarkupWord, A + letter('M')},
    {ecNormalSelect, C + S + letter('N')}, {ecColumnSelect, C + S + letter('C')},
    {ecLineSelect, C + S + letter('L')},
    {ecTab, VkTab}, {ecShiftTab, S + VkTab}, {ecMatchBracket, C + S + letter('B')},
    {ecColSelUp, S + A + VkUp}, {ecColSelDown, S + A + VkDown},
    {ecColSelLeft, S + A + VkLeft}, {ecColSelRight, S + A + VkRight},
    {ecColSelPageDown, S + A + VkNext}, {ecColSelPageBottom, C + S + A + VkNext},
    {ecColSelPageUp, S + A + VkPrior}, {ecColSelPageTop, C + S + A + VkPrior},
    {ecColSelLineStart, S + A + VkHome}, {ecColSelLineEnd, S + A + VkEnd},
    {ecColSelEditorTop, C + S + A + VkHome}, {ecColSelEditorBottom, C + S + A + VkEnd},
}};

constexpr std::array<std::string_view, static_cast<std::size_t>(Count)> kNames{
    "ecUp", "ecSelUp", "ecScrollUp", "ecDown", "ecSelDown", "ecScrollDown",
    "ecLeft", "ecSelLeft", "ecWordLeft", "ecSelWordLeft", "ecRight", "ecSelRight", "ecWordRight",
    "ecSelWordRight",
    "ecPageDown", "ecSelPageDown", "ecPageBottom", "ecSelPageBottom",
    "ecPageUp", "ecSelPageUp", "ecPageTop", "ecSelPageTop",
    "ecLineStart", "ecSelLineStart", "ecEditorTop", "ecSelEditorTop",
    "ecLineEnd", "ecSelLineEnd", "ecEditorBottom", "ecSelEditorBottom",
    "ecToggleMode", "ecCopy", "ecPaste", "ecDeleteChar", "ecCut", "ecDeleteLastChar",
    "ecDeleteLastWord", "ecUndo", "ecRedo", "ecLineBreak", "ecSelectAll", "ecBlockIndent",
    "ecInsertLine", "ecDeleteWord", "ecBlockUnindent", "ecDeleteLine", "ecDeleteEOL",
    "ecGotoMarker0", "ecGotoMarker1", "ecGotoMarker2", "ecGotoMarker3", "ecGotoMarker4",
    "ecGotoMarker5", "ecGotoMarker6", "ecGotoMarker7", "ecGotoMarker8", "ecGotoMarker9",
    "ecSetMarker0", "ecSetMarker1", "ecSetMarker2", "ecSetMarker3", "ecSetMarker4",
    "ecSetMarker5", "ecSetMarker6", "ecSetMarker7", "ecSetMarker8", "ecSetMarker9",
    "EcFoldLevel0", "EcFoldLevel1", "EcFoldLevel2", "EcFoldLevel3", "EcFoldLevel4",
    "EcFoldLevel5", "EcFoldLevel6", "EcFoldLevel7", "EcFoldLevel8", "EcFoldLevel9",
    "EcFoldCurrent", "EcUnFoldCurrent", "EcToggleMarkupWord",
    "ecNormalSelect", "ecColumnSelect", "ecLineSelect", "ecTab", "ecShiftTab", "ecMatchBracket",
    "ecColSelUp", "ecColSelDown", "ecColSelLeft", "ecColSelRight", "ecColSelPageDown",
    "ecColSelPageBottom", "ecColSelPageUp", "ecColSelPageTop", "ecColSelLineStart",
    "ecColSelLineEnd", "ecColSelEditorTop", "ecColSelEditorBottom",
};
// clang-format on

// Qt key -> virtual key code, for the keys that are not letters or digits.
constexpr std::pair<int, int> kSpecialKeys[] = {
    {Qt::Key_Backspace, VkBack}, {Qt::Key_Tab, VkTab},       {Qt::Key_Backtab, VkTab},
    {Qt::Key_Return, VkReturn},  {Qt::Key_Enter, VkReturn},  {Qt::Key_PageUp, VkPrior},
    {Qt::Key_PageDown, VkNext},  {Qt::Key_End, VkEnd},       {Qt::Key_Home, VkHome},
    {Qt::Key_Left, VkLeft},      {Qt::Key_Up, VkUp},         {Qt::Key_Right, VkRight},
    {Qt::Key_Down, VkDown},      {Qt::Key_Insert, VkInsert}, {Qt::Key_Delete, VkDelete},
};

// With Shift held, X11 reports the shifted symbol of a digit key (US layout) instead of
// the digit; the binding names the key, so map the symbol back.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

int keyCodeOf(int key, bool shift) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // Qt's letter codes are the virtual key codes
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (shift && key < 128) {
        auto at = kShiftedDigits.find(static_cast<char>(key));
        if (at != std::string_view::npos)
            return digit(static_cast<int>(at));
    }
    for (auto [qtKey, vk] : kSpecialKeys)
        if (qtKey == key)
            return vk;
    return 0;
}

} // namespace

std::span<const TSynEditKeyStroke> Keystrokes() {
    return kKeystrokes;
}

const TSynEditKeyStroke* findKeystroke(int shortCut) {
    if (shortCut == 0)
        return nullptr;
    auto it = std::find_if(kKeystrokes.begin(), kKeystrokes.end(),
                           [&](const TSynEditKeyStroke& k) { return k.shortCut == shortCut; });
    return it == kKeystrokes.end() ? nullptr : &*it;
}

int shortCutOf(const QKeyEvent& event) {
    Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::MetaModifier)
        return 0;
    bool shift = (mods & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    int code = keyCodeOf(event.key(), shift);
    if (code == 0)
        return 0;
    return code + (shift ? kShiftValue : 0) + (mods & Qt::ControlModifier ? kCtrlValue : 0) +
           (mods & Qt::AltModifier ? kAltValue : 0);
}

std::string_view commandName(TSynEditorCommand command) {
    auto i = static_cast<std::size_t>(command);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}
