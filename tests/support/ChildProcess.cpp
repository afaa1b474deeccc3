/*
 * The parent and a forked child share one pipe: the child writes the body's text and exits, while
 * the parent reads to end of file, then reaps the child and lets a fatal signal override any text
 * that arrived.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

std::string inChild(const std::function<std::string()>& body, unsigned seconds) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            report = "uncaught exception";
        }
        // One write may take only part of a long report, so `at` moves on by what was taken.
        for (std::size_t at = 0; at < report.size();) {
            ssize_t n = ::write(pipeFds[1], report.data() + at, report.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The read below returns 0 only once no write end is left open, so the parent has to close its
    // own copy first or it would wait forever.
    std::string report;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timed out after " + std::to_string(seconds) + " s"
                                           : "killed by signal " + std::to_string(WTERMSIG(status));
    return report;
}
