#include "ErrorReport.h"

#include <QApplication>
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

void showErrorReport(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Torvane"), errorReportText(message),
                    QMessageBox::Ok | QMessageBox::Abort, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("errorReport"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Abort) {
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
