/*
 * Asks the user, in modal boxes, what to do about interrupted saves and leftover recovery copies.
 * The two offer functions each look up what is there, append the untrusted entries to a list owned
 * by the caller, and deal with the rest; the report reads that list, so it has to run after both.
 * For a save, a bool passes from the box's answer through settle to settleEachFile and says
 * whether it is settled. A recovery copy the user picks is moved out to the caller, which loads
 * it.
 */
#include "app/StartupRecovery.h"

#include "app/ModalRun.h"
#include "files/ErrorReporting.h"
#include "files/FileHelpers.h"
#include "files/InterruptedSave.h"

#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace startup {
namespace {

using torvane::InterruptedSave;

// Paths are bytes in the file system's encoding, so decodeName turns them into text for display.
QString quoted(const std::string& path) {
    return QLatin1Char('"') + QFile::decodeName(path.c_str()) + QLatin1Char('"');
}

QString cutShortText(const InterruptedSave& save) {
    return QStringLiteral("Saving %1 was interrupted, so the file may hold only part of its "
                          "content.")
        .arg(quoted(save.target()));
}

void tell(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted save"), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("interruptedSave"));
    torvane::execModal(box);
}

// Lets Escape, Alt+F4 and the title bar's close button end `box` with none of its
// buttons clicked. A box whose buttons all act has no escape button of its own, and
// without one it ignores being closed: only an answer could end it.
void closableUnanswered(QMessageBox& box) {
    QPushButton* unanswered = box.addButton(QMessageBox::Cancel);
    // Hidden, so the user sees only the caller's buttons. When the box is closed, Qt reports this
    // one as clicked, so clickedButton() matches none of those the caller compares with.
    unanswered->hide();
    box.setEscapeButton(unanswered);
}

// Asks about one interrupted save whose kept copy is whole; acts on the answer. True
// when the save is settled (restored, or the file kept as it is).
bool offerRestore(QWidget* parent, InterruptedSave& save) {
    // arg() fills only the second literal, before the two are joined: a "%1" in the target's own
    // path stays as it is.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted save"),
                    cutShortText(save) +
                        QStringLiteral("\nIts content from before that save is kept in %1.\n\n"
                                       "Restore the file from that copy?")
                            .arg(quoted(save.keptCopy())),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("interruptedSave"));
    QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep File"), QMessageBox::ActionRole);
    box.setDefaultButton(restore);
    closableUnanswered(box);
    torvane::execModal(box);
    if (box.clickedButton() == restore) {
        // Set only once restore() has returned: if it throws, the assignment is skipped and the
        // save stays unsettled.
        bool restored = false;
        torvane::runReported([&] {
            save.restore();
            restored = true;
        }); // on failure asked again next time
        return restored;
    }
    if (box.clickedButton() == keep) {
        save.forget(); // the box said where the copy is
        return true;
    }
    return false; // closed: asked again next time
}

// Settles one save; true when it is settled.
bool settle(QWidget* parent, InterruptedSave& save) {
    // Only Partial can come back unsettled, when its box is closed or the restore fails; the other
    // three states return true whatever the user does.
    switch (save.state()) {
    case InterruptedSave::State::Whole:
        save.cleanUp(); // nothing was lost
        return true;
    case InterruptedSave::State::Partial:
        return offerRestore(parent, save);
    case InterruptedSave::State::CopyLost:
        // The copy's path is shown only when there is one and keptCopyIsOurs() holds; otherwise
        // the text just says that the copy is gone.
        tell(parent, cutShortText(save) +
                         (save.keptCopy().empty() || !save.keptCopyIsOurs()
                              ? QStringLiteral("\nThe copy of its earlier content is gone.")
                              : QStringLiteral("\nThe copy of its earlier content in %1 is not "
                                               "whole; it is left as it is.")
                                    .arg(quoted(save.keptCopy()))));
        save.forget();
        return true;
    case InterruptedSave::State::Replaced:
        tell(parent, QStringLiteral("Saving %1 was interrupted, and the file has been replaced "
                                    "or removed since.")
                             .arg(quoted(save.target())) +
                         (save.keptCopy().empty()
                              ? QString()
                              : QStringLiteral("\nIts content from before that save is kept in "
                                               "%1.")
                                    .arg(quoted(save.keptCopy()))));
        // Comes after the box, so a run that ends while the box is open has not yet forgotten the
        // save.
        save.forget();
        return true;
    }
    return false;
}

} // namespace

void offerInterruptedSaves(QWidget* parent, LeftAlone& leftAlone) {
    InterruptedSave::Found found = InterruptedSave::find();
    leftAlone.insert(leftAlone.end(), found.untrusted.begin(), found.untrusted.end());
    // One box per file, however many of its saves were cut short.
    InterruptedSave::settleEachFile(
        found.saves, [parent](InterruptedSave& save) { return settle(parent, save); });
}

// Recover ends the loop at once, while Discard and closing the box go on to the next copy. With
// three copies, Discard on the first and Recover on the second removes the first, returns the
// second and never shows the third. The result is empty when no copy was found or none was
// recovered.
std::optional<torvane::FoundRecoveryCopy> offerRecoveryCopies(QWidget* parent,
                                                              LeftAlone& leftAlone) {
    torvane::FoundRecoveryCopy::Found found = torvane::FoundRecoveryCopy::find();
    leftAlone.insert(leftAlone.end(), found.untrusted.begin(), found.untrusted.end());
    for (torvane::FoundRecoveryCopy& copy : found.copies) {
        const QString name =
            copy.fileName().empty() ? QStringLiteral("untitled file") : quoted(copy.fileName());
        QString text = QStringLiteral("Recover unsaved changes to %1?").arg(name);
        if (copy.cutShort()) {
            const QLocale locale;
            // The locale groups the digits: in an English one, 1500 of 4000 bytes reads "1,500 of
            // 4,000".
            text += QStringLiteral("\n\nThe copy was cut short: only the first %1 of %2 bytes of "
                                   "the text can be recovered.")
                        .arg(locale.toString(static_cast<qulonglong>(copy.textSize())),
                             locale.toString(static_cast<qulonglong>(copy.recordedSize())));
        }
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover"), text,
                        QMessageBox::NoButton, parent);
        box.setObjectName(QStringLiteral("recoverPrompt"));
        QPushButton* recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
        box.setDefaultButton(recover);
        closableUnanswered(box);
        torvane::execModal(box);
        // `copy` is a reference into the vector, so returning it without std::move would ask for a
        // copy instead of a move.
        if (box.clickedButton() == recover)
            return std::move(copy);
        if (box.clickedButton() == discard)
            copy.remove();
    }
    return std::nullopt;
}

void reportLeftAlone(QWidget* parent, const LeftAlone& leftAlone) {
    QString list;
    const std::string cache = torvane::files::cacheFolder();
    // Both values go into one arg() call, which replaces the markers in a single pass: a path
    // holding "%2" keeps it, where chained calls would put the reason there.
    for (const auto& entry : leftAlone)
        if (torvane::cachefiles::firstReport(cache, entry.path))
            list += QStringLiteral("\n%1\n    %2")
                        .arg(quoted(entry.path), QString::fromStdString(entry.why));
    // Empty also when every entry was reported before, so no box appears then.
    if (list.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Left as they are"),
                    QStringLiteral("Torvane found files of its own that it cannot use safely, and "
                                   "left them as they are:\n") +
                        list + QStringLiteral("\n\nRemove them when you no longer need them."),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("leftAlone"));
    torvane::execModal(box);
}

} // namespace startup
