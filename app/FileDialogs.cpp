#include "FileDialogs.h"

#include "ModalRun.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

FileDialogSetup openDialogSetup() {
    return {
        true,
        QStringLiteral("Open existing file"),
        {{QStringLiteral("PHP files (*.php)"), QStringLiteral("*.php"), QStringLiteral(".php")},
         {QStringLiteral("HTML files (*.html)"), QStringLiteral("*.html"), QStringLiteral(".html")},
         {QStringLiteral("Any files (*.*)"), QStringLiteral("*"), QString()}},
        QStringLiteral(".php")};
}

FileDialogSetup saveDialogSetup() {
    return {
        false,
        QStringLiteral("Save file as"),
        {{QStringLiteral("PHP file (*.php)"), QStringLiteral("*.php"), QStringLiteral(".php")},
         {QStringLiteral("HTML file (*.html)"), QStringLiteral("*.html"), QStringLiteral(".html")},
         {QStringLiteral("Any file"), QStringLiteral("*"), QString()}},
        QString()};
}

QString fileNamePart(const QString& path) {
    qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

namespace {

// Qt shows "label (patterns)" and hides the "(patterns)" part with HideNameFilterDetails,
// so each filter is written as its label followed by the patterns it really lists. That
// keeps labels such as "Any files (*.*)" while listing every file, dotted or not.
QStringList nameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters)
        list << f.label + QStringLiteral(" (") + f.pattern + QLatin1Char(')');
    return list;
}

} // namespace

TFileDialog::TFileDialog(QWidget* parent, FileDialogSetup setup)
    : setup_(std::move(setup)), dialog_(std::make_unique<QFileDialog>(parent)),
      lastFolder_(QDir::homePath()) {
    QFileDialog& d = *dialog_;
    d.setObjectName(setup_.open ? QStringLiteral("dlgOpen") : QStringLiteral("dlgSave"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setWindowTitle(setup_.title);
    d.setAcceptMode(setup_.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Open takes any name: a name without extension that does not exist gets one below.
    d.setFileMode(QFileDialog::AnyFile);
    d.setNameFilters(nameFilters(setup_.filters));
}

TFileDialog::~TFileDialog() = default;

QString TFileDialog::adjust(const QString& chosen, int filterIndex) const {
    QString path = chosen;
    QString resolved = QFileInfo(chosen).canonicalFilePath();
    if (!resolved.isEmpty())
        path = resolved;
    if (setup_.open) {
        QFileInfo info(path);
        if (info.suffix().isEmpty() && !info.exists()) {
            QString ext;
            if (filterIndex >= 0 && filterIndex < static_cast<int>(setup_.filters.size()))
                ext = setup_.filters[static_cast<std::size_t>(filterIndex)].extension;
            path += ext.isEmpty() ? setup_.defaultExtension : ext;
        }
    }
    return path;
}

void TFileDialog::remember(const std::string& path) {
    const QFileInfo info(QFile::decodeName(path.c_str()));
    lastFolder_ = info.absolutePath();
    lastFile_ = info.fileName();
}

bool TFileDialog::Execute() {
    QFileDialog& d = *dialog_;
    d.setDirectory(lastFolder_);
    d.selectFile(lastFile_);
    int result = torvane::execModal(d);
    if (result != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    QString chosen = d.selectedFiles().constFirst();
    QString resolved = QFileInfo(chosen).canonicalFilePath();
    QString base = resolved.isEmpty() ? chosen : resolved;
    lastFolder_ = QFileInfo(base).absolutePath();
    lastFile_ = QFileInfo(base).fileName();
    // Depending on the dialog's state this is the full filter or only its label.
    QString selected = d.selectedNameFilter();
    int filterIndex = static_cast<int>(nameFilters(setup_.filters).indexOf(selected));
    for (std::size_t i = 0; filterIndex < 0 && i < setup_.filters.size(); ++i)
        if (setup_.filters[i].label == selected)
            filterIndex = static_cast<int>(i);
    fileName_ = QFile::encodeName(adjust(chosen, filterIndex)).toStdString();
    return true;
}
