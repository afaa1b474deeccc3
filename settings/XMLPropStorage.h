#pragma once
// The property storage: keeps a window's stored values in an XML settings file
// (SettingsDocument has the file's form).
//
// Reading applies the attributes found; writing merges the current values into the file as
// it is on disk, keeping everything else it holds, and replaces the file atomically only
// when an attribute was added or changed.

#include "settings/SettingsDocument.h"

#include <functional>
#include <string>
#include <vector>

namespace settings {

inline constexpr const char* kFileName = "TorvaneSettings.xml";

// The settings file's place: HOME with one "/" before the name; without HOME (unset or
// empty) the first non-empty of TEMP, TMP and TMPDIR, else "/tmp/". `env` looks a
// variable up (nullptr for unset). Whether the place can be used is SettingsPlace's.
std::string settingsFileName(const std::function<const char*(const char*)>& env);
// The same for the process's environment.
std::string settingsFileName();

class TXMLPropStorage {
public:
    explicit TXMLPropStorage(ElementPath elementPath) : elementPath_(std::move(elementPath)) {}

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    // Applies the values the file holds; a missing file or attribute leaves the value as
    // it is. Raises EFOpenError when the file cannot be opened (a folder, a FIFO,
    // unreadable) and ESettingsSyntax when it is not well-formed; nothing is applied then.
    // Where the file's folder is shared with or belongs to other users, or the file is a
    // link someone else owns (SettingsPlace), nothing is read and NotKept() says why.
    // Otherwise the leftovers of writes killed part-way go first (SettingsLeftovers).
    void Restore(const std::vector<StoredValue>& values);

    // Writes the values into the file if any attribute is added or changed; true when it
    // wrote. A file that cannot be parsed is first kept as FileName() + ".bak", with the
    // file's mode, and then replaced by a well-formed one. Where the file has to be written
    // in place, its old content is kept in memory meanwhile. Raises EFCreateError or
    // EWriteError, with the system's reason, when the file cannot be written; the file on
    // disk is then as it was. Writes nothing in a folder Restore refused (false); raises
    // EFCreateError with the reason when the folder became unusable since, or the file or
    // its copy is a link another user owns.
    bool Save(const std::vector<StoredValue>& values);

    // Why the settings are not kept this run, for the user ("Settings are not kept: /tmp is
    // shared with other users"); empty when they are. Set by Restore.
    const std::string& NotKept() const { return notKept_; }

private:
    std::string placeRefusal() const;

    ElementPath elementPath_;
    std::string fileName_;
    std::string notKept_;
};

} // namespace settings
