#include "FileIdentity.h"

#include <sys/stat.h>

namespace torvane {
namespace {

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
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

bool changedSince(const std::string& path, const std::optional<RememberedFile>& remembered) {
    if (!remembered || remembered->path != path)
        return false;
    std::optional<FileIdentity> now = fileIdentity(path);
    return now && *now != remembered->identity;
}

} // namespace torvane
