#pragma once
// Drives a highlighter for the editor. The editor lexes through a container lexer: each
// line is scanned with the state stored for the line above, lazily, from the first line
// whose state is stale down to the lines being shown. A line's end state is stored with
// it; an edit that changes it restyles the following lines as they come into view.
//
// The bridge follows the edit log and knows itself which styles are stale: what was styled
// before (`styledTo`) less the span of the edits since. Long lines carry checkpoints of the
// scan (ScanCheckpoints): an edit in one is scanned again from the last checkpoint before it,
// and the scan stops at the first old checkpoint after the edit that it reaches in the same
// state, where the old styles go on unchanged; only the styles between are handed to the
// control. The control's own mark of what is styled (which an edit moves back to the edit)
// is then set to where the bridge knows the styles to hold.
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

#include "editor/EditLog.h"
#include "editor/Indicators.h"
#include "editor/ScanCheckpoints.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class EditorControl;
class TSynCustomHighlighter;
class TSynHighlighterAttributes;

class HighlighterBridge : public QObject, private LogFollower {
    Q_OBJECT
public:
    // `log` is the log of the control's text; its last entry must be made whenever the
    // control asks for styles.
    HighlighterBridge(EditorControl& edit, const EditLog& log, TSynCustomHighlighter& highlighter);
    ~HighlighterBridge() override;

    // Applies every attribute's look again (after the editor's colour or font changed).
    // Sets every property of the token styles, so it may follow a reset of all styles.
    void applyAttributes();

    // The editor style that paints token kind `tokenKind`.
    static int styleOf(int tokenKind) { return tokenKind; }

    // Lines scanned since the bridge was made, a line scanned in part counted whole; and the
    // bytes scanned (for tests and benchmarks).
    std::uint64_t linesScanned() const { return linesScanned_; }
    std::uint64_t bytesScanned() const { return bytesScanned_; }

    // Styles what is stale from the first stale byte through the line holding `position`,
    // as the control asks for them before painting.
    void styleNeeded(int position);

    // The checkpoints kept in long lines (for tests).
    const ScanCheckpoints& checkpoints() const { return checkpoints_; }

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

    // Where a scan of line `line` from byte `from` of it (a checkpoint or its start) in
    // `state` stopped: at its end, or at `resumed` where the old styles go on.
    struct LineScan {
        std::intptr_t state = 0; // at the line's end
        long resumed = -1;       // buffer position where the old styles go on, or -1
    };

    void catchUp();
    void edited(const BufferEdit& edit);
    // Styles from `from` on are stale.
    void forgetFrom(long from);
    bool dirty() const { return dirtyFrom_ >= 0; }
    long lineStart(long line) const;
    // Scans lines [first, first + starts.size() - 1), all short; `starts` are their buffer
    // positions plus the position after the last. Returns the last line's end state.
    std::intptr_t styleChunk(long first, const std::vector<long>& starts, std::intptr_t state);
    // Scans the long line `line` (or a line resumed in) from buffer position `from`, in
    // `state`, to its end or to where the old styles go on after the stale span.
    LineScan styleLongLine(long line, long from, std::intptr_t state);
    // Scans bytes [from, end) of a line starting at `start` (text at `base`, the line's
    // `length` bytes, or fewer when the scan looks at a piece of it) into `styles` (the style
    // of byte `from` first); the
    // line's end bytes up to `next` take the last token's kind. Records checkpoints into
    // `fresh_` when `record`, and stops at an old checkpoint in the same state past the
    // stale span when `resume`.
    LineScan scanLine(long line, long start, const char* base, long length, long from, long next,
                      char* styles, std::intptr_t state, bool record, bool resume);
    // Hands the control the styles of [from, from + length) from `styles_`.
    void setStyles(long from, long length);
    void decorate(long from, long length);
    void learnKinds();
    void learnKind(int kind, TSynHighlighterAttributes* attribute);
    void applyStyle(int kind);

    EditorControl& edit_;
    const EditLog& log_;
    TSynCustomHighlighter& highlighter_;
    std::uint64_t hook_ = 0;
    std::uint64_t linesScanned_ = 0;
    std::uint64_t bytesScanned_ = 0;

    // Styles before `styledTo_` are the highlighter's, but for [dirtyFrom_, dirtyTo_), the
    // span of the edits since they were made (-1: none), which lies before `styledTo_`.
    long styledTo_ = 0;
    long dirtyFrom_ = -1;
    long dirtyTo_ = -1;
    ScanCheckpoints checkpoints_;
    std::vector<ScanCheckpoint> fresh_; // those of the scan under way

    // The attribute that paints each token kind, learned from the highlighter's own tokens.
    std::array<TSynHighlighterAttributes*, kKinds> attributeOf_{};
    std::array<bool, kKinds> known_{};
    bool learnPending_ = false;
    std::array<Decoration, kDecoratedKinds> decorations_{};
    bool decorated_ = false; // some kind carries an indicator

    std::string chunk_;  // a line of the sample, while learning the kinds
    std::string styles_; // the style bytes of what is being styled
    std::vector<long> starts_;
    std::vector<std::intptr_t> states_;
};
