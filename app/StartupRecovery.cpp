#include "StartupRecovery.h"

#include "ErrorReporting.h"
#include "InterruptedSave.h"
#include "ModalRun.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace startup {
namespace {

QString quoted(const std::string& path) {
    return QLatin1Char('"') + QFile::decodeName(path.c_str()) + QLatin1Char('"');
}

QString interruptedText(const torvane::InterruptedSave& save) {
    return QStringLiteral("Saving %1 was interrupted, so the file may hold only part of its "
                          "content.")
        .arg(quoted(save.target()));
}

// Asks about one interrupted save whose kept copy is there; acts on the answer.
void offerRestore(QWidget* parent, torvane::InterruptedSave& save) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted save"),
                    interruptedText(save) +
                        QStringLiteral("\nIts content from before that save is kept in %1.\n\n"
                                       "Restore the file from that copy?")
                            .arg(quoted(save.keptCopy())),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("interruptedSave"));
    QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Keep File"), QMessageBox::ActionRole);
    box.setDefaultButton(restore);
    torvane::execModal(box);
    if (box.clickedButton() == restore)
        torvane::runReported([&] { save.restore(); }); // on failure asked again next time
    else
        save.forget(); // the box said where the copy is
}

} // namespace

void offerInterruptedSaves(QWidget* parent) {
    for (torvane::InterruptedSave& save : torvane::InterruptedSave::find()) {
        if (!save.keptCopyExists()) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted save"),
                            interruptedText(save) +
                                QStringLiteral("\nThe copy of its earlier content is gone."),
                            QMessageBox::Ok, parent);
            box.setObjectName(QStringLiteral("interruptedSave"));
            torvane::execModal(box);
            save.forget();
        } else if (save.targetHoldsKeptCopy()) {
            save.discard(); // cut short before the file was touched: nothing was lost
        } else {
            offerRestore(parent, save);
        }
    }
}

std::optional<torvane::FoundRecoveryCopy> offerRecoveryCopies(QWidget* parent) {
    for (torvane::FoundRecoveryCopy& copy : torvane::FoundRecoveryCopy::find()) {
        const QString name =
            copy.fileName().empty() ? QStringLiteral("untitled file") : quoted(copy.fileName());
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover"),
                        QStringLiteral("Recover unsaved changes to %1?").arg(name),
                        QMessageBox::NoButton, parent);
        box.setObjectName(QStringLiteral("recoverPrompt"));
        QPushButton* recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        box.setDefaultButton(recover);
        torvane::execModal(box);
        if (box.clickedButton() == recover)
            return std::move(copy);
        copy.remove();
    }
    return std::nullopt;
}

} // namespace startup
