// Torvane: a small editor for PHP source files.

#include "app/CommandLine.h"
#include "app/EndSignals.h"
#include "app/RecoveryWatch.h"
#include "app/TApplication.h"
#include "app/mainUnit.h"
#include "files/ErrorReporting.h"

#include <QTimer>

#include <QStringList>
#include <QtGlobal>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Without any display Qt would abort with a stack of platform-plugin messages; say it
// plainly instead.
bool haveDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Messages while the toolkit starts are held back: when it cannot reach the display they
// are a page of plugin diagnostics, of which the user needs one line.
QStringList startupMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        startupMessages << message;
        return;
    }
    QString reason = startupMessages.isEmpty() ? message : startupMessages.first();
    std::fprintf(stderr, "torvane: cannot open the display \"%s\": %s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "",
                 reason.toLocal8Bit().constData());
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    // Case mapping follows the user's locale.
    std::setlocale(LC_ALL, "");
    // A file size limit must fail the write with an error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    const commandline::Arguments arguments =
        commandline::parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (arguments.outcome) {
    case commandline::Arguments::Outcome::Usage:
        std::fprintf(stderr, "torvane: %s\n%s\n", arguments.error.c_str(), commandline::kUsage);
        return commandline::kUsageStatus;
    case commandline::Arguments::Outcome::Help:
        std::printf("%s\n%s\n", commandline::kUsage, commandline::kOptions);
        return 0;
    case commandline::Arguments::Outcome::Version:
        std::printf("%s\n", commandline::versionLine().c_str());
        return 0;
    case commandline::Arguments::Outcome::Run:
        break;
    }
    // Taken while the working folder is the one the name was given in.
    const std::string file = arguments.file.empty() ? "" : commandline::fullPath(arguments.file);

    if (!haveDisplay()) {
        std::fprintf(stderr, "torvane: no display to open the window on (DISPLAY is not set)\n");
        return 1;
    }
    QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    // The toolkit sees no arguments: a file name must not be taken for one of its options.
    int toolkitArgc = 1;
    TApplication app(toolkitArgc, argv);
    qInstallMessageHandler(previous);
    for (const QString& message : startupMessages)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());

    TForm1 form;
    // A kill, Ctrl+C in the terminal, a logout or running out of memory keeps the unsaved
    // changes in the recovery copy.
    installEndSignals(&app, [] { writeRecoveryCopyNow(); });
    form.keepUnsavedWhenOutOfMemory();
    form.show();
    if (!file.empty())
        // Once the loop runs, so that a message about the file has the window behind it.
        QMetaObject::invokeMethod(
            &form, [&form, &file] { torvane::runReported([&] { form.openAtStart(file); }); },
            Qt::QueuedConnection);
    QTimer::singleShot(0, &form, [&form] { form.recoverWork(); });
    app.exec();
    return 0;
}
