#include "TApplication.h"

#include "ErrorReport.h"

#include <QIcon>

#include <exception>

static void loadResources() {
    Q_INIT_RESOURCE(icons);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The icons live in a static library, whose resources load only on request.
    loadResources();
    // Only the name: a display name would be appended to every window caption on X11.
    setApplicationName(QStringLiteral("Torvane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app/torvane-48.png")));
    torvane::installErrorReport();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers report their own errors (runReported); this is the last resort for one
    // that slipped through.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        torvane::showErrorReport(QString::fromUtf8(e.what()));
    }
    return false;
}
