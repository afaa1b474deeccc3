#include "app/ErrorReport.h"

#include "app/ModalRun.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace torvane {

QString errorReportText(const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                 "Press Abort to kill the program.");
}

namespace {

// The report sits over the active window; when none is active (a dialog has just closed
// and the activation has not come back yet), over the program's main window.
QWidget* reportOwner() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    return nullptr;
}

} // namespace

void showErrorReport(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Torvane"), errorReportText(message),
                    QMessageBox::Ok | QMessageBox::Abort, reportOwner());
    box.setObjectName(QStringLiteral("errorReport"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (torvane::execModal(box) == QMessageBox::Abort) {
        std::fflush(nullptr);
        // At once: no save prompt, no settings written, no destructors that might fail too.
        std::_Exit(0);
    }
}

void installErrorReport() {
    setErrorReporter(
        [](const std::string& message) { showErrorReport(QString::fromStdString(message)); });
}

} // namespace torvane
