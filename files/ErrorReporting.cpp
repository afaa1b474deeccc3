/*
 * Runs handlers and passes the message of a caught standard exception to one process-wide
 * reporter, except that the control running out of memory goes to endAfterControlOutOfMemory.
 */
#include "files/ErrorReporting.h"

#include "files/OutOfMemory.h"

#include <cstdio>
#include <exception>

namespace torvane {
namespace {

void writeToStandardError(const std::string& message) {
    std::fprintf(stderr, "torvane: %s\n", message.c_str());
}

ErrorReporter currentReporter = writeToStandardError;

} // namespace

void setErrorReporter(ErrorReporter reporter) {
    // Null becomes the default, so runReported can call the pointer without a check.
    currentReporter = reporter ? reporter : writeToStandardError;
}

void runReported(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EControlOutOfMemory& e) {
        endAfterControlOutOfMemory(e); // the control may be damaged: no going on
    } catch (const std::exception& e) {
        currentReporter(e.what());
    }
}

} // namespace torvane
