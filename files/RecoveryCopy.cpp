#include "files/RecoveryCopy.h"

#include "files/CacheFiles.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

const char* const kMagic = "Torvane recovery copy 1\n";
const char* const kLockSuffix = ".lock";
// Everything before the text: the magic line and a name of at most PATH_MAX bytes.
constexpr std::size_t kHeadLimit = 4096 + 256;
constexpr std::size_t kPieceSize = 1 << 20;

std::string prefix() {
    return "recovery-" + std::to_string(::getpid()) + "-";
}

std::string header(const std::string& fileName, bool hasLines, std::uint64_t textSize) {
    std::string head = kMagic + cachefiles::field("name", fileName) +
                       cachefiles::field("lines", hasLines ? "1" : "0");
    return head + "text " + std::to_string(textSize) + "\n";
}

} // namespace

RecoveryCopy::RecoveryCopy(std::string folder)
    : folder_(std::move(folder)), cacheFolder_(folder_.empty()) {}

RecoveryCopy::~RecoveryCopy() {
    if (lockFd_ < 0)
        return;
    if (!present_)
        ::unlink(lockPath_.c_str());
    ::close(lockFd_);
}

bool RecoveryCopy::ensureName() {
    if (lockFd_ >= 0)
        return true;
    // Made again when missing, on every try: someone may have removed it.
    if (cacheFolder_)
        folder_ = files::cacheFolder();
    if (std::string problem = cachefiles::folderProblem(folder_); !problem.empty()) {
        failure_ = "\"" + folder_ + "\": " + problem;
        return false;
    }
    lockFd_ = cachefiles::createLocked(folder_, prefix(), kLockSuffix, {}, lockPath_);
    if (lockFd_ < 0) {
        failure_ = "\"" + folder_ + "\"" + systemReason(errno);
        return false;
    }
    path_ = lockPath_.substr(0, lockPath_.size() - std::string_view(kLockSuffix).size());
    return true;
}

RecoveryCopy::Outcome RecoveryCopy::write(std::uint64_t ticket, const std::string& fileName,
                                          bool hasLines,
                                          const std::vector<std::string_view>& pieces) {
    std::string folder, target;
    {
        std::lock_guard lock(mutex_);
        if (ticket <= onDisk_)
            return Outcome::Dropped;
        if (!ensureName())
            return Outcome::Failed;
        folder = folder_;
        target = path_;
    }
    auto failed = [&](int error) {
        std::lock_guard lock(mutex_);
        failure_ = "\"" + folder + "\"" + systemReason(error);
        return Outcome::Failed;
    };
    std::uint64_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    // Unnamed until complete: a kill while writing leaves nothing behind.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    bool unnamed = fd >= 0;
    std::string temp = target + ".tmpXXXXXX";
    if (!unnamed && (fd = files::createFrom(temp)) < 0)
        return failed(errno);
    std::string head = header(fileName, hasLines, size);
    int error = files::writeAll(fd, head.data(), head.size());
    for (std::size_t i = 0; i < pieces.size() && !error; ++i)
        error = files::writeAll(fd, pieces[i].data(), pieces[i].size());
    if (!error && ::fsync(fd) != 0)
        error = errno;
    bool written = false, dropped = false;
    if (!error) {
        std::lock_guard lock(mutex_);
        dropped = ticket <= onDisk_;
        if (!dropped) {
            if (unnamed) {
                error = EEXIST;
                for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                    temp = files::randomName(target + ".tmpXXXXXX");
                    error = files::linkUnnamed(fd, temp);
                }
                unnamed = error != 0;
            }
            if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
                error = errno;
            if (!error) {
                onDisk_ = ticket;
                present_ = true;
                written = true;
                files::syncFolder(folder);
            }
        }
    }
    if (!written && !unnamed)
        ::unlink(temp.c_str());
    ::close(fd);
    if (written)
        return Outcome::Written;
    return dropped ? Outcome::Dropped : failed(error);
}

std::string RecoveryCopy::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void RecoveryCopy::remove() {
    std::lock_guard lock(mutex_);
    onDisk_ = tickets_.load();
    if (present_)
        ::unlink(path_.c_str());
    present_ = false;
}

std::string RecoveryCopy::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

namespace {

// The pid in a copy's name "recovery-<pid>-XXXXXX"; 0 when the name is not of that form.
pid_t ownerOf(const std::string& name) {
    std::string_view rest = name;
    if (!rest.starts_with("recovery-"))
        return 0;
    rest.remove_prefix(9);
    std::size_t digits = 0;
    pid_t pid = 0;
    for (; digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9';
         ++digits)
        pid = pid * 10 + (rest[digits] - '0');
    if (digits == 0 || rest.size() != digits + 7 || rest[digits] != '-')
        return 0;
    return pid;
}

bool running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

FoundRecoveryCopy::Found FoundRecoveryCopy::find(std::string folder) {
    if (folder.empty())
        folder = files::cacheFolder();
    Found found;
    std::vector<std::string> locks = cachefiles::entries(folder, "recovery-", kLockSuffix);
    // A copy whose lock file is gone: its lock is made again, once its program is gone.
    for (const std::string& copyPath : cachefiles::entries(folder, "recovery-", "")) {
        const std::string lockPath = copyPath + kLockSuffix;
        const pid_t owner = ownerOf(files::nameOf(copyPath));
        if (owner <= 0 || std::binary_search(locks.begin(), locks.end(), lockPath) ||
            running(owner))
            continue;
        int fd =
            ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            locks.push_back(lockPath);
        }
    }
    std::sort(locks.begin(), locks.end());
    for (const std::string& lockPath : locks) {
        std::string why;
        int fd = cachefiles::claim(lockPath, why);
        if (fd < 0) {
            if (!why.empty())
                found.untrusted.push_back({lockPath, why});
            continue; // its program is running
        }
        FoundRecoveryCopy copy;
        copy.lockPath_ = lockPath;
        copy.lockFd_ = fd;
        copy.path_ = lockPath.substr(0, lockPath.size() - std::string_view(kLockSuffix).size());
        // A kill between linking and renaming a new copy leaves its temporary name.
        for (const std::string& temp :
             cachefiles::entries(folder, files::nameOf(copy.path_) + ".tmp", "")) {
            int tempFd = cachefiles::openOwn(temp, false, why);
            if (tempFd >= 0) {
                ::close(tempFd);
                ::unlink(temp.c_str());
            }
        }
        if (copy.readHeader(why)) {
            found.copies.push_back(std::move(copy));
        } else if (why.empty()) {
            ::unlink(copy.lockPath_.c_str()); // its program wrote no copy, or removed it
        } else {
            found.untrusted.push_back({copy.path_, why});
        }
    }
    return found;
}

bool FoundRecoveryCopy::readHeader(std::string& why) {
    int fd = cachefiles::openOwn(path_, false, why);
    if (fd < 0)
        return false;
    auto head = cachefiles::readHead(fd, kHeadLimit);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    why = "it is damaged: no text can be read from it";
    if (!head || !statted || !std::string_view(*head).starts_with(kMagic))
        return false;
    cachefiles::FieldReader reader(*head, std::string_view(kMagic).size());
    auto name = reader.next("name");
    if (!name)
        return false;
    auto lines = reader.next("lines");
    if (!lines || (*lines != "0" && *lines != "1"))
        return false;
    auto size = reader.nextLength("text");
    if (!size)
        return false;
    why.clear();
    hasLines_ = *lines == "1";
    fileName_ = std::move(*name);
    textOffset_ = reader.position();
    recordedSize_ = *size;
    // Cut short, the copy still holds the start of the text.
    const std::uint64_t held = static_cast<std::uint64_t>(st.st_size) - textOffset_;
    textSize_ = std::min(recordedSize_, held);
    return true;
}

FoundRecoveryCopy::FoundRecoveryCopy(FoundRecoveryCopy&& other) noexcept
    : path_(std::move(other.path_)), lockPath_(std::move(other.lockPath_)), lockFd_(other.lockFd_),
      fileName_(std::move(other.fileName_)), hasLines_(other.hasLines_),
      textOffset_(other.textOffset_), textSize_(other.textSize_),
      recordedSize_(other.recordedSize_) {
    other.lockFd_ = -1;
}

FoundRecoveryCopy::~FoundRecoveryCopy() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void FoundRecoveryCopy::readText(
    const std::function<void(const char*, std::size_t)>& append) const {
    std::string why;
    int fd = cachefiles::openOwn(path_, false, why);
    if (fd < 0)
        throw EReadError(errno);
    std::vector<char> piece(kPieceSize);
    std::uint64_t left = textSize_;
    off_t at = static_cast<off_t>(textOffset_);
    while (left > 0) {
        ssize_t n = ::pread(fd, piece.data(), std::min<std::uint64_t>(piece.size(), left), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int error = n < 0 ? errno : 0;
            ::close(fd);
            throw EReadError(error);
        }
        try {
            append(piece.data(), static_cast<std::size_t>(n));
        } catch (...) {
            ::close(fd);
            throw;
        }
        at += n;
        left -= static_cast<std::uint64_t>(n);
    }
    ::close(fd);
}

void FoundRecoveryCopy::remove() {
    ::unlink(path_.c_str());
    ::unlink(lockPath_.c_str());
}

} // namespace torvane
