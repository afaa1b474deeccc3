#include "editor/SynEditLines.h"

#include "editor/ChangeBar.h"
#include "editor/EditorControl.h"
#include "editor/TrailingBlanks.h"
#include "files/AtomicFile.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"
#include "files/LineReader.h"
#include "files/RecoveryCopy.h"

#include <algorithm>
#include <optional>

namespace {

// Restores undo collection when a load ends, also through an exception.
class UndoCollectionOff {
public:
    explicit UndoCollectionOff(EditorControl& edit) : edit_(edit) {
        edit_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    }
    ~UndoCollectionOff() {
        if (!armed_)
            return;
        edit_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
        edit_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    }
    // The control failed: leave it alone.
    void disarm() { armed_ = false; }
    UndoCollectionOff(const UndoCollectionOff&) = delete;
    UndoCollectionOff& operator=(const UndoCollectionOff&) = delete;

private:
    EditorControl& edit_;
    bool armed_ = true;
};

// Turns modification notices off while a file streams in. Every listener would otherwise
// run once per piece, and some of them cost time in proportion to the whole text, which
// made loading quadratic in the file size.
class ModificationEventsOff {
public:
    explicit ModificationEventsOff(EditorControl& edit)
        : edit_(edit), mask_(edit.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)) {
        edit_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    }
    ~ModificationEventsOff() {
        if (armed_)
            edit_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                                static_cast<unsigned long>(mask_));
    }
    void disarm() { armed_ = false; }
    ModificationEventsOff(const ModificationEventsOff&) = delete;
    ModificationEventsOff& operator=(const ModificationEventsOff&) = delete;

private:
    EditorControl& edit_;
    long mask_;
    bool armed_ = true;
};

// Pieces of the buffer handed to the file writer at a time.
constexpr long kWritePieceSize = 1 << 20;

// Puts the caret at the start of freshly loaded text, with the first screen styled first.
// Placing the caret lays out its line; a line laid out before its styles are known is
// measured again once they are, which for one long line costs as much as the first time.
void caretToStart(EditorControl& edit) {
    using Sci = QsciScintillaBase;
    const long last = std::min(edit.SendScintilla(Sci::SCI_LINESONSCREEN),
                               edit.SendScintilla(Sci::SCI_GETLINECOUNT) - 1);
    edit.SendScintilla(Sci::SCI_COLOURISE, 0UL,
                       edit.SendScintilla(Sci::SCI_GETLINEENDPOSITION, std::max(last, 0L)));
    edit.SendScintilla(Sci::SCI_GOTOPOS, 0L);
    // Up and Down keep the column chosen here, not the one of the text before.
    edit.SendScintilla(Sci::SCI_CHOOSECARETX);
}

} // namespace

int SynEditLines::Count() const {
    if (noLines_)
        return 0;
    return static_cast<int>(edit_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
}

std::string SynEditLines::Get(int index) const {
    if (index < 0 || index >= Count())
        return {};
    long start = edit_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, index);
    long end = edit_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, index);
    return edit_.byteRange(start, end - held_.heldOn(index));
}

void SynEditLines::Set(int index, std::string_view text) {
    int count = Count();
    if (count == 0 && index == 0) {
        edit_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0L, 0L);
    } else if (index < 0 || index >= count) {
        throw torvane::EStringListError(index);
    } else {
        long start = edit_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, index);
        long end = edit_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, index);
        edit_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start, end);
    }
    // An ordinary edit, recorded for undo, so the history always matches the buffer.
    edit_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, text.size(), text.data());
    noLines_ = false;
    edit_.followEdits();
}

void SynEditLines::Clear() {
    remembered_.reset();
    if (noLines_ && edit_.bufferLength() == 0)
        return;
    EditorControl::Silencer silence(edit_);
    {
        UndoCollectionOff undoOff(edit_);
        edit_.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    }
    noLines_ = true;
    edit_.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    edit_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    edit_.SendScintilla(QsciScintillaBase::SCI_CHOOSECARETX);
    edit_.documentReset();
}

void SynEditLines::LoadFromFile(const std::string& path) {
    EditorControl::Silencer silence(edit_);
    std::optional<UndoCollectionOff> undoOff;
    std::optional<ModificationEventsOff> eventsOff;
    auto onOpened = [&](std::size_t size) {
        eventsOff.emplace(edit_);
        undoOff.emplace(edit_);
        edit_.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        noLines_ = true;
        remembered_.reset();
        // One allocation for the whole text instead of growing it piece by piece, with room
        // for edits: the control would otherwise copy the whole text (and its styles) into
        // a bigger buffer at the first key typed, needing twice the memory for a moment.
        edit_.SendScintilla(QsciScintillaBase::SCI_ALLOCATE,
                            static_cast<unsigned long>(size + size / 8 + 4096));
    };
    auto append = [&](const char* data, std::size_t size) {
        edit_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(size), data);
    };
    torvane::LineReadResult result;
    try {
        result = torvane::readNormalisedLines(path, onOpened, append);
    } catch (const torvane::EFOpenError&) {
        throw; // raised before the text was touched
    } catch (const torvane::EControlOutOfMemory&) {
        // The control may be damaged: nothing more is asked of it, and the program ends.
        if (eventsOff)
            eventsOff->disarm();
        if (undoOff)
            undoOff->disarm();
        throw torvane::EControlOutOfMemory("open \"" + path.substr(path.find_last_of("/\\") + 1) +
                                           "\"");
    } catch (...) {
        // The text holds what was read before the failure (or nothing): make the line
        // list, the buffer and the gutter agree on it, so that what is shown is what a
        // save writes. It is not the file's content, so it is not marked as saved.
        eventsOff.reset();
        undoOff.reset();
        noLines_ = edit_.bufferLength() == 0;
        edit_.documentReset();
        caretToStart(edit_);
        throw;
    }
    eventsOff.reset();
    undoOff.reset();
    noLines_ = !result.hasLines;
    if (result.identity)
        remembered_ = torvane::RememberedFile{path, *result.identity};
    edit_.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    edit_.documentReset();
    caretToStart(edit_);
}

void SynEditLines::LoadFromRecoveryCopy(const torvane::FoundRecoveryCopy& copy) {
    EditorControl::Silencer silence(edit_);
    std::optional<UndoCollectionOff> undoOff(std::in_place, edit_);
    std::optional<ModificationEventsOff> eventsOff(std::in_place, edit_);
    edit_.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    edit_.SendScintilla(QsciScintillaBase::SCI_ALLOCATE,
                        static_cast<unsigned long>(copy.textSize() + 1));
    auto finish = [&] {
        eventsOff.reset();
        undoOff.reset();
        edit_.documentReset();
        caretToStart(edit_);
    };
    try {
        copy.readText([&](const char* data, std::size_t size) {
            edit_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(size),
                                data);
        });
    } catch (...) {
        noLines_ = edit_.bufferLength() == 0;
        finish();
        throw;
    }
    noLines_ = !copy.hasLines();
    finish();
}

void SynEditLines::SaveToFile(const std::string& path, torvane::AtomicFile::Journal journal) {
    torvane::AtomicFile file(path, torvane::AtomicFile::OldCopy::OnDisk, journal);
    // Hands the text to `use` in pieces, as it is written.
    auto eachPiece = [&](const auto& use) {
        if (noLines_)
            return;
        auto range = [&](long from, long to) {
            for (; from < to; from += kWritePieceSize) {
                long size = std::min(kWritePieceSize, to - from);
                use(reinterpret_cast<const char*>(
                        edit_.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                            static_cast<unsigned long>(from), size)),
                    static_cast<std::size_t>(size));
            }
        };
        // Blanks held apart at the end of the caret's line are not part of the text.
        long at = 0;
        for (auto [heldFrom, heldTo] : held_.heldRanges()) {
            range(at, heldFrom);
            at = heldTo;
        }
        range(at, edit_.bufferLength());
        use("\n", 1);
    };
    if (file.method() == torvane::AtomicFile::Method::InPlace) {
        // The journal of an in-place save records what it writes, so that after a kill a
        // file that holds all of it is known to be saved: one more pass over the text.
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        eachPiece([&](const char* piece, std::size_t n) {
            crc = torvane::files::crc32(crc, piece, n);
            size += n;
        });
        file.expect(size, crc);
    }
    eachPiece([&](const char* piece, std::size_t n) { file.write(piece, n); });
    file.commit();
    // Only now: the rename into place and the owner and mode set on the new file each move
    // its status-change time, and an identity from before them would make the next Save
    // take this save for another program's change.
    if (std::optional<torvane::FileIdentity> written = torvane::fileIdentity(path))
        remembered_ = torvane::RememberedFile{path, *written};
    else
        remembered_.reset();
    edit_.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    changes_.saved();
}
