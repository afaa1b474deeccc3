#pragma once
// Drives a highlighter for the editor. The editor lexes through a container lexer: each
// line is scanned with the state stored for the line above, lazily, from the first line
// whose state is stale down to the lines being shown. A line's end state is stored with
// it; an edit that changes it restyles the following lines as they come into view.
//
// Token kind k is painted with editor style k (`styleOf`), so other parts of the editor
// can tell token kinds apart from the style bytes alone (bracket matching pairs brackets
// only within one kind). Each style takes its attribute's colours and font style;
// `clNone` means the editor's own colour; a frame colour draws the attribute's frame.
// Any attribute change repaints at once.
//
// Strike-out and frames have no style setting in the editor control: they are indicators
// laid over the tokens while they are styled (numbers from Indicators.h, for the kinds 0 to
// 11). The line end is styled as the kind of the line's last,
// empty token.

#include "editor/Indicators.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class EditorControl;
class TSynCustomHighlighter;
class TSynHighlighterAttributes;

class HighlighterBridge : public QObject {
    Q_OBJECT
public:
    HighlighterBridge(EditorControl& edit, TSynCustomHighlighter& highlighter);
    ~HighlighterBridge() override;

    // Applies every attribute's look again (after the editor's colour or font changed).
    // Sets every property of the token styles, so it may follow a reset of all styles.
    void applyAttributes();

    // The editor style that paints token kind `tokenKind`.
    static int styleOf(int tokenKind) { return tokenKind; }

    // Lines scanned since the bridge was made (for tests and benchmarks).
    std::uint64_t linesScanned() const { return linesScanned_; }

    // Styles whole lines from the first stale one through the line holding `position`, as
    // the control asks for them before painting.
    void styleNeeded(int position);

private:
    // Token kinds that get a style of their own (the styles below the editor's defaults).
    static constexpr int kKinds = 32;
    // Token kinds that can carry a frame or strike-out indicator.
    static constexpr int kDecoratedKinds = indicators::kDecoratedKinds;

    struct Decoration {
        int frameShape = -1; // indicator shape of the frame; -1 for none
        bool strikeOut = false;
        friend bool operator==(const Decoration&, const Decoration&) = default;
    };

    // Scans lines [first, first + starts.size() - 1) held in `chunk_`; `starts` are their
    // buffer positions plus the position after the last. Returns the last line's end state.
    std::intptr_t styleChunk(long first, const std::vector<long>& starts, std::intptr_t state);
    void decorate(long from, long length);
    void learnKinds();
    void learnKind(int kind, TSynHighlighterAttributes* attribute);
    void applyStyle(int kind);

    EditorControl& edit_;
    TSynCustomHighlighter& highlighter_;
    std::uint64_t hook_ = 0;
    std::uint64_t linesScanned_ = 0;

    // The attribute that paints each token kind, learned from the highlighter's own tokens.
    std::array<TSynHighlighterAttributes*, kKinds> attributeOf_{};
    std::array<bool, kKinds> known_{};
    bool learnPending_ = false;
    std::array<Decoration, kDecoratedKinds> decorations_{};
    bool decorated_ = false; // some kind carries an indicator

    std::string chunk_;  // the lines being styled, each line end replaced by a zero byte
    std::string styles_; // their style bytes
    std::vector<long> starts_;
    std::vector<std::intptr_t> states_;
};
