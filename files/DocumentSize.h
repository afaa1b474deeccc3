#pragma once
// The largest document the editor control holds, and the memory a document costs it.
//
// The control keeps text positions and line starts as 32-bit numbers: a document of 2^31
// bytes or more corrupts its line index. Files are refused above kMaxDocumentBytes, which
// leaves room below that edge for what is typed or pasted afterwards.
//
// Memory, as measured with the control on this platform:
// - every byte is held once as text, with room kept for edits, and once more as its style
//   when the text is styled that far (only what was shown is styled);
// - each line costs its start, its highlighter state, its change-bar marks and the
//   control's per-line records;
// - a line that is shown or holds the caret is laid out whole: its characters, styles and
//   the x position of every byte, plus what measuring it through Qt keeps.
// The estimate takes the worse of the two shapes a file can have and adds room to spare.

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvane {

inline constexpr std::uint64_t kMaxDocumentBytes = 2'000'000'000;

struct TextShape {
    std::uint64_t bytes = 0;       // after line ends are normalised
    std::uint64_t lines = 0;       // line breaks, plus one
    std::uint64_t longestLine = 0; // bytes of the longest line, without its line end
};

// Memory the control needs to hold, show and edit a text of this shape.
std::uint64_t memoryNeeded(const TextShape& shape);

// The most a file of `size` bytes can need, whatever its shape.
std::uint64_t mostMemoryNeeded(std::uint64_t size);

// True when a document needing `needed` bytes fits in `available` with room to spare for
// the rest of the program and for editing.
bool fitsInMemory(std::uint64_t needed, std::uint64_t available);

// Counts the shape of normalised text (lines end at LF alone) handed on in pieces, as
// a file is read.
class ShapeCounter {
public:
    void add(const char* text, std::size_t size);
    // The shape of the text added so far, as if it were the whole text.
    TextShape shape() const;

private:
    std::uint64_t bytes_ = 0;
    std::uint64_t breaks_ = 0;
    std::uint64_t longest_ = 0;
    std::uint64_t line_ = 0; // bytes of the line not yet ended
};

// "2.31 GB", "950 MB", "12 kB": decimal units, as file managers show sizes.
std::string readableSize(std::uint64_t bytes);

} // namespace torvane
