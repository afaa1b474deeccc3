/*
 * Creates, locks, vets and reads back small files in a folder the program keeps for itself.
 * openOwn opens a file and has notOwnFile judge the status of the open descriptor; claim then adds
 * the kind of lock that createLocked takes on a new file. A refusal comes back as an empty
 * SystemFile, with `why` filled when the file itself is unsuitable. field writes the labelled
 * layout that FieldReader walks through, and firstReport keeps its list by way of openOwn and
 * readHead.
 */
#include "files/CacheFiles.h"

#include "files/Errors.h"
#include "files/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::cachefiles {

files::SystemFile createLocked(const std::string& folder, const std::string& prefix,
                               const std::string& suffix, std::string_view content,
                               std::string& path) {
    // Unnamed until it is complete and locked: no other process ever sees it unlocked.
    files::SystemFile file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    const bool unnamed = bool(file);
    std::string name;
    if (!unnamed) {
        // A named file only where the file system has no unnamed ones.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return {};
        // mkostemps replaces the six X characters just before the suffix, so it needs the suffix
        // length, and it writes the chosen name into the buffer, hence the writable copy.
        name = folder + "/" + prefix + "XXXXXX" + suffix;
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        file.reset(::mkostemps(buf.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
        if (!file)
            return {};
        name.assign(buf.data());
    }
    const int fd = file.get();
    // The lock belongs to the open file description, not to the name, so the caller must keep the
    // returned file open to keep it.
    int error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
    if (!error)
        error = files::writeAll(fd, content.data(), content.size());
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (!error && unnamed) {
        // Starting from EEXIST enters the loop; only a taken name draws another random one, and
        // any other result ends the tries at once.
        error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            name = files::randomName(folder + "/" + prefix + "XXXXXX") + suffix;
            error = files::linkUnnamed(fd, name);
        }
    }
    // An unnamed file vanishes when its descriptor closes, so only a named one needs unlinking.
    // errno is set last because unlink and close may overwrite it.
    if (error) {
        if (!unnamed)
            ::unlink(name.c_str());
        file.reset();
        errno = error;
        return {};
    }
    files::syncFolder(folder);
    path = name;
    return file;
}

files::SystemFile openOwn(const std::string& path, bool forWriting, std::string& why) {
    why.clear();
    files::SystemFile file(::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC |
                                                    O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file) {
        // Saved first, since building the message may change errno. ENOENT leaves `why` empty,
        // which is how firstReport tells a missing list from an unsuitable one.
        int error = errno;
        if (error == ELOOP)
            why = "it is a symbolic link";
        else if (error == ENXIO)
            why = "it is not a regular file";
        else if (error != ENOENT)
            why = std::string("it cannot be opened") + systemReason(error);
        errno = error;
        return {};
    }
    // Asked of the descriptor, so the answer is about the file that was opened, even if the name
    // now leads elsewhere.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        why = std::string("it cannot be looked at") + systemReason(errno);
    else
        why = notOwnFile(st);
    if (!why.empty()) {
        file.reset();
        errno = EPERM;
        return {};
    }
    return file;
}

std::string notOwnFile(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if (st.st_nlink != 1)
        return "it has other names (hard links)";
    return {};
}

files::SystemFile claim(const std::string& path, std::string& why) {
    files::SystemFile file = openOwn(path, false, why);
    if (!file)
        return {};
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    // Removed (by its owner, at its end) between the open and the lock: nothing to claim.
    struct stat byFd {
    }, byName{};
    // Inode numbers are unique only within one device, so both are compared.
    if (::fstat(file.get(), &byFd) != 0 || ::lstat(path.c_str(), &byName) != 0 ||
        byFd.st_ino != byName.st_ino || byFd.st_dev != byName.st_dev)
        return {};
    return file;
}

std::vector<std::string> entries(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        // The length test keeps prefix and suffix from sharing characters: with "ab" and "bc", the
        // name "abc" passes the other two tests but has 3 characters, not 4.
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
    // Nineteen digits cannot overflow 64 bits; a twentieth is left unread and fails the line-end
    // test below.
    for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9' && digits < 19; ++at, ++digits)
        length = length * 10 + static_cast<std::uint64_t>(rest[at] - '0');
    if (digits == 0 || at >= rest.size() || rest[at] != '\n')
        return std::nullopt;
    at_ += at + 1;
    return length;
}

// For the label "path" and the text "path 3\nabc\n" read from 0, nextLength moves at_ to 7, the
// bytes are 7 to 9, and at_ ends at 11. On failure at_ goes back, so the same field can be tried
// under another label.
std::optional<std::string> FieldReader::next(std::string_view label) {
    std::size_t start = at_;
    auto length = nextLength(label);
    // Equality is refused too, because the closing line end needs one more byte after the field's
    // own.
    if (!length || *length >= text_.size() - at_ || text_[at_ + *length] != '\n') {
        at_ = start;
        return std::nullopt;
    }
    std::string bytes(text_.substr(at_, *length));
    at_ += *length + 1;
    return bytes;
}

std::optional<std::string> readHead(int fd, std::size_t limit) {
    std::string head(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n =
            files::readSomeAt(fd, head.data() + got, limit - got, static_cast<off_t>(got));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return head;
}

std::string folderProblem(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return std::string("it cannot be made") + systemReason(errno);
    if (!S_ISDIR(st.st_mode))
        return S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "other users may write to it";
    // AT_EACCESS checks the effective user, as geteuid does above; adding a file to a folder takes
    // both write and search permission.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::string("it cannot be written") + systemReason(errno);
    return {};
}

bool firstReport(const std::string& folder, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    // Size and modification time are part of the key, so an entry that has changed since is
    // reported again.
    const std::string key = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                            std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                            "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    const std::string list = folder + "/reported";
    std::string why;
    files::SystemFile file = openOwn(list, true, why);
    if (!file && why.empty())
        file.reset(::open(list.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file)
        return true; // cannot remember it: named again next time, which loses nothing
    const int fd = file.get();
    std::optional<std::string> known = readHead(fd, 64 * 1024);
    // The added line end makes a key match only from the start of a line: one beginning "12 5" is
    // not found inside "112 5".
    bool first = !known || ("\n" + *known).find("\n" + key) == std::string::npos;
    // A list of 32 KiB or more is dropped whole and restarted with this key, which keeps it within
    // the 64 KiB read above.
    if (first) {
        // Kept short: the oldest entries go once it grows.
        std::string kept = known && known->size() < 32 * 1024 ? *known : std::string();
        kept += key;
        if (::ftruncate(fd, 0) == 0)
            files::writeAt(fd, kept.data(), kept.size(), 0);
    }
    return first;
}

} // namespace torvane::cachefiles
