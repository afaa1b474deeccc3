// Torvane: a small editor for PHP source files.

#include "EndSignals.h"
#include "RecoveryWatch.h"
#include "TApplication.h"
#include "mainUnit.h"

#include <QTimer>

#include <QStringList>
#include <QtGlobal>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

    if (!haveDisplay()) {
        std::fprintf(stderr, "torvane: no display to open the window on (DISPLAY is not set)\n");
        return 1;
    }
    QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    TApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& message : startupMessages)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());

    TForm1 form;
    // A kill or a logout keeps the unsaved changes in the recovery copy.
    installEndSignals(&app, [] { writeRecoveryCopyNow(); });
    form.show();
    QTimer::singleShot(0, &form, [&form] { form.recoverWork(); });
    app.exec();
    return 0;
}
