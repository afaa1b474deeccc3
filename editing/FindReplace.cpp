#include "editing/FindReplace.h"

#include "editor/TSynEdit.h"
#include "editor/UndoGroup.h"
#include "highlighter/SynCustomHighlighter.h"

#include <algorithm>
#include <vector>

namespace findreplace {

namespace {

using textsearch::Match;

// The most text one edit of Replace all covers (unless one match is longer).
constexpr long kSpanBytes = 4 << 20;

// Text() leaves out the blanks held at the end of the caret's line; the buffer, and so
// SelStart and the caret, count them. The document maps between the two.

long bufferPosition(const TSynEdit& edit, std::size_t offset) {
    return edit.document().bufferPosition(offset);
}

long bufferEnd(const TSynEdit& edit, std::size_t end) {
    return edit.document().bufferEnd(end);
}

std::size_t textOffset(const TSynEdit& edit, long position) {
    return edit.document().textOffset(position);
}

// The stored text where the buffer holds it, without a copy: valid until the next edit.
textsearch::Text storedText(TSynEdit& edit) {
    edit.followEdits();
    const Document& document = edit.document();
    std::vector<std::string_view> pieces;
    if (document.noLines())
        return textsearch::Text(pieces);
    for (auto [from, to] : document.textPieces())
        pieces.push_back(document.bufferBytes(from, to));
    pieces.emplace_back("\n");
    return textsearch::Text(pieces);
}

textsearch::Options searchOptions(const TSynEdit& edit, const Query& query,
                                  textsearch::IdentChars& identChars) {
    if (const TSynCustomHighlighter* highlighter = edit.Highlighter())
        identChars = highlighter->IdentifierChars();
    else
        identChars = textsearch::defaultIdentChars();
    return {query.matchCase, query.wholeWord, &identChars};
}

std::optional<Match> search(const TSynEdit& edit, const textsearch::Text& text, SearchState state,
                            bool hadMatch, const Query& query) {
    textsearch::IdentChars identChars;
    const textsearch::Options options = searchOptions(edit, query, identChars);
    if (!query.backward)
        return textsearch::findForward(text,
                                       static_cast<std::size_t>(std::max(state.searchOffset, 0)),
                                       query.findText, options);
    std::size_t limit = text.size();
    if (hadMatch)
        limit = textOffset(edit, edit.SelStart() - 1);
    else if (state.searchOffset != 0)
        limit = textOffset(edit, edit.caretPosition());
    return textsearch::findBackward(text, limit, query.findText, options);
}

// The selection still is what the last search selected: a match of the find text.
bool selectionIsMatch(const TSynEdit& edit, SearchState state, const Query& query) {
    if (!state.foundMatch)
        return false;
    const std::string selected = edit.SelText();
    textsearch::IdentChars identChars;
    textsearch::Options options = searchOptions(edit, query, identChars);
    options.wholeWord = false; // the selection alone does not show its neighbours
    auto length = textsearch::matchAt(selected, 0, query.findText, options);
    return !selected.empty() && length && *length == selected.size();
}

// Replaces the selected match; the next search goes on beyond the inserted text.
void replaceSelection(TSynEdit& edit, SearchState state, const Query& query) {
    const std::string replaced = edit.SelText();
    edit.SetSelText(query.replaceText);
    state.searchOffset +=
        static_cast<int>(query.replaceText.size()) - static_cast<int>(replaced.size());
    if (query.backward)
        edit.SetSelStart(edit.SelStart() - static_cast<int>(query.replaceText.size()));
}

// Every occurrence the find step would reach one after another from where the state
// points, without wrapping; in text order.
std::vector<Match> remainingMatches(const TSynEdit& edit, const textsearch::Text& text,
                                    SearchState state, const Query& query) {
    textsearch::IdentChars identChars;
    const textsearch::Options options = searchOptions(edit, query, identChars);
    std::vector<Match> matches;
    if (!query.backward) {
        std::size_t from = static_cast<std::size_t>(std::max(state.searchOffset, 0));
        while (auto match = textsearch::findForward(text, from, query.findText, options)) {
            matches.push_back(*match);
            from = match->start + match->length;
        }
        return matches;
    }
    std::size_t limit =
        state.searchOffset == 0 ? text.size() : textOffset(edit, edit.caretPosition());
    while (auto match = textsearch::findBackward(text, limit, query.findText, options)) {
        matches.push_back(*match);
        limit = match->start;
    }
    std::reverse(matches.begin(), matches.end());
    return matches;
}

// Replaces the buffer ranges (in text order, not overlapping) by `replacement`, a span of
// them at a time: each edit costs the editor's notices once (their cost grows with the
// position in the text), so a Replace all over thousands of matches stays linear. A span
// never reaches over blanks held at a line's end, so those stay held where they are, and
// covers a few megabytes of text at most, so that the progress is told between spans and
// no edit copies a big document whole.
// With `sameLines` (no line break found or inserted) every line keeps its bookmarks, and
// the change bar marks just the lines that had a match.
void replaceRanges(TSynEdit& edit, const std::vector<std::pair<long, long>>& ranges,
                   const std::string& replacement, bool sameLines, const Progress& progress) {
    auto heldBetween = [&](long from, long to) { return edit.document().holdsBlanksIn(from, to); };
    std::size_t spanEnd = ranges.size();
    while (spanEnd > 0) {
        // The span: matches [spanBegin, spanEnd), bottom up.
        std::size_t spanBegin = spanEnd - 1;
        while (spanBegin > 0 &&
               !heldBetween(ranges[spanBegin - 1].second, ranges[spanBegin].first) &&
               ranges[spanEnd - 1].second - ranges[spanBegin - 1].first <= kSpanBytes)
            --spanBegin;
        const long from = ranges[spanBegin].first;
        const long to = ranges[spanEnd - 1].second;
        std::string text;
        std::vector<long> matchStarts;
        for (std::size_t i = spanBegin; i < spanEnd; ++i) {
            if (i > spanBegin)
                text += edit.byteRange(ranges[i - 1].second, ranges[i].first);
            text += replacement;
            matchStarts.push_back(ranges[i].first);
        }
        if (sameLines)
            edit.replaceWithinLines(from, to, text, matchStarts);
        else
            edit.replaceBytes(from, to, text);
        spanEnd = spanBegin;
        if (progress) // bottom up: what lies below `from` is done
            progress(static_cast<std::uint64_t>(ranges.back().second - from),
                     static_cast<std::uint64_t>(ranges.back().second - ranges.front().first));
    }
}

} // namespace

void setSelLength(TSynEdit& edit, int length) {
    edit.SetSelEnd(edit.SelStart() + length);
}

bool findStep(TSynEdit& edit, SearchState state, const Query& query) {
    const bool hadMatch = state.foundMatch;
    state.foundMatch = false;
    const textsearch::Text text = storedText(edit);
    const std::optional<Match> match = search(edit, text, state, hadMatch, query);
    if (!match) {
        state.searchOffset = 0;
        return false;
    }
    const long start = bufferPosition(edit, match->start);
    const long end = bufferEnd(edit, match->start + match->length);
    edit.SetSelStart(static_cast<int>(start) + 1);
    setSelLength(edit, static_cast<int>(end - start));
    // The whole match into view where it fits, else its start.
    edit.showRange(start, end);
    state.foundMatch = true;
    state.searchOffset = static_cast<int>(match->start + match->length);
    return true;
}

ReplaceResult replaceOne(TSynEdit& edit, SearchState state, const Query& query) {
    ReplaceResult result;
    if (!selectionIsMatch(edit, state, query)) {
        state.foundMatch = false;
        result.notFound = !findStep(edit, state, query);
    }
    if (state.foundMatch) {
        replaceSelection(edit, state, query);
        result.replacements = 1;
    }
    state.foundMatch = false;
    setSelLength(edit, 0);
    return result;
}

ReplaceResult replaceAll(TSynEdit& edit, SearchState state, const Query& query,
                         const Progress& progress) {
    ReplaceResult result;
    if (!selectionIsMatch(edit, state, query)) {
        state.foundMatch = false;
        findStep(edit, state, query);
    }
    UndoGroup group(edit); // ends after the last edit below, or as an exception leaves
    if (state.foundMatch) {
        replaceSelection(edit, state, query);
        result.replacements = 1;
    }
    state.foundMatch = false;
    setSelLength(edit, 0);

    // The rest in one pass over the text as it now is.
    const textsearch::Text text = storedText(edit);
    const std::vector<Match> matches = remainingMatches(edit, text, state, query);
    std::vector<std::pair<long, long>> ranges;
    ranges.reserve(matches.size());
    for (const Match& match : matches)
        ranges.emplace_back(bufferPosition(edit, match.start),
                            bufferEnd(edit, match.start + match.length));
    replaceRanges(edit, ranges, query.replaceText,
                  query.findText.find('\n') == std::string::npos &&
                      query.replaceText.find('\n') == std::string::npos,
                  progress);
    const long inserted = static_cast<long>(query.replaceText.size());
    long shift = 0; // how far the replacements above the last one move it
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i)
        shift += inserted - (ranges[i].second - ranges[i].first);
    if (!ranges.empty()) {
        // Where replacing one match after the other would leave the caret: after the
        // last inserted text, or before the topmost one when going backward.
        const long caret =
            query.backward ? ranges.front().first : ranges.back().first + shift + inserted;
        edit.SetSelStart(static_cast<int>(caret) + 1);
    }
    result.replacements += static_cast<int>(matches.size());
    state.searchOffset = 0;
    return result;
}

} // namespace findreplace
