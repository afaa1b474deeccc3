#pragma once
// The main window: one document in the editor, with its menus, tool bar, context menu
// and status bar. The constructor wires every command to its handler; the handlers are
// short and leave the work to the editor and the dialogs.

#include "files/AtomicFile.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DocumentLoad;
class PathNote;
class ProgressPanel;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class RecoveryWatch;
class StatusHints;
class FormSettings;
class FileDialog;
class TSynCompletion;
class TFindDialog;
class TReplaceDialog;
class TSynPHPSyn;
class TSynEdit;

namespace settings {
class TXMLPropStorage;
}

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Components, reachable by their names.
    TSynEdit* editWindow = nullptr;
    QToolBar* tbarMain = nullptr;
    QMenu* rightClickMenu = nullptr;
    FileDialog* dlgOpen = nullptr;
    FileDialog* dlgSave = nullptr;
    TSynPHPSyn* SynPHPSyn1 = nullptr;
    TSynCompletion* SynCompletion1 = nullptr;
    TFindDialog* FindDialog1 = nullptr;
    TReplaceDialog* ReplaceDialog1 = nullptr;
    settings::TXMLPropStorage* XMLPropStorage1 = nullptr;

    // Read access to the document state, for the status and for tests. The file name and
    // the saved state are the document's (editWindow->document()).
    const std::string& CurrentFileName() const;
    bool FileSaved() const;
    QString panelText(int panel) const;

    // The save prompt: offers to save unsaved changes. True when the calling command may
    // go on (No, or Yes and the save completed); false for Cancel, Escape, closing the
    // box, or a Yes whose save did not complete.
    bool savePrompt();

    // At start, once the window is shown: reports saves that a kill cut short and offers
    // unsaved changes a program that is gone left behind (StartupRecovery). A recovered
    // document is opened as it was, with its file name and unsaved.
    void recoverWork();

    // The recovery copy kept while the document has unsaved changes.
    RecoveryWatch& recovery() { return *recovery_; }
    // From now on, until the window is gone, the editor control running out of memory
    // writes the recovery copy of unsaved changes before the report and the end.
    void keepUnsavedWhenOutOfMemory();

    // Starts with the file at `path` (a full path) as the document, as if it had been
    // chosen in the Open dialog; a path that names no file yet gives an empty document
    // of that name. Errors are raised as the Open command raises them.
    void openAtStart(const std::string& path);
    // True while a file is being opened beside the event loop.
    bool loading() const { return load_ != nullptr; }

    // Word completion: fills SynCompletion1's list with the vocabulary entries that
    // begin with its current word.
    void populateListofWords();

protected:
    // Closing through the window manager asks like Exit does; Cancel keeps the window.
    // A window that closes writes the settings file.
    void closeEvent(QCloseEvent* event) override;

private:
    void editWindowChange();
    void editWindowClick();
    void editWindowKeyUp();
    void FindDialog1Find();
    void FormCreate();
    void mnuCommentLineClick();
    void mnuCopyClick();
    void mnuCutClick();
    void mnuExitClick();
    void mnuFindClick();
    void mnuHintsClick();
    void mnuLineClick();
    void mnuNewClick();
    void mnuOpenClick();
    void mnuPasteClick();
    void mnuReplaceClick();
    void mnuSaveAsClick();
    void mnuSaveClick();
    void mnuToolbarClick();
    void mnuUndoClick();
    void SynCompletion1Execute();
    void SynCompletion1SearchPosition(int& position);
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void setSelLength(TSynEdit& editor, int length);
    void themeAcademyClick();
    void themePeaGreenClick();

    // Loads the file at `path` as the document (Open's work after its dialog).
    void loadDocument(const std::string& path);
    // The end of a load that ran beside the event loop: the text taken in, or the error.
    void finishLoad();
    // Stops a load that runs: the document stays as it was.
    void cancelLoad();
    // While long work runs, the commands that would touch the document are disabled, and the
    // editor is read-only.
    void setDocumentCommandsEnabled(bool enabled);
    // Save and Save As; true when the document was written.
    bool saveDocument();
    bool saveDocumentAs();
    // Runs `write` (a save of the document, told where to report its progress), asking
    // first when no journal of an in-place save can be kept; false when the user declined
    // or cancelled the save while it wrote (the file is then as it was).
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    using DocumentWrite = std::function<void(torvane::AtomicFile::Journal, const Progress&)>;
    bool writeDocument(const std::string& path, const DocumentWrite& write);
    // Runs `work`, which tells its progress as it goes, with that progress in the status bar
    // under `action` and the document's commands disabled; false when the user cancelled
    // it (then `work` was left by an exception from its progress).
    bool runLongWork(const QString& action, const std::function<void(const Progress&)>& work);
    // Shows in the status bar, for as long as it lasts, that recovery copies fail, and why.
    void showRecoveryFailures();

    void createHighlighter();
    void createStatusPanels();
    void createContextMenu();
    void createCompletion();
    void preventBarMenus();
    void shapeToolBar();
    void nameSeparators();
    void connectCommands();
    // The one place that shows the document's state: the caption and the recovery watch
    // follow its saved state; panel 1 its name, when a file command has named it.
    void showDocumentState(bool named);
    void showCaretPosition();
    // The find step with `dialog`, which then moves off the match it found; reports "not
    // found" unless `silent`.
    void findWith(TFindDialog& dialog, const char* caption, bool silent);

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<FileDialog> openDialog_;
    std::unique_ptr<FileDialog> saveDialog_;
    std::unique_ptr<TSynPHPSyn> highlighter_;
    std::unique_ptr<FormSettings> settings_;
    std::unique_ptr<RecoveryWatch> recovery_;
    bool keepsUnsavedWhenOutOfMemory_ = false;
    QLabel* panels_[2] = {nullptr, nullptr};
    PathNote* recoveryNote_ = nullptr;
    StatusHints* hints_ = nullptr;
    bool exitConfirmed_ = false;
    // A file being opened beside the event loop, and the status bar's view of long work.
    std::unique_ptr<DocumentLoad> load_;
    ProgressPanel* progress_ = nullptr;
    // Long work runs to its end in one call (a save, Replace all) while the window answers;
    // a close asked for meanwhile comes once it ended.
    bool busy_ = false;
    bool closeAfterWork_ = false;

    // The document state besides the document's own: where the next find starts.
    int searchOffset = 0;
    bool foundMatch = false;
};
