#pragma once
// The properties the settings file keeps, as named values with their text form, and the
// `SessionProperties` list that picks them.
//
// A value is an integer (window geometry, colours: signed decimal), an enumeration (the
// member's name) or a set (member names in member order: "[fsBold,fsItalic]", "[]").
// Reading text back: values are trimmed; an integer that is not a decimal number within
// 32 bits gives 0; an enumeration name is compared without regard to case, an unknown one
// leaves the value; a set is split at blanks, commas and square brackets, and the member
// names found (any case) make up the new set, other words being ignored.
//
// Plain C++, no Qt: the fuzz build reads settings without a window.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSynHighlighterAttributes;

namespace settings {

enum class ValueKind { Integer, Enumeration, Set };

// One value as the settings file stores it, bound to the property it comes from.
struct StoredValue {
    std::string key; // "Form1_Height", "SynPHPSyn1_KeyAttriForeground", ...
    ValueKind kind = ValueKind::Integer;
    std::span<const std::string_view> members; // by ordinal (bit) for enumerations and sets
    std::function<std::int32_t()> get;         // ordinal, or set bits
    std::function<void(std::int32_t)> set;
};

std::string encode(const StoredValue& value);
// Applies `text` by the rules above.
void decode(const StoredValue& value, std::string_view text);

// The text rules on their own, for tests: nullopt-like results are told by the bool.
std::int32_t parseInteger(std::string_view text);
bool parseEnumeration(std::string_view text, std::span<const std::string_view> members,
                      std::int32_t& ordinal);
std::int32_t parseSet(std::string_view text, std::span<const std::string_view> members);

// Values of a component's published property, under keys starting with `key`; empty when
// the component has no such property. An object property (a highlighter attribute) gives
// one value per property of its own.
using PropertyLookup =
    std::function<std::vector<StoredValue>(std::string_view property, const std::string& key)>;

struct StoredComponent {
    std::string name;
    PropertyLookup lookup;
};

// The seven values of a highlighter attribute, in name order, keys `key` + property name.
std::vector<StoredValue> attributeValues(TSynHighlighterAttributes& attribute,
                                         const std::string& key);

// Resolves a `SessionProperties` text ("Height;Left;SynPHPSyn1.KeyAttri;...") to values: an
// entry without "." belongs to `owner`; the rest is split at its first "."; the key is the
// component's name, "_" and the property's name. Entries naming a component or property
// that is not there are skipped.
std::vector<StoredValue> resolveSessionProperties(std::string_view sessionProperties,
                                                  const std::vector<StoredComponent>& components,
                                                  std::string_view owner);

} // namespace settings
