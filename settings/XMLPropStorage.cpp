#include "settings/XMLPropStorage.h"

#include "files/AtomicFile.h"
#include "files/FileHelpers.h"
#include "files/SystemFile.h"
#include "settings/SettingsLeftovers.h"
#include "settings/SettingsPlace.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {
namespace {

enum class FileRead { Missing, Read, Unreadable };

// The settings file is small: a write in place keeps its old content in memory, so that
// it needs no folder it can write a copy to (a read-only home with a writable file).
constexpr auto kOldCopy = torvane::AtomicFile::OldCopy::InMemory;

constexpr const char* kNotKept = "Settings are not kept: ";

// The file's bytes and mode. A symbolic link is followed only where one is found, after
// linkRefusal passed it; a link that appears in between is not. Anything but a regular
// file (a folder, a FIFO, which would block the start) is Unreadable.
FileRead readAll(const std::string& path, std::string& bytes, mode_t& mode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!S_ISLNK(st.st_mode))
        flags |= O_NOFOLLOW;
    torvane::files::SystemFile file(::open(path.c_str(), flags));
    if (!file)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileRead::Unreadable;
    mode = st.st_mode & 0777;
    return torvane::files::readAll(file.get(), bytes) == 0 ? FileRead::Read : FileRead::Unreadable;
}

// Gives the copy of a damaged settings file `mode`, the mode of the file copied, before
// anything is written to it: it holds what the file held and must be as private. A copy
// that does not exist yet is created empty with that mode; the write that follows keeps it.
void prepareBackup(const std::string& backup, mode_t mode) {
    if (std::string why = linkRefusal(backup); !why.empty())
        throw torvane::EFCreateError(backup, why);
    struct stat st {};
    int flags = O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (::lstat(backup.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        flags |= O_NOFOLLOW; // the user's own link only, as checked above
    torvane::files::SystemFile file(::open(backup.c_str(), flags, mode));
    if (!file)
        throw torvane::EFCreateError(backup, errno);
    // Not a regular file: the write reports that; its mode is not ours to change.
    const int fd = file.get();
    int error = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, mode) != 0 ? errno : 0;
    file.reset();
    if (error)
        throw torvane::EFCreateError(backup, error);
}

} // namespace

std::string settingsFileName(const std::function<const char*(const char*)>& env) {
    auto value = [&](const char* name) -> std::string {
        const char* v = env(name);
        return v ? v : "";
    };
    std::string folder = value("HOME");
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        if (folder.empty())
            folder = value(name);
    if (folder.empty())
        folder = "/tmp/";
    if (folder.back() != '/')
        folder += '/';
    return folder + kFileName;
}

std::string settingsFileName() {
    return settingsFileName([](const char* name) { return std::getenv(name); });
}

std::string TXMLPropStorage::placeRefusal() const {
    if (std::string why = folderRefusal(torvane::files::folderOf(fileName_)); !why.empty())
        return why;
    return linkRefusal(fileName_);
}

void TXMLPropStorage::Restore(const std::vector<StoredValue>& values) {
    notKept_.clear();
    if (std::string why = placeRefusal(); !why.empty()) {
        notKept_ = kNotKept + why;
        return;
    }
    removeLeftovers(fileName_);
    std::string bytes;
    mode_t mode = 0;
    switch (readAll(fileName_, bytes, mode)) {
    case FileRead::Missing:
        return;
    case FileRead::Unreadable:
        throw torvane::EFOpenError(fileName_);
    case FileRead::Read:
        break;
    }
    pugi::xml_document document;
    parseDocument(document, bytes, fileName_);
    applyDocument(document, elementPath_, values);
}

bool TXMLPropStorage::Save(const std::vector<StoredValue>& values) {
    if (std::string why = folderRefusal(torvane::files::folderOf(fileName_)); !why.empty()) {
        if (!notKept_.empty())
            return false; // said at the start: the defaults were kept, nothing is written
        throw torvane::EFCreateError(fileName_, why);
    }
    if (std::string why = linkRefusal(fileName_); !why.empty())
        throw torvane::EFCreateError(fileName_, why);
    std::string bytes;
    mode_t mode = 0;
    pugi::xml_document document;
    if (readAll(fileName_, bytes, mode) == FileRead::Read) {
        try {
            parseDocument(document, bytes, fileName_);
        } catch (const ESettingsSyntax&) {
            // Not lost: the damaged file is kept beside the new one.
            const std::string backup = fileName_ + ".bak";
            prepareBackup(backup, mode);
            torvane::writeFileAtomically(backup, bytes, kOldCopy);
            document.reset();
        }
    }
    if (!mergeDocument(document, elementPath_, values))
        return false;
    torvane::writeFileAtomically(fileName_, layoutDocument(document), kOldCopy);
    return true;
}

} // namespace settings
