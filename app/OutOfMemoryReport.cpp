#include "app/OutOfMemoryReport.h"

#include "app/ModalRun.h"
#include "files/OutOfMemory.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace torvane {
namespace {

std::function<std::string()> documentName;

void showReport(const EControlOutOfMemory& failure, const std::string& rescueNote) {
    std::string name = documentName ? documentName() : std::string();
    QString text = outOfMemoryText(failure, name, rescueNote);
    // Also where a terminal or a session log keeps it, in case the box cannot be shown.
    std::fprintf(stderr, "torvane: %s\n", text.toLocal8Bit().replace('\n', ' ').constData());
    std::fflush(stderr);
    // Owned by no window: the main window holds the failed control and must not be asked
    // to do anything, not even to stack a box on itself.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Torvane"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("outOfMemoryReport"));
    box.setWindowModality(Qt::ApplicationModal);
    execModal(box);
}

} // namespace

void installOutOfMemoryReport() {
    keepMemoryReserve(kMemoryReserve);
    setOutOfMemoryReporter(showReport);
}

void setReportedDocumentName(std::function<std::string()> name) {
    documentName = std::move(name);
}

QString outOfMemoryText(const EControlOutOfMemory& failure, const std::string& documentName,
                        const std::string& rescueNote) {
    QString what;
    if (!failure.action().empty())
        what = QFile::decodeName(failure.action().c_str());
    else if (documentName.empty())
        what = QStringLiteral("go on editing the untitled document");
    else
        what = QStringLiteral("go on editing \"%1\"").arg(QFile::decodeName(documentName.c_str()));
    QString text = QStringLiteral("Not enough memory to %1.\n\nTorvane has to close.").arg(what);
    if (!rescueNote.empty())
        text += QLatin1Char(' ') + QString::fromStdString(rescueNote);
    return text;
}

} // namespace torvane
