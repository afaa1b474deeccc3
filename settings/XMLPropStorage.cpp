#include "XMLPropStorage.h"

#include "AtomicFile.h"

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

// The file's bytes. A folder or a file that cannot be read is Unreadable.
FileRead readAll(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
    struct stat st {};
    FileRead result = FileRead::Read;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        result = FileRead::Unreadable;
    } else {
        char buffer[64 * 1024];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = FileRead::Unreadable;
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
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

void TXMLPropStorage::Restore(const std::vector<StoredValue>& values) {
    std::string bytes;
    switch (readAll(fileName_, bytes)) {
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
    std::string bytes;
    pugi::xml_document document;
    if (readAll(fileName_, bytes) == FileRead::Read) {
        try {
            parseDocument(document, bytes, fileName_);
        } catch (const ESettingsSyntax&) {
            // Not lost: the damaged file is kept beside the new one.
            torvane::writeFileAtomically(fileName_ + ".bak", bytes, kOldCopy);
            document.reset();
        }
    }
    if (!mergeDocument(document, elementPath_, values))
        return false;
    torvane::writeFileAtomically(fileName_, layoutDocument(document), kOldCopy);
    return true;
}

} // namespace settings
