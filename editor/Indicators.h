#pragma once
// The editor control's indicator numbers, handed out in one place so that no two users
// share one. The control has 32 indicators for its users (0-31; 32-35 belong to input
// methods). The numbers 0-7, meant for a lexer, go to the highlighter bridge, which is
// this editor's lexer, together with the numbers after them that it needs.
//
//   0-23   the highlighter bridge: frame and strike-out of token kinds 0-11
//   24     the marked word (EcToggleMarkupWord)
//   25     find matches
//   26-31  free

namespace indicators {

// Token kinds that can carry a frame or strike-out indicator.
inline constexpr int kDecoratedKinds = 12;
constexpr int frame(int kind) {
    return 2 * kind;
}
constexpr int strikeOut(int kind) {
    return 2 * kind + 1;
}

inline constexpr int kMarkupWord = strikeOut(kDecoratedKinds - 1) + 1;
inline constexpr int kFindMatch = kMarkupWord + 1;
inline constexpr int kFirstFree = kFindMatch + 1;
inline constexpr int kLast = 31;

static_assert(kFirstFree <= kLast, "every indicator must have a number of its own");

} // namespace indicators
