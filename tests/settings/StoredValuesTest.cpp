// Settings values as text: the location rule, the value encodings read back, and the
// SessionProperties list resolved to the 61 keys.

#include "app/FormSettings.h"
#include "highlighter/SynHighlighterPHP.h"
#include "settings/StoredProperties.h"
#include "settings/XMLPropStorage.h"

#include "editor/TSynEdit.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace settings;

// A variable that is set but empty counts as unset, so the search moves on: HOME first, then TEMP,
// TMP and TMPDIR, and /tmp when none has a value. A trailing slash on the folder is not doubled,
// which is why "/home/u" and "/home/u/" give the same file and "/" gives "/TorvaneSettings.xml".
TEST(SettingsLocation, HomeElseTemporaryFolders) {
    const struct {
        std::map<std::string, std::string> env;
        const char* file;
    } cases[] = {
        {{{"HOME", "/home/u"}}, "/home/u/TorvaneSettings.xml"},
        {{{"HOME", "/home/u/"}}, "/home/u/TorvaneSettings.xml"},
        {{{"HOME", "/"}}, "/TorvaneSettings.xml"},
        {{{"HOME", ""}, {"TMPDIR", "/var/tmp"}}, "/var/tmp/TorvaneSettings.xml"},
        {{{"TMPDIR", "/var/tmp"}}, "/var/tmp/TorvaneSettings.xml"},
        {{{"TEMP", "/a"}, {"TMP", "/b"}, {"TMPDIR", "/c"}}, "/a/TorvaneSettings.xml"},
        {{{"TEMP", ""}, {"TMP", "/b/"}, {"TMPDIR", "/c"}}, "/b/TorvaneSettings.xml"},
        {{{"HOME", "/h"}, {"TMP", "/b"}}, "/h/TorvaneSettings.xml"},
        {{}, "/tmp/TorvaneSettings.xml"},
        {{{"HOME", ""}, {"TEMP", ""}, {"TMP", ""}, {"TMPDIR", ""}}, "/tmp/TorvaneSettings.xml"},
    };
    for (const auto& c : cases) {
        // The lookup stands in for the process environment, so the result does not depend on the
        // machine. The returned pointer refers to a string inside c.env, which outlives the call.
        std::string seen = settingsFileName([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(seen, c.file) << "with " << c.env.size() << " variables, HOME "
                                << (c.env.count("HOME") ? c.env.at("HOME") : "unset");
    }
}

// Surrounding whitespace is allowed, but the rest must be one whole decimal number within 32 bits.
// Anything else gives 0 with no partial result: "12abc" is not 12, and 2147483648, one above the
// maximum, does not wrap. A caller therefore cannot tell a stored 0 from unreadable text.
TEST(SettingsValues, IntegersFromText) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"761", 761},
        {"  -2147483633 ", -2147483633},
        {"536870911", 536870911},
        {"+12", 12},
        {"\t42\n", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0}, // beyond 32 bits
        {"abc", 0},
        {"12abc", 0},
        {"", 0},
        {"1 2", 0},
        {"0x10", 0},
        {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(SettingsValues, AttributeValuesReadBack) {
    TSynPHPSyn hl;
    TSynHighlighterAttributes& a = *hl.KeyAttri();
    // The second argument is put in front of each property name, giving keys such as
    // "KFrameStyle".
    std::vector<StoredValue> values = attributeValues(a, "K");
    auto value = [&](const char* key) -> const StoredValue& {
        for (const StoredValue& v : values)
            if (v.key == key)
                return v;
        // A mistyped key in the table ends the test here instead of being passed over.
        throw std::runtime_error(key);
    };
    // The rows share one attribute object, so their order matters: "slsNothing" expects the
    // slsDotted left by the row before it, and the empty KFrameEdges text expects the earlier
    // sfeBottom. Sets behave differently from single names: unknown names are dropped and the rest
    // replaces the old set, so "nonsense" gives "[]". Sets are written back in a fixed order,
    // whatever the order in the text.
    const struct {
        const char* key;
        const char* text;
        const char* after; // the value written back
    } cases[] = {
        {"KFrameStyle", "SLSDASHED", "slsDashed"},
        {"KFrameStyle", " slsDotted ", "slsDotted"},
        {"KFrameStyle", "slsNothing", "slsDotted"}, // unknown: unchanged
        {"KFrameEdges", "sfeBottom", "sfeBottom"},
        {"KFrameEdges", "", "sfeBottom"},
        {"KStyle", "[fsBold, fsItalic]", "[fsBold,fsItalic]"},
        {"KStyle", "[fsStrikeOut,fsUnderline]", "[fsUnderline,fsStrikeOut]"},
        {"KStyle", "[fsItalic,fsNothing]", "[fsItalic]"},
        {"KStyle", "fsbold  FSITALIC", "[fsBold,fsItalic]"},
        {"KStyle", "[]", "[]"},
        {"KStyle", "[[,,]] fsUnderline,", "[fsUnderline]"},
        {"KStyleMask", "nonsense", "[]"},
        {"KForeground", "255", "255"},
        {"KForeground", "red", "0"},
        {"KBackground", " 536870911", "536870911"},
        {"KFrameColor", "-2147483633", "-2147483633"},
    };
    for (const auto& c : cases) {
        decode(value(c.key), c.text);
        EXPECT_EQ(encode(value(c.key)), c.after) << c.key << " read from '" << c.text << "'";
    }
    // Reading the attribute directly shows that decode wrote through to it. The values are those
    // of the last row for each property; "red" replaced the earlier 255 with 0.
    EXPECT_EQ(a.Style(), FontStyles{fsUnderline});
    EXPECT_EQ(a.FrameStyle(), slsDotted);
    EXPECT_EQ(a.Foreground(), 0);
}

TEST(SettingsValues, SessionPropertiesGiveTheSixtyOneKeys) {
    QWidget form;
    TSynEdit edit;
    TSynPHPSyn hl;
    FormSettings formSettings(form, edit, hl);
    std::vector<std::string> keys;
    for (const StoredValue& v : formSettings.values())
        keys.push_back(v.key);
    // The 61 are 4 form keys, 8 groups of 7 attribute keys (4 + 56 = 60) and the editor colour.
    // Key attributes start at 4 + 3 * 7 = 25.
    ASSERT_EQ(keys.size(), 61u);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no key twice";
    EXPECT_EQ(sorted[0], "Form1_Height");
    EXPECT_EQ(sorted[3], "Form1_Width");
    EXPECT_EQ(sorted[4], "SynPHPSyn1_CommentAttriBackground");
    EXPECT_EQ(sorted[10], "SynPHPSyn1_CommentAttriStyleMask");
    EXPECT_EQ(sorted[25], "SynPHPSyn1_KeyAttriBackground");
    EXPECT_EQ(sorted[59], "SynPHPSyn1_VariableAttriStyleMask");
    // Comparison is by character code, so the lower-case "e" sorts after every capital.
    EXPECT_EQ(sorted[60], "editWindow_Color");
    for (const std::string& k : keys)
        EXPECT_EQ(k.find("Space"), std::string::npos) << k;

    // The values are bound to the components' properties.
    edit.SetColor(16448250);
    hl.KeyAttri()->SetStyle({fsBold, fsUnderline});
    auto encoded = [&](const char* key) {
        for (const StoredValue& v : formSettings.values())
            if (v.key == key)
                return encode(v);
        return std::string("missing");
    };
    EXPECT_EQ(encoded("editWindow_Color"), "16448250");
    EXPECT_EQ(encoded("SynPHPSyn1_KeyAttriStyle"), "[fsBold,fsUnderline]");
    EXPECT_EQ(encoded("SynPHPSyn1_InvalidSymbolAttriFrameEdges"), "sfeAround");
}

// A name without a dot belongs to the component given last, so "Height" becomes Form1_Height.
// Empty items, unknown components ("Nobody", and "Height" in "Height.x") and unknown properties
// add nothing, and the list order is kept.
TEST(SettingsValues, UnknownEntriesAreSkipped) {
    std::int32_t number = 0;
    // An empty vector is how a component reports a property it does not have, as for Depth.
    StoredComponent form{"Form1", [&](std::string_view property, const std::string& key) {
                             std::vector<StoredValue> v;
                             if (property == "Height" || property == "Width")
                                 v.push_back({key,
                                              ValueKind::Integer,
                                              {},
                                              [&] { return number; },
                                              [&](std::int32_t n) { number = n; }});
                             return v;
                         }};
    std::vector<std::string> keys;
    for (const StoredValue& v : resolveSessionProperties(
             ";Height;Nobody.Color;Form1.Depth;Form1.Width;;Height.x", {form}, "Form1"))
        keys.push_back(v.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Form1_Height", "Form1_Width"}));
}

} // namespace
