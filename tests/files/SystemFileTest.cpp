// The system layer under every read and write: who closes a descriptor, and reads and
// writes that a signal interrupts while they wait.

#include "files/SystemFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using torvane::files::SystemFile;

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

std::atomic<int> g_handled{0};

// SIGUSR1 with a handler and without SA_RESTART: a call it interrupts fails with EINTR
// unless the caller makes it again.
class Interrupter {
public:
    Interrupter() {
        struct sigaction action {};
        action.sa_handler = [](int) { g_handled.fetch_add(1); };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &previous_);
    }
    ~Interrupter() { ::sigaction(SIGUSR1, &previous_, nullptr); }

    // Once the thread `tid` sleeps in a system call, signals it and waits for the handler.
    static void interruptWhenAsleep(pid_t tid, pthread_t thread) {
        const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
        for (;;) {
            std::ifstream in(stat);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            const std::size_t paren = text.rfind(')');
            if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S')
                break;
            std::this_thread::yield();
        }
        const int before = g_handled.load();
        ::pthread_kill(thread, SIGUSR1);
        while (g_handled.load() == before)
            std::this_thread::yield();
    }

private:
    struct sigaction previous_ {};
};

} // namespace

TEST(SystemFile, ClosesWhatItOwnsOnceAndNothingItGaveUp) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    {
        SystemFile a(fds[0]);
        SystemFile b(fds[1]);
        a = std::move(b); // closes the read end, takes the write end
        EXPECT_FALSE(isOpen(fds[0]));
        EXPECT_EQ(a.get(), fds[1]);
        EXPECT_FALSE(b);
        SystemFile c(std::move(a));
        EXPECT_EQ(c.get(), fds[1]);
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(c.release(), fds[1]);
        EXPECT_FALSE(c);
    }
    EXPECT_TRUE(isOpen(fds[1])) << "released, so left open";
    {
        SystemFile d(fds[1]);
        errno = ENOSPC;
        d.reset();
        EXPECT_EQ(errno, ENOSPC) << "closing keeps the errno a caller is about to report";
        EXPECT_FALSE(isOpen(fds[1]));
    }
    SystemFile none(-5);
    EXPECT_EQ(none.get(), -1);
}

// A signal that comes while a read or a write waits does not end it: the read returns
// what comes after, the write writes everything.
TEST(SystemFile, ReadsAndWritesGoOnAfterASignal) {
    Interrupter interrupter;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    SystemFile readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    const pthread_t self = ::pthread_self();

    // A read that waits for bytes.
    std::thread reader([&] {
        Interrupter::interruptWhenAsleep(tid, self);
        ASSERT_EQ(torvane::files::writeAll(writeEnd.get(), "x", 1), 0);
    });
    char byte = 0;
    const ssize_t n = torvane::files::readSome(readEnd.get(), &byte, 1);
    const int readErrno = errno;
    reader.join();
    EXPECT_EQ(n, 1) << "errno " << readErrno;
    EXPECT_EQ(byte, 'x');

    // A write that waits for room before its first byte: the pipe is full.
    const std::size_t room = static_cast<std::size_t>(::fcntl(writeEnd.get(), F_GETPIPE_SZ));
    const std::string filling(room, 'f'), data(2 * room, 'd');
    ASSERT_EQ(torvane::files::writeAll(writeEnd.get(), filling.data(), filling.size()), 0);
    std::string got;
    std::thread drainer([&] {
        Interrupter::interruptWhenAsleep(tid, self);
        char piece[4096];
        for (ssize_t r; (r = torvane::files::readSome(readEnd.get(), piece, sizeof piece)) > 0;)
            got.append(piece, static_cast<std::size_t>(r));
    });
    EXPECT_EQ(torvane::files::writeAll(writeEnd.get(), data.data(), data.size()), 0);
    writeEnd.reset(); // the drainer reads to the end
    drainer.join();
    EXPECT_EQ(got, filling + data);
    EXPECT_GE(g_handled.load(), 2);
}
