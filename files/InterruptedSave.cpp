#include "InterruptedSave.h"

#include "AtomicFile.h"
#include "CacheFiles.h"
#include "Errors.h"
#include "FileHelpers.h"
#include "SaveJournal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

using namespace savejournal;

constexpr std::size_t kPieceSize = 1 << 20;

// Reads `fd` from `at` into `buf`; bytes read, 0 at the end, -1 on an error.
ssize_t readAt(int fd, std::vector<char>& buf, off_t at) {
    for (;;) {
        ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

InterruptedSave::InterruptedSave(std::string journal, int lockFd, std::string target,
                                 std::string keptCopy)
    : journal_(std::move(journal)), lockFd_(lockFd), target_(std::move(target)),
      keptCopy_(std::move(keptCopy)) {}

InterruptedSave::InterruptedSave(InterruptedSave&& other) noexcept
    : journal_(std::move(other.journal_)), lockFd_(other.lockFd_),
      target_(std::move(other.target_)), keptCopy_(std::move(other.keptCopy_)) {
    other.lockFd_ = -1;
}

InterruptedSave::~InterruptedSave() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

std::vector<InterruptedSave> InterruptedSave::find() {
    std::vector<InterruptedSave> found;
    for (const std::string& journal : cachefiles::entries(files::cacheFolder(), kPrefix, kSuffix)) {
        int fd = cachefiles::claim(journal);
        if (fd < 0)
            continue; // a save running in another process
        auto head = cachefiles::readHead(journal, kLimit);
        std::string_view text = head ? std::string_view(*head) : std::string_view();
        cachefiles::FieldReader reader(text, std::string_view(kMagic).size());
        std::optional<std::string> target, kept;
        if (text.starts_with(kMagic) && (target = reader.next("target")) &&
            (kept = reader.next("kept")) && reader.position() == text.size()) {
            found.push_back(InterruptedSave(journal, fd, *target, *kept));
        } else {
            ::unlink(journal.c_str()); // damaged: it names nothing to restore
            ::close(fd);
        }
    }
    return found;
}

bool InterruptedSave::keptCopyExists() const {
    struct stat st {};
    return ::stat(keptCopy_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool InterruptedSave::targetHoldsKeptCopy() const {
    int a = ::open(keptCopy_.c_str(), O_RDONLY | O_CLOEXEC);
    int b = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = false;
    struct stat sa {
    }, sb{};
    if (a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
        sa.st_size == sb.st_size) {
        std::vector<char> pa(kPieceSize), pb(kPieceSize);
        for (off_t at = 0;; at += static_cast<off_t>(kPieceSize)) {
            ssize_t na = readAt(a, pa, at), nb = readAt(b, pb, at);
            if (na < 0 || na != nb || !std::equal(pa.begin(), pa.begin() + na, pb.begin()))
                break;
            if (na == 0) {
                same = true;
                break;
            }
        }
    }
    for (int fd : {a, b})
        if (fd >= 0)
            ::close(fd);
    return same;
}

void InterruptedSave::restore() {
    int from = ::open(keptCopy_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        throw EFOpenError(keptCopy_, errno);
    try {
        // The same safe path as any save: written in place again where the file has other
        // links, with a copy of what it holds now kept until the write is done.
        AtomicFile file(target_);
        std::vector<char> piece(kPieceSize);
        for (off_t at = 0;;) {
            ssize_t n = readAt(from, piece, at);
            if (n < 0)
                throw EReadError(errno);
            if (n == 0)
                break;
            file.write(piece.data(), static_cast<std::size_t>(n));
            at += n;
        }
        file.commit();
    } catch (...) {
        ::close(from);
        throw;
    }
    ::close(from);
    discard();
}

void InterruptedSave::discard() {
    ::unlink(keptCopy_.c_str());
    forget();
}

void InterruptedSave::forget() {
    ::unlink(journal_.c_str());
    files::syncFolder(files::folderOf(journal_));
}

} // namespace torvane
