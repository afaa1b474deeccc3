/*
 * Keeps a highlighter's attributes and the handlers hooked to it, and supplies default scanning
 * behaviour for derived classes. AddAttribute points each attribute's single change handler at
 * attributeChanged, which passes the report on to the hooked handlers, so they run before the
 * setter that caused the change returns. Assign pairs the attributes of two highlighters by stored
 * name and goes through the same reports.
 */
#include "highlighter/SynCustomHighlighter.h"

#include <limits>

#include <algorithm>

namespace {

// Both ends of a range are included. The loop counter is wider than a byte, so a range ending at
// 255 would still finish.
TSynIdentChars charRanges(std::initializer_list<std::pair<unsigned char, unsigned char>> ranges) {
    TSynIdentChars set;
    for (auto [first, last] : ranges)
        for (unsigned b = first; b <= last; ++b)
            set.set(b);
    return set;
}

} // namespace

TSynCustomHighlighter::~TSynCustomHighlighter() {
    // Destroying the attributes reports nothing.
    for (auto& attribute : attributes_)
        attribute->SetOnChange({});
}

TSynHighlighterAttributes* TSynCustomHighlighter::Attribute(std::size_t index) const {
    return index < attributes_.size() ? attributes_[index].get() : nullptr;
}

TSynHighlighterAttributes*
TSynCustomHighlighter::AttributeByName(std::string_view storedName) const {
    auto it = std::find_if(attributes_.begin(), attributes_.end(),
                           [&](const auto& a) { return a->StoredName() == storedName; });
    return it == attributes_.end() ? nullptr : it->get();
}

// Ids count up from 1 and are not reused, so unhooking a stale id removes nothing and cannot hit a
// later handler.
TSynCustomHighlighter::HookId TSynCustomHighlighter::HookAttrChanged(AttrChangedHandler handler) {
    HookId id = nextHookId_++;
    hooks_.emplace_back(id, std::move(handler));
    return id;
}

void TSynCustomHighlighter::UnhookAttrChanged(HookId id) {
    std::erase_if(hooks_, [id](const auto& hook) { return hook.first == id; });
}

void TSynCustomHighlighter::Assign(const TSynCustomHighlighter& source) {
    if (&source == this)
        return;
    enabled_ = source.enabled_;
    defaultFilter_ = source.defaultFilter_;
    // Each attribute that differs reports separately, so handlers may run several times in one
    // call and see later attributes still uncopied.
    for (const auto& theirs : source.attributes_)
        if (TSynHighlighterAttributes* mine = AttributeByName(theirs->StoredName()))
            mine->Assign(*theirs);
}

// The gaps between the ranges matter: '#' and '$' are left out, and so is '_', which lies between
// '^' and the backquote.
TSynIdentChars TSynCustomHighlighter::WordBreakChars() const {
    return charRanges({{'!', '"'}, {'%', '/'}, {':', '@'}, {'[', '^'}, {'`', '`'}, {'{', '~'}});
}

TSynIdentChars TSynCustomHighlighter::IdentifierChars() const {
    return charRanges({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
}

void TSynCustomHighlighter::StartLine(const char* text, std::int32_t /*length*/,
                                      std::int32_t lineIndex) {
    currentLine_ = text;
    currentLineIndex_ = lineIndex;
}

void TSynCustomHighlighter::StartLineAt(const char* text, std::int32_t length,
                                        std::int32_t lineIndex, std::int32_t /*from*/) {
    StartLine(text, length, lineIndex);
}

std::int32_t TSynCustomHighlighter::ScanReach() const {
    return std::numeric_limits<std::int32_t>::max();
}

TSynHighlighterAttributes*
TSynCustomHighlighter::AddAttribute(std::unique_ptr<TSynHighlighterAttributes> attribute) {
    attribute->SetOnChange([this](TSynHighlighterAttributes& a) { attributeChanged(a); });
    // The vector holds pointers, so the address returned here stays valid when more attributes are
    // added.
    attributes_.push_back(std::move(attribute));
    return attributes_.back().get();
}

void TSynCustomHighlighter::attributeChanged(TSynHighlighterAttributes& attribute) {
    // Handlers may hook or unhook while being called: walk a snapshot of the ids and call
    // each one only if it is still hooked.
    std::vector<HookId> ids;
    ids.reserve(hooks_.size());
    for (const auto& hook : hooks_)
        ids.push_back(hook.first);
    for (HookId id : ids) {
        // Searched afresh for each id, because the previous handler may have changed hooks_ and
        // invalidated iterators. A handler hooked during this round is not in ids and first hears
        // of the next change.
        auto it = std::find_if(hooks_.begin(), hooks_.end(),
                               [id](const auto& hook) { return hook.first == id; });
        if (it != hooks_.end() && it->second) {
            AttrChangedHandler handler = it->second; // survives its own unhooking
            handler(attribute);
        }
    }
}
