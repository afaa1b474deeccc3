#include "app/mainUnit.h"

#include "app/CommandLine.h"
#include "app/DialogPlacement.h"
#include "app/ErrorReport.h"
#include "app/FileDialogs.h"
#include "app/FindDialogs.h"
#include "app/FormSettings.h"
#include "app/JournalPrompt.h"
#include "app/MenuBarKeys.h"
#include "app/MenuShortcuts.h"
#include "app/ModalRun.h"
#include "app/OutOfMemoryReport.h"
#include "app/PathNote.h"
#include "app/ProgressPanel.h"
#include "app/RecoveryWatch.h"
#include "app/SaveChecks.h"
#include "app/StartupRecovery.h"
#include "app/StatusHints.h"
#include "editing/CommentToggle.h"
#include "editing/FindReplace.h"
#include "editing/TSynCompletion.h"
#include "editing/Themes.h"
#include "editing/WordCompletion.h"
#include "editor/DocumentLoad.h"
#include "editor/EditorColours.h"
#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "files/DocumentSize.h"
#include "files/Errors.h"
#include "files/OutOfMemory.h"
#include "highlighter/SynHighlighterPHP.h"
#include "ui_mainUnit.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <limits>

namespace {

// A file this small loads in a fraction of a second: it is opened at once, without the
// event loop's turn, and keys typed right after Open reach it.
constexpr std::uint64_t kAtOnceBytes = 16'000'000;

const char* const kCaptionSaved = "Torvane";
const char* const kCaptionChanged = "Torvane *";

// Sizes of the window's parts, in pixels at 96 dots per inch.
constexpr QPoint kDesignedPlace{353, 124};
constexpr int kToolBarHeight = 26;
constexpr QSize kToolButtonSize{23, 22};
constexpr int kStatusBarHeight = 19;
// Panel 0's width, or more when the longest caret position needs it; panel 1 takes the
// rest of the bar, at least its own width here.
constexpr int kPanelWidths[2] = {150, 50};
// The recovery note's share of the room beside panel 0 against panel 1's one.
constexpr int kNoteStretch = 8;

// The width panel 0 needs to show every caret position whole in its font: the most
// digits a line and a column can have (in the biggest document; a column is 32-bit),
// each the font's widest digit.
int caretPanelWidth(QLabel& panel) {
    const QFontMetrics metrics(panel.font());
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    auto digits = [widest](std::uint64_t most) {
        return QString(QString::number(most).size(), widest);
    };
    panel.setText(QStringLiteral("Line %1, Column %2")
                      .arg(digits(torvane::kMaxDocumentBytes + 1),
                           digits(std::numeric_limits<std::int32_t>::max())));
    const int width = std::max(kPanelWidths[0], panel.sizeHint().width());
    panel.clear();
    return width;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    move(kDesignedPlace);
    editWindow = ui->editWindow;
    tbarMain = ui->tbarMain;
    openDialog_ = std::make_unique<FileDialog>(this, openDialogSetup());
    saveDialog_ = std::make_unique<FileDialog>(this, saveDialogSetup());
    dlgOpen = openDialog_.get();
    dlgSave = saveDialog_.get();
    FindDialog1 = new TFindDialog(this);
    ReplaceDialog1 = new TReplaceDialog(this);

    createHighlighter();
    configureEditor(*editWindow);
    nameSeparators();
    shapeToolBar();
    createStatusPanels();
    createContextMenu();
    createCompletion();
    preventBarMenus();
    new MenuBarKeys(*menuBar());
    hints_ = new StatusHints(this, tbarMain, panels_[0]);
    connectCommands();
    editWindow->SetMenuShortcutTest(menuShortcutTest(*this)); // every action is made by now
    recovery_ = std::make_unique<RecoveryWatch>(*editWindow);
    connect(&editWindow->document(), &Document::savedChanged, this,
            [this] { showDocumentState(false); });
    connect(&editWindow->document(), &Document::named, this, [this] { showDocumentState(true); });
    showRecoveryFailures();
    progress_ = new ProgressPanel(ui->sbarStatus, this);
    connect(progress_, &ProgressPanel::cancelled, this, &TForm1::cancelLoad);
    editWindow->setFocus();
    settings_ = std::make_unique<FormSettings>(*this, *editWindow, *SynPHPSyn1);
    XMLPropStorage1 = &settings_->storage();
    FormCreate();
    settings_->restore();
    if (QString note = settings_->note(); !note.isEmpty()) {
        panels_[0]->setText(note);
        panels_[0]->setToolTip(note); // whole, where the narrow panel cuts it
    }
    torvane::setReportedDocumentName([this] {
        const std::string& name = CurrentFileName();
        return name.substr(name.find_last_of("/\\") + 1);
    });
}

TForm1::~TForm1() {
    torvane::setReportedDocumentName(nullptr);
    if (keepsUnsavedWhenOutOfMemory_)
        torvane::setBeforeOutOfMemoryExit({});
    if (!settings_->saved())
        torvane::runReported([&] { settings_->save(); });
    // The editor is destroyed with the window's children, after the highlighter.
    editWindow->SetHighlighter(nullptr);
}

void TForm1::keepUnsavedWhenOutOfMemory() {
    torvane::setBeforeOutOfMemoryExit([this] { return keepUnsavedAfterOutOfMemory(!FileSaved()); });
    keepsUnsavedWhenOutOfMemory_ = true;
}

void TForm1::createHighlighter() {
    highlighter_ = std::make_unique<TSynPHPSyn>();
    SynPHPSyn1 = highlighter_.get();
    editorcolours::applyFormColours(*SynPHPSyn1);
    editWindow->SetHighlighter(SynPHPSyn1);
}

void TForm1::nameSeparators() {
    auto name = [](const QList<QAction*>& actions, std::initializer_list<const char*> names) {
        auto next = names.begin();
        for (QAction* a : actions)
            if (a->isSeparator() && next != names.end())
                a->setObjectName(QString::fromLatin1(*next++));
    };
    name(ui->FileMenu->actions(), {"divider"});
    name(ui->EditMenu->actions(), {"divider2", "dividerX", "dividerY"});
    name(ui->mnuView->actions(), {"viewDivider1"});
    name(tbarMain->actions(), {"tbarDivider1", "tbarDivider2", "tbtnDivider3"});
}

void TForm1::shapeToolBar() {
    tbarMain->setFixedHeight(kToolBarHeight);
    tbarMain->setStyleSheet(QStringLiteral("QToolBar { padding: 0px 0px 0px 4px; spacing: 0px; "
                                           "border: none; } "
                                           "QToolBar::separator { width: 5px; }"));
    for (QAction* action : tbarMain->actions())
        if (!action->isSeparator())
            tbarMain->widgetForAction(action)->setFixedSize(kToolButtonSize);
}

void TForm1::createStatusPanels() {
    QStatusBar* bar = ui->sbarStatus;
    bar->setFixedHeight(kStatusBarHeight);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("sbarPanel%1").arg(i));
        panels_[i]->setTextFormat(Qt::PlainText);
        if (i == 0) {
            // Fixed in both directions: its text changes on every key, and a label whose
            // size may change makes the whole bar be laid out again each time.
            panels_[i]->setFixedSize(caretPanelWidth(*panels_[i]), panels_[i]->sizeHint().height());
        } else {
            // Without this a long name would widen the window.
            panels_[i]->setMinimumWidth(kPanelWidths[i]);
            panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        bar->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
}

void TForm1::showRecoveryFailures() {
    // Beside the panels, for as long as copies fail: typing goes on undisturbed. It takes
    // most of the room beside the caret panel, the file name keeping the rest, so that its
    // reason shows at the window's usual width.
    recoveryNote_ = new PathNote(ui->sbarStatus);
    recoveryNote_->setObjectName(QStringLiteral("recoveryNote"));
    recoveryNote_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette red = recoveryNote_->palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x00));
    recoveryNote_->setPalette(red);
    ui->sbarStatus->addWidget(recoveryNote_, kNoteStretch);
    recoveryNote_->hide();
    connect(recovery_.get(), &RecoveryWatch::failing, this, [this](const QString& reason) {
        const QString text = QStringLiteral("Unsaved changes are not being kept: %1").arg(reason);
        recoveryNote_->setNote(text);
        recoveryNote_->show();
        std::fprintf(stderr, "torvane: %s\n", text.toLocal8Bit().constData());
    });
    connect(recovery_.get(), &RecoveryWatch::failingEnded, recoveryNote_, &QLabel::hide);
}

void TForm1::createContextMenu() {
    rightClickMenu = new QMenu(this);
    rightClickMenu->setObjectName(QStringLiteral("rightClickMenu"));
    rightClickMenu->addAction(ui->rcCut);
    rightClickMenu->addAction(ui->rcCopy);
    rightClickMenu->addAction(ui->rcPaste);
    rightClickMenu->addSeparator()->setObjectName(QStringLiteral("rcDivide"));
    rightClickMenu->addAction(ui->rcComment);
    editWindow->SetPopupMenu(rightClickMenu);
}

void TForm1::createCompletion() {
    SynCompletion1 = new TSynCompletion(this);
    SynCompletion1->setObjectName(QStringLiteral("SynCompletion1"));
    SynCompletion1->SetEditor(editWindow);
    SynCompletion1->OnExecute = [this] { SynCompletion1Execute(); };
    SynCompletion1->OnSearchPosition = [this](int& position) {
        SynCompletion1SearchPosition(position);
    };
}

void TForm1::preventBarMenus() {
    // A right click on the bars, or beside them, opens nothing: the toolkit's own menu
    // there would hide the tool bar behind View > Toolbar's back.
    setContextMenuPolicy(Qt::NoContextMenu);
    for (QWidget* bar : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(tbarMain),
                         static_cast<QWidget*>(statusBar())})
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
    tbarMain->toggleViewAction()->setVisible(false);
}

void TForm1::connectCommands() {
    // Every control that stands for a command calls the same handler, and an error
    // escaping a handler goes to the error report.
    auto bind = [this](std::initializer_list<QAction*> actions, void (TForm1::*handler)()) {
        for (QAction* action : actions)
            connect(action, &QAction::triggered, this,
                    [this, handler] { torvane::runReported([&] { (this->*handler)(); }); });
    };
    bind({ui->mnuNew, ui->tbtnNew}, &TForm1::mnuNewClick);
    bind({ui->mnuOpen, ui->tbtnOpen}, &TForm1::mnuOpenClick);
    bind({ui->mnuSave, ui->tbtnSave}, &TForm1::mnuSaveClick);
    bind({ui->mnuSaveAs}, &TForm1::mnuSaveAsClick);
    bind({ui->mnuExit, ui->tbtnExit}, &TForm1::mnuExitClick);
    bind({ui->mnuUndo, ui->tbtnUndo}, &TForm1::mnuUndoClick);
    bind({ui->mnuCut, ui->tbtnCut, ui->rcCut}, &TForm1::mnuCutClick);
    bind({ui->mnuCopy, ui->tbtnCopy, ui->rcCopy}, &TForm1::mnuCopyClick);
    bind({ui->mnuPaste, ui->tbtnPaste, ui->rcPaste}, &TForm1::mnuPasteClick);
    bind({ui->mnuLine}, &TForm1::mnuLineClick);
    bind({ui->mnuHints}, &TForm1::mnuHintsClick);
    bind({ui->mnuToolbar}, &TForm1::mnuToolbarClick);
    bind({ui->themeAcademy}, &TForm1::themeAcademyClick);
    bind({ui->themePeaGreen}, &TForm1::themePeaGreenClick);
    bind({ui->mnuFind, ui->tbtnSearch}, &TForm1::mnuFindClick);
    bind({ui->mnuReplace, ui->tbtnReplace}, &TForm1::mnuReplaceClick);
    bind({ui->mnuCommentLine, ui->rcComment}, &TForm1::mnuCommentLineClick);
    auto bindDialog = [this](auto* dialog, auto signal, void (TForm1::*handler)()) {
        connect(dialog, signal, this, [this, handler] {
            if (!load_ && !busy_) // the document is not to be touched meanwhile
                torvane::runReported([&] { (this->*handler)(); });
        });
    };
    bindDialog(FindDialog1, &TFindDialog::OnFind, &TForm1::FindDialog1Find);
    bindDialog(ReplaceDialog1, &TReplaceDialog::OnFind, &TForm1::ReplaceDialog1Find);
    bindDialog(ReplaceDialog1, &TReplaceDialog::OnReplace, &TForm1::ReplaceDialog1Replace);

    connect(editWindow, &TSynEdit::OnChange, this, &TForm1::editWindowChange);
    connect(editWindow, &TSynEdit::OnClick, this, &TForm1::editWindowClick);
    connect(editWindow, &TSynEdit::OnKeyUp, this, &TForm1::editWindowKeyUp);
}

void TForm1::FormCreate() {
    editWindow->document().setSaved(true);
    XMLPropStorage1->SetFileName(settings::settingsFileName());
}

QString TForm1::panelText(int panel) const {
    return panels_[panel]->text();
}

const std::string& TForm1::CurrentFileName() const {
    return editWindow->document().fileName();
}

bool TForm1::FileSaved() const {
    return editWindow->document().saved();
}

void TForm1::showDocumentState(bool named) {
    const Document& document = editWindow->document();
    recovery_->setUnsaved(!document.saved());
    setWindowTitle(QString::fromLatin1(document.saved() ? kCaptionSaved : kCaptionChanged));
    if (named)
        panels_[1]->setText(document.fileName().empty()
                                ? QStringLiteral("untitled file")
                                : fileNamePart(QFile::decodeName(document.fileName().c_str())));
}

void TForm1::showCaretPosition() {
    panels_[0]->setText(
        QStringLiteral("Line %1, Column %2").arg(editWindow->CaretY()).arg(editWindow->CaretX()));
}

// ---- editor events

void TForm1::editWindowChange() {
    editWindow->document().setSaved(false);
}

void TForm1::editWindowClick() {
    showCaretPosition();
}

void TForm1::editWindowKeyUp() {
    showCaretPosition();
}

// ---- Edit and View commands

void TForm1::mnuUndoClick() {
    editWindow->Undo();
}
void TForm1::mnuCutClick() {
    editWindow->CutToClipboard();
}
void TForm1::mnuCopyClick() {
    editWindow->CopyToClipboard();
}
void TForm1::mnuPasteClick() {
    editWindow->PasteFromClipboard();
}

void TForm1::mnuLineClick() {
    editWindow->SetGutterVisible(ui->mnuLine->isChecked());
}
void TForm1::mnuHintsClick() {
    hints_->setToolBarHints(ui->mnuHints->isChecked());
}
void TForm1::mnuToolbarClick() {
    tbarMain->setVisible(ui->mnuToolbar->isChecked());
}

// ---- Word completion

void TForm1::populateListofWords() {
    SynCompletion1->ItemList() = completion::filter(SynCompletion1->CurrentString());
}

void TForm1::SynCompletion1Execute() {
    populateListofWords();
}

void TForm1::SynCompletion1SearchPosition(int& position) {
    populateListofWords();
    position = SynCompletion1->ItemList().empty() ? -1 : 0;
}

// ---- Find and Replace, comments

namespace {

findreplace::Query searchQuery(const TFindDialog& dialog) {
    findreplace::Query query;
    query.findText = dialog.FindText();
    if (auto* replace = qobject_cast<const TReplaceDialog*>(&dialog))
        query.replaceText = replace->ReplaceText();
    query.matchCase = dialog.Options().contains(FindOption::frMatchCase);
    query.wholeWord = dialog.Options().contains(FindOption::frWholeWord);
    query.backward = !dialog.Options().contains(FindOption::frDown);
    return query;
}

// A dialog's message box: the keyboard goes back to the dialog once it closes.
void reportToDialog(QDialog* dialog, QMessageBox::Icon icon, const char* caption,
                    const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(caption), text, QMessageBox::Ok, dialog);
    torvane::execModal(box);
}

void reportNotFound(QDialog* dialog, const char* caption) {
    reportToDialog(dialog, QMessageBox::Warning, caption, QStringLiteral("Text was not found!"));
}

} // namespace

void TForm1::mnuFindClick() {
    searchOffset = 0;
    FindDialog1->Execute();
}

void TForm1::mnuReplaceClick() {
    searchOffset = 0;
    ReplaceDialog1->Execute();
}

void TForm1::setSelLength(TSynEdit& editor, int length) {
    findreplace::setSelLength(editor, length);
}

void TForm1::findWith(TFindDialog& dialog, const char* caption, bool silent) {
    if (findreplace::findStep(*editWindow, {searchOffset, foundMatch}, searchQuery(dialog))) {
        activateWindow();
        editWindow->setFocus();
        dialog.keepClearOf(placement::selectionOnScreen(*editWindow));
    } else if (!silent) {
        reportNotFound(&dialog, caption);
    }
}

void TForm1::FindDialog1Find() {
    findWith(*FindDialog1, "Find", false);
}

void TForm1::ReplaceDialog1Find() {
    findWith(*ReplaceDialog1, "Replace",
             ReplaceDialog1->Options().contains(FindOption::frReplaceAll));
}

void TForm1::ReplaceDialog1Replace() {
    const findreplace::Query query = searchQuery(*ReplaceDialog1);
    if (!ReplaceDialog1->Options().contains(FindOption::frReplaceAll)) {
        if (findreplace::replaceOne(*editWindow, {searchOffset, foundMatch}, query).notFound)
            reportNotFound(ReplaceDialog1, "Replace");
        return;
    }
    Document& document = editWindow->document();
    const bool wasSaved = document.saved();
    int count = 0;
    if (!runLongWork(QStringLiteral("Replacing"), [&](const Progress& progress) {
            count =
                findreplace::replaceAll(*editWindow, {searchOffset, foundMatch}, query, progress)
                    .replacements;
        })) {
        // Cancelled: what was replaced so far is one undo step, taken back.
        editWindow->Undo();
        editWindow->followEdits();
        document.setSaved(wasSaved);
        searchOffset = 0;
        foundMatch = false;
        return;
    }
    reportToDialog(ReplaceDialog1, QMessageBox::Information, "Replace",
                   QString::number(count) + QStringLiteral("  replacements made."));
}

void TForm1::mnuCommentLineClick() {
    comments::toggleLineComments(*editWindow);
}

// ---- Themes

void TForm1::themeAcademyClick() {
    themes::applyTheme(themes::kAcademy, *editWindow, *SynPHPSyn1);
}
void TForm1::themePeaGreenClick() {
    themes::applyTheme(themes::kPeaGreen, *editWindow, *SynPHPSyn1);
}

// ---- File commands

bool TForm1::savePrompt() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Save changes?"),
                    QStringLiteral("Do you want to save this file?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("savePrompt"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (torvane::execModal(box)) {
    case QMessageBox::Yes:
        return saveDocument();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TForm1::mnuNewClick() {
    if (!FileSaved() && !savePrompt())
        return;
    editWindow->document().makeNew();
    editWindow->followEdits();
}

void TForm1::mnuOpenClick() {
    if (!FileSaved() && !savePrompt())
        return;
    if (!dlgOpen->Execute())
        return;
    loadDocument(dlgOpen->FileName());
}

void TForm1::openAtStart(const std::string& path) {
    dlgOpen->remember(path);
    if (commandline::namesNothing(path)) {
        editWindow->document().name(path);
        return;
    }
    loadDocument(path);
}

void TForm1::loadDocument(const std::string& path) {
    // The name is taken only once the file has loaded, so that a file that cannot be
    // opened leaves the document tied to the file it came from.
    cancelLoad();
    load_ = std::make_unique<DocumentLoad>(path); // EFOpenError: nothing changed
    if (load_->fileSize() <= kAtOnceBytes && load_->readFor(-1)) {
        finishLoad();
        return;
    }
    // A big file: it goes on loading while the window answers.
    setDocumentCommandsEnabled(false);
    progress_->begin(QStringLiteral("Opening ") + fileNamePart(QFile::decodeName(path.c_str())));
    connect(load_.get(), &DocumentLoad::progressed, this,
            [this] { progress_->show(load_->bytesRead(), load_->fileSize()); });
    connect(
        load_.get(), &DocumentLoad::finished, this,
        [this] { torvane::runReported([&] { finishLoad(); }); }, Qt::QueuedConnection);
    load_->start();
}

void TForm1::finishLoad() {
    const std::unique_ptr<DocumentLoad> reading = std::move(load_);
    if (progress_->running()) {
        progress_->end();
        setDocumentCommandsEnabled(true);
    }
    Document& document = editWindow->document();
    try {
        document.open(*reading);
    } catch (const torvane::EControlOutOfMemory&) {
        throw;
    } catch (...) {
        editWindow->followEdits();
        throw;
    }
    editWindow->followEdits();
}

void TForm1::cancelLoad() {
    if (!load_)
        return;
    load_->cancel();
    load_.reset();
    progress_->end();
    setDocumentCommandsEnabled(true);
}

void TForm1::setDocumentCommandsEnabled(bool enabled) {
    for (QAction* action :
         {ui->mnuNew,     ui->tbtnNew,     ui->mnuOpen,        ui->tbtnOpen, ui->mnuSave,
          ui->tbtnSave,   ui->mnuSaveAs,   ui->mnuUndo,        ui->tbtnUndo, ui->mnuCut,
          ui->tbtnCut,    ui->rcCut,       ui->mnuCopy,        ui->tbtnCopy, ui->rcCopy,
          ui->mnuPaste,   ui->tbtnPaste,   ui->rcPaste,        ui->mnuFind,  ui->tbtnSearch,
          ui->mnuReplace, ui->tbtnReplace, ui->mnuCommentLine, ui->rcComment})
        action->setEnabled(enabled);
    // Read-only rather than disabled: a disabled control takes the palette's colours.
    editWindow->setReadOnly(!enabled);
}

void TForm1::mnuSaveClick() {
    saveDocument();
}

void TForm1::mnuSaveAsClick() {
    saveDocumentAs();
}

bool TForm1::saveDocument() {
    Document& document = editWindow->document();
    if (document.fileName().empty())
        return saveDocumentAs();
    if (!torvane::mayWriteOver(this, document.fileName(), document.rememberedFile()))
        return false;
    return writeDocument(document.fileName(), [&](auto journal, const auto& progress) {
        document.save(journal, progress);
    });
}

bool TForm1::writeDocument(const std::string& path, const DocumentWrite& write) {
    bool written = false;
    const bool ended = runLongWork(
        QStringLiteral("Saving ") + fileNamePart(QFile::decodeName(path.c_str())),
        [&](const Progress& progress) {
            written = torvane::saveAskingForJournal(
                this, path, [&](torvane::AtomicFile::Journal journal) {
                    write(journal, progress);
                    editWindow->followEdits(); // the change bar shows the lines as saved
                });
        });
    return ended && written; // a cancelled write was abandoned: the file is as it was
}

bool TForm1::runLongWork(const QString& action, const std::function<void(const Progress&)>& work) {
    if (busy_ || load_)
        return false;
    busy_ = true;
    progress_->begin(action);
    setDocumentCommandsEnabled(false);
    const auto ended = qScopeGuard([this] {
        progress_->end();
        setDocumentCommandsEnabled(true);
        busy_ = false;
        if (closeAfterWork_) {
            closeAfterWork_ = false;
            QTimer::singleShot(0, this, &TForm1::close);
        }
    });
    // The work edits the document itself (Replace all): the editor is read-only only while
    // the event loop has its turn.
    editWindow->setReadOnly(false);
    try {
        work([this](std::uint64_t done, std::uint64_t total) {
            editWindow->setReadOnly(true);
            const auto writable = qScopeGuard([this] { editWindow->setReadOnly(false); });
            progress_->pace(done, total);
        });
    } catch (const WorkCancelled&) {
        return false;
    }
    return true;
}

bool TForm1::saveDocumentAs() {
    if (!dlgSave->Execute())
        return false;
    Document& document = editWindow->document();
    const std::string previous = document.fileName();
    const std::string path = dlgSave->FileName();
    if (!writeDocument(path, [&](auto journal, const auto& progress) {
            document.saveAs(path, journal, progress);
        })) {
        document.setFileName(previous); // declined: nothing was written
        return false;
    }
    return true;
}

void TForm1::recoverWork() {
    startup::LeftAlone leftAlone;
    startup::offerInterruptedSaves(this, leftAlone);
    std::optional<torvane::FoundRecoveryCopy> copy = startup::offerRecoveryCopies(this, leftAlone);
    startup::reportLeftAlone(this, leftAlone);
    if (!copy)
        return;
    cancelLoad(); // the recovered work is what the user chose to see
    const QString name = copy->fileName().empty()
                             ? QStringLiteral("untitled file")
                             : fileNamePart(QFile::decodeName(copy->fileName().c_str()));
    torvane::runReported([&] {
        bool recovered = false;
        try {
            recovered =
                runLongWork(QStringLiteral("Recovering ") + name, [&](const Progress& progress) {
                    editWindow->document().recover(*copy, progress);
                });
        } catch (...) {
            editWindow->followEdits();
            throw; // the copy stays for the next start
        }
        editWindow->followEdits();
        if (!recovered)
            return; // cancelled: the document is as it was, the copy stays for the next start
        // The text is safe in this program's own copy before the other one goes.
        if (recovery_->writeNow())
            copy->remove();
    });
}

void TForm1::mnuExitClick() {
    if (busy_) {
        closeAfterWork_ = true;
        return;
    }
    if (!load_ && !FileSaved() && !savePrompt())
        return;
    exitConfirmed_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The save goes on to its end (or its cancel); the window closes after it.
        closeAfterWork_ = true;
        event->ignore();
        return;
    }
    // Closing while a file opens asks nothing: whether to keep the changes was asked
    // before the load began, and the load itself is dropped.
    bool mayClose = exitConfirmed_ || FileSaved() || load_;
    cancelLoad();
    if (!mayClose)
        torvane::runReported([&] { mayClose = savePrompt(); });
    exitConfirmed_ = false;
    if (mayClose) {
        recovery_->setUnsaved(false); // closed without saving: the changes are given up
        torvane::runReported([&] { settings_->save(); });
        event->accept();
    } else
        event->ignore();
}
