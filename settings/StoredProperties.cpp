/*
 * Turns bound properties into settings text and back, and expands a session list into the values
 * to store. A StoredValue holds no copy of its property: it carries a getter and a setter, so
 * encode reads the property at the moment of the call and decode writes straight into it. The
 * parse functions carry the text rules that decode relies on, and a member's position in its name
 * list serves as enumeration ordinal or set bit throughout. The objects bound here must therefore
 * outlive the values made from them.
 */
#include "settings/StoredProperties.h"

#include "highlighter/SynHighlighterAttributes.h"

#include <charconv>

namespace settings {
namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
// there and count as blanks. Control characters do count.
bool blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only A to Z, so the result does not depend on the locale.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int memberOf(std::string_view word, std::span<const std::string_view> members) {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (sameIgnoringCase(word, members[i]))
            return static_cast<int>(i);
    return -1;
}

// The lambdas capture the attribute by reference and the member pointers by copy, so the attribute
// must stay alive and in place while the value is used.
StoredValue colour(std::string key, TSynHighlighterAttributes& a,
                   TColor (TSynHighlighterAttributes::*get)() const,
                   void (TSynHighlighterAttributes::*set)(TColor)) {
    return {std::move(key),
            ValueKind::Integer,
            {},
            [&a, get] { return (a.*get)(); },
            [&a, set](std::int32_t v) { (a.*set)(v); }};
}

} // namespace

std::int32_t parseInteger(std::string_view text) {
    text = trim(text);
    // from_chars takes a leading "-" but no "+", so the plus sign is dropped first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12px" stops at "p" and gives 0, as does a number outside
    // 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    return value;
}

bool parseEnumeration(std::string_view text, std::span<const std::string_view> members,
                      std::int32_t& ordinal) {
    int found = memberOf(trim(text), members);
    if (found < 0)
        return false;
    // Written only on a match, so the caller's ordinal is untouched by an unknown name.
    ordinal = found;
    return true;
}

std::int32_t parseSet(std::string_view text, std::span<const std::string_view> members) {
    std::int32_t bits = 0;
    auto separator = [](char c) { return blank(c) || c == ',' || c == '[' || c == ']'; };
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && separator(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !separator(text[end]))
            ++end;
        // After trailing separators the word is empty, matches no named member and adds nothing.
        int found = memberOf(text.substr(at, end - at), members);
        // Bit 31 is left out, which keeps the result from turning negative. The members at
        // positions 0 and 2 give 1 | 4 = 5; a repeated name changes nothing.
        if (found >= 0 && found < 31)
            bits |= std::int32_t{1} << found;
        at = end;
    }
    return bits;
}

std::string encode(const StoredValue& value) {
    const std::int32_t v = value.get();
    switch (value.kind) {
    case ValueKind::Integer:
        break;
    case ValueKind::Enumeration:
        if (v >= 0 && static_cast<std::size_t>(v) < value.members.size())
            return std::string(value.members[static_cast<std::size_t>(v)]);
        // An ordinal without a name is written as its decimal number below; decode finds no member
        // of that name and leaves the property alone.
        break;
    case ValueKind::Set: {
        std::string text = "[";
        for (std::size_t i = 0; i < value.members.size(); ++i)
            if ((v >> i) & 1) {
                // Longer than the opening bracket means a name is already there, so a comma is
                // due.
                if (text.size() > 1)
                    text += ',';
                text += value.members[i];
            }
        return text + "]";
    }
    }
    return std::to_string(v);
}

void decode(const StoredValue& value, std::string_view text) {
    switch (value.kind) {
    case ValueKind::Integer:
        value.set(parseInteger(text));
        return;
    case ValueKind::Enumeration: {
        std::int32_t ordinal = 0;
        // Unlike the other two kinds, which always call the setter, unreadable text here skips it.
        if (parseEnumeration(text, value.members, ordinal))
            value.set(ordinal);
        return;
    }
    case ValueKind::Set:
        value.set(parseSet(text, value.members));
        return;
    }
}

std::vector<StoredValue> attributeValues(TSynHighlighterAttributes& a, const std::string& key) {
    using A = TSynHighlighterAttributes;
    std::vector<StoredValue> values;
    values.push_back(colour(key + "Background", a, &A::Background, &A::SetBackground));
    values.push_back(colour(key + "Foreground", a, &A::Foreground, &A::SetForeground));
    values.push_back(colour(key + "FrameColor", a, &A::FrameColor, &A::SetFrameColor));
    // The name lists are indexed by the enum's numeric value, so their order has to follow the
    // enum's.
    values.push_back({key + "FrameEdges", ValueKind::Enumeration, frameEdgeNames,
                      [&a] { return std::int32_t{a.FrameEdges()}; },
                      [&a](std::int32_t v) { a.SetFrameEdges(static_cast<FrameSides>(v)); }});
    values.push_back({key + "FrameStyle", ValueKind::Enumeration, lineStyleNames,
                      [&a] { return std::int32_t{a.FrameStyle()}; },
                      [&a](std::int32_t v) { a.SetFrameStyle(static_cast<LineStyle>(v)); }});
    values.push_back(
        {key + "Style", ValueKind::Set, fontStyleNames,
         [&a] { return std::int32_t{a.Style().bits()}; },
         [&a](std::int32_t v) { a.SetStyle(FontStyles::fromBits(static_cast<std::uint8_t>(v))); }});
    values.push_back({key + "StyleMask", ValueKind::Set, fontStyleNames,
                      [&a] { return std::int32_t{a.StyleMask().bits()}; },
                      [&a](std::int32_t v) {
                          a.SetStyleMask(FontStyles::fromBits(static_cast<std::uint8_t>(v)));
                      }});
    return values;
}

std::vector<StoredValue> resolveSessionProperties(std::string_view sessionProperties,
                                                  const std::vector<StoredComponent>& components,
                                                  std::string_view owner) {
    std::vector<StoredValue> values;
    std::size_t at = 0;
    // With "Height;Left" the entry ends are 6 and 11; `at` then becomes 12, past the size of 11,
    // and the loop ends. Empty entries from doubled or trailing semicolons are skipped.
    while (at <= sessionProperties.size()) {
        std::size_t end = std::min(sessionProperties.find(';', at), sessionProperties.size());
        std::string_view entry = sessionProperties.substr(at, end - at);
        at = end + 1;
        if (entry.empty())
            continue;
        std::string_view component = owner;
        std::string_view property = entry;
        if (std::size_t dot = entry.find('.'); dot != std::string_view::npos) {
            component = entry.substr(0, dot);
            property = entry.substr(dot + 1);
        }
        // Names are compared with case here, and the first component of that name wins.
        // "SynPHPSyn1.KeyAttri" passes the key "SynPHPSyn1_KeyAttri" to the lookup, which may
        // return several values or none.
        for (const StoredComponent& c : components)
            if (c.name == component) {
                std::string key = c.name + "_" + std::string(property);
                for (StoredValue& v : c.lookup(property, key))
                    values.push_back(std::move(v));
                break;
            }
    }
    return values;
}

} // namespace settings
