#include "editor/TrailingBlanks.h"

#include "editor/EditorControl.h"

#include <algorithm>

using Base = QsciScintillaBase;

namespace {

bool allBlanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

long TrailingBlanks::lineEnd(long line) const {
    return edit_.SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
}

long TrailingBlanks::trailingBlanks(long line) const {
    long start = edit_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long end = lineEnd(line);
    long p = end;
    while (p > start) {
        auto c = static_cast<char>(
            edit_.SendScintilla(Base::SCI_GETCHARAT, static_cast<unsigned long>(p - 1)));
        if (c != ' ' && c != '\t')
            break;
        --p;
    }
    return end - p;
}

void TrailingBlanks::add(long line, long count) {
    for (Run& run : runs_)
        if (run.line == line) {
            run.count = std::min(run.count + count, trailingBlanks(line));
            return;
        }
    runs_.push_back({line, count});
}

void TrailingBlanks::inserted(long position, std::string_view text, long linesAdded, bool typed) {
    long line = edit_.SendScintilla(Base::SCI_LINEFROMPOSITION, position);
    long lastLine = line + linesAdded;
    long insertEnd = position + static_cast<long>(text.size());
    for (Run& run : runs_) {
        if (run.line > line) {
            run.line += linesAdded;
        } else if (run.line == line) {
            // The old line's bytes after the insertion point now end line `lastLine`.
            long afterInsert = lineEnd(lastLine) - insertEnd;
            if (afterInsert >= run.count) {
                run.line = lastLine; // inserted before the blanks: they move along
            } else if (linesAdded == 0 && allBlanks(text)) {
                run.count += static_cast<long>(text.size());
                text = {}; // counted here, not as a new run
            } else if (linesAdded > 0 && text.front() == '\n') {
                run.count -= afterInsert; // the blanks before the line break stay held
            } else {
                run.line = lastLine; // only the blanks after the new text still end a line
                run.count = afterInsert;
            }
        }
    }
    std::erase_if(runs_, [](const Run& r) { return r.count <= 0; });

    // Blanks typed at the end of a line start a run. Blanks put back by undo or redo are
    // stored text again: holding them would let the next drop wipe out the redo history.
    // Blanks that end the caret's line after this insertion start a run.
    std::size_t lastBreak = text.rfind('\n');
    std::string_view tail = lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 1);
    if (typed && !tail.empty() && allBlanks(tail) && insertEnd == lineEnd(lastLine))
        add(lastLine, static_cast<long>(tail.size()));
}

void TrailingBlanks::deleted(long position, long linesAdded) {
    long line = edit_.SendScintilla(Base::SCI_LINEFROMPOSITION, position);
    long removed = -linesAdded;
    for (Run& run : runs_) {
        if (run.line > line + removed)
            run.line -= removed;
        else if (run.line >= line) {
            run.line = line;
            run.count = std::min(run.count, trailingBlanks(line));
        }
    }
    std::erase_if(runs_, [](const Run& r) { return r.count <= 0; });
}

void TrailingBlanks::catchUp(const EditLog& log) {
    follow(
        log, [this] { runs_.clear(); },
        [this](const BufferEdit& e) {
            if (e.kind != BufferEdit::Kind::Edit)
                return;
            if (e.inserted > 0)
                inserted(e.position, edit_.byteRange(e.position, e.position + e.inserted),
                         e.linesAdded, e.typed);
            else
                deleted(e.position, -e.linesRemoved);
        });
}

void TrailingBlanks::dropAway() {
    if (runs_.empty())
        return;
    long caretLine = edit_.SendScintilla(Base::SCI_LINEFROMPOSITION,
                                         edit_.SendScintilla(Base::SCI_GETCURRENTPOS));
    std::vector<Run> away;
    std::erase_if(runs_, [&](const Run& r) {
        if (r.line == caretLine)
            return false;
        away.push_back(r);
        return true;
    });
    // Bottom up, so that each deletion leaves the other runs' lines in place.
    std::sort(away.begin(), away.end(), [](const Run& a, const Run& b) { return a.line > b.line; });
    EditorControl::Silencer silence(edit_); // the stored text does not change
    for (const Run& r : away) {
        long count = std::min(r.count, trailingBlanks(r.line));
        long end = lineEnd(r.line);
        edit_.SendScintilla(Base::SCI_DELETERANGE, static_cast<unsigned long>(end - count), count);
    }
}

long TrailingBlanks::heldOn(long line) const {
    for (const Run& r : runs_)
        if (r.line == line)
            return r.count;
    return 0;
}

std::vector<std::pair<long, long>> TrailingBlanks::heldRanges() const {
    std::vector<std::pair<long, long>> ranges;
    for (const Run& r : runs_) {
        long end = lineEnd(r.line);
        ranges.emplace_back(end - r.count, end);
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}
