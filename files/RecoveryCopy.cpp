#include "files/RecoveryCopy.h"

#include "files/CacheFiles.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

const char* const kMagic = "Torvane recovery copy 2\n";
// Copies of the first version hold a base alone.
const char* const kMagicWithoutRecords = "Torvane recovery copy 1\n";
const char* const kLockSuffix = ".lock";
// Everything before the text: the magic line and a name of at most PATH_MAX bytes.
constexpr std::size_t kHeadLimit = 4096 + 256;
constexpr std::size_t kPieceSize = 1 << 20;

std::string prefix() {
    return "recovery-" + std::to_string(::getpid()) + "-";
}

std::string header(const std::string& fileName, bool hasLines, std::uint64_t state,
                   std::uint64_t textSize) {
    std::string head = kMagic + cachefiles::field("name", fileName) +
                       cachefiles::field("lines", hasLines ? "1" : "0") +
                       cachefiles::field("state", std::to_string(state));
    return head + "text " + std::to_string(textSize) + "\n";
}

} // namespace

RecoveryCopy::RecoveryCopy(std::string folder)
    : folder_(std::move(folder)), cacheFolder_(folder_.empty()) {}

RecoveryCopy::~RecoveryCopy() {
    // Removed before the lock goes with `lock_`.
    if (lock_ && !present_)
        ::unlink(lockPath_.c_str());
}

bool RecoveryCopy::ensureName() {
    if (lock_)
        return true;
    // Made again when missing, on every try: someone may have removed it.
    if (cacheFolder_)
        folder_ = files::cacheFolder();
    if (std::string problem = cachefiles::folderProblem(folder_); !problem.empty()) {
        failure_ = "\"" + folder_ + "\": " + problem;
        return false;
    }
    lock_ = cachefiles::createLocked(folder_, prefix(), kLockSuffix, {}, lockPath_);
    if (!lock_) {
        failure_ = "\"" + folder_ + "\"" + systemReason(errno);
        return false;
    }
    path_ = lockPath_.substr(0, lockPath_.size() - std::string_view(kLockSuffix).size());
    return true;
}

RecoveryCopy::Outcome RecoveryCopy::write(std::uint64_t ticket, const std::string& fileName,
                                          bool hasLines,
                                          const std::vector<std::string_view>& pieces,
                                          std::uint64_t state) {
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
    files::SystemFile file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    bool unnamed = bool(file);
    std::string temp = target + ".tmpXXXXXX";
    if (!unnamed)
        file.reset(files::createFrom(temp));
    if (!file)
        return failed(errno);
    const int fd = file.get();
    std::string head = header(fileName, hasLines, state, size);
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
                file_ = std::move(file);
                state_ = state;
                end_ = head.size() + size;
                baseSize_ = size;
                logSize_ = 0;
                replacements_ = 0;
            }
        }
    }
    if (!written && !unnamed)
        ::unlink(temp.c_str());
    file.reset();
    if (written)
        return Outcome::Written;
    return dropped ? Outcome::Dropped : failed(error);
}

RecoveryCopy::Outcome RecoveryCopy::append(std::uint64_t ticket, const RecoveryRecord& record) {
    const std::string bytes = recoverylog::encode(record);
    std::lock_guard lock(mutex_);
    if (ticket <= onDisk_)
        return Outcome::Dropped;
    struct stat st {};
    if (file_ && (::fstat(file_.get(), &st) != 0 || st.st_nlink == 0)) {
        file_.reset(); // removed under the program: appending to it would keep nothing
        state_.reset();
    }
    if (!file_ || state_ != record.from)
        return Outcome::NeedsBase;
    int error = files::writeAt(file_.get(), bytes.data(), bytes.size(), static_cast<off_t>(end_));
    if (!error && ::fdatasync(file_.get()) != 0)
        error = errno;
    if (error) {
        // What went of the record is cut off, so that the next record follows a whole one;
        // a record behind a torn one would never be read back.
        if (::ftruncate(file_.get(), static_cast<off_t>(end_)) != 0) {
            file_.reset();
            state_.reset();
        }
        failure_ = "\"" + folder_ + "\"" + systemReason(error);
        return Outcome::Failed;
    }
    onDisk_ = ticket;
    state_ = record.to;
    end_ += bytes.size();
    logSize_ += bytes.size();
    replacements_ += record.replacements.size();
    return Outcome::Written;
}

std::optional<std::uint64_t> RecoveryCopy::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::uint64_t RecoveryCopy::baseSize() const {
    std::lock_guard lock(mutex_);
    return baseSize_;
}

std::uint64_t RecoveryCopy::logSize() const {
    std::lock_guard lock(mutex_);
    return logSize_;
}

std::uint64_t RecoveryCopy::loggedReplacements() const {
    std::lock_guard lock(mutex_);
    return replacements_;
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
    file_.reset();
    state_.reset();
    baseSize_ = logSize_ = replacements_ = 0;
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
        if (files::SystemFile(::open(lockPath.c_str(),
                                     O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)))
            locks.push_back(lockPath);
    }
    std::sort(locks.begin(), locks.end());
    for (const std::string& lockPath : locks) {
        std::string why;
        files::SystemFile lock = cachefiles::claim(lockPath, why);
        if (!lock) {
            if (!why.empty())
                found.untrusted.push_back({lockPath, why});
            continue; // its program is running
        }
        FoundRecoveryCopy copy;
        copy.lockPath_ = lockPath;
        copy.lock_ = std::move(lock);
        copy.path_ = lockPath.substr(0, lockPath.size() - std::string_view(kLockSuffix).size());
        // A kill between linking and renaming a new copy leaves its temporary name.
        for (const std::string& temp :
             cachefiles::entries(folder, files::nameOf(copy.path_) + ".tmp", "")) {
            if (cachefiles::openOwn(temp, false, why))
                ::unlink(temp.c_str());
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

std::optional<FoundRecoveryCopy> FoundRecoveryCopy::inspect(const std::string& path) {
    FoundRecoveryCopy copy;
    copy.path_ = path;
    std::string why;
    if (!copy.readHeader(why))
        return std::nullopt;
    return copy;
}

bool FoundRecoveryCopy::readHeader(std::string& why) {
    files::SystemFile file = cachefiles::openOwn(path_, false, why);
    if (!file)
        return false;
    std::optional<std::string> head = cachefiles::readHead(file.get(), kHeadLimit);
    struct stat st {};
    const bool statted = ::fstat(file.get(), &st) == 0;
    why = "it is damaged: no text can be read from it";
    if (!head || !statted)
        return false;
    const bool withRecords = std::string_view(*head).starts_with(kMagic);
    if (!withRecords && !std::string_view(*head).starts_with(kMagicWithoutRecords))
        return false;
    cachefiles::FieldReader reader(*head, std::string_view(kMagic).size());
    auto name = reader.next("name");
    if (!name)
        return false;
    auto lines = reader.next("lines");
    if (!lines || (*lines != "0" && *lines != "1"))
        return false;
    std::uint64_t state = 0;
    if (withRecords) {
        auto stateField = reader.next("state");
        if (!stateField)
            return false;
        const char* end = stateField->data() + stateField->size();
        auto [stop, error] = std::from_chars(stateField->data(), end, state);
        if (error != std::errc() || stop != end)
            return false;
    }
    auto size = reader.nextLength("text");
    if (!size)
        return false;
    why.clear();
    fileName_ = std::move(*name);
    const std::uint64_t textOffset = reader.position();
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    // Cut short, the copy still holds the start of the base, and no record can follow it.
    const std::uint64_t held = fileSize - std::min(fileSize, textOffset);
    if (held < *size) {
        hasLines_ = *lines == "1";
        recordedSize_ = *size;
        textSize_ = held;
        if (held > 0)
            spans_.push_back({textOffset, held});
        return true;
    }
    recoverylog::Replayed text =
        recoverylog::replay(file.get(), textOffset, *size, state, *lines == "1",
                            withRecords ? fileSize : textOffset + *size);
    hasLines_ = text.hasLines;
    textSize_ = recordedSize_ = text.size;
    spans_ = std::move(text.spans);
    return true;
}

void FoundRecoveryCopy::readText(
    const std::function<void(const char*, std::size_t)>& append) const {
    std::string why;
    files::SystemFile file = cachefiles::openOwn(path_, false, why);
    if (!file)
        throw EReadError(errno);
    std::vector<char> piece(std::min<std::uint64_t>(kPieceSize, textSize_));
    for (const recoverylog::Span& span : spans_) {
        std::uint64_t left = span.length;
        auto at = static_cast<off_t>(span.offset);
        while (left > 0) {
            const ssize_t n = files::readSomeAt(file.get(), piece.data(),
                                                std::min<std::uint64_t>(piece.size(), left), at);
            if (n <= 0)
                throw EReadError(n < 0 ? errno : 0);
            append(piece.data(), static_cast<std::size_t>(n));
            at += n;
            left -= static_cast<std::uint64_t>(n);
        }
    }
}

void FoundRecoveryCopy::remove() {
    ::unlink(path_.c_str());
    ::unlink(lockPath_.c_str());
}

} // namespace torvane
