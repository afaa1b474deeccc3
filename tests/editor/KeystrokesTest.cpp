// Every key binding: its stored shortcut value, the key press it stands for, and that
// this key press reaches the command (shown by one effect of the command).

#include "editor/Keystrokes.h"
#include "EditorFixture.h"
#include "editor/EditorCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <functional>
#include <map>
#include <sstream>

namespace {

// A key written as "Ctrl+Shift+Alt+Name"; "#43" is a key code no key produces.
struct KeyPress {
    // Stays 0 for a key that no keyboard sends; the tests skip the press of such a row, but its
    // stored value is still compared.
    int key = 0;
    Qt::KeyboardModifiers mods;
};

// Strips the modifier prefixes, collecting their flags, then reads what is left as one character
// or a name: "Ctrl+Shift+PgDn" becomes Qt::Key_PageDown with two flags. "#43" is neither, so its
// key stays 0.
KeyPress parseKey(std::string written) {
    static const std::map<std::string, int> names = {
        {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},      {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"PgUp", Qt::Key_PageUp},    {"PgDn", Qt::Key_PageDown},
        {"Home", Qt::Key_Home},   {"End", Qt::Key_End},        {"Ins", Qt::Key_Insert},
        {"Del", Qt::Key_Delete},  {"Bksp", Qt::Key_Backspace}, {"Enter", Qt::Key_Return},
        {"Tab", Qt::Key_Tab},
    };
    KeyPress press;
    for (auto [prefix, mod] :
         {std::pair{"Ctrl+", Qt::ControlModifier}, std::pair{"Shift+", Qt::ShiftModifier},
          std::pair{"Alt+", Qt::AltModifier}}) {
        for (std::size_t at; (at = written.find(prefix)) != std::string::npos;) {
            written.erase(at, std::string(prefix).size());
            press.mods |= mod;
        }
    }
    // Letters must be written in upper case: "A" is 65, the same as Qt::Key_A, but "a" is 97.
    if (written.size() == 1)
        press.key = written[0]; // letters and digits: Qt's codes are the characters
    else if (names.count(written))
        press.key = names.at(written);
    return press; // key 0: not producible
}

using Check = std::function<void(TSynEdit&, std::ostream& why, bool& ok)>;

// One row of the table: load `before`, run `prepare`, press `keys`, then compare the state with
// `after`, run `check`, or both. The rows are aggregates, so the field order is part of the
// table's notation.
struct Binding {
    const char* command;
    const char* keys;
    // The key code plus 8192 for Shift, 16384 for Ctrl and 32768 for Alt: Ctrl+Shift+Left is 37 +
    // 8192 + 16384 = 24613.
    int value;
    const char* before; // state notation of EditorFixture.h
    const char* after;  // nullptr: `check` decides
    std::function<void(TSynEdit&)> prepare = {};
    // Reports failure by setting `ok` to false and explains it in `why`. It leaves `ok` alone on
    // success, so the caller must pass it in as true.
    Check check = {};
};

// 100 numbered lines for the page moves.
std::string manyLines() {
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

long firstVisible(TSynEdit& e) {
    return e.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
}
// Depends on the font and the window height, so the page moves below compute their targets from it
// instead of naming lines.
long onScreen(TSynEdit& e) {
    return e.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
}
bool hasSelection(TSynEdit& e) {
    return e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY) == 0;
}
bool rectangular(TSynEdit& e) {
    return e.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE) != 0;
}

void scrollTo(TSynEdit& e, long line) {
    e.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
}
void caretTo(TSynEdit& e, long line) {
    e.SendScintilla(
        QsciScintillaBase::SCI_GOTOPOS,
        e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

// Needs `ok` and `why` in scope. It notes the text of a failed condition and goes on, so that the
// caller can report the row by name; the do-while makes it a single statement before a semicolon.
#define EXPECT_THAT_(cond)                                                                         \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ok = false;                                                                            \
            why << #cond;                                                                          \
        }                                                                                          \
    } while (0)

// Builds the check of a page move: `pred` judges the caret's line, counted from 1. `selection`
// says whether text must be selected, but is ignored when `column` is set, since the conditional
// operator binds weaker than `==`.
Check caretLine(std::function<bool(TSynEdit&, int)> pred, bool selection, bool column = false) {
    return [=](TSynEdit& e, std::ostream& why, bool& ok) {
        why << "caret line " << e.CaretY() << ", first visible " << firstVisible(e)
            << ", on screen " << onScreen(e) << ": ";
        EXPECT_THAT_(pred(e, e.CaretY()));
        // A column block as tall as the move but no wider is empty on every line.
        EXPECT_THAT_(column ? rectangular(e) : hasSelection(e) == selection);
    };
}

// Only the pointer is copied into the check, so `text` must live as long as the table, as a string
// literal does.
Check clipboardIs(const char* text) {
    return [=](TSynEdit&, std::ostream& why, bool& ok) {
        why << "clipboard \"" << QApplication::clipboard()->text().toStdString() << "\": ";
        EXPECT_THAT_(QApplication::clipboard()->text() == QString::fromUtf8(text));
    };
}

Check modeIs(SelectionKind mode) {
    return
        [=](TSynEdit& e, std::ostream& why, bool& ok) { EXPECT_THAT_(e.SelectionMode() == mode); };
}

void scrolled20(TSynEdit& e) {
    scrollTo(e, 20);
    caretTo(e, 30);
}

template <int N> Binding gotoMarker(const char* keys, int value) {
    return {"",
            keys,
            value,
            "|ab\ncd\nef",
            "ab\nc|d\nef",
            [](TSynEdit& e) { e.SetBookMark(N, {2, 2}); }};
}

// Setting a bookmark changes neither text nor caret, so the effect is read from GetBookMark.
template <int N> Binding setMarker(const char* keys, int value) {
    return {
        "", keys, value, "ab\nc|d", "ab\nc|d", {}, [](TSynEdit& e, std::ostream& why, bool& ok) {
            TextPoint at{0, 0};
            // The inner parentheses keep the comma in the braces from splitting the macro's
            // argument.
            EXPECT_THAT_(e.GetBookMark(N, at) && at == (TextPoint{2, 2}));
        }};
}

// Text and caret must come through a fold key unchanged. For "#43" no press is sent, so just its
// table entry is compared.
Binding fold(const char* command, const char* keys, int value) {
    return {command, keys, value, "a|b\ncd", "a|b\ncd"};
}

// Must stand before kBindings, which keeps pointers into it: namespace-scope objects of one file
// are initialised in the order they are written.
const std::string kPages = manyLines();

// clang-format off
const Binding kBindings[] = {
    {"ecUp", "Up", 38, "ab\nc|d", "a|b\ncd"},
    {"ecSelUp", "Shift+Up", 8230, "ab\nc|d", "a|b\nc^d"},
    {"ecScrollUp", "Ctrl+Up", 16422, kPages.c_str(), nullptr, scrolled20,
     [](TSynEdit& e, std::ostream& why, bool& ok) { why << firstVisible(e); EXPECT_THAT_(firstVisible(e) == 19); }},
    {"ecDown", "Down", 40, "a|b\ncd", "ab\nc|d"},
    {"ecSelDown", "Shift+Down", 8232, "a|b\ncd", "a^b\nc|d"},
    {"ecScrollDown", "Ctrl+Down", 16424, kPages.c_str(), nullptr, scrolled20,
     [](TSynEdit& e, std::ostream& why, bool& ok) { why << firstVisible(e); EXPECT_THAT_(firstVisible(e) == 21); }},
    {"ecLeft", "Left", 37, "ab|c", "a|bc"},
    {"ecSelLeft", "Shift+Left", 8229, "ab|c", "a|b^c"},
    {"ecWordLeft", "Ctrl+Left", 16421, "ab cd|", "ab |cd"},
    {"ecSelWordLeft", "Ctrl+Shift+Left", 24613, "ab cd|", "ab |cd^"},
    {"ecRight", "Right", 39, "a|bc", "ab|c"},
    {"ecSelRight", "Shift+Right", 8231, "a|bc", "a^b|c"},
    {"ecWordRight", "Ctrl+Right", 16423, "|ab cd", "ab |cd"},
    {"ecSelWordRight", "Ctrl+Shift+Right", 24615, "|ab cd", "^ab |cd"},
    {"ecPageDown", "PgDn", 34, kPages.c_str(), nullptr, {},
     caretLine([](TSynEdit& e, int y) { return y == onScreen(e); }, false)},
    {"ecSelPageDown", "Shift+PgDn", 8226, kPages.c_str(), nullptr, {},
     caretLine([](TSynEdit& e, int y) { return y == onScreen(e); }, true)},
    {"ecPageBottom", "Ctrl+PgDn", 16418, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 20 + onScreen(e); }, false)},
    {"ecSelPageBottom", "Ctrl+Shift+PgDn", 24610, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 20 + onScreen(e); }, true)},
    {"ecPageUp", "PgUp", 33, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 32 - onScreen(e); }, false)},
    {"ecSelPageUp", "Shift+PgUp", 8225, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 32 - onScreen(e); }, true)},
    {"ecPageTop", "Ctrl+PgUp", 16417, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit&, int y) { return y == 21; }, false)},
    {"ecSelPageTop", "Ctrl+Shift+PgUp", 24609, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit&, int y) { return y == 21; }, true)},
    {"ecLineStart", "Home", 36, "ab|c", "|abc"},
    {"ecSelLineStart", "Shift+Home", 8228, "ab|c", "|ab^c"},
    {"ecEditorTop", "Ctrl+Home", 16420, "ab\ncd|", "|ab\ncd"},
    {"ecSelEditorTop", "Ctrl+Shift+Home", 24612, "ab\ncd|", "|ab\ncd^"},
    {"ecLineEnd", "End", 35, "a|bc\nd", "abc|\nd"},
    {"ecSelLineEnd", "Shift+End", 8227, "a|bc", "a^bc|"},
    {"ecEditorBottom", "Ctrl+End", 16419, "|ab\ncd", "ab\ncd|"},
    {"ecSelEditorBottom", "Ctrl+Shift+End", 24611, "|ab\ncd", "^ab\ncd|"},
    {"ecToggleMode", "Ins", 45, "a|bc", nullptr, {}, [](TSynEdit& e, std::ostream& why, bool& ok) {
        EXPECT_THAT_(!e.InsertMode());
        EXPECT_THAT_(e.SendScintilla(QsciScintillaBase::SCI_GETCARETSTYLE) == QsciScintillaBase::CARETSTYLE_BLOCK);
        // In overwrite mode X replaces "b" rather than pushing it along, so "abc" becomes "aXc".
        QTest::keyClicks(&e, "X");
        why << " text " << e.Text();
        EXPECT_THAT_(e.Text() == "aXc\n");
        // One editor serves every row, so overwrite mode has to be switched off again.
        e.SetInsertMode(true);
    }},
    {"ecCopy", "Ctrl+Ins", 16429, "^ab|c", "^ab|c", {}, clipboardIs("ab")},
    {"ecPaste", "Shift+Ins", 8237, "a|b", "aXY|b"},
    {"ecDeleteChar", "Del", 46, "a|bc", "a|c"},
    {"ecCut", "Shift+Del", 8238, "^ab|c", "|c", {}, clipboardIs("ab")},
    {"ecDeleteLastChar", "Bksp", 8, "ab|c", "a|c"},
    {"ecDeleteLastChar", "Shift+Bksp", 8200, "ab|c", "a|c"},
    {"ecDeleteLastWord", "Ctrl+Bksp", 16392, "ab cd|", "ab |"},
    {"ecUndo", "Alt+Bksp", 32776, "ab|", "ab|", [](TSynEdit& e) { e.InsertAtCaret("x"); }},
    {"ecRedo", "Shift+Alt+Bksp", 40968, "ab|", "abx|", [](TSynEdit& e) { e.InsertAtCaret("x"); e.Undo(); }},
    {"ecLineBreak", "Enter", 13, "  ab|cd", "  ab\n  |cd"},
    {"ecSelectAll", "Ctrl+A", 16449, "a|b\ncd", "^ab\ncd|"},
    {"ecCopy", "Ctrl+C", 16451, "^ab|c", "^ab|c", {}, clipboardIs("ab")},
    {"ecBlockIndent", "Ctrl+Shift+I", 24649, "a|b\ncd", "  a|b\ncd"},
    {"ecLineBreak", "Ctrl+M", 16461, "ab|cd", "ab\n|cd"},
    {"ecInsertLine", "Ctrl+N", 16462, "ab|cd", "ab|\ncd"},
    {"ecDeleteWord", "Ctrl+T", 16468, "|ab cd", "|cd"},
    {"ecBlockUnindent", "Ctrl+Shift+U", 24661, "    a|b", "  a|b"},
    {"ecPaste", "Ctrl+V", 16470, "^a|b", "XY|b"},
    {"ecCut", "Ctrl+X", 16472, "a^b|c", "a|c", {}, clipboardIs("b")},
    {"ecDeleteLine", "Ctrl+Y", 16473, "ab\nc|d\nef", "ab\n|ef"},
    {"ecDeleteEOL", "Ctrl+Shift+Y", 24665, "a|bc\nd", "a|\nd"},
    {"ecUndo", "Ctrl+Z", 16474, "ab|", "ab|", [](TSynEdit& e) { e.InsertAtCaret("x"); }},
    {"ecRedo", "Ctrl+Shift+Z", 24666, "ab|", "abx|", [](TSynEdit& e) { e.InsertAtCaret("x"); e.Undo(); }},
    gotoMarker<0>("Ctrl+0", 16432), gotoMarker<1>("Ctrl+1", 16433), gotoMarker<2>("Ctrl+2", 16434),
    gotoMarker<3>("Ctrl+3", 16435), gotoMarker<4>("Ctrl+4", 16436), gotoMarker<5>("Ctrl+5", 16437),
    gotoMarker<6>("Ctrl+6", 16438), gotoMarker<7>("Ctrl+7", 16439), gotoMarker<8>("Ctrl+8", 16440),
    gotoMarker<9>("Ctrl+9", 16441),
    setMarker<0>("Ctrl+Shift+0", 24624), setMarker<1>("Ctrl+Shift+1", 24625),
    setMarker<2>("Ctrl+Shift+2", 24626), setMarker<3>("Ctrl+Shift+3", 24627),
    setMarker<4>("Ctrl+Shift+4", 24628), setMarker<5>("Ctrl+Shift+5", 24629),
    setMarker<6>("Ctrl+Shift+6", 24630), setMarker<7>("Ctrl+Shift+7", 24631),
    setMarker<8>("Ctrl+Shift+8", 24632), setMarker<9>("Ctrl+Shift+9", 24633),
    fold("EcFoldLevel1", "Shift+Alt+1", 41009), fold("EcFoldLevel2", "Shift+Alt+2", 41010),
    fold("EcFoldLevel3", "Shift+Alt+3", 41011), fold("EcFoldLevel4", "Shift+Alt+4", 41012),
    fold("EcFoldLevel5", "Shift+Alt+5", 41013), fold("EcFoldLevel6", "Shift+Alt+6", 41014),
    fold("EcFoldLevel7", "Shift+Alt+7", 41015), fold("EcFoldLevel8", "Shift+Alt+8", 41016),
    fold("EcFoldLevel9", "Shift+Alt+9", 41017), fold("EcFoldLevel0", "Shift+Alt+0", 41008),
    fold("EcFoldCurrent", "Shift+Alt+Ins", 41005), fold("EcUnFoldCurrent", "#43", 41003),
    {"EcToggleMarkupWord", "Alt+M", 32845, "fo|o bar foo", "fo|o bar foo", {},
     [](TSynEdit& e, std::ostream& why, bool& ok) {
        auto marked = [&](long p) { return e.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                                            editorcommands::kMarkupIndicator, p) != 0; };
        // Byte positions in "foo bar foo": 0 and 2 are the ends of the first word, 4 starts "bar",
        // 8 and 10 are the ends of the last word. Both occurrences of the word at the caret must
        // be marked, and "bar" must not.
        EXPECT_THAT_(marked(0) && marked(2) && !marked(4) && marked(8) && marked(10));
    }},
    {"ecNormalSelect", "Ctrl+Shift+N", 24654, "a|b", "a|b",
     [](TSynEdit& e) { e.SetSelectionMode(SelectionKind::Column); }, modeIs(SelectionKind::Normal)},
    {"ecColumnSelect", "Ctrl+Shift+C", 24643, "a|b", "a|b", {}, modeIs(SelectionKind::Column)},
    {"ecLineSelect", "Ctrl+Shift+L", 24652, "a|b", "a|b", {}, modeIs(SelectionKind::Line)},
    {"ecTab", "Tab", 9, "|ab", "        |ab"},
    {"ecShiftTab", "Shift+Tab", 8201, "        |ab", "|ab"},
    {"ecMatchBracket", "Ctrl+Shift+B", 24642, "|(a)", "(a|)"},
    {"ecColSelUp", "Shift+Alt+Up", 40998, "ab\nc|d", "#a|b\nc^d"},
    {"ecColSelDown", "Shift+Alt+Down", 41000, "a|b\ncd", "#a^b\nc|d"},
    {"ecColSelLeft", "Shift+Alt+Left", 40997, "ab|c", "#a|b^c"},
    {"ecColSelRight", "Shift+Alt+Right", 40999, "a|bc", "#a^b|c"},
    {"ecColSelPageDown", "Shift+Alt+PgDn", 40994, kPages.c_str(), nullptr, {},
     caretLine([](TSynEdit& e, int y) { return y == onScreen(e); }, true, true)},
    {"ecColSelPageBottom", "Ctrl+Shift+Alt+PgDn", 57378, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 20 + onScreen(e); }, true, true)},
    {"ecColSelPageUp", "Shift+Alt+PgUp", 40993, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit& e, int y) { return y == 32 - onScreen(e); }, true, true)},
    {"ecColSelPageTop", "Ctrl+Shift+Alt+PgUp", 57377, kPages.c_str(), nullptr, scrolled20,
     caretLine([](TSynEdit&, int y) { return y == 21; }, true, true)},
    {"ecColSelLineStart", "Shift+Alt+Home", 40996, "ab|c", "#|ab^c"},
    {"ecColSelLineEnd", "Shift+Alt+End", 40995, "a|bc", "#a^bc|"},
    {"ecColSelEditorTop", "Ctrl+Shift+Alt+Home", 57380, "ab\ncd|", "#|ab\ncd^"},
    {"ecColSelEditorBottom", "Ctrl+Shift+Alt+End", 57379, "|ab\ncd", "#^ab\ncd|"},
};
// clang-format on

const char* nameOf(const Binding& b, std::size_t index) {
    // Static, because the caller gets a pointer into a string; one slot per row keeps a later call
    // for another row from changing it. The array must be as long as the table, now 105 rows.
    static std::string names[105];
    if (*b.command)
        return b.command;
    // Bookmark rows are built by templates; their names follow from the position.
    int n = static_cast<int>(index) - 54;
    // The 54 is the index of gotoMarker<0>, followed by the other nine and the ten setMarker rows:
    // index 54 gives ecGotoMarker0, and 67 gives n = 13, so ecSetMarker3. A row added above them
    // shifts that start.
    names[index] = (n < 10 ? "ecGotoMarker" : "ecSetMarker") + std::to_string(n % 10);
    return names[index].c_str();
}

} // namespace

TEST(Keystrokes, TableHoldsEveryBindingWithItsShortcutValue) {
    // Asserted, since the loop uses one index for both tables; their entries must also stand in
    // the same order.
    ASSERT_EQ(Keystrokes().size(), std::size(kBindings));
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
        const Binding& b = kBindings[i];
        const KeyStroke& stroke = Keystrokes()[i];
        EXPECT_EQ(commandName(stroke.command), nameOf(b, i)) << "entry " << i + 1;
        EXPECT_EQ(stroke.shortCut, b.value) << "entry " << i + 1 << " " << nameOf(b, i);
        EXPECT_EQ(findKeystroke(b.value), &stroke) << "no shortcut is bound twice: " << b.keys;

        KeyPress press = parseKey(b.keys);
        if (press.key == 0)
            continue; // key code 43: no key of a usual keyboard produces it
        // The reverse way: a key event must be turned into the stored value, as Ctrl+A into 65 +
        // 16384 = 16449. The event carries no native key code, so digits must come from the Qt
        // key.
        QKeyEvent event(QEvent::KeyPress, press.key, press.mods);
        EXPECT_EQ(shortCutOf(event), b.value) << b.keys;
    }
}

TEST(Keystrokes, KeysOutsideTheTableHaveNoBinding) {
    struct {
        int key;
        Qt::KeyboardModifiers mods;
    } unbound[] = {{Qt::Key_O, Qt::ControlModifier},
                   {Qt::Key_S, Qt::ControlModifier},
                   {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                   {Qt::Key_F, Qt::ControlModifier},
                   {Qt::Key_H, Qt::ControlModifier},
                   {Qt::Key_Slash, Qt::ControlModifier},
                   {Qt::Key_F4, Qt::AltModifier},
                   {Qt::Key_Plus, Qt::ShiftModifier | Qt::AltModifier},
                   {Qt::Key_Space, Qt::ControlModifier}};
    // Ctrl+O, for one, has the value 79 + 16384 = 16463, which lies between the bound Ctrl+N and
    // Ctrl+T but has no entry, so the search must give null.
    for (const auto& u : unbound) {
        QKeyEvent event(QEvent::KeyPress, u.key, u.mods);
        EXPECT_EQ(findKeystroke(shortCutOf(event)), nullptr)
            << "key " << u.key << " mods " << u.mods;
    }
    // Shift+Tab arrives as Backtab.
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    // 8201 is Tab's 9 plus 8192 for Shift, the value stored for ecShiftTab, so Backtab has to be
    // read as Tab.
    EXPECT_EQ(shortCutOf(backtab), 8201);
}

TEST(Keystrokes, DigitComesFromTheKeyOnEveryLayout) {
    // X11 names the symbol the layout puts on a digit key with Shift held (or without, on
    // layouts whose digit row types symbols); the key code (10 for "1" ... 19 for "0")
    // names the key.
    constexpr auto CS = Qt::ControlModifier | Qt::ShiftModifier;
    // A key code from 10 to 19 overrules the symbol: for Ctrl+Shift+6 on "de", Qt names "&", but
    // code 15 means 6, so the value is 54 + 8192 + 16384 = 24630. Code 24 lies outside that range,
    // so there the Qt key counts: Q gives 81 + 24576 = 24657.
    struct {
        const char* layout;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keyCode;
        int value;
    } cases[] = {
        {"us Ctrl+Shift+1", Qt::Key_Exclam, CS, 10, 24625},
        {"us Ctrl+Shift+6", Qt::Key_AsciiCircum, CS, 15, 24630},
        {"de Ctrl+Shift+6", Qt::Key_Ampersand, CS, 15, 24630},
        {"de Ctrl+Shift+3", Qt::Key_section, CS, 12, 24627},
        {"de Ctrl+Shift+0", Qt::Key_Equal, CS, 19, 24624},
        {"fr Ctrl+1", Qt::Key_Ampersand, Qt::ControlModifier, 10, 16433},
        {"fr Shift+Alt+9", Qt::Key_9, Qt::ShiftModifier | Qt::AltModifier, 18, 41017},
        {"de Ctrl+Shift+Q, not a digit", Qt::Key_Q, CS, 24, 24657},
    };
    for (const auto& c : cases) {
        // The last three arguments are the native scan code, virtual key and modifiers; the digit
        // has to be found from the first alone.
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.keyCode, 0, 0);
        EXPECT_EQ(shortCutOf(event), c.value) << c.layout;
    }
}

class KeystrokeEffect : public EditorTest {};

// The rows share one editor, so each must set its starting state itself. Rows whose key cannot be
// pressed are passed over.
TEST_F(KeystrokeEffect, EachKeyReachesItsCommand) {
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
        const Binding& b = kBindings[i];
        KeyPress press = parseKey(b.keys);
        if (press.key == 0)
            continue;
        // Set anew for each row, since copy and cut overwrite it. The paste rows expect "XY", and
        // a copy that did nothing would leave "XY" behind and fail clipboardIs.
        QApplication::clipboard()->setText("XY");
        load(b.before);
        if (b.prepare)
            b.prepare(edit);
        key(press.key, press.mods);
        std::string name = nameOf(b, i);
        // The state is read before the check runs, because a check may change the editor, as the
        // one for Ins does by typing.
        if (b.after) {
            EXPECT_EQ(state(), b.after) << name << " (" << b.keys << ") on \"" << b.before << "\"";
        }
        if (b.check) {
            std::ostringstream why;
            bool ok = true;
            b.check(edit, why, ok);
            EXPECT_TRUE(ok) << name << " (" << b.keys << "): " << why.str();
        }
        // The mode rows can leave column or line selection switched on, which could change what
        // the next row's key does.
        edit.SetSelectionMode(SelectionKind::Normal);
    }
}
