// libFuzzer target for the settings file reader. The input is a settings file: it is parsed
// (a syntax error must come as the storage's own message), its values applied to a real
// highlighter and to integers, then the current values are merged back and the document
// written in the file's layout. Checked: every value stays within its type, the written file
// parses again, reads back the same values and needs no further change, and its size stays
// in proportion to the input (no entity is ever expanded). Any broken invariant aborts.
#include "highlighter/SynHighlighterPHP.h"
#include "settings/SettingsDocument.h"
#include "settings/StoredProperties.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail(#cond);                                                                           \
    } while (0)

struct Subject {
    TSynPHPSyn highlighter;
    std::int32_t numbers[5] = {761, 510, 353, 124, 3087904};
    std::vector<settings::StoredValue> values;

    Subject() {
        const char* names[] = {"Form1_Height", "Form1_Left", "Form1_Top", "Form1_Width",
                               "editWindow_Color"};
        for (int i = 0; i < 5; ++i)
            values.push_back({names[i],
                              settings::ValueKind::Integer,
                              {},
                              [this, i] { return numbers[i]; },
                              [this, i](std::int32_t v) { numbers[i] = v; }});
        for (std::size_t i = 0; i < highlighter.AttrCount(); ++i) {
            TSynHighlighterAttributes& a = *highlighter.Attribute(i);
            std::string name = a.StoredName();
            std::erase(name, ' ');
            for (settings::StoredValue& v :
                 settings::attributeValues(a, "SynPHPSyn1_" + name + "Attri"))
                values.push_back(std::move(v));
        }
    }

    std::vector<std::string> encoded() const {
        std::vector<std::string> out;
        for (const settings::StoredValue& v : values)
            out.push_back(settings::encode(v));
        return out;
    }

    void checkTypes() const {
        for (std::size_t i = 0; i < highlighter.AttrCount(); ++i) {
            const TSynHighlighterAttributes& a = *highlighter.Attribute(i);
            CHECK(a.FrameStyle() <= slsWaved);
            CHECK(a.FrameEdges() <= sfeLeft);
            CHECK(a.Style().bits() <= 0x0F);
            CHECK(a.StyleMask().bits() <= 0x0F);
        }
        for (const settings::StoredValue& v : values) {
            std::string text = settings::encode(v);
            CHECK(!text.empty());
            if (v.kind == settings::ValueKind::Set)
                CHECK(text.front() == '[' && text.back() == ']');
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const settings::ElementPath path{"TApplication", "Form1"};
    Subject subject;

    pugi::xml_document document;
    try {
        settings::parseDocument(document, input, "fuzz");
    } catch (const settings::ESettingsSyntax& e) {
        CHECK(std::string_view(e.what()).starts_with("In 'fuzz' (line "));
        return 0;
    }
    settings::applyDocument(document, path, subject.values);
    subject.checkTypes();

    settings::mergeDocument(document, path, subject.values);
    const std::string written = settings::layoutDocument(document);
    // Escapes grow text at most six times; indentation is bounded.
    CHECK(written.size() <= 16 * size + 16384);
    CHECK(written.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    CHECK(written.ends_with("\n"));

    pugi::xml_document again;
    try {
        settings::parseDocument(again, written, "written");
    } catch (const settings::ESettingsSyntax& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), written.c_str());
        fail("the written file parses");
    }
    Subject reader;
    settings::applyDocument(again, path, reader.values);
    CHECK(reader.encoded() == subject.encoded());
    CHECK(!settings::mergeDocument(again, path, subject.values));
    return 0;
}
