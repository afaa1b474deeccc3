#include "files/OutOfMemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

namespace torvane {
namespace {

void writeToStandardError(const EControlOutOfMemory& failure, const std::string& rescueNote) {
    std::fprintf(stderr, "torvane: Not enough memory to %s. %s\n",
                 failure.action().empty() ? "go on editing" : failure.action().c_str(),
                 rescueNote.c_str());
}

OutOfMemoryReporter currentReporter = writeToStandardError;
BeforeOutOfMemoryExit beforeExit;
std::atomic<bool> failed{false};
void* reserve = nullptr;
std::size_t reserveSize = 0;

} // namespace

void setOutOfMemoryReporter(OutOfMemoryReporter reporter) {
    currentReporter = reporter ? reporter : writeToStandardError;
}

void setBeforeOutOfMemoryExit(BeforeOutOfMemoryExit hook) {
    beforeExit = std::move(hook);
}

bool controlFailed() {
    return failed.load(std::memory_order_relaxed);
}

void keepMemoryReserve(std::size_t bytes) {
    releaseMemoryReserve();
    // Address space only: no page is touched or committed. It is what a limit on the
    // address space (ulimit -v) counts, and what is missing when an allocation fails.
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
        reserve = p;
        reserveSize = bytes;
    }
}

void releaseMemoryReserve() noexcept {
    if (reserve)
        ::munmap(reserve, reserveSize);
    reserve = nullptr;
    reserveSize = 0;
}

void endAfterControlOutOfMemory(const EControlOutOfMemory& failure) noexcept {
    if (failed.exchange(true))
        std::_Exit(EXIT_FAILURE); // failed again while reporting: nothing more can be done
    releaseMemoryReserve();
    std::string note;
    if (beforeExit) {
        try {
            note = beforeExit();
        } catch (...) {
            note.clear();
        }
    }
    try {
        currentReporter(failure, note);
    } catch (...) {
        writeToStandardError(failure, note);
    }
    std::fflush(nullptr);
    // At once: destructors and the settings file could touch the control again.
    std::_Exit(EXIT_FAILURE);
}

} // namespace torvane
