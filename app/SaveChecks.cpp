#include "SaveChecks.h"

#include "ModalRun.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>

namespace torvane {

QString changedFileText(const std::string& path) {
    return QStringLiteral("Another program has changed \"%1\" since it was opened or last "
                          "saved here.\n\nSaving now writes over those changes.")
        .arg(QFile::decodeName(path.c_str()));
}

bool mayWriteOver(QWidget* parent, const std::string& path,
                  const std::optional<RememberedFile>& remembered) {
    if (!changedSince(path, remembered))
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save"), changedFileText(path),
                    QMessageBox::Save | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("changedFilePrompt"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save anyway"));
    // Keeping the other program's work is the choice that loses nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return execModal(box) == QMessageBox::Save;
}

} // namespace torvane
