#include "editor/TextChanges.h"

#include "editor/Document.h"

#include <algorithm>

namespace {

// A stretch of the buffer as it is now that may differ from the marked text: [start, end)
// now, `oldLength` bytes of the buffer then, of which `oldHeld` were held blanks.
struct Region {
    long start;
    long end;
    long oldLength;
    long oldHeld;
};

// Regions in buffer order, none overlapping or touching another.
class Regions {
public:
    // The buffer's [from, from + removed) became `inserted` bytes.
    void edit(long from, long removed, long inserted) {
        merge(from, from + removed, inserted - removed, Region{from, from + inserted, removed, 0});
    }

    // [from, to), unchanged in the buffer, may differ in the text (blanks held there).
    void touch(long from, long to, long oldHeld) {
        merge(from, to, 0, Region{from, to, to - from, oldHeld});
    }

    const std::vector<Region>& all() const { return regions_; }

private:
    // `added` joins the regions that overlap or touch [from, to) (positions before the
    // change); the regions after them move by `shift`. Between joined regions the buffer
    // is unchanged: those bytes were the same then.
    void merge(long from, long to, long shift, Region added) {
        auto first = std::find_if(regions_.begin(), regions_.end(),
                                  [&](const Region& r) { return r.end >= from; });
        auto last = first;
        for (; last != regions_.end() && last->start <= to; ++last) {
            const long joinedFrom = std::min(last->start, from);
            const long joinedTo = std::max(last->end, to);
            // The bytes of [joinedFrom, joinedTo) then: the region's, its unchanged
            // surroundings', and what the added stretch stood for.
            added.oldLength +=
                last->oldLength - (last->end - last->start) + (joinedTo - joinedFrom) - (to - from);
            added.oldHeld += last->oldHeld;
            added.start = std::min(added.start, joinedFrom);
            added.end = std::max(added.end, joinedTo + shift);
            from = joinedFrom;
            to = joinedTo;
        }
        for (auto after = last; after != regions_.end(); ++after) {
            after->start += shift;
            after->end += shift;
        }
        regions_.insert(regions_.erase(first, last), added);
    }

    std::vector<Region> regions_;
};

} // namespace

void TextChanges::mark(const Document& document) {
    generation_ = document.generation();
    held_ = document.heldBlanks().heldRanges();
}

void TextChanges::markLoaded(const Document& document) {
    held_.clear(); // a load leaves no blanks held
    generation_.reset();
    if (const std::optional<Document::LoadedFile>& loaded = document.loadedFile())
        generation_ = loaded->generation;
}

std::optional<std::vector<torvane::TextReplacement>>
TextChanges::since(const Document& document) const {
    if (!generation_)
        return std::nullopt;
    const EditLog::Changes changes = document.log().since(*generation_);
    if (changes.startOver)
        return std::nullopt;
    Regions regions;
    for (auto [from, to] : held_)
        regions.touch(from, to, to - from);
    for (const BufferEdit& entry : changes.entries) {
        if (entry.kind != BufferEdit::Kind::Edit)
            continue;
        regions.edit(entry.position, entry.removed, entry.inserted);
        if (regions.all().size() > kMostRegions)
            return std::nullopt;
    }
    for (auto [from, to] : document.heldBlanks().heldRanges())
        regions.touch(from, to, 0);
    std::vector<torvane::TextReplacement> replacements;
    replacements.reserve(regions.all().size());
    for (const Region& r : regions.all()) {
        torvane::TextReplacement replacement{
            .at = document.textOffset(r.start),
            .removed = static_cast<std::uint64_t>(r.oldLength - r.oldHeld),
            .inserted = document.textBetween(r.start, r.end)};
        // A region whose text did not change (blanks held on and on) is left out.
        if (replacement.removed != 0 || !replacement.inserted.empty())
            replacements.push_back(std::move(replacement));
    }
    return replacements;
}
