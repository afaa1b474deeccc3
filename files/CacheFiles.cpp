#include "CacheFiles.h"

#include "FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::cachefiles {

int createLocked(const std::string& folder, const std::string& prefix, const std::string& suffix,
                 std::string_view content, std::string& path) {
    // Unnamed until it is complete and locked: no other process ever sees it unlocked.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    bool unnamed = fd >= 0;
    std::string name;
    if (!unnamed) {
        name = folder + "/" + prefix + "XXXXXX" + suffix;
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        fd = ::mkostemps(buf.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return -1;
        name.assign(buf.data());
    }
    int error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
    if (!error)
        error = files::writeAll(fd, content.data(), content.size());
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (!error && unnamed) {
        error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            name = files::randomName(folder + "/" + prefix + "XXXXXX") + suffix;
            error = files::linkUnnamed(fd, name);
        }
    }
    if (error) {
        if (!unnamed)
            ::unlink(name.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    files::syncFolder(folder);
    path = name;
    return fd;
}

int claim(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // Removed (by its owner, at its end) between the open and the lock: nothing to claim.
    struct stat byFd {
    }, byName{};
    if (::fstat(fd, &byFd) != 0 || ::stat(path.c_str(), &byName) != 0 ||
        byFd.st_ino != byName.st_ino || byFd.st_dev != byName.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> entries(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
            name.ends_with(suffix))
            found.push_back(folder + "/" + std::string(name));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string field(std::string_view label, std::string_view bytes) {
    std::string out(label);
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
    return out;
}

std::optional<std::uint64_t> FieldReader::nextLength(std::string_view label) {
    std::string_view rest = text_.substr(std::min(at_, text_.size()));
    if (!rest.starts_with(label) || rest.size() <= label.size() || rest[label.size()] != ' ')
        return std::nullopt;
    std::size_t at = label.size() + 1;
    std::uint64_t length = 0;
    std::size_t digits = 0;
    for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9' && digits < 19; ++at, ++digits)
        length = length * 10 + static_cast<std::uint64_t>(rest[at] - '0');
    if (digits == 0 || at >= rest.size() || rest[at] != '\n')
        return std::nullopt;
    at_ += at + 1;
    return length;
}

std::optional<std::string> FieldReader::next(std::string_view label) {
    std::size_t start = at_;
    auto length = nextLength(label);
    if (!length || *length >= text_.size() - at_ || text_[at_ + *length] != '\n') {
        at_ = start;
        return std::nullopt;
    }
    std::string bytes(text_.substr(at_, *length));
    at_ += *length + 1;
    return bytes;
}

std::optional<std::string> readHead(const std::string& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string head(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, head.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

} // namespace torvane::cachefiles
