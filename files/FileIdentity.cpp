/*
 * Turns a stat result into a comparable identity and uses it to tell whether a remembered file is
 * still the same. Both lookups and changedSince build it through identityOf, so their results
 * compare field by field.
 */
#include "files/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace torvane {
namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    id.statusChangedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    id.statusChangedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return id;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> fileIdentity(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

FileChange changedSince(const std::string& path, const std::optional<RememberedFile>& remembered) {
    if (!remembered || remembered->path != path)
        return FileChange::None;
    struct stat st {};
    // ENOTDIR means that a folder on the path is now something else, so the file is as absent as
    // with ENOENT.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileChange::Gone : FileChange::None;
    // A file renamed over the old one has another inode, so it counts as changed even with equal
    // size and modification time.
    return identityOf(st) == remembered->identity ? FileChange::None : FileChange::Changed;
}

} // namespace torvane
