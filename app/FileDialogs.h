#pragma once
// The Open and Save As file choosers. Each remembers the file last chosen in it and
// starts there next time; a confirmed path has its symbolic links resolved, and the
// Open dialog adds the selected filter's extension to a name that has none and names no
// existing file. Paths are bytes from the dialog on; a name the dialog could only show
// with U+FFFD in place of bytes that are not UTF-8 is refused with a message.

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

struct FileFilter {
    QString label;     // as the user sees it
    QString pattern;   // what the dialog lists, e.g. "*.php"
    QString extension; // appended by the extension rule, e.g. ".php"; empty for wildcards
};

struct FileDialogSetup {
    bool open = true; // Open dialog, else Save As
    QString title;
    std::vector<FileFilter> filters;
    QString defaultExtension; // used when the selected filter has no extension of its own
};

class FileDialog {
public:
    FileDialog(QWidget* parent, FileDialogSetup setup);
    ~FileDialog();

    // Runs the dialog modally; true when the user confirmed a file.
    bool Execute();

    // Starts the next Execute() at `path` (bytes as the file system spells them), as if
    // it had been chosen.
    void remember(const std::string& path);

    // The confirmed path, adjusted; valid after Execute() returned true. Bytes as the
    // file system spells them.
    const std::string& FileName() const { return fileName_; }

    // The underlying widget, for tests that drive it as a user would.
    QFileDialog* widget() const { return dialog_.get(); }

    // The adjustment a confirmed path gets (exposed for tests), in bytes: links resolved,
    // then for an Open dialog the extension rule with the filter at `filterIndex`.
    std::string adjust(const std::string& chosen, int filterIndex) const;

private:
    FileDialogSetup setup_;
    std::unique_ptr<QFileDialog> dialog_;
    QString lastFolder_;
    QString lastFile_;
    std::string fileName_;
};

// The two dialogs of the File commands.
FileDialogSetup openDialogSetup();
FileDialogSetup saveDialogSetup();

// The refusal's text for a name shown as `shown`, in the Open or the Save As dialog.
QString unfaithfulNameText(const QString& shown, bool open);

// The part of a path after its last "/" or "\", or all of it.
QString fileNamePart(const QString& path);
