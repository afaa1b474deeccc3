#pragma once
// The application's error report: the modal box that shows an error that escaped a
// command, with OK to go on and Abort to end the program.

#include "files/ErrorReporting.h"

#include <QString>

class QWidget;

namespace torvane {

// The report's text for an error message: the message with a full stop added when it
// has none, a blank line, and the two lines that explain the buttons.
QString errorReportText(const QString& message);

// Shows the report and waits. OK returns; Abort ends the process at once with status 0.
void showErrorReport(const QString& message);

// Makes the report the place where errors ending an event handler go (runReported).
void installErrorReport();

} // namespace torvane
