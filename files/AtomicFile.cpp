#include "files/AtomicFile.h"

#include "files/Errors.h"
#include "files/FileAttributes.h"
#include "files/FileHelpers.h"
#include "files/SaveJournal.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using namespace files;

// Hops through symbolic links before giving up, as the system itself does.
constexpr int kMaxLinkHops = 40;

mode_t defaultFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// `path` with the symbolic links at its end followed, to the file they lead to, which
// need not exist (a dangling link names the file to create). Sets `error` on a loop or
// an unreadable link.
std::string followLinks(std::string path, int& error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> buf(PATH_MAX + 1);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        std::string to(buf.data(), static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : folderOf(path) + "/" + to;
    }
    error = ELOOP;
    return path;
}

// True when `path` is a mount point of its own (a bind-mounted file), which no rename
// can replace.
bool isMountRoot(const std::string& path) {
    struct statx sx {};
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

} // namespace

AtomicFile::AtomicFile(std::string path, OldCopy oldCopy, Journal journal)
    : path_(std::move(path)), oldCopy_(oldCopy), journalRule_(journal),
      signals_(std::make_unique<SaveSignalGuard>()) {
    try {
        if (path_.empty())
            throw EFCreateError(path_, ENOENT);
        int linkError = 0;
        target_ = followLinks(path_, linkError);
        if (linkError)
            throw EFCreateError(path_, linkError);
        exists_ = ::stat(target_.c_str(), &old_) == 0;
        if (!exists_ && errno != ENOENT)
            throw EFCreateError(path_, errno);
        if (exists_) {
            if (S_ISDIR(old_.st_mode))
                throw EFCreateError(path_, EISDIR);
            if (!S_ISREG(old_.st_mode))
                throw EFCreateError(path_, std::string("Not a regular file"));
            // Renaming would get round a read-only target; refuse as an in-place write would.
            if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
                throw EFCreateError(path_, errno);
        }
        if (!exists_ || (old_.st_nlink == 1 && !isMountRoot(target_)))
            if (startReplace())
                return;
        if (!exists_)
            throw EFCreateError(path_, createErrno_);
        startInPlace();
    } catch (...) {
        discard();
        throw;
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::startReplace() {
    method_ = Method::Replace;
    std::string folder = folderOf(target_);
    // An unnamed file cannot outlive the process; it gets a name only once complete.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: a named one, removed on a signal.
        signals_->holdSignals(true);
        std::string name = hiddenPattern(target_, ".");
        fd = createFrom(name);
        int error = errno;
        if (fd >= 0) {
            tempPath_ = name;
            signals_->removeOnSignal(tempPath_);
            ::fchmod(fd, defaultFileMode());
        }
        signals_->holdSignals(false);
        errno = error;
    }
    if (fd < 0) {
        createErrno_ = errno;
        return false;
    }
    file_.reset(fd);
    if (exists_ && !carryAttributes(target_, old_, file_.get())) {
        discard();
        return false;
    }
    return true;
}

void AtomicFile::startInPlace() {
    method_ = Method::InPlace;
    oldFile_.reset(::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!oldFile_)
        throw EFCreateError(path_, errno); // no copy of the old content could be kept
    struct stat now {};
    if (::fstat(oldFile_.get(), &now) != 0)
        throw EFCreateError(path_, errno);
    if (!S_ISREG(now.st_mode))
        throw EFCreateError(path_, std::string("Not a regular file"));
    old_ = now;
    file_.reset(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file_)
        throw EFCreateError(path_, errno);

    // From the copy until the end, a signal waits: the file is never left half written.
    signals_->holdSignals(true);
    if (oldCopy_ == OldCopy::InMemory) {
        if (int error = readContent(oldFile_.get(), oldContent_))
            throw EWriteError(error);
    } else if (oldCopy_ == OldCopy::OnDisk) {
        keepOldContent();
    }
}

void AtomicFile::keepOldContent() {
    try {
        journal_ = std::make_unique<SaveJournal>(target_, old_.st_dev, old_.st_ino);
    } catch (const EJournalError&) {
        if (journalRule_ == Journal::Required)
            throw;
    }
    // Beside the file, else in the cache folder when its own folder cannot be written.
    std::string folder = folderOf(target_);
    std::string pattern = hiddenPattern(target_, "~");
    auto inCache = [&] {
        folder = cacheFolder();
        pattern = folder + "/" + fittingName(folder, nameOf(target_), 7) + "~XXXXXX";
    };
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        inCache();
    for (int attempt = 0; !backup_; ++attempt) {
        std::string name = randomName(pattern);
        // Named in the journal before it exists, so that a kill never leaves a copy that
        // nothing knows of.
        if (journal_)
            journal_->keptCopyName(name);
        backup_.reset(::open(name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
        if (backup_) {
            backupPath_ = name;
            break;
        }
        const int error = errno;
        if (error == EEXIST && attempt < 100)
            continue;
        if ((error == EACCES || error == EROFS || error == EPERM) && folder == folderOf(target_)) {
            inCache();
            continue;
        }
        throw EFCreateError(path_, error);
    }
    struct stat kept {};
    if (::fstat(backup_.get(), &kept) != 0)
        throw EWriteError(errno);
    if (journal_)
        journal_->keptCopyMade(kept.st_dev, kept.st_ino);
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    if (int error = copyContent(oldFile_.get(), backup_.get(), &crc, &size))
        throw EWriteError(error);
    if (::fsync(backup_.get()) != 0)
        throw EWriteError(errno);
    syncFolder(folderOf(backupPath_));
    if (journal_)
        journal_->keptCopyComplete(size, crc);
}

void AtomicFile::expect(std::uint64_t size, std::uint32_t crc) {
    expected_ = true;
    expectedSize_ = size;
    expectedCrc_ = crc;
}

void AtomicFile::beginOverwrite() {
    if (journal_ && expected_)
        journal_->writing(expectedSize_, expectedCrc_);
    else if (journal_)
        journal_->writingUnannounced();
    if (::ftruncate(file_.get(), 0) != 0)
        throw EFCreateError(path_, errno);
    touched_ = true;
}

void AtomicFile::write(const char* data, std::size_t size) {
    if (method_ == Method::InPlace && !touched_) {
        try {
            beginOverwrite();
        } catch (...) {
            discard();
            throw;
        }
    }
    if (expected_ || method_ == Method::InPlace) {
        writtenCrc_ = crc32(writtenCrc_, data, size);
        writtenSize_ += size;
        if (expected_ && writtenSize_ > expectedSize_)
            failWrite(EINVAL); // more than announced: the journal would not know the file
    }
    if (int error = writeAll(file_.get(), data, size))
        failWrite(error);
}

void AtomicFile::failWrite(int errnum) {
    std::string note;
    std::string copy = backupPath_;
    if (touched_ && !putOldContentBack())
        note = oldCopy_ == OldCopy::InMemory ? "; the old content could not be put back"
                                             : "; the old content is kept in \"" + copy + "\"";
    discard();
    throw EWriteError(errnum, note);
}

bool AtomicFile::putOldContentBack() noexcept {
    touched_ = false;
    if (oldCopy_ == OldCopy::KeptElsewhere)
        return true; // the caller's own record puts it right
    auto copyBack = [this] {
        return oldCopy_ == OldCopy::InMemory
                   ? writeAt(file_.get(), oldContent_.data(), oldContent_.size(), 0)
                   : copyContent(backup_.get(), file_.get());
    };
    if (::ftruncate(file_.get(), 0) != 0 || copyBack() != 0 || ::fsync(file_.get()) != 0) {
        backupPath_.clear(); // the copy stays where it is
        return false;
    }
    return true;
}

void AtomicFile::commit() {
    if (method_ == Method::Replace)
        commitReplace();
    else
        commitInPlace();
}

void AtomicFile::commitReplace() {
    if (expected_ && (writtenSize_ != expectedSize_ || writtenCrc_ != expectedCrc_))
        failWrite(EINVAL); // not what was announced
    if (::fsync(file_.get()) != 0)
        failWrite(errno);
    int error = 0;
    if (tempPath_.empty()) {
        // Give the unnamed file a name; a signal from here until the rename removes it.
        std::string pattern = hiddenPattern(target_, ".");
        for (int attempt = 0; attempt < 100 && tempPath_.empty(); ++attempt) {
            std::string name = randomName(pattern);
            signals_->removeOnSignal(name);
            if ((error = linkUnnamed(file_.get(), name)) == 0)
                tempPath_ = name;
            else if (error != EEXIST)
                break;
        }
    }
    if (!tempPath_.empty()) {
        if (::rename(tempPath_.c_str(), target_.c_str()) == 0) {
            tempPath_.clear();
            signals_->removeOnSignal({});
            file_.reset();
            syncFolder(folderOf(target_));
            return;
        }
        error = errno;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        signals_->removeOnSignal({});
    }
    if (!exists_) {
        discard();
        throw EFCreateError(path_, error);
    }
    // The target cannot be replaced (a bind-mounted file, say): write it in place, from
    // the new content staged in the temporary file.
    files::SystemFile staged = std::move(file_);
    try {
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        if (int readError = crc32OfFile(staged.get(), crc, size))
            throw EWriteError(readError);
        expect(size, crc);
        startInPlace();
        beginOverwrite();
        writtenSize_ = size;
        writtenCrc_ = crc;
    } catch (...) {
        staged.reset();
        discard();
        throw;
    }
    error = copyContent(staged.get(), file_.get());
    staged.reset();
    if (error)
        failWrite(error);
    commitInPlace();
}

void AtomicFile::commitInPlace() {
    if (!touched_) {
        try {
            beginOverwrite(); // the new content is empty
        } catch (...) {
            discard();
            throw;
        }
    }
    if (expected_ && (writtenSize_ != expectedSize_ || writtenCrc_ != expectedCrc_))
        failWrite(EINVAL); // not what was announced: the journal would not know the file
    if (::fsync(file_.get()) != 0)
        failWrite(errno);
    touched_ = false;
    discard();
}

void AtomicFile::discard() noexcept {
    if (touched_)
        putOldContentBack(); // given up part-way: the old content goes back
    for (files::SystemFile* file : {&file_, &oldFile_, &backup_})
        file->reset();
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    if (!backupPath_.empty()) {
        ::unlink(backupPath_.c_str());
        backupPath_.clear();
    }
    journal_.reset(); // the file holds its old or its new content again
    oldContent_.clear();
    if (signals_) {
        signals_->removeOnSignal({});
        signals_->holdSignals(false);
    }
}

void writeFileAtomically(const std::string& path, const std::string& data,
                         AtomicFile::OldCopy oldCopy) {
    AtomicFile file(path, oldCopy);
    file.expect(data.size(), crc32(0, data.data(), data.size()));
    file.write(data.data(), data.size());
    file.commit();
}

} // namespace torvane
