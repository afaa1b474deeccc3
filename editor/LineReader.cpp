#include "LineReader.h"

#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

// Rewrites line ends piece by piece. A CR at the end of one piece may be followed by the
// LF of the next, and the final LF of the file must be dropped, so both decisions are
// carried across pieces.
class LineEndFilter {
public:
    // Appends the normalised form of [data, data+size) to `out`.
    void feed(const char* data, std::size_t size, std::string& out) {
        const char* end = data + size;
        const char* p = data;
        if (p == end)
            return;
        if (lastWasCR_ && *p == '\n')
            ++p; // second half of a CR LF split between pieces
        lastWasCR_ = false;
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
            const char* stop = cr ? cr : end;
            emit(p, stop - p, out);
            if (!cr)
                break;
            emit("\n", 1, out);
            p = cr + 1;
            if (p == end)
                lastWasCR_ = true;
            else if (*p == '\n')
                ++p;
        }
    }

    bool sawBytes() const { return sawBytes_; }

private:
    // Passes text on, holding back a final LF until more text follows it.
    void emit(const char* p, std::size_t n, std::string& out) {
        if (n == 0)
            return;
        sawBytes_ = true;
        if (heldLF_) {
            out.push_back('\n');
            heldLF_ = false;
        }
        if (p[n - 1] == '\n') {
            heldLF_ = true;
            --n;
        }
        out.append(p, n);
    }

    bool lastWasCR_ = false;
    bool heldLF_ = false;
    bool sawBytes_ = false;
};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

LineReadResult readNormalisedLines(const std::string& path,
                                   const std::function<void(std::size_t)>& onOpened,
                                   const std::function<void(const char*, std::size_t)>& sink) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FdCloser closer{fd};
    struct stat st {};
    // A folder opens fine for reading but is no text file to load.
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError(path);
    onOpened(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);

    LineReadResult result;
    LineEndFilter filter;
    std::unique_ptr<char[]> raw(new char[kReadPieceSize]);
    std::string piece;
    piece.reserve(kReadPieceSize + 1);
    for (;;) {
        ssize_t n = ::read(fd, raw.get(), kReadPieceSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (n == 0)
            break;
        result.fileSize += static_cast<std::size_t>(n);
        piece.clear();
        filter.feed(raw.get(), static_cast<std::size_t>(n), piece);
        if (!piece.empty())
            sink(piece.data(), piece.size());
    }
    result.hasLines = filter.sawBytes();
    return result;
}

std::string normaliseLineEnds(std::string_view bytes, bool* hasLines) {
    LineEndFilter filter;
    std::string out;
    out.reserve(bytes.size());
    filter.feed(bytes.data(), bytes.size(), out);
    if (hasLines)
        *hasLines = filter.sawBytes();
    return out;
}

} // namespace torvane
