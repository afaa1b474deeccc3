#pragma once
// The program's one layer over the system calls that read and write open files: a
// descriptor it owns (`SystemFile`), closed when it goes, and the reads and writes every
// loop of the program's uses. A call a signal interrupts (EINTR: a handler ran, and the
// call had moved no byte yet) is made again; close() is not, as on Linux the descriptor
// is gone once close() returns, even with EINTR, and closing again could close a
// descriptor another thread has just opened.
//
// Each function makes the named system call and no other (read, pread, write, pwrite),
// so that a tool that intercepts one of them (the fault tests) still sees every one.
// Errors come back as errno values, never as exceptions.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace torvane::files {

// An open file descriptor, closed (once, errors ignored) when the object goes. Move-only.
class SystemFile {
public:
    SystemFile() = default;
    // Takes `fd` over; a negative one means none (the failed result of open(), say).
    explicit SystemFile(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~SystemFile() { reset(); }
    SystemFile(SystemFile&& other) noexcept : fd_(other.release()) {}
    SystemFile& operator=(SystemFile&& other) noexcept;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    // The descriptor, -1 when none; still owned by this object.
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it; this object then holds none.
    int release() noexcept;
    // Closes the descriptor held, if any, and takes `fd` over.
    void reset(int fd = -1) noexcept;
    // Closes the descriptor held, if any: the errno value of a close that failed (on
    // some file systems the last word on whether the data was written), else 0.
    int close() noexcept;

private:
    int fd_ = -1;
};

// Reads at most `size` bytes at the file position: the count read, 0 at the end, or -1
// with errno.
ssize_t readSome(int fd, char* into, std::size_t size);

// As readSome, at `offset`, leaving the file position (pread).
ssize_t readSomeAt(int fd, char* into, std::size_t size, off_t offset);

// Writes at most `size` bytes at the file position: the count written, or -1 with errno.
// Async-signal-safe.
ssize_t writeSome(int fd, const char* data, std::size_t size);

// Reads from the file position to the end, appending to `bytes`; errno value on failure
// (`bytes` then holds what was read), else 0.
int readAll(int fd, std::string& bytes);

// Writes all of [data, data+size) at the file position; errno value on failure, else 0.
int writeAll(int fd, const char* data, std::size_t size);

// Writes all of [data, data+size) at `offset`, leaving the file position (pwrite); errno
// value on failure, else 0.
int writeAt(int fd, const char* data, std::size_t size, off_t offset);

} // namespace torvane::files
