// How the editor control stores a document (third_party/qscintilla): it keeps styles only
// as far as the text was styled, and allocates room for text without clearing it. Edits,
// undo and styling before, at and past the styled end must leave every byte the style a
// control keeping one style per byte gives it, and what is painted must be the same; room
// allocated must cost no memory until text is written into it.

#include <Qsci/qsciscintillabase.h>

#include <QImage>

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// One control, sent messages by the test.
struct Control {
    Control() {
        send(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
        widget.resize(480, 320);
        // A colour of its own for each style used, so that a wrong style shows in a paint.
        for (int style = 1; style < 8; ++style)
            send(Sci::SCI_STYLESETFORE, style, 0x202020 + style * 0x1F0B07);
    }
    long send(unsigned int message, unsigned long w = 0, long l = 0) {
        return widget.SendScintilla(message, w, l);
    }
    long send(unsigned int message, unsigned long w, const char* l) {
        return widget.SendScintilla(message, w, l);
    }
    std::string text() {
        std::string out(static_cast<std::size_t>(send(Sci::SCI_GETLENGTH)) + 1, '\0');
        send(Sci::SCI_GETTEXT, out.size(), out.data());
        out.pop_back();
        return out;
    }
    // The style of every byte, as the control reads a range of them for drawing and
    // copying (SCI_GETSTYLEDTEXT: each byte followed by its style).
    std::string styles() {
        const long length = send(Sci::SCI_GETLENGTH);
        std::string pairs(static_cast<std::size_t>(2 * length + 2), '\x7F');
        widget.SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0L, length, pairs.data());
        std::string out;
        for (long i = 0; i < length; ++i)
            out += pairs[static_cast<std::size_t>(2 * i + 1)];
        return out;
    }
    // An edit of its own in the undo history, never merged with the one before.
    template <typename... Args> void edit(Args... args) {
        send(Sci::SCI_BEGINUNDOACTION);
        send(args...);
        send(Sci::SCI_ENDUNDOACTION);
    }
    void style(long from, const std::string& styles) {
        send(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from));
        send(Sci::SCI_SETSTYLINGEX, styles.size(), styles.data());
    }
    QImage paint() { return widget.grab().toImage(); }

    QsciScintillaBase widget;
};

// What a control keeping one style per byte holds: inserted text has style 0, deleted
// text takes its styles with it, styling sets them.
struct Model {
    std::string text;
    std::string styles;
    void insert(std::size_t at, const std::string& s) {
        text.insert(at, s);
        styles.insert(at, s.size(), '\0');
    }
    void erase(std::size_t at, std::size_t n) {
        text.erase(at, n);
        styles.erase(at, n);
    }
    // One past the last byte of a style other than 0: where the control's kept styles may
    // end.
    std::size_t styledEnd() const {
        const std::size_t last = styles.find_last_not_of('\0');
        return last == std::string::npos ? 0 : last + 1;
    }
};

std::string visibleStyles(const std::string& styles) {
    std::string out;
    for (char c : styles)
        out += static_cast<char>('0' + c);
    return out;
}

// Positions near the styled end, where the control switches between kept styles and
// the default; the text's ends and anywhere else now and then.
std::size_t pickPosition(std::mt19937& random, const Model& model) {
    const std::size_t end = model.styledEnd();
    const std::size_t length = model.text.size();
    switch (random() % 6) {
    case 0:
        return 0;
    case 1:
        return length;
    case 2:
        return random() % (length + 1);
    default: {
        const long near = static_cast<long>(end) + static_cast<long>(random() % 7) - 3;
        return static_cast<std::size_t>(std::clamp(near, 0L, static_cast<long>(length)));
    }
    }
}

} // namespace

TEST(ControlStorageTest, EditsAndStylingAroundTheStyledEndKeepEveryBytesStyle) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        Control control;
        Model model;
        const std::string start = "<?php\necho 'styled';\n// and the rest\n$x = 1;\n";
        control.send(Sci::SCI_APPENDTEXT, start.size(), start.c_str());
        model.insert(0, start);
        control.send(Sci::SCI_EMPTYUNDOBUFFER);
        struct Undone {
            bool wasInsert;
            std::size_t at;
            std::string text;
        };
        std::vector<Undone> undoable, redoable;
        std::ostringstream log;
        for (int step = 0; step < 400; ++step) {
            const std::size_t at = pickPosition(random, model);
            const std::size_t left = model.text.size() - at;
            switch (random() % 8) {
            case 0:
            case 1: { // one style over a run, 0 (the default) now and then
                const std::size_t n = std::min<std::size_t>(left, random() % 12);
                const char value = static_cast<char>(random() % 3 == 0 ? 0 : 1 + random() % 7);
                control.send(Sci::SCI_STARTSTYLING, at);
                control.send(Sci::SCI_SETSTYLING, n, value);
                model.styles.replace(at, n, n, value);
                log << "style " << at << "+" << n << "=" << int(value) << "; ";
                break;
            }
            case 2: { // a style each, zeros among them
                std::string styles(std::min<std::size_t>(left, random() % 10), '\0');
                for (char& s : styles)
                    s = static_cast<char>(random() % 2 ? 0 : 1 + random() % 7);
                control.style(static_cast<long>(at), styles);
                model.styles.replace(at, styles.size(), styles);
                log << "styles " << at << "+" << styles.size() << "; ";
                break;
            }
            case 3:
            case 4: {
                const std::string text = std::string("ab\ncd\r\nef").substr(0, 1 + random() % 9);
                control.edit(Sci::SCI_INSERTTEXT, at, text.c_str());
                model.insert(at, text);
                undoable.push_back({true, at, text});
                redoable.clear();
                log << "insert " << at << "+" << text.size() << "; ";
                break;
            }
            case 5: {
                const std::size_t n = std::min<std::size_t>(left, 1 + random() % 9);
                if (n == 0)
                    break;
                const std::string gone = model.text.substr(at, n);
                control.edit(Sci::SCI_DELETERANGE, at, static_cast<long>(n));
                model.erase(at, n);
                undoable.push_back({false, at, gone});
                redoable.clear();
                log << "delete " << at << "+" << n << "; ";
                break;
            }
            case 6: // undo: the text comes back unstyled, or goes with its styles
                if (undoable.empty())
                    break;
                control.send(Sci::SCI_UNDO);
                if (undoable.back().wasInsert)
                    model.erase(undoable.back().at, undoable.back().text.size());
                else
                    model.insert(undoable.back().at, undoable.back().text);
                redoable.push_back(undoable.back());
                undoable.pop_back();
                log << "undo; ";
                break;
            case 7:
                if (redoable.empty())
                    break;
                control.send(Sci::SCI_REDO);
                if (redoable.back().wasInsert)
                    model.insert(redoable.back().at, redoable.back().text);
                else
                    model.erase(redoable.back().at, redoable.back().text.size());
                undoable.push_back(redoable.back());
                redoable.pop_back();
                log << "redo; ";
                break;
            }
            ASSERT_EQ(control.text(), model.text) << "seed " << seed << ": " << log.str();
            ASSERT_EQ(visibleStyles(control.styles()), visibleStyles(model.styles))
                << "seed " << seed << ": " << log.str();
            const long length = control.send(Sci::SCI_GETLENGTH);
            ASSERT_EQ(control.send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(length)), 0)
                << "past the text";
        }
    }
}

TEST(ControlStorageTest, PaintsAsAControlKeepingEveryStyle) {
    // `kept` keeps styles for the first lines only; `whole` for every byte (a style given
    // to the last byte and taken back keeps them that far). The same edits to both, before,
    // at and past the styled end, must paint the same.
    std::string text;
    for (int line = 0; line < 30; ++line)
        text += "$line" + std::to_string(line) + " = 'some text' . $more;\n";
    Control kept, whole;
    std::string firstLines;
    for (std::size_t i = 0; i < 120; ++i)
        firstLines += static_cast<char>(1 + i / 7 % 7);
    for (Control* c : {&kept, &whole}) {
        c->send(Sci::SCI_APPENDTEXT, text.size(), text.c_str());
        c->style(0, firstLines);
    }
    const long last = static_cast<long>(text.size()) - 1;
    whole.style(last, std::string(1, '\3'));
    whole.style(last, std::string(1, '\0'));
    struct Edit {
        const char* name;
        unsigned int message;
        unsigned long w;
        long l;
        const char* text;
    } edits[] = {
        {"nothing yet", 0, 0, 0, nullptr},
        {"an insertion before the styled end", Sci::SCI_INSERTTEXT, 10, 0, "inserted\n"},
        {"an insertion at the styled end", Sci::SCI_INSERTTEXT, 129, 0, "at the end"},
        {"an insertion past the styled end", Sci::SCI_INSERTTEXT, 400, 0, "past it\n"},
        {"a deletion across the styled end", Sci::SCI_DELETERANGE, 100, 60, nullptr},
        {"a deletion past the styled end", Sci::SCI_DELETERANGE, 300, 40, nullptr},
        {"styles set past the styled end", Sci::SCI_STARTSTYLING, 500, 0, "\5\6\5\6\5\6"},
    };
    for (const Edit& e : edits) {
        for (Control* c : {&kept, &whole}) {
            if (e.message == Sci::SCI_STARTSTYLING)
                c->style(static_cast<long>(e.w), e.text);
            else if (e.text)
                c->send(e.message, e.w, e.text);
            else if (e.message)
                c->send(e.message, e.w, e.l);
        }
        ASSERT_EQ(kept.text(), whole.text()) << e.name;
        EXPECT_EQ(visibleStyles(kept.styles()), visibleStyles(whole.styles())) << e.name;
        EXPECT_TRUE(kept.paint() == whole.paint()) << e.name;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::string(field).size();
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return 0;
}

} // namespace

TEST(ControlStorageTest, RoomAndUnstyledTextCostNoMemory) {
    // Room for 256 MB, 64 MB of text appended, its first lines styled: the peak memory
    // added holds the text and its line index, not the room nor a style byte per byte.
    constexpr std::size_t kMB = 1 << 20;
    std::string piece;
    while (piece.size() < kMB)
        piece += "    $value = $this->lookup($key, 'a PHP line of some length');\n";
    Control control;
    // As the editor loads a file: no undo history, no notices.
    control.send(Sci::SCI_SETUNDOCOLLECTION, 0);
    control.send(Sci::SCI_SETMODEVENTMASK, 0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here
    const long before = statusKiB("VmRSS:");
    control.send(Sci::SCI_ALLOCATE, 256 * kMB);
    for (int i = 0; i < 64; ++i)
        control.send(Sci::SCI_APPENDTEXT, piece.size(), piece.c_str());
    control.style(0, std::string(4000, '\2'));
    const long addedKiB = statusKiB("VmHWM:") - before;
    ASSERT_EQ(control.send(Sci::SCI_GETLENGTH), static_cast<long>(64 * piece.size()));
    // Text 64 MB, line index about 4 MB; a style byte per byte would be 64 MB more.
    EXPECT_LT(addedKiB, 84 * 1024) << "peak KiB added";
    EXPECT_EQ(control.send(Sci::SCI_GETSTYLEAT, 3999), 2);
    EXPECT_EQ(control.send(Sci::SCI_GETSTYLEAT, 4000), 0);
}
#endif
