#pragma once
// What became of the stored text since a moment: the replacements that turn the text as
// it was then into the text as it is, read from the document's edit log, so that finding
// them costs what the edits cost, not the document's size. The recovery copy appends them.
//
// The log records the buffer's edits, while the stored text leaves out the blanks held
// at a line end (TrailingBlanks), which come and go as the caret moves and keys arrive.
// So the held runs of both moments count as changed too: outside the changed regions,
// buffer and text then agree byte for byte, and only the regions' bytes are read.

#include "files/RecoveryLog.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Document;

class TextChanges {
public:
    // More regions than this are not worth telling apart: the caller writes the text whole.
    static constexpr std::size_t kMostRegions = 4096;

    // Marks the document's text as it is now (its log's generation and held blanks, as of
    // its last settle) as the one later changes are told from.
    void mark(const Document& document);
    // Marks the text as it was loaded from the document's file (Document::loadedFile), or
    // nothing when the text was not loaded from a file since it was last replaced or saved.
    void markLoaded(const Document& document);
    bool marked() const { return generation_.has_value(); }
    // The generation marked; 0 when none is.
    std::uint64_t generation() const { return generation_.value_or(0); }

    // The replacements from the marked text to the document's text now (which must be
    // settled), in text order; nothing when they cannot be told: no mark, the text was
    // replaced as a whole since, the log no longer holds the edits since the mark, or
    // they touch more than kMostRegions places.
    std::optional<std::vector<torvane::TextReplacement>> since(const Document& document) const;

private:
    std::optional<std::uint64_t> generation_;
    std::vector<std::pair<long, long>> held_; // buffer ranges held then
};
