#include "app/TApplication.h"

#include "app/ErrorReport.h"
#include "app/OutOfMemoryReport.h"
#include "editor/TSynEdit.h"
#include "files/OutOfMemory.h"

#include <QIcon>
#include <QSettings>

#include <exception>

static void loadResources() {
    Q_INIT_RESOURCE(icons);
}

// The toolkit's file dialog keeps its history (recent folders, view, side bar) in its own
// settings file, ~/.config/QtProject.conf, written each time a dialog object goes away:
// in every run of the program, a dialog opened or not. The program writes
// nothing but the documents, its settings file and its cache folder, and the file
// dialogs start where the program says (FileDialogs): the toolkit's settings are given a
// place below /dev/null, where no one, root included, can make a folder or a file. They
// are read as empty and their writes fail without a word.
static void keepToolkitSettingsOut() {
    const QString nowhere = QStringLiteral("/dev/null/torvane-keeps-no-toolkit-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The icons live in a static library, whose resources load only on request.
    loadResources();
    keepToolkitSettingsOut();
    // Only the name: a display name would be appended to every window caption on X11.
    setApplicationName(QStringLiteral("Torvane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app/torvane-48.png")));
    torvane::installErrorReport();
    torvane::installOutOfMemoryReport();
}

namespace {

// The editor control and everything it owns: its viewport, scroll bars and timers.
bool insideEditor(const QObject* object) {
    for (; object; object = object->parent())
        if (qobject_cast<const TSynEdit*>(object))
            return true;
    return false;
}

} // namespace

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers report their own errors (runReported); this is the last resort for one
    // that slipped through.
    // A control that ran out of memory gets nothing more while the report is shown.
    if (torvane::controlFailed() && insideEditor(receiver))
        return false;
    try {
        return QApplication::notify(receiver, event);
    } catch (const torvane::EControlOutOfMemory& e) {
        torvane::endAfterControlOutOfMemory(e);
    } catch (const std::bad_alloc& e) {
        // Out of the control's own event handling (painting, its timers, scrolling).
        if (insideEditor(receiver))
            torvane::endAfterControlOutOfMemory(torvane::EControlOutOfMemory());
        torvane::showErrorReport(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        torvane::showErrorReport(QString::fromUtf8(e.what()));
    }
    return false;
}
