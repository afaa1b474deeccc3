#include "app/FileDialogs.h"

#include "app/ModalRun.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdlib>
#include <sys/stat.h>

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

FileDialog::FileDialog(QWidget* parent, FileDialogSetup setup)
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

FileDialog::~FileDialog() = default;

namespace {

// The path with every symbolic link replaced by what it points to, in the file system's
// own bytes; the path as given when a part of it does not exist or a link cannot be read.
std::string resolveLinks(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string folderPart(const std::string& path) {
    std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : cut == 0 ? "/" : path.substr(0, cut);
}

std::string namePart(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

std::string FileDialog::adjust(const std::string& chosen, int filterIndex) const {
    std::string path = resolveLinks(chosen);
    if (setup_.open) {
        std::string name = namePart(path);
        std::size_t dot = name.find_last_of('.');
        bool hasSuffix = dot != std::string::npos && dot + 1 < name.size();
        struct stat st {};
        if (!hasSuffix && ::stat(path.c_str(), &st) != 0) {
            QString ext;
            if (filterIndex >= 0 && filterIndex < static_cast<int>(setup_.filters.size()))
                ext = setup_.filters[static_cast<std::size_t>(filterIndex)].extension;
            path += (ext.isEmpty() ? setup_.defaultExtension : ext).toStdString();
        }
    }
    return path;
}

void FileDialog::remember(const std::string& path) {
    const QFileInfo info(QFile::decodeName(path.c_str()));
    lastFolder_ = info.absolutePath();
    lastFile_ = info.fileName();
}

QString unfaithfulNameText(const QString& shown, bool open) {
    return QStringLiteral("The file dialog cannot show this file's name faithfully: in "
                          "\"%1\", \uFFFD stands for bytes that are not UTF-8. %2")
        .arg(fileNamePart(shown),
             open ? QStringLiteral("Torvane opens no file by a name it cannot be sure of.\n\n"
                                   "Rename the file, or choose a link to it with a UTF-8 name.")
                  : QStringLiteral("Torvane saves under no name it cannot be sure of.\n\n"
                                   "Choose another name."));
}

bool FileDialog::Execute() {
    QFileDialog& d = *dialog_;
    d.setDirectory(lastFolder_);
    d.selectFile(lastFile_);
    int result = torvane::execModal(d);
    if (result != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    QString chosen = d.selectedFiles().constFirst();
    // Names are bytes, and Qt shows a byte that is not UTF-8 as U+FFFD, which turns back
    // into other bytes: a different file. Such a name is refused, never guessed at.
    if (chosen.contains(QChar::ReplacementCharacter)) {
        QMessageBox box(QMessageBox::Warning,
                        setup_.open ? QStringLiteral("Open") : QStringLiteral("Save As"),
                        unfaithfulNameText(chosen, setup_.open), QMessageBox::Ok, d.parentWidget());
        box.setObjectName(QStringLiteral("unfaithfulName"));
        torvane::execModal(box);
        return false;
    }
    std::string chosenBytes = QFile::encodeName(chosen).toStdString();
    std::string base = resolveLinks(chosenBytes);
    lastFolder_ = QFile::decodeName(folderPart(base).c_str());
    lastFile_ = QFile::decodeName(namePart(base).c_str());
    // Depending on the dialog's state this is the full filter or only its label.
    QString selected = d.selectedNameFilter();
    int filterIndex = static_cast<int>(nameFilters(setup_.filters).indexOf(selected));
    for (std::size_t i = 0; filterIndex < 0 && i < setup_.filters.size(); ++i)
        if (setup_.filters[i].label == selected)
            filterIndex = static_cast<int>(i);
    fileName_ = adjust(chosenBytes, filterIndex);
    return true;
}
