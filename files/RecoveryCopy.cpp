#include "files/RecoveryCopy.h"

#include "files/CacheFiles.h"
#include "files/ContentHash.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"
#include "files/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

const char* const kMagic = "Torvane recovery copy 3\n";
// Copies of the second version have no "base" field; those of the first hold a base alone.
const char* const kMagicWithoutFileBase = "Torvane recovery copy 2\n";
const char* const kMagicWithoutRecords = "Torvane recovery copy 1\n";
const char* const kLockSuffix = ".lock";
// Everything before the text: the magic line and a name of at most PATH_MAX bytes.
constexpr std::size_t kHeadLimit = 4096 + 256;
constexpr std::size_t kPieceSize = 1 << 20;

std::string prefix() {
    return "recovery-" + std::to_string(::getpid()) + "-";
}

std::string header(const std::string& fileName, bool hasLines, std::uint64_t state,
                   std::uint64_t textSize, const std::optional<RecoveryCopy::FileBase>& fileBase) {
    std::string base;
    if (fileBase) {
        base = "file " + std::to_string(fileBase->fileSize) + " " +
               std::to_string(fileBase->contentHash);
        textSize = fileBase->textSize;
    }
    std::string head = kMagic + cachefiles::field("name", fileName) +
                       cachefiles::field("lines", hasLines ? "1" : "0") +
                       cachefiles::field("state", std::to_string(state)) +
                       cachefiles::field("base", base);
    return head + "text " + std::to_string(textSize) + "\n";
}

std::optional<std::uint64_t> number(std::string_view digits) {
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The "base" field of a copy whose base is its file: "file SIZE HASH".
std::optional<RecoveryCopy::FileBase> fileBaseOf(std::string_view field) {
    if (!field.starts_with("file "))
        return std::nullopt;
    field.remove_prefix(5);
    const std::size_t blank = field.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    auto size = number(field.substr(0, blank));
    auto hash = number(field.substr(blank + 1));
    if (!size || !hash)
        return std::nullopt;
    return RecoveryCopy::FileBase{.fileSize = *size, .contentHash = *hash};
}

// Why the file `path` does not hold the bytes `base` stands on; empty when it does. Reads
// the file whole, as a load would (a regular file, opened without blocking).
std::string fileBaseProblem(const std::string& path, const RecoveryCopy::FileBase& base) {
    const std::string changed = "it holds changes to \"" + path +
                                "\", which has changed since they were made, so they cannot "
                                "be applied to it";
    files::SystemFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return changed;
    if (static_cast<std::uint64_t>(st.st_size) != base.fileSize)
        return changed;
    ContentHash hash;
    std::vector<char> piece(kPieceSize);
    std::uint64_t read = 0;
    while (read < base.fileSize) {
        const ssize_t n = files::readSome(file.get(), piece.data(), piece.size());
        if (n <= 0)
            return changed;
        hash.add(piece.data(), static_cast<std::size_t>(n));
        read += static_cast<std::uint64_t>(n);
    }
    return read == base.fileSize && hash.value() == base.contentHash ? std::string() : changed;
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
    int unmade = 0;
    if (cacheFolder_)
        folder_ = files::cacheFolder(&unmade);
    // A folder that could not be made is named by the refusal, not by its absence; the
    // refusal alone, which is short enough to stay in view in the status bar beside the
    // folder's name.
    if (unmade) {
        failure_ = "\"" + folder_ + "\"" + systemReason(unmade);
        return false;
    }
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
                                          std::uint64_t state,
                                          const std::optional<FileBase>& fileBase) {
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
    const bool unnamed = bool(file);
    std::string temp = target + ".tmpXXXXXX";
    // A named file only where the file system has no unnamed ones; any other refusal is
    // the failure to report.
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        file.reset(files::createFrom(temp));
    if (!file)
        return failed(errno);
    bool tempNamed = !unnamed; // `temp` is on disk, to be renamed or removed
    const int fd = file.get();
    std::string head = header(fileName, hasLines, state, size, fileBase);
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
                tempNamed = error == 0;
            }
            if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
                error = errno;
            if (!error) {
                onDisk_ = ticket;
                present_ = true;
                tempNamed = false;
                // Until the folder is synced the new name is not known to be on disk:
                // the copy does not count as written, and the next one is a base again.
                if ((error = files::syncFolder(folder)) != 0) {
                    file_.reset();
                    state_.reset();
                    onFile_ = false;
                }
            }
            if (!error) {
                written = true;
                file_ = std::move(file);
                state_ = state;
                onFile_ = fileBase.has_value();
                end_ = head.size() + size;
                baseSize_ = fileBase ? fileBase->textSize : size;
                logSize_ = 0;
                replacements_ = 0;
            }
        }
    }
    if (tempNamed)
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

bool RecoveryCopy::standsOnFile() const {
    std::lock_guard lock(mutex_);
    return onFile_;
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
    onFile_ = false;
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
        if (owner <= 0 || std::binary_search(locks.begin(), locks.end(), lockPath))
            continue;
        // No program leaves anything but a regular file of the user's under a copy's name:
        // anything else is named, only looked at (a FIFO is never opened), whether or not
        // a program of that number runs.
        struct stat st {};
        if (::lstat(copyPath.c_str(), &st) == 0)
            if (std::string why = cachefiles::notOwnFile(st); !why.empty()) {
                found.untrusted.push_back({copyPath, why});
                continue;
            }
        if (running(owner))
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
    const std::string_view magic = std::string_view(*head).substr(0, std::strlen(kMagic));
    const bool withFileBase = magic == kMagic;
    const bool withRecords = withFileBase || magic == kMagicWithoutFileBase;
    if (!withRecords && magic != kMagicWithoutRecords)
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
        std::optional<std::uint64_t> value = stateField ? number(*stateField) : std::nullopt;
        if (!value)
            return false;
        state = *value;
    }
    if (withFileBase) {
        auto base = reader.next("base");
        if (!base)
            return false;
        if (!base->empty()) {
            fileBase_ = fileBaseOf(*base);
            if (!fileBase_ || name->empty())
                return false;
        }
    }
    auto size = reader.nextLength("text");
    if (!size)
        return false;
    const std::uint64_t textOffset = reader.position();
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    if (fileBase_) {
        fileBase_->textSize = *size;
        why = fileBaseProblem(*name, *fileBase_);
        if (!why.empty())
            return false;
        fileName_ = std::move(*name);
        recoverylog::Replayed text = recoverylog::replay(file.get(), {0, *size, true}, textOffset,
                                                         state, *lines == "1", fileSize);
        hasLines_ = text.hasLines;
        textSize_ = recordedSize_ = text.size;
        spans_ = std::move(text.spans);
        return true;
    }
    why.clear();
    fileName_ = std::move(*name);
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
        recoverylog::replay(file.get(), {textOffset, *size}, textOffset + *size, state,
                            *lines == "1", withRecords ? fileSize : textOffset + *size);
    hasLines_ = text.hasLines;
    textSize_ = recordedSize_ = text.size;
    spans_ = std::move(text.spans);
    return true;
}

namespace {

using Append = std::function<void(const char*, std::size_t)>;

// The base text of a copy that stands on its file, read once from its start, as a load
// reads it.
class FileBaseText {
public:
    FileBaseText(const std::string& path, const RecoveryCopy::FileBase& base)
        : path_(path), base_(base), reader_(open(path)) {}

    // Hands the base's bytes [offset, offset + length) to `append`. Offsets only grow.
    void read(std::uint64_t offset, std::uint64_t length, const Append& append) {
        if (offset < at_)
            throw EReadError(EINVAL);
        while (length > 0) {
            if (taken_ == piece_.size())
                nextPiece();
            const std::uint64_t held = piece_.size() - taken_;
            const std::uint64_t skip = std::min(held, offset - std::min(offset, at_));
            const std::uint64_t give = std::min(held - skip, length);
            if (give > 0)
                append(piece_.data() + taken_ + skip, static_cast<std::size_t>(give));
            taken_ += skip + give;
            at_ += skip + give;
            length -= give;
        }
    }

    // Reads the rest: the file must have given exactly the bytes the copy stands on.
    void finish() {
        while (readPiece([](const char*, std::size_t) {})) {
        }
        const LineReadResult& read = reader_.result();
        if (read.fileSize != base_.fileSize || read.contentHash != base_.contentHash ||
            read.textSize != base_.textSize)
            throw changed();
    }

private:
    static LineReader open(const std::string& path) {
        try {
            return LineReader(path);
        } catch (const EFOpenError& e) {
            throw EReadError(e.what());
        }
    }
    void nextPiece() {
        piece_.clear();
        taken_ = 0;
        while (piece_.empty())
            if (!readPiece(
                    [this](const char* data, std::size_t size) { piece_.append(data, size); }))
                throw changed(); // the file ended before the base
    }
    // A file too big for memory is found so as it is read.
    bool readPiece(const LineReader::Sink& sink) {
        try {
            return reader_.readPiece(sink);
        } catch (const EFOpenError& e) {
            throw EReadError(e.what());
        }
    }
    EReadError changed() const { return EReadError("\"" + path_ + "\" changed while it was read"); }

    std::string path_;
    RecoveryCopy::FileBase base_;
    LineReader reader_;
    std::string piece_;
    std::size_t taken_ = 0;
    std::uint64_t at_ = 0; // base offset of piece_[taken_]
};

} // namespace

void FoundRecoveryCopy::readText(const Append& append) const {
    std::string why;
    files::SystemFile file = cachefiles::openOwn(path_, false, why);
    if (!file)
        throw EReadError(errno);
    std::optional<FileBaseText> base;
    if (fileBase_)
        base.emplace(fileName_, *fileBase_);
    std::vector<char> piece(std::min<std::uint64_t>(kPieceSize, textSize_));
    for (const recoverylog::Span& span : spans_) {
        if (span.inBase) {
            base->read(span.offset, span.length, append);
            continue;
        }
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
    if (base)
        base->finish();
}

void FoundRecoveryCopy::remove() {
    ::unlink(path_.c_str());
    ::unlink(lockPath_.c_str());
}

} // namespace torvane
