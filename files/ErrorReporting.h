#pragma once
// Where an error that ends an event handler goes. Every handler the toolkit calls (menu
// commands, the editor's key and mouse handling, dialog buttons) runs its work through
// runReported, so no exception ever unwinds through the toolkit's event dispatch.

#include <functional>
#include <string>

namespace torvane {

// Shows an error's message to the user; the application installs its error report.
using ErrorReporter = void (*)(const std::string& message);

// Installs the reporter; nullptr puts back the default, which writes to standard error.
void setErrorReporter(ErrorReporter reporter);

// Runs `handler`; an exception escaping it ends the handler there and is reported. The
// control running out of memory ends the program instead (OutOfMemory.h).
void runReported(const std::function<void()>& handler);

} // namespace torvane
