// An LD_PRELOAD library for the fault tests: it watches the system calls a program makes
// to change files under some folders, and at the N-th such call either fails it with an
// error, without making it, or kills the program with SIGKILL just before it. Every
// program that writes files can so be cut at each of its calls in turn, from outside.
//
// Set in the environment (each read once, when the library is loaded):
//   TORVANE_FAULT_FOLDERS  folders whose calls are counted, separated by ":"; a call counts
//                          when its path is a folder or lies under one. A descriptor's
//                          path is read from /proc/self/fd (an unnamed O_TMPFILE file shows
//                          as "FOLDER/#123 (deleted)", so it is under its folder).
//   TORVANE_FAULT_ARM      counting starts once this file exists (unset: at once), so
//                          that a program's start can be left out.
//   TORVANE_FAULT_KIND     the kind of call counted (below), or "all" (the default).
//   TORVANE_FAULT_AT       the number of the counted call to act on, from 1 (unset or 0:
//                          none, calls are only counted).
//   TORVANE_FAULT_ACTION   EIO, ENOSPC, EACCES or EROFS (the call fails with that error)
//                          or KILL; or
//                          DELAY: every counted call from the chosen one on is made
//                          TORVANE_FAULT_DELAY_MS (default 50) milliseconds late, so that
//                          long work stays under way long enough to be watched.
//   TORVANE_FAULT_COUNT    a file that gets one line per counted call:
//                          "KIND CALL ACTION PATH", ACTION "-" for a call let through.
//   TORVANE_FAULT_CONTROL  in place of the settings above (the count aside): a file read
//                          again at each call, so that a running program (a test) can be
//                          given a fault and have it taken away. It holds one line
//                          "KIND ACTION SKIP FOLDER": the calls of KIND under FOLDER (a
//                          path with no links in it) fail with ACTION, an error, once SKIP
//                          of them went through since the file appeared. No file, no fault.
//
// Kinds: open (open, open64, openat, openat64, for writing only: O_WRONLY, O_RDWR,
// O_CREAT, O_TRUNC or O_TMPFILE), write, pwrite (pwrite, pwrite64), writev, ftruncate
// (ftruncate, ftruncate64), fsync, fdatasync, link (link, linkat), rename (rename,
// renameat, renameat2), unlink (unlink, unlinkat) and close; and two that "all" leaves
// out: read (a program reads far more than it changes), for slowing a load down with
// DELAY, and mkdir (mkdir, mkdirat). A link or a rename counts when either of its paths
// does. A failed close still frees the descriptor, as the system's does.
//
// Only calls that go through the dynamic linker are seen: the program's own, not those the
// C library makes inside itself (stdio's writes, mkstemp's open). The library's own work
// (reading a descriptor's path, the count file) uses raw system calls, keeps to the stack
// and is safe in a signal handler, which may itself remove a file.

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum Kind {
    kOpen,
    kWrite,
    kPwrite,
    kWritev,
    kFtruncate,
    kFsync,
    kFdatasync,
    kLink,
    kRename,
    kUnlink,
    kClose,
    kRead,
    kMkdir,
    kKinds
};

const char* const kKindNames[kKinds] = {"open",  "write",     "pwrite", "writev", "ftruncate",
                                        "fsync", "fdatasync", "link",   "rename", "unlink",
                                        "close", "read",      "mkdir"};

constexpr int kAllKinds = -1;
constexpr int kKill = -1;
constexpr int kDelay = -2;
constexpr int kMaxFolders = 8;

// Filled in by readConfig(), which may run before any constructor of this file: plain
// data, zero until then.
struct Config {
    // Each folder as given and with its links resolved.
    char folders[2 * kMaxFolders][PATH_MAX];
    int folderCount;
    char arm[PATH_MAX];
    bool hasArm;
    char countFile[PATH_MAX];
    bool hasCountFile;
    int kind;               // a Kind, or kAllKinds
    unsigned long at;       // 0: act on no call
    int action;             // an errno value, kKill or kDelay
    long delayMs;           // kDelay
    char control[PATH_MAX]; // TORVANE_FAULT_CONTROL
    bool hasControl;
};

Config config;
std::atomic<bool> armed{false};
std::atomic<unsigned long> counted{0};
// Calls of the control file's kind let through since the file appeared.
std::atomic<unsigned long> controlPassed{0};
// Set while a real call runs, so that whatever it calls in turn is not counted again.
__attribute__((tls_model("initial-exec"))) thread_local int inside = 0;

void copyString(char* to, const char* from) {
    std::size_t n = std::strlen(from);
    if (n >= PATH_MAX)
        n = PATH_MAX - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void addFolder(const char* folder) {
    if (!*folder || config.folderCount + 2 > 2 * kMaxFolders)
        return;
    char* given = config.folders[config.folderCount++];
    copyString(given, folder);
    std::size_t n = std::strlen(given);
    while (n > 1 && given[n - 1] == '/')
        given[--n] = '\0';
    char resolved[PATH_MAX];
    if (::realpath(given, resolved) && std::strcmp(resolved, given) != 0)
        copyString(config.folders[config.folderCount++], resolved);
}

// The kind named `name`: a Kind, kAllKinds for "all", or -2 (counts nothing).
int kindOf(const char* name) {
    if (std::strcmp(name, "all") == 0)
        return kAllKinds;
    for (int k = 0; k < kKinds; ++k)
        if (std::strcmp(name, kKindNames[k]) == 0)
            return k;
    return -2;
}

// The action named `name`: an errno value, kKill or kDelay; 0 for none.
int actionOf(const char* name) {
    const struct {
        const char* name;
        int action;
    } actions[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EACCES", EACCES},
                   {"EROFS", EROFS}, {"KILL", kKill},    {"DELAY", kDelay}};
    for (const auto& a : actions)
        if (std::strcmp(name, a.name) == 0)
            return a.action;
    return 0;
}

const char* actionName(int action) {
    switch (action) {
    case kKill:
        return "KILL";
    case ENOSPC:
        return "ENOSPC";
    case EACCES:
        return "EACCES";
    case EROFS:
        return "EROFS";
    default:
        return "EIO";
    }
}

__attribute__((constructor)) void readConfig() {
    config.kind = kAllKinds;
    if (const char* folders = std::getenv("TORVANE_FAULT_FOLDERS")) {
        char list[PATH_MAX * 2];
        std::strncpy(list, folders, sizeof list - 1);
        list[sizeof list - 1] = '\0';
        char* rest = list;
        while (char* folder = ::strsep(&rest, ":"))
            addFolder(folder);
    }
    if (const char* arm = std::getenv("TORVANE_FAULT_ARM"); arm && *arm) {
        copyString(config.arm, arm);
        config.hasArm = true;
    }
    if (const char* count = std::getenv("TORVANE_FAULT_COUNT"); count && *count) {
        copyString(config.countFile, count);
        config.hasCountFile = true;
    }
    if (const char* kind = std::getenv("TORVANE_FAULT_KIND"); kind && *kind)
        config.kind = kindOf(kind);
    if (const char* at = std::getenv("TORVANE_FAULT_AT"))
        config.at = std::strtoul(at, nullptr, 10);
    if (const char* action = std::getenv("TORVANE_FAULT_ACTION"))
        config.action = actionOf(action);
    if (const char* control = std::getenv("TORVANE_FAULT_CONTROL"); control && *control) {
        copyString(config.control, control);
        config.hasControl = true;
    }
    config.delayMs = 50;
    if (const char* delay = std::getenv("TORVANE_FAULT_DELAY_MS"))
        config.delayMs = std::strtol(delay, nullptr, 10);
}

// The real function `name`, found once.
template <typename Function> Function next(Function& slot, const char* name) {
    if (!slot)
        slot = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    return slot;
}

bool wanted(int kind) {
    return config.folderCount > 0 && inside == 0 &&
           ((config.kind == kAllKinds && kind != kRead && kind != kMkdir) || config.kind == kind);
}

bool isArmed() {
    if (armed.load(std::memory_order_relaxed) || !config.hasArm)
        return true;
    if (::syscall(SYS_faccessat, AT_FDCWD, config.arm, F_OK) != 0)
        return false;
    armed.store(true, std::memory_order_relaxed);
    return true;
}

bool isUnderFolder(const char* path, const char* folder) {
    std::size_t n = std::strlen(folder);
    return n > 0 && std::strncmp(path, folder, n) == 0 &&
           (path[n] == '\0' || path[n] == '/' || (n == 1 && folder[0] == '/'));
}

bool isUnder(const char* path) {
    for (int i = 0; i < config.folderCount; ++i) {
        if (isUnderFolder(path, config.folders[i]))
            return true;
    }
    return false;
}

// `fd`'s path into `buf` (PATH_MAX bytes); false when it has none.
bool pathOfFd(int fd, char* buf) {
    char link[32] = "/proc/self/fd/";
    char digits[16];
    int n = 0;
    unsigned value = static_cast<unsigned>(fd);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    std::size_t at = std::strlen(link);
    while (n > 0)
        link[at++] = digits[--n];
    link[at] = '\0';
    long got = ::syscall(SYS_readlinkat, AT_FDCWD, link, buf, PATH_MAX - 1);
    if (got <= 0)
        return false;
    buf[got] = '\0';
    return true;
}

// `path`, taken from the folder `dirfd`, as an absolute path in `buf` (PATH_MAX bytes).
bool absolutePath(int dirfd, const char* path, char* buf) {
    if (!path)
        return false;
    if (path[0] == '/') {
        copyString(buf, path);
        return true;
    }
    if (dirfd == AT_FDCWD) {
        if (::syscall(SYS_getcwd, buf, PATH_MAX) <= 0)
            return false;
    } else if (!pathOfFd(dirfd, buf)) {
        return false;
    }
    std::size_t n = std::strlen(buf), add = std::strlen(path);
    if (add == 0)
        return true; // AT_EMPTY_PATH: the descriptor itself
    if (n + 1 + add >= PATH_MAX)
        return false;
    if (n == 0 || buf[n - 1] != '/')
        buf[n++] = '/';
    std::memcpy(buf + n, path, add + 1);
    return true;
}

void appendCount(int kind, const char* call, const char* action, const char* path) {
    if (!config.hasCountFile)
        return;
    char line[PATH_MAX + 64];
    std::size_t n = 0;
    for (const char* part : {kKindNames[kind], " ", call, " ", action, " ", path, "\n"}) {
        std::size_t len = std::strlen(part);
        if (n + len > sizeof line)
            len = sizeof line - n;
        std::memcpy(line + n, part, len);
        n += len;
    }
    long fd = ::syscall(SYS_openat, AT_FDCWD, config.countFile,
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::syscall(SYS_write, fd, line, n);
    ::syscall(SYS_close, fd);
}

// Counts a call on `path` (already known to be wanted and under a folder) and acts when it
// is the chosen one: the errno value to fail it with, or 0 to let it through.
int decide(int kind, const char* call, const char* path) {
    if (!isArmed())
        return 0;
    unsigned long number = counted.fetch_add(1) + 1;
    if (config.action == kDelay && config.at != 0 && number >= config.at) {
        appendCount(kind, call, "DELAY", path);
        struct timespec pause = {config.delayMs / 1000, (config.delayMs % 1000) * 1000000};
        ::syscall(SYS_nanosleep, &pause, nullptr);
        return 0;
    }
    bool act = config.at != 0 && number == config.at && config.action != 0;
    const char* action = act ? actionName(config.action) : "-";
    appendCount(kind, call, action, path);
    if (!act)
        return 0;
    if (config.action == kKill) {
        ::syscall(SYS_kill, ::syscall(SYS_getpid), SIGKILL);
        for (;;)
            ::pause();
    }
    return config.action;
}

// A call let through finds errno as its caller left it.
struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

// The fault the control file sets (TORVANE_FAULT_CONTROL).
struct Control {
    int kind;
    int action;
    unsigned long skip;
    char folder[PATH_MAX];
};

// Reads the control file into `control`; false when it sets no fault of `kind`. A missing
// file starts the count of calls let through again.
bool readControl(int kind, Control& control) {
    long fd = ::syscall(SYS_openat, AT_FDCWD, config.control, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        controlPassed.store(0);
        return false;
    }
    char text[PATH_MAX + 64];
    long n = ::syscall(SYS_read, fd, text, sizeof text - 1);
    ::syscall(SYS_close, fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    text[std::strcspn(text, "\n")] = '\0';
    char* rest = text;
    const char* kindName = ::strsep(&rest, " ");
    const char* actionName = rest ? ::strsep(&rest, " ") : nullptr;
    const char* skip = rest ? ::strsep(&rest, " ") : nullptr;
    if (!rest || !skip)
        return false;
    control.kind = kindOf(kindName);
    control.action = actionOf(actionName);
    control.skip = std::strtoul(skip, nullptr, 10);
    copyString(control.folder, rest);
    return control.kind == kind && control.action > 0;
}

// Counts a call under the control file's folder: the error to fail it with, or 0.
int controlled(const Control& control, int kind, const char* call, const char* path) {
    const bool act = controlPassed.load() >= control.skip;
    if (!act)
        controlPassed.fetch_add(1);
    appendCount(kind, call, act ? actionName(control.action) : "-", path);
    return act ? control.action : 0;
}

int onFd(int kind, const char* call, int fd) {
    if (config.hasControl) {
        if (inside != 0)
            return 0;
        KeepErrno keep;
        Control control;
        char path[PATH_MAX];
        if (!readControl(kind, control) || !pathOfFd(fd, path) ||
            !isUnderFolder(path, control.folder))
            return 0;
        return controlled(control, kind, call, path);
    }
    if (!wanted(kind))
        return 0;
    KeepErrno keep;
    char path[PATH_MAX];
    if (!pathOfFd(fd, path) || !isUnder(path))
        return 0;
    return decide(kind, call, path);
}

int onPath(int kind, const char* call, int dirfd, const char* path, int dirfd2 = AT_FDCWD,
           const char* path2 = nullptr) {
    if (config.hasControl) {
        if (inside != 0)
            return 0;
        KeepErrno keep;
        Control control;
        if (!readControl(kind, control))
            return 0;
        char full[PATH_MAX];
        if ((absolutePath(dirfd, path, full) && isUnderFolder(full, control.folder)) ||
            (absolutePath(dirfd2, path2, full) && isUnderFolder(full, control.folder)))
            return controlled(control, kind, call, full);
        return 0;
    }
    if (!wanted(kind))
        return 0;
    KeepErrno keep;
    char full[PATH_MAX];
    if (absolutePath(dirfd, path, full) && isUnder(full))
        return decide(kind, call, full);
    if (absolutePath(dirfd2, path2, full) && isUnder(full))
        return decide(kind, call, full);
    return 0;
}

bool opensForWriting(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) ||
           (flags & O_TMPFILE) == O_TMPFILE;
}

bool takesMode(int flags) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// Runs a real call with counting off for whatever it calls in turn.
template <typename Call> auto passOn(Call call) {
    ++inside;
    auto result = call();
    --inside;
    return result;
}

template <typename Result> Result failWith(int error) {
    errno = error;
    return static_cast<Result>(-1);
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
OpenFn realOpen, realOpen64;
OpenAtFn realOpenAt, realOpenAt64;

int openAt(OpenAtFn& slot, const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    if (opensForWriting(flags))
        if (int error = onPath(kOpen, name, dirfd, path))
            return failWith<int>(error);
    OpenAtFn real = next(slot, name);
    return passOn([&] { return real(dirfd, path, flags, mode); });
}

int openCwd(OpenFn& slot, const char* name, const char* path, int flags, mode_t mode) {
    if (opensForWriting(flags))
        if (int error = onPath(kOpen, name, AT_FDCWD, path))
            return failWith<int>(error);
    OpenFn real = next(slot, name);
    return passOn([&] { return real(path, flags, mode); });
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCwd(realOpen, "open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCwd(realOpen64, "open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openAt(realOpenAt, "openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openAt(realOpenAt64, "openat64", dirfd, path, flags, mode);
}

// What fortified callers use when the flags are not known at compile time (no mode).
int __open_2(const char* path, int flags) {
    return openCwd(realOpen, "open", path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return openCwd(realOpen64, "open64", path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
    return openAt(realOpenAt, "openat", dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    return openAt(realOpenAt64, "openat64", dirfd, path, flags, 0);
}

ssize_t read(int fd, void* data, size_t size) {
    static ssize_t (*real)(int, void*, size_t);
    if (int error = onFd(kRead, "read", fd))
        return failWith<ssize_t>(error);
    next(real, "read");
    return passOn([&] { return real(fd, data, size); });
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (int error = onFd(kWrite, "write", fd))
        return failWith<ssize_t>(error);
    next(real, "write");
    return passOn([&] { return real(fd, data, size); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (int error = onFd(kPwrite, "pwrite", fd))
        return failWith<ssize_t>(error);
    next(real, "pwrite");
    return passOn([&] { return real(fd, data, size, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off64_t);
    if (int error = onFd(kPwrite, "pwrite64", fd))
        return failWith<ssize_t>(error);
    next(real, "pwrite64");
    return passOn([&] { return real(fd, data, size, offset); });
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static ssize_t (*real)(int, const struct iovec*, int);
    if (int error = onFd(kWritev, "writev", fd))
        return failWith<ssize_t>(error);
    next(real, "writev");
    return passOn([&] { return real(fd, pieces, count); });
}

int ftruncate(int fd, off_t length) {
    static int (*real)(int, off_t);
    if (int error = onFd(kFtruncate, "ftruncate", fd))
        return failWith<int>(error);
    next(real, "ftruncate");
    return passOn([&] { return real(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    static int (*real)(int, off64_t);
    if (int error = onFd(kFtruncate, "ftruncate64", fd))
        return failWith<int>(error);
    next(real, "ftruncate64");
    return passOn([&] { return real(fd, length); });
}

int fsync(int fd) {
    static int (*real)(int);
    if (int error = onFd(kFsync, "fsync", fd))
        return failWith<int>(error);
    next(real, "fsync");
    return passOn([&] { return real(fd); });
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (int error = onFd(kFdatasync, "fdatasync", fd))
        return failWith<int>(error);
    next(real, "fdatasync");
    return passOn([&] { return real(fd); });
}

int link(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (int error = onPath(kLink, "link", AT_FDCWD, to, AT_FDCWD, from))
        return failWith<int>(error);
    next(real, "link");
    return passOn([&] { return real(from, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static int (*real)(int, const char*, int, const char*, int);
    if (int error = onPath(kLink, "linkat", toDir, to, fromDir, from))
        return failWith<int>(error);
    next(real, "linkat");
    return passOn([&] { return real(fromDir, from, toDir, to, flags); });
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (int error = onPath(kRename, "rename", AT_FDCWD, to, AT_FDCWD, from))
        return failWith<int>(error);
    next(real, "rename");
    return passOn([&] { return real(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static int (*real)(int, const char*, int, const char*);
    if (int error = onPath(kRename, "renameat", toDir, to, fromDir, from))
        return failWith<int>(error);
    next(real, "renameat");
    return passOn([&] { return real(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (int error = onPath(kRename, "renameat2", toDir, to, fromDir, from))
        return failWith<int>(error);
    next(real, "renameat2");
    return passOn([&] { return real(fromDir, from, toDir, to, flags); });
}

int mkdir(const char* path, mode_t mode) {
    static int (*real)(const char*, mode_t);
    if (int error = onPath(kMkdir, "mkdir", AT_FDCWD, path))
        return failWith<int>(error);
    next(real, "mkdir");
    return passOn([&] { return real(path, mode); });
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    static int (*real)(int, const char*, mode_t);
    if (int error = onPath(kMkdir, "mkdirat", dirfd, path))
        return failWith<int>(error);
    next(real, "mkdirat");
    return passOn([&] { return real(dirfd, path, mode); });
}

int unlink(const char* path) {
    static int (*real)(const char*);
    if (int error = onPath(kUnlink, "unlink", AT_FDCWD, path))
        return failWith<int>(error);
    next(real, "unlink");
    return passOn([&] { return real(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
    static int (*real)(int, const char*, int);
    if (int error = onPath(kUnlink, "unlinkat", dirfd, path))
        return failWith<int>(error);
    next(real, "unlinkat");
    return passOn([&] { return real(dirfd, path, flags); });
}

int close(int fd) {
    static int (*real)(int);
    int error = onFd(kClose, "close", fd);
    next(real, "close");
    int result = passOn([&] { return real(fd); });
    return error ? failWith<int>(error) : result;
}

} // extern "C"
