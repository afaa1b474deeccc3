#include "files/LineReader.h"

#include "files/ContentHash.h"
#include "files/DocumentSize.h"
#include "files/Errors.h"
#include "files/SystemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sys/resource.h>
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
    // Hands the normalised form of [data, data+size) to `sink`.
    void feed(const char* data, std::size_t size, const Sink& sink) {
        sink_ = &sink;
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
    // Bytes handed on so far.
    std::uint64_t handedOn() const { return handedOn_; }

private:
    // Passes text on, holding back a final LF until more text follows it.
    void emit(const char* p, std::size_t n) {
        if (n == 0)
            return;
        sawBytes_ = true;
        if (heldLF_) {
            (*sink_)("\n", 1);
            ++handedOn_;
            heldLF_ = false;
        }
        if (p[n - 1] == '\n') {
            heldLF_ = true;
            --n;
        }
        if (n > 0)
            (*sink_)(p, n);
        handedOn_ += n;
    }

    const Sink* sink_ = nullptr;
    bool lastWasCR_ = false;
    bool heldLF_ = false;
    bool sawBytes_ = false;
    std::uint64_t handedOn_ = 0;
};

// Bytes this process can still get: what the system has left (free memory and swap) and
// what this process's address space and data limits leave. Parts that cannot be read
// count as no bound.
std::size_t availableMemory() {
    std::size_t available = std::numeric_limits<std::size_t>::max();
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::size_t kb = 0, systemKb = 0;
    int found = 0;
    while (meminfo >> key >> kb) {
        if (key == "MemAvailable:" || key == "SwapFree:") {
            systemKb += kb;
            ++found;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (found == 2)
        available = systemKb * 1024;

    // statm: total and data+stack sizes in pages.
    std::size_t totalPages = 0, dataPages = 0, skip = 0;
    std::ifstream statm("/proc/self/statm");
    if (statm >> totalPages >> skip >> skip >> skip >> skip >> dataPages) {
        std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        auto left = [&](int resource, std::size_t used) {
            struct rlimit limit {};
            if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                available = std::min(available, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
        };
        left(RLIMIT_AS, totalPages * page);
        left(RLIMIT_DATA, dataPages * page);
    }
    return available;
}

EFOpenError notEnoughMemory(const std::string& path, std::uint64_t needed,
                            std::uint64_t available) {
    return EFOpenError(path, "Not enough memory: editing it needs about " + readableSize(needed) +
                                 ", and " + readableSize(available) + " are free");
}

// Refuses, before anything is read, a file the editor cannot hold (above `maxBytes`) or
// that would not fit in memory whatever its shape. Returns the memory free when whether
// it fits depends on its shape: the read then counts the shape as it goes (FitCheck).
std::optional<std::uint64_t> checkFits(const std::string& path, std::uint64_t size,
                                       std::uint64_t maxBytes) {
    if (size > maxBytes)
        throw EFOpenError(path, "The file is " + readableSize(size) +
                                    "; the editor holds files of up to " + readableSize(maxBytes) +
                                    " (" + std::to_string(maxBytes) + " bytes)");
    const std::uint64_t available = availableMemory();
    if (fitsInMemory(mostMemoryNeeded(size), available))
        return std::nullopt;
    if (std::uint64_t least = memoryNeeded({size, 1, 0}); !fitsInMemory(least, available))
        throw notEnoughMemory(path, least, available); // too big whatever its shape
    return available;
}

// A file that fits in memory or not by its shape is measured as it is read, not read
// twice. What is known after each piece (its shape so far, and the bytes left at the
// least they can cost) only grows, so the first piece that makes the estimate too big
// settles it: from there on the text is only counted, not handed on, and the read ends
// by refusing the file with the whole file's estimate.
struct FitCheck {
    std::uint64_t available = 0;
    ShapeCounter counter;
    bool refused = false;

    void afterPiece(std::uint64_t bytesLeft) {
        TextShape atLeast = counter.shape();
        atLeast.bytes += bytesLeft;
        refused = !fitsInMemory(memoryNeeded(atLeast), available);
    }
};

} // namespace

struct LineReader::State {
    std::string path;
    files::SystemFile file;
    std::unique_ptr<char[]> raw;
    LineEndFilter filter;
    ContentHash hash;
    LineReadResult result;
    std::size_t size = 0;
    std::uint64_t bound = 0;
    std::optional<FitCheck> fit;
    bool done = false;
};

LineReader::LineReader(const std::string& path, std::uint64_t maxBytes)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    state_->file =
        files::SystemFile(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!state_->file)
        throw EFOpenError(path, errno);
    const int fd = state_->file.get();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(path, errno);
    // A folder opens fine for reading, devices such as /dev/zero never end, a FIFO or a
    // terminal may block: only regular files are documents. /proc files are regular, with
    // size 0, and read as usual.
    if (S_ISDIR(st.st_mode))
        throw EFOpenError(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(path, std::string("Not a regular file"));
    state_->size = static_cast<std::size_t>(st.st_size);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    try {
        if (std::optional<std::uint64_t> available = checkFits(path, state_->size, maxBytes))
            state_->fit.emplace().available = *available;
        state_->raw.reset(new char[kReadPieceSize]);
    } catch (const std::bad_alloc&) {
        // Nothing was read into the editor yet: an ordinary refusal.
        throw EFOpenError(path, ENOMEM);
    }
    state_->result.identity = fileIdentity(fd);
    // A file appended to while it is read would otherwise grow past what was checked: past
    // the memory estimate, or past the control's limit, where it fails an assertion.
    state_->bound = state_->size > 0 ? state_->size : maxBytes;
}

LineReader::~LineReader() = default;

std::size_t LineReader::size() const {
    return state_->size;
}

std::uint64_t LineReader::bytesRead() const {
    return state_->result.fileSize;
}

bool LineReader::readPiece(const Sink& sink) {
    State& s = *state_;
    if (s.done)
        return false;
    auto readSome = [&](char* into, std::size_t most) {
        const ssize_t n = files::readSome(s.file.get(), into, most);
        if (n < 0)
            throw EReadError(errno);
        return static_cast<std::size_t>(n);
    };
    std::size_t n = 0;
    if (s.result.fileSize < s.bound)
        n = readSome(s.raw.get(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                      kReadPieceSize, s.bound - s.result.fileSize)));
    if (n > 0) {
        s.result.fileSize += n;
        s.hash.add(s.raw.get(), n);
        if (!s.fit) {
            s.filter.feed(s.raw.get(), n, sink);
            return true;
        }
        FitCheck& fit = *s.fit;
        const bool handOn = !fit.refused;
        s.filter.feed(s.raw.get(), n, [&](const char* text, std::size_t size) {
            fit.counter.add(text, size);
            if (handOn)
                sink(text, size);
        });
        if (!fit.refused)
            fit.afterPiece(s.bound - s.result.fileSize);
        return true;
    }
    // A file that tells no size (/proc) is read to its end; one byte more than the
    // limit is one too many.
    if (s.size == 0 && s.result.fileSize == s.bound && readSome(s.raw.get(), 1) > 0)
        throw EReadError(EFBIG);
    if (s.fit && s.fit->refused) {
        s.done = true;
        throw notEnoughMemory(s.path, memoryNeeded(s.fit->counter.shape()), s.fit->available);
    }
    s.result.hasLines = s.filter.sawBytes();
    s.result.contentHash = s.hash.value();
    s.result.textSize = s.filter.handedOn();
    s.done = true;
    return false;
}

const LineReadResult& LineReader::result() const {
    return state_->result;
}

LineReadResult readNormalisedLines(const std::string& path,
                                   const std::function<void(std::size_t)>& onOpened,
                                   const std::function<void(const char*, std::size_t)>& sink,
                                   std::uint64_t maxBytes) {
    LineReader reader(path, maxBytes);
    onOpened(reader.size());
    while (reader.readPiece(sink)) {
    }
    return reader.result();
}

std::string normaliseLineEnds(std::string_view bytes, bool* hasLines) {
    std::string out;
    out.reserve(bytes.size());
    LineEndFilter filter;
    filter.feed(bytes.data(), bytes.size(),
                [&](const char* p, std::size_t n) { out.append(p, n); });
    if (hasLines)
        *hasLines = filter.sawBytes();
    return out;
}

} // namespace torvane
