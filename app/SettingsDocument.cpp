/*
 * Reads settings from XML text, moves values between attributes and StoredValue entries, and lays
 * the tree out as text again. The functions share no state but the pugi::xml_document passed in:
 * parseDocument fills it, applyDocument reads from it, mergeDocument changes it and layoutDocument
 * turns it into UTF-8 text. An ElementPath starts below the document element, whose own name is
 * not checked.
 */
#include "SettingsDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace settings {
namespace {

// Comments, processing instructions and the document type are read so that a write
// keeps them. Entities other than XML's own are never expanded.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_doctype | pugi::parse_declaration;
constexpr const char* kIndent = "  ";
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Appends what pugixml prints to the string layoutDocument is building, so printed nodes and
// hand-written tags land in one buffer in order. It holds a reference: the string must outlive it.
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
            // Written raw, a tab or line break would be read back as a blank, so a line feed
            // becomes "&#10;". The cast keeps UTF-8 bytes from 128 up, negative where char is
            // signed, out of this branch.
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

// Leaves the tag unclosed: the caller adds ">" or "/>" once it knows whether there are children.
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

// Looks at direct children only. Blanks between elements don't count, since kParseOptions drops
// text made of blanks alone.
bool holdsText(pugi::xml_node element) {
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return true;
    return false;
}

} // namespace

void parseDocument(pugi::xml_document& document, std::string_view text, const std::string& path) {
    pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
    if (result)
        return;
    // Line and position (from 1) of the place where parsing stopped.
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), text.size());
    long line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // A failed parse can leave a partial tree; the caller gets an empty document with the
    // exception.
    document.reset();
    throw ESettingsSyntax(path, line, static_cast<long>(offset - lineStart) + 1,
                          result.description());
}

void applyDocument(const pugi::xml_document& document, const ElementPath& path,
                   const std::vector<StoredValue>& values) {
    pugi::xml_node node = document.document_element();
    // A missing step yields a null node, whose child() is null again, so one check after the loop
    // is enough.
    for (const std::string& name : path)
        node = node.child(name.c_str());
    if (!node)
        return;
    // A value without an attribute is not decoded and keeps what it held.
    for (const StoredValue& value : values)
        if (pugi::xml_attribute a = node.attribute(value.key.c_str()))
            decode(value, a.value());
}

// Creates the root and path elements that are missing, then returns true only if an attribute was
// added or got a different text. Attributes not named in `values` are kept.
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
    // Unchanged attributes keep the order they had in the file. The names and values are copied
    // first because remove_attributes() frees them; "Zoom" sorts before "alpha", as capitals have
    // lower codes.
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
        // Closes each element whose last child is done. After B in CONFIG > A > B, it writes
        // "</A>" at depth 1 and "</CONFIG>" at depth 0, then stops at the top level, where depth
        // must not drop below 0.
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
