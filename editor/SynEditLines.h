#pragma once
// The document as a list of lines, as the editor's `Lines` property offers it.
//
// The editor buffer holds the lines joined by LF. An empty buffer is either no line at
// all (after clearing, or loading an empty file) or one empty line (loading a file that
// is a single line end, or after editing); the list keeps that difference so that
// saving gives back exactly the bytes that were loaded, line ends aside.

#include "files/AtomicFile.h"
#include "files/FileIdentity.h"

#include <optional>
#include <string>
#include <string_view>

class ChangeBar;
class EditorControl;
class TrailingBlanks;
namespace torvane {
class FoundRecoveryCopy;
}

class SynEditLines {
public:
    // The lines of `edit`'s buffer, leaving out the blanks `held` holds apart; saving marks
    // the changed lines of `changes` as saved.
    SynEditLines(EditorControl& edit, const TrailingBlanks& held, ChangeBar& changes)
        : edit_(edit), held_(held), changes_(changes) {}

    int Count() const;

    // Line `index` (0-based) without its line end; empty out of range.
    std::string Get(int index) const;
    std::string operator[](int index) const { return Get(index); }

    // Replaces line `index` as one undoable edit. Index 0 of an empty document adds the
    // line; any other index outside the document raises EStringListError.
    void Set(int index, std::string_view text);

    // Empties the document, drops the undo history, caret to (1, 1), which is also the
    // column Up and Down keep. No change event.
    void Clear();

    // Replaces the document by the file's lines (LF, CR LF and CR end a line; other bytes
    // kept). The file is opened and checked before the text is touched: EFOpenError
    // (missing, unreadable, no regular file, too big) leaves it as it was. Any other error
    // comes after the text was replaced; the document then holds what was read before the
    // failure, consistently (shown, `Lines`, `Text` and a save agree), with no held
    // blanks, changed lines or bookmarks of the document before. Drops the undo history,
    // caret to (1, 1) (also the column Up and Down keep), no change event.
    void LoadFromFile(const std::string& path);

    // Replaces the document by a recovery copy's text, byte for byte (no line end is
    // converted). Drops the undo history, caret to (1, 1), no change event. A copy that
    // cannot be read raises EReadError after the text was replaced, as LoadFromFile does.
    void LoadFromRecoveryCopy(const torvane::FoundRecoveryCopy& copy);

    // Writes every line followed by LF through an AtomicFile (replaced by a rename, or
    // written in place with a kept copy where a rename would lose links or attributes),
    // then marks the changed lines as saved. EFCreateError / EWriteError, each with the
    // system's reason, leave the old file intact; so does EJournalError when the file
    // must be written in place, no journal of the save can be kept and `journal` is
    // Required.
    void SaveToFile(const std::string& path,
                    torvane::AtomicFile::Journal journal = torvane::AtomicFile::Journal::Required);

    // True when the document has no line at all (not even an empty one).
    bool noLines() const { return noLines_; }
    // An edit was made: from now on the document has at least one line, if empty.
    void noteEdit() { noLines_ = false; }

    // The file the text was last loaded from or saved to, as it was then; nothing after
    // Clear or a load that failed.
    const std::optional<torvane::RememberedFile>& rememberedFile() const { return remembered_; }

private:
    EditorControl& edit_;
    const TrailingBlanks& held_;
    ChangeBar& changes_;
    bool noLines_ = true;
    std::optional<torvane::RememberedFile> remembered_;
};
