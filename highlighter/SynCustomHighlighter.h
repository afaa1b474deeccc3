// Base class of the syntax highlighters: owns the display attributes, tells the editors that
// use it when one of them changes, and declares the token interface the editor drives.
//
// How an editor drives a highlighter for the line with 0-based index i:
//   1. i == 0: ResetLineState(); otherwise SetLineState(value stored for line i - 1).
//   2. StartLine(text, length, i); the first token is now current.
//   3. while (!AtLineEnd()) { read TokenSpan/TokenStart/TokenKind/TokenAttribute; NextToken(); }
//   4. LineState() is the value to store for line i.
// The tokens of a line follow each other without gap or overlap and cover the line; a token
// may be empty.
#pragma once

#include "highlighter/SynHighlighterAttributes.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A set of byte values.
using TSynIdentChars = std::bitset<256>;

class TSynCustomHighlighter {
public:
    using AttrChangedHandler = std::function<void(TSynHighlighterAttributes&)>;
    using HookId = std::uint64_t;

    virtual ~TSynCustomHighlighter();
    TSynCustomHighlighter(const TSynCustomHighlighter&) = delete;
    TSynCustomHighlighter& operator=(const TSynCustomHighlighter&) = delete;

    // --- Attribute registry (attributes are owned by the highlighter, in creation order) ---
    std::size_t AttrCount() const { return attributes_.size(); }
    // nullptr when index is out of range.
    TSynHighlighterAttributes* Attribute(std::size_t index) const;
    // By stored name, exact match; nullptr when there is none.
    TSynHighlighterAttributes* AttributeByName(std::string_view storedName) const;

    // --- Change notification to the editors using this highlighter ---
    // `handler` runs after any property of any registered attribute changed. Returns the id
    // to pass to UnhookAttrChanged. Handlers may hook or unhook while being notified.
    HookId HookAttrChanged(AttrChangedHandler handler);
    void UnhookAttrChanged(HookId id);

    // --- Published settings ---
    const std::string& DefaultFilter() const { return defaultFilter_; }
    void SetDefaultFilter(std::string filter) { defaultFilter_ = std::move(filter); }
    // Stored and copied by Assign; nothing consults it. A new instance holds false.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }

    // Copies Enabled, DefaultFilter and the values of every attribute of `source` whose stored
    // name this highlighter also has.
    void Assign(const TSynCustomHighlighter& source);

    // Word-break bytes: ! " % to / : to @ [ to ^ backquote { to ~.
    TSynIdentChars WordBreakChars() const;

    // --- The interface the editor drives, in slot order ---
    // index 0 comment, 1 identifier, 2 keyword, 3 string, 4 white space, 5 symbol,
    // 6 number, 9 variable; nullptr where the highlighter has none.
    virtual TSynHighlighterAttributes* DefaultAttribute(std::int32_t index) const = 0;
    // Bytes that make up words: the editor's word breaker and word completion use them.
    virtual TSynIdentChars IdentifierChars() const;
    // Text for previews of the attributes.
    virtual std::string SampleSource() const { return {}; }
    virtual std::string LanguageName() const = 0;
    // True once the current token is the end of the line: stop asking for tokens.
    virtual bool AtLineEnd() const = 0;
    // The state to store for the line just scanned.
    virtual std::intptr_t LineState() const = 0;
    // A copy of the current token's bytes (allocates; painting uses TokenSpan).
    virtual std::string TokenText() const = 0;
    // The current token in place: `text` points into the line given to StartLine.
    virtual void TokenSpan(const char*& text, std::int32_t& length) const = 0;
    // nullptr for a token without attribute (the end of the line).
    virtual TSynHighlighterAttributes* TokenAttribute() const = 0;
    virtual std::int32_t TokenKind() const = 0;
    // 0-based byte offset of the current token in its line.
    virtual std::int32_t TokenStart() const = 0;
    virtual void NextToken() = 0;
    virtual void SetLineState(std::intptr_t value) = 0;
    virtual void ResetLineState() = 0;
    // Starts scanning a line. Contract: `text` holds `length` bytes and stays valid and
    // unchanged until the next StartLine; no byte after them is read (the line's end reads as
    // a zero byte). The line state must be set first (step 1 above). Overrides call this
    // first.
    virtual void StartLine(const char* text, std::int32_t length, std::int32_t lineIndex);

    // --- Resuming inside a line (long lines are restyled from a point near an edit) ---
    // Starts scanning the line at byte `from`: the end of a token that an earlier scan of the
    // same line reached in the state now set (LineState() read there, right after that
    // token). The tokens are then those of the earlier scan from `from` on, given that the
    // bytes from `from - 1` on are the same; no byte before `from - 1` is read. A highlighter
    // that cannot resume keeps this default (from the line's start) and the default reach.
    virtual void StartLineAt(const char* text, std::int32_t length, std::int32_t lineIndex,
                             std::int32_t from);
    // One past the last byte of the line that the tokens handed out so far (the current one
    // included) were decided on: bytes from here on may change without changing them, and
    // a scan of a line cut here gives the same tokens up to the current one. The largest
    // value when unknown.
    virtual std::int32_t ScanReach() const;

protected:
    TSynCustomHighlighter() = default;

    // Takes ownership, connects the attribute's change report and returns the attribute.
    TSynHighlighterAttributes* AddAttribute(std::unique_ptr<TSynHighlighterAttributes> attribute);

    // The line last given to StartLine.
    const char* CurrentLineText() const { return currentLine_; }
    std::int32_t CurrentLineIndex() const { return currentLineIndex_; }

private:
    void attributeChanged(TSynHighlighterAttributes& attribute);

    std::vector<std::unique_ptr<TSynHighlighterAttributes>> attributes_;
    std::vector<std::pair<HookId, AttrChangedHandler>> hooks_;
    HookId nextHookId_ = 1;
    std::string defaultFilter_;
    bool enabled_ = false;
    const char* currentLine_ = "";
    std::int32_t currentLineIndex_ = 0;
};
