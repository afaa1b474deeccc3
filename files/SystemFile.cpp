#include "files/SystemFile.h"

#include <cerrno>
#include <unistd.h>

namespace torvane::files {
namespace {

// Pieces in which readAll reads.
constexpr std::size_t kReadPieceSize = 64 * 1024;

// Makes `call` again while a signal interrupts it.
template <typename Call> ssize_t retried(Call call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int SystemFile::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void SystemFile::reset(int fd) noexcept {
    if (fd_ >= 0) {
        // Not retried on EINTR: the descriptor is released whatever close() says. The
        // caller's errno is kept, as a destructor runs on paths that report one.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd < 0 ? -1 : fd;
}

int SystemFile::close() noexcept {
    const int fd = release();
    // Not retried on EINTR, as in reset().
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

ssize_t readSome(int fd, char* into, std::size_t size) {
    return retried([&] { return ::read(fd, into, size); });
}

ssize_t readSomeAt(int fd, char* into, std::size_t size, off_t offset) {
    return retried([&] { return ::pread(fd, into, size, offset); });
}

ssize_t writeSome(int fd, const char* data, std::size_t size) {
    return retried([&] { return ::write(fd, data, size); });
}

int readAll(int fd, std::string& bytes) {
    char piece[kReadPieceSize];
    for (;;) {
        const ssize_t n = readSome(fd, piece, sizeof piece);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        bytes.append(piece, static_cast<std::size_t>(n));
    }
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = writeSome(fd, data, size);
        if (n < 0)
            return errno;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int writeAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = retried([&] { return ::pwrite(fd, data, size, offset); });
        if (n < 0)
            return errno;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

} // namespace torvane::files
