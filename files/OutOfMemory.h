#pragma once
// Running out of memory inside the editor control.
//
// The control does not take back what it had done when one of its allocations fails: its
// text, line index, styles and markers may no longer agree, and the next edit or paint can
// crash or write a damaged text. So a std::bad_alloc that leaves the control ends the
// program, after the user was told and after a last chance to keep the unsaved text. A
// failing allocation in the program's own code (opening a file, before the control is
// touched) stays an ordinary error that is reported and survived.

#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <string>

namespace torvane {

// Raised in place of a std::bad_alloc that came out of the control.
class EControlOutOfMemory : public std::exception {
public:
    // `action`: what the control was asked to do, for the report ("open \"big.php\"");
    // empty while the document was being edited.
    explicit EControlOutOfMemory(std::string action = {}) : action_(std::move(action)) {}
    const char* what() const noexcept override { return "Not enough memory"; }
    const std::string& action() const { return action_; }

private:
    std::string action_;
};

// Runs `call`, a call into the control; a std::bad_alloc leaving it is raised as
// EControlOutOfMemory.
template <typename Call> decltype(auto) intoControl(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        throw EControlOutOfMemory();
    }
}

// Tells the user and ends the program. Installed by the application; the default writes
// the report to standard error.
using OutOfMemoryReporter = void (*)(const EControlOutOfMemory& failure,
                                     const std::string& rescueNote);
void setOutOfMemoryReporter(OutOfMemoryReporter reporter);

// What happens to an EControlOutOfMemory wherever it is caught: the reserve is given back,
// the hook below runs, the reporter tells the user, and the process ends with status 1.
// From the first call on, controlFailed() is true; a second failure while this runs ends
// the process at once.
[[noreturn]] void endAfterControlOutOfMemory(const EControlOutOfMemory& failure) noexcept;

// True once the control ran out of memory: nothing may reach it any more (no event, no
// paint, no timer), since any of them may touch its damaged state.
bool controlFailed();

// Address space held back from the start, so that the report (and whatever the hook
// writes) can still allocate when everything else is taken. Given back before either runs.
void keepMemoryReserve(std::size_t bytes);
void releaseMemoryReserve() noexcept;

// The hook that runs once the control ran out of memory, just before the report and the
// end: the place to write a recovery copy of the unsaved text. The reserve has been given
// back and no event reaches the control any more. The control's raw text can be read (as
// the save does, a range pointer at a time), but its lines and styles may not match it.
// Returns a sentence for the report ("Your changes were kept in ...") or nothing. An
// exception leaving it is ignored.
using BeforeOutOfMemoryExit = std::function<std::string()>;
void setBeforeOutOfMemoryExit(BeforeOutOfMemoryExit hook);

} // namespace torvane
