#include "app/SaveChecks.h"

#include "app/ModalRun.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>

namespace torvane {

QString changedFileText(const std::string& path) {
    return QStringLiteral("Another program has changed \"%1\" since it was opened or last "
                          "saved here.\n\nSaving now writes over those changes.")
        .arg(QFile::decodeName(path.c_str()));
}

QString goneFileText(const std::string& path) {
    return QStringLiteral("\"%1\" was deleted or moved by another program since it was opened "
                          "or last saved here.\n\nSaving now creates it again.")
        .arg(QFile::decodeName(path.c_str()));
}

bool mayWriteOver(QWidget* parent, const std::string& path,
                  const std::optional<RememberedFile>& remembered) {
    FileChange change = changedSince(path, remembered);
    if (change == FileChange::None)
        return true;
    // A file gone may have been moved on purpose (renamed, put under version control
    // elsewhere); writing it again silently would bring back what was meant to go.
    QString text = change == FileChange::Gone ? goneFileText(path) : changedFileText(path);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save"), text,
                    QMessageBox::Save | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("changedFilePrompt"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save anyway"));
    // Keeping the other program's work is the choice that loses nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return execModal(box) == QMessageBox::Save;
}

} // namespace torvane
