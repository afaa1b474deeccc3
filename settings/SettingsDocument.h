#pragma once
// The settings file's XML document: parsing settings text, applying the values it holds,
// merging current values into it and writing it out in the file's layout. The values live
// as attributes of one element, reached from the root element through an element path
// ("TApplication", "Form1").
//
// The layout: UTF-8 with LF line ends, the declaration line, then one element a line,
// indented by two blanks a level (up to 16 levels), "/>" closing an element without
// children, the values' element with its attributes sorted by name (by character code). An
// element holding text is written on one line as it is.
//
// Plain C++ over pugixml, no Qt, no files.

#include "files/Errors.h"
#include "settings/StoredProperties.h"

#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace settings {

// Settings text that is not well-formed XML.
class ESettingsSyntax : public torvane::EditorError {
public:
    ESettingsSyntax(const std::string& path, long line, long pos, const std::string& reason)
        : EditorError("In '" + path + "' (line " + std::to_string(line) + " pos " +
                      std::to_string(pos) + "): " + reason) {}
};

using ElementPath = std::vector<std::string>;

// Parses `text`; raises ESettingsSyntax naming `path`, with the line and position (from
// 1, in bytes) where the text stops being well-formed XML: the parser's errors, and in
// UTF-8 text a byte sequence that is not UTF-8 ("Invalid UTF-8 byte") or an attribute
// named twice on one element ("Duplicate attribute", at the second copy). Comments,
// processing instructions and the document type are kept; no entity other than XML's own
// is expanded.
void parseDocument(pugi::xml_document& document, std::string_view text, const std::string& path);

// Applies the attributes found under `path` to `values`; a missing element or attribute
// leaves the value.
void applyDocument(const pugi::xml_document& document, const ElementPath& path,
                   const std::vector<StoredValue>& values);

// Puts the current values into the document, creating the root ("CONFIG") and the
// elements of `path` where missing; true when an attribute was added or changed.
bool mergeDocument(pugi::xml_document& document, const ElementPath& path,
                   const std::vector<StoredValue>& values);

// The document's text in the file's layout.
std::string layoutDocument(const pugi::xml_document& document);

} // namespace settings
