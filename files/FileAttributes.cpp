#include "files/FileAttributes.h"

#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

// The names of the extended attributes of the file at `path` or open as `fd` (when
// `path` is null); false when they cannot be listed (none on a file system without them
// counts as an empty list).
bool attributeNames(const char* path, int fd, std::vector<std::string>& names) {
    names.clear();
    auto list = [&](char* into, std::size_t size) {
        return path ? ::listxattr(path, into, size) : ::flistxattr(fd, into, size);
    };
    for (;;) {
        ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        size = list(buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (size < 0)
            return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            std::string name(buffer.c_str() + at);
            at += name.size() + 1;
            if (!name.empty())
                names.push_back(std::move(name));
        }
        return true;
    }
}

bool copyAttribute(const std::string& from, int to, const std::string& name) {
    for (;;) {
        ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENODATA; // gone meanwhile
        std::vector<char> value(static_cast<std::size_t>(size));
        size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE)
            continue;
        if (size < 0)
            return false;
        return ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) == 0;
    }
}

} // namespace

bool carryAttributes(const std::string& from, const struct stat& fromStat, int to) {
    // Owner first: changing it clears set-id bits, which the mode then puts back.
    if (::fchown(to, fromStat.st_uid, fromStat.st_gid) != 0) {
        struct stat now {};
        if (::fstat(to, &now) != 0 || now.st_uid != fromStat.st_uid ||
            now.st_gid != fromStat.st_gid)
            return false;
    }
    if (::fchmod(to, fromStat.st_mode & 07777) != 0)
        return false;

    std::vector<std::string> wanted, present;
    if (!attributeNames(from.c_str(), -1, wanted) || !attributeNames(nullptr, to, present))
        return false;
    for (const std::string& name : present) {
        bool keep = false;
        for (const std::string& w : wanted)
            keep = keep || w == name;
        if (!keep && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    for (const std::string& name : wanted)
        if (!copyAttribute(from, to, name))
            return false;

    // An access ACL sets the group bits; the system may have dropped a set-group-ID bit.
    struct stat now {};
    return ::fstat(to, &now) == 0 && (now.st_mode & 07777) == (fromStat.st_mode & 07777);
}

} // namespace torvane
