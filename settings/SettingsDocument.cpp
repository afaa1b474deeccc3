#include "settings/SettingsDocument.h"

#include "files/Utf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace settings {
namespace {

// Comments, processing instructions and the document type are read so that a write
// keeps them. Entities other than XML's own are never expanded.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_doctype | pugi::parse_declaration;
constexpr const char* kIndent = "  ";
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& o) : out(o) {}
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

void escapeAttribute(std::string& out, const char* value) {
    for (const char* p = value; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(*p) < 32)
                out += "&#" + std::to_string(static_cast<unsigned char>(*p)) + ";";
            else
                out += *p;
        }
    }
}

// Indentation stops growing past this depth, so that a deeply nested file is not written
// with indentation that grows with the square of its size.
constexpr unsigned kDeepestIndent = 16;

void indent(std::string& out, unsigned depth) {
    for (unsigned i = 0; i < std::min(depth, kDeepestIndent); ++i)
        out += kIndent;
}

void openTag(std::string& out, pugi::xml_node element, unsigned depth) {
    indent(out, depth);
    out += '<';
    out += element.name();
    for (pugi::xml_attribute a : element.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        escapeAttribute(out, a.value());
        out += '"';
    }
}

bool holdsText(pugi::xml_node element) {
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return true;
    return false;
}

// Raises ESettingsSyntax for byte `at` of `text`, with its line and position (from 1).
[[noreturn]] void throwAt(std::string_view text, std::ptrdiff_t at, const std::string& path,
                          const char* reason) {
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(at, 0)), text.size());
    long line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    throw ESettingsSyntax(path, line, static_cast<long>(offset - lineStart) + 1, reason);
}

struct Repeated {
    pugi::xml_node element;
    pugi::xml_attribute attribute; // the later copy
};

// The first element with an attribute named twice, or none. Walks the tree without
// recursion; names are sorted per element, so a long attribute list costs no more than
// sorting it.
Repeated firstRepeatedAttribute(const pugi::xml_document& document) {
    std::vector<pugi::xml_attribute> attributes;
    for (pugi::xml_node node = document.first_child(); node;) {
        if (node.type() == pugi::node_element) {
            attributes.assign(node.attributes_begin(), node.attributes_end());
            std::stable_sort(attributes.begin(), attributes.end(),
                             [](auto x, auto y) { return std::strcmp(x.name(), y.name()) < 0; });
            pugi::xml_attribute repeated;
            for (std::size_t i = 1; i < attributes.size(); ++i)
                if (std::strcmp(attributes[i - 1].name(), attributes[i].name()) == 0 &&
                    (!repeated || attributes[i].name() < repeated.name()))
                    repeated = attributes[i]; // the later copy; names point into the text
            if (repeated)
                return {node, repeated};
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return {};
}

} // namespace

void parseDocument(pugi::xml_document& document, std::string_view text, const std::string& path) {
    pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
    if (!result) {
        document.reset();
        throwAt(text, result.offset, path, result.description());
    }
    // The parser takes any bytes in UTF-8 text and the last of repeated attributes; XML
    // allows neither. A file read as UTF-8 is the text itself, so offsets into the
    // parsed copy are offsets into the file.
    if (result.encoding != pugi::encoding_utf8)
        return;
    if (const std::size_t bad = torvane::utf8::firstInvalid(text); bad != std::string_view::npos) {
        document.reset();
        throwAt(text, static_cast<std::ptrdiff_t>(bad), path, "Invalid UTF-8 byte");
    }
    if (const Repeated repeated = firstRepeatedAttribute(document); repeated.element) {
        // Names point into the parser's copy of the text; the element's offset in it
        // gives the copy's start.
        const std::ptrdiff_t element = repeated.element.offset_debug();
        const std::ptrdiff_t at =
            element < 0 ? 0 : element + (repeated.attribute.name() - repeated.element.name());
        document.reset();
        throwAt(text, at, path, "Duplicate attribute");
    }
}

void applyDocument(const pugi::xml_document& document, const ElementPath& path,
                   const std::vector<StoredValue>& values) {
    pugi::xml_node node = document.document_element();
    for (const std::string& name : path)
        node = node.child(name.c_str());
    if (!node)
        return;
    for (const StoredValue& value : values)
        if (pugi::xml_attribute a = node.attribute(value.key.c_str()))
            decode(value, a.value());
}

bool mergeDocument(pugi::xml_document& document, const ElementPath& path,
                   const std::vector<StoredValue>& values) {
    pugi::xml_node node = document.document_element();
    if (!node)
        node = document.append_child("CONFIG");
    for (const std::string& name : path) {
        pugi::xml_node child = node.child(name.c_str());
        node = child ? child : node.append_child(name.c_str());
    }
    bool changed = false;
    for (const StoredValue& value : values) {
        const std::string text = encode(value);
        pugi::xml_attribute a = node.attribute(value.key.c_str());
        if (!a) {
            node.append_attribute(value.key.c_str()).set_value(text.c_str());
            changed = true;
        } else if (std::strcmp(a.value(), text.c_str()) != 0) {
            a.set_value(text.c_str());
            changed = true;
        }
    }
    if (changed) {
        // Attributes in ascending order of their names, by character code.
        std::vector<std::pair<std::string, std::string>> attributes;
        for (pugi::xml_attribute a : node.attributes())
            attributes.emplace_back(a.name(), a.value());
        std::stable_sort(attributes.begin(), attributes.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        node.remove_attributes();
        for (const auto& [name, value] : attributes)
            node.append_attribute(name.c_str()).set_value(value.c_str());
    }
    return changed;
}

// Walks the tree without recursion (a file may nest deeply). An element holding text, and
// every node other than an element, is written by pugixml as it is, on one line, so that
// text keeps its blanks and line breaks.
std::string layoutDocument(const pugi::xml_document& document) {
    std::string out = kDeclaration;
    StringWriter writer(out);
    pugi::xml_node node = document.first_child();
    unsigned depth = 0;
    while (node) {
        bool descended = false;
        if (node.type() == pugi::node_element && !holdsText(node)) {
            openTag(out, node, depth);
            if (node.first_child()) {
                out += ">\n";
                node = node.first_child();
                ++depth;
                descended = true;
            } else {
                out += "/>\n";
            }
        } else if (node.type() != pugi::node_declaration) {
            indent(out, depth);
            node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            out += '\n';
        }
        if (descended)
            continue;
        while (node && !node.next_sibling() && node.parent() != document) {
            node = node.parent();
            --depth;
            indent(out, depth);
            out += "</";
            out += node.name();
            out += ">\n";
        }
        node = node.next_sibling();
    }
    return out;
}

} // namespace settings
