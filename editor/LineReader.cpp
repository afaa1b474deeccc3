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

using Sink = std::function<void(const char*, std::size_t)>;

// Rewrites line ends piece by piece, handing on spans of the input itself (no copy) with
// a lone "\n" in place of each CR LF or CR. A CR at the end of one piece may be followed
// by the LF of the next, and the final LF of the file must be dropped, so both decisions
// are carried across pieces.
class LineEndFilter {
public:
    explicit LineEndFilter(Sink sink) : sink_(std::move(sink)) {}

    // Hands on the normalised form of [data, data+size).
    void feed(const char* data, std::size_t size) {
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
            emit(p, static_cast<std::size_t>(stop - p));
            if (!cr)
                break;
            emit("\n", 1);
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
    void emit(const char* p, std::size_t n) {
        if (n == 0)
            return;
        sawBytes_ = true;
        if (heldLF_) {
            sink_("\n", 1);
            heldLF_ = false;
        }
        if (p[n - 1] == '\n') {
            heldLF_ = true;
            --n;
        }
        if (n > 0)
            sink_(p, n);
    }

    Sink sink_;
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
    LineEndFilter filter(sink);
    std::unique_ptr<char[]> raw(new char[kReadPieceSize]);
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
        filter.feed(raw.get(), static_cast<std::size_t>(n));
    }
    result.hasLines = filter.sawBytes();
    return result;
}

std::string normaliseLineEnds(std::string_view bytes, bool* hasLines) {
    std::string out;
    out.reserve(bytes.size());
    LineEndFilter filter([&](const char* p, std::size_t n) { out.append(p, n); });
    filter.feed(bytes.data(), bytes.size());
    if (hasLines)
        *hasLines = filter.sawBytes();
    return out;
}

} // namespace torvane
