/*
 * Tries a save under the strict journal rule first and falls back to the lenient one only with the
 * user's consent, so `save` may run twice and must be repeatable after an EJournalError.
 */
#include "app/JournalPrompt.h"

#include "app/ModalRun.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>

namespace torvane {

QString noJournalText(const std::string& path, const std::string& reason) {
    // The three texts go in through a single arg() call, so a "%2" inside a file name is not taken
    // for a placeholder.
    return QStringLiteral("\"%1\" has to be written in place, and no record of the save can be "
                          "kept.\n%2\n\nIf Torvane is ended during the save, the file may be left "
                          "cut short, with its old content in a hidden copy beside it (\".%3~\" "
                          "and six more characters) that nothing offers to restore.\n\nSave "
                          "anyway?")
        .arg(QFile::decodeName(path.c_str()), QString::fromStdString(reason),
             QFile::decodeName(files::nameOf(path).c_str()));
}

bool saveAskingForJournal(QWidget* parent, const std::string& path,
                          const std::function<void(AtomicFile::Journal)>& save) {
    try {
        save(AtomicFile::Journal::Required);
        return true;
    } catch (const EJournalError& error) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Save"),
                        noJournalText(path, error.what()), QMessageBox::Save | QMessageBox::Cancel,
                        parent);
        box.setObjectName(QStringLiteral("noJournalPrompt"));
        box.button(QMessageBox::Save)->setText(QStringLiteral("&Save anyway"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        if (execModal(box) != QMessageBox::Save)
            return false;
    }
    // Stands outside the try block: whatever this second attempt raises, EJournalError included,
    // reaches the caller instead of asking again.
    save(AtomicFile::Journal::Optional);
    return true;
}

} // namespace torvane
