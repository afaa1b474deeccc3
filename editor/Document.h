#pragma once
// The one open document: its text as the editor's buffer holds it, the log of the
// buffer's edits, and what ties it to a file (its name, the file's identity when it was
// last loaded or saved, whether it is saved). It loads and saves the text, and it is the
// one place that maps between the buffer and the stored text.
//
// The stored text is the buffer without the blanks held at the end of the caret's line
// (TrailingBlanks), followed by a final LF; a document of no lines at all is empty. The
// buffer, and so the caret and SelStart/SelEnd, count the held blanks. Mappings and reads
// of the stored text see the held blanks as of the last `settle()`: the editor settles
// after every edit it makes and right after the event that made one, and its own readers
// settle before they answer.
//
// The editor announces each edit before the control makes it (`announce`); the document
// records it in its log, which the editor's parts follow by generation. Loading, clearing
// and saving record a reset or a save point in the same log.

#include "editor/EditLog.h"
#include "editor/TrailingBlanks.h"
#include "files/AtomicFile.h"
#include "files/FileIdentity.h"

#include <QObject>

#include <cstdint>
#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DocumentLoad;
class EditorControl;
namespace torvane {
class FoundRecoveryCopy;
}

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(EditorControl& control);

    // ---- What ties the text to a file

    // Full path of the document's file as the user chose it; empty while untitled.
    const std::string& fileName() const { return fileName_; }
    // Sets the name alone: Save As takes the chosen path before it writes, so that after
    // a failed write the next Save tries the same file (the name is not shown anew).
    void setFileName(const std::string& path) { fileName_ = path; }
    // True while the text has no change since it was last cleared, loaded or saved (the
    // window marks it unsaved at the first change, saved by the file commands).
    bool saved() const { return saved_; }
    void setSaved(bool saved);
    // The file the text was last loaded from or saved to, as it was then; nothing after
    // clearing or a load that failed.
    const std::optional<torvane::RememberedFile>& rememberedFile() const { return remembered_; }
    // The file the text was loaded from, while the text as loaded is still the file's
    // (until the text is replaced or saved): with the hash of the bytes read and the size
    // of the text they gave, and the log's generation right after the load. A recovery
    // copy can stand on that file instead of copying the text.
    struct LoadedFile {
        torvane::RememberedFile file;
        std::uint64_t contentHash = 0;
        std::uint64_t textSize = 0;
        std::uint64_t generation = 0;
        bool hasLines = false;
    };
    const std::optional<LoadedFile>& loadedFile() const { return loaded_; }

    // ---- The text

    const EditLog& log() const { return log_; }
    std::uint64_t generation() const { return log_.generation(); }
    // True when the document has no line at all (not even an empty one).
    bool noLines() const { return noLines_; }
    int lineCount() const;
    // Line `index` (0-based) without its line end and held blanks; empty out of range.
    std::string line(int index) const;
    // The stored text.
    std::string text() const;
    // Bytes of the buffer in [from, to) without the held blanks.
    std::string textBetween(long from, long to) const;

    // Where the stored text's bytes lie in the buffer: ranges in text order, cut at the
    // buffer's gap so that reading them (`bufferBytes`) moves no bytes. With
    // `Held::Included` the whole buffer as it is, asking nothing of the held blanks (for
    // after the control ran out of memory, when they may be wrong).
    enum class Held { Left, Included };
    std::vector<std::pair<long, long>> textPieces(Held held = Held::Left) const;
    // The buffer's bytes in [from, to), in place: valid until the next edit.
    std::string_view bufferBytes(long from, long to) const;

    // Buffer position of the stored text's byte at `offset`.
    long bufferPosition(std::size_t offset) const;
    // Buffer position just after the stored text's bytes before `end`.
    long bufferEnd(std::size_t end) const;
    // Number of stored text bytes before buffer position `position`.
    std::size_t textOffset(long position) const;
    // True when held blanks lie in the buffer range [from, to).
    bool holdsBlanksIn(long from, long to) const;

    const TrailingBlanks& heldBlanks() const { return heldBlanks_; }
    // Deletes the held blanks off the caret's line (after a command; never inside a
    // notice of the control).
    void dropHeldBlanks() { heldBlanks_.dropAway(); }

    // ---- Edits, as the editor sees them

    // Records an edit the control is about to make.
    void announce(const BufferEdit& edit);
    // Completes the log's last entry and brings the held blanks up to date with it; the
    // buffer must be as after that entry.
    void settle();

    // ---- The whole text

    // Replaces line `index` as one undoable edit. Index 0 of an empty document adds the
    // line; any other index outside the document raises EStringListError.
    void setLine(int index, std::string_view text);

    // Empties the document, drops the undo history, caret to (1, 1), which is also the
    // column Up and Down keep. No change event.
    void clear();

    // Replaces the text by the file's lines (LF, CR LF and CR end a line; other bytes
    // kept). The file is opened and checked before the text is touched: EFOpenError
    // (missing, unreadable, no regular file, too big) leaves it as it was. Any other error
    // comes after the text was replaced; the document then holds what was read before the
    // failure, consistently (shown, lines, text and a save agree), with no held blanks,
    // changed lines or bookmarks of the document before. Drops the undo history, caret to
    // (1, 1) (also the column Up and Down keep), no change event. A file found too big for
    // memory as it is read (EFOpenError at the read's end) leaves it as it was too.
    void load(const std::string& path);
    // The same with a file read beside the event loop (DocumentLoad, over by now): the
    // document was untouched while it was read, and takes the text in here, without a
    // copy. A failure of the read is raised here, as `load` raises it.
    void load(DocumentLoad& reading);

    // Writes the stored text through an AtomicFile (replaced by a rename, or written in
    // place with a kept copy where a rename would lose links or attributes) and records
    // a save point. EFCreateError / EWriteError, each with the system's reason, leave the
    // old file intact; so does EJournalError when the file must be written in place, no
    // journal of the save can be kept and `journal` is Required.
    //
    // `progress`, when given, is told after each piece written how many bytes of how many
    // are done (an in-place save counts its two passes); an exception it raises abandons
    // the write and leaves the old file as it was.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    void write(const std::string& path,
               torvane::AtomicFile::Journal journal = torvane::AtomicFile::Journal::Required,
               const Progress& progress = {});

    // Replaces the text by a recovery copy's text, byte for byte (no line end is
    // converted). Drops the undo history, caret to (1, 1), no change event. The copy is
    // read outside the editor (DetachedText) and taken in whole: `progress`, when given,
    // is told after each piece read, and an exception it raises (a cancel) leaves the
    // text as it was. A copy that cannot be read raises EReadError after the text was
    // replaced by what was read, as `load` does.
    void loadRecoveryCopy(const torvane::FoundRecoveryCopy& copy, const Progress& progress = {});

    // ---- The file commands' work on the document (name and saved state included)

    // New: empty, untitled, saved.
    void makeNew();
    // Open: the file's text, named after it and saved. A file that cannot be opened
    // (EFOpenError) leaves everything as it was; a load that fails later leaves the text
    // read so far untitled (no later Save may write it over the file), saved only if empty.
    void open(const std::string& path);
    // The same with a file read beside the event loop (see `load`).
    void open(DocumentLoad& reading);
    // A name that has no file yet: an empty document of that name, saved.
    void name(const std::string& path);
    // Save: the text written to the document's file, then saved. A failed write leaves
    // the state as it was.
    void save(torvane::AtomicFile::Journal journal = torvane::AtomicFile::Journal::Required,
              const Progress& progress = {});
    // Save As: the name set to `path` first, then saved; shown once written.
    void saveAs(const std::string& path,
                torvane::AtomicFile::Journal journal = torvane::AtomicFile::Journal::Required,
                const Progress& progress = {});
    // The text of a recovery copy, with the copy's name, unsaved. A copy that cannot be
    // read leaves the text read so far untitled; a cancel raised by `progress` (see
    // `loadRecoveryCopy`) leaves everything as it was.
    void recover(const torvane::FoundRecoveryCopy& copy, const Progress& progress = {});

signals:
    // The saved state changed.
    void savedChanged();
    // A file command gave the document the name it now shows (possibly the same).
    void named();
    // A save is about to write `path` in place (AtomicFile::Method::InPlace): its old bytes
    // are gone from that file from now on, whatever becomes of the save.
    void writingInPlace(const std::string& path);

private:
    // Shows `text`, a document of the control's (one reference, handed over), in place of
    // the one shown, with the settings the control keeps per document carried over; no
    // undo history.
    void adopt(void* text);
    // The text was replaced as a whole; `lines`: whether it has lines.
    void replaced(bool hasLines);
    // Sets the name and the saved state as a file command leaves them.
    void settleState(const std::string& path, bool saved);

    EditorControl& control_;
    EditLog log_;
    // Lines before the last insertion, while its line breaks are not yet counted; -1 when
    // none is pending.
    long linesBeforeInsertion_ = -1;
    TrailingBlanks heldBlanks_;
    bool noLines_ = true;
    std::string fileName_;
    bool saved_ = false;
    std::optional<torvane::RememberedFile> remembered_;
    std::optional<LoadedFile> loaded_;
};
