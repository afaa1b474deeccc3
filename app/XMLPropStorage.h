#pragma once
// The property storage: keeps a window's stored values in an XML settings file.
//
// The values live as attributes of one element, reached from the root element through the
// storage's element path ("TApplication", "Form1"). Reading applies the attributes found;
// writing merges the current values into the file as it is on disk, keeping everything
// else it holds, and replaces the file (atomically) only when an attribute was added or
// changed. The file is written as UTF-8 with LF line ends: the declaration line, then one
// element a line, indented by two blanks a level, "/>" closing an element without
// children, the values' element with its attributes sorted by name.
//
// Plain C++ over pugixml, no Qt.

#include "Errors.h"
#include "StoredProperties.h"

#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace settings {

inline constexpr const char* kFileName = "TorvaneSettings.xml";

// The settings file's place: HOME with one "/" before the name; without HOME (unset or
// empty) the first non-empty of TEMP, TMP and TMPDIR, else "/tmp/". `env` looks a
// variable up (nullptr for unset).
std::string settingsFileName(const std::function<const char*(const char*)>& env);
// The same for the process's environment.
std::string settingsFileName();

// A settings file that is not well-formed XML.
class ESettingsSyntax : public torvane::EditorError {
public:
    ESettingsSyntax(const std::string& path, long line, long pos, const std::string& reason)
        : EditorError("In '" + path + "' (line " + std::to_string(line) + " pos " +
                      std::to_string(pos) + "): " + reason) {}
};

class TXMLPropStorage {
public:
    explicit TXMLPropStorage(std::vector<std::string> elementPath);

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    // Applies the values the file holds; a missing file or attribute leaves the value as
    // it is. Raises EFOpenError when the file cannot be opened (a folder, unreadable) and
    // ESettingsSyntax when it is not well-formed; nothing is applied then.
    void Restore(const std::vector<StoredValue>& values);

    // Writes the values into the file if any attribute is added or changed; true when it
    // wrote. A file that cannot be parsed is first kept as FileName() + ".bak" and then
    // replaced by a well-formed one. Raises EFCreateError or EWriteError when the file
    // cannot be written; the file on disk is then as it was.
    bool Save(const std::vector<StoredValue>& values);

    // The steps on their own, for tests and fuzzing: parsing settings text (raises
    // ESettingsSyntax naming `path`), applying a parsed document, merging values into it
    // (true when an attribute was added or changed) and writing it out in the layout.
    static void parse(pugi::xml_document& document, std::string_view text, const std::string& path);
    void apply(const pugi::xml_document& document, const std::vector<StoredValue>& values) const;
    bool merge(pugi::xml_document& document, const std::vector<StoredValue>& values) const;
    static std::string layout(const pugi::xml_document& document);

private:
    std::vector<std::string> elementPath_;
    std::string fileName_;
};

} // namespace settings
