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

#include <QObject>

#include <cstdint>

class TSynEdit;
class TSynCustomHighlighter;

class HighlighterBridge : public QObject {
    Q_OBJECT
public:
    HighlighterBridge(TSynEdit& edit, TSynCustomHighlighter& highlighter);
    ~HighlighterBridge() override;

    // Applies every attribute's look again (after the editor's colour or font changed).
    void applyAttributes();

    // The editor style that paints token kind `tokenKind`.
    static int styleOf(int tokenKind) { return tokenKind; }

    // Lines scanned since the bridge was made (for tests and benchmarks).
    std::uint64_t linesScanned() const { return linesScanned_; }

private:
    void styleNeeded(int position);

    TSynEdit& edit_;
    TSynCustomHighlighter& highlighter_;
    std::uint64_t hook_ = 0;
    std::uint64_t linesScanned_ = 0;
};
