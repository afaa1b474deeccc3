#include "editor/Document.h"

#include "editor/DetachedText.h"
#include "editor/DocumentLoad.h"
#include "editor/EditorControl.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"
#include "files/LineReader.h"
#include "files/RecoveryCopy.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace {

using Sci = QsciScintillaBase;

// Restores undo collection when a load ends, also through an exception.
class UndoCollectionOff {
public:
    explicit UndoCollectionOff(EditorControl& control) : control_(control) {
        control_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    }
    ~UndoCollectionOff() {
        if (!armed_)
            return;
        control_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
        control_.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    // The control failed: leave it alone.
    void disarm() { armed_ = false; }
    UndoCollectionOff(const UndoCollectionOff&) = delete;
    UndoCollectionOff& operator=(const UndoCollectionOff&) = delete;

private:
    EditorControl& control_;
    bool armed_ = true;
};

// Pieces of the buffer handed to the file writer at a time.
constexpr long kWritePieceSize = 1 << 20;

// Puts the caret at the start of freshly loaded text, with the first screen styled first.
// Placing the caret lays out its line; a line laid out before its styles are known is
// measured again once they are, which for one long line costs as much as the first time.
void caretToStart(EditorControl& control) {
    const long last = std::min(control.SendScintilla(Sci::SCI_LINESONSCREEN),
                               control.SendScintilla(Sci::SCI_GETLINECOUNT) - 1);
    control.SendScintilla(Sci::SCI_COLOURISE, 0UL,
                          control.SendScintilla(Sci::SCI_GETLINEENDPOSITION, std::max(last, 0L)));
    control.SendScintilla(Sci::SCI_GOTOPOS, 0L);
    // Up and Down keep the column chosen here, not the one of the text before.
    control.SendScintilla(Sci::SCI_CHOOSECARETX);
}

std::string baseName(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
}

} // namespace

Document::Document(EditorControl& control) : control_(control), heldBlanks_(control) {}

// ---- State

void Document::setSaved(bool saved) {
    if (saved == saved_)
        return;
    saved_ = saved;
    emit savedChanged();
}

void Document::settleState(const std::string& path, bool saved) {
    fileName_ = path;
    setSaved(saved);
    emit named();
}

// ---- The text and the mapping

int Document::lineCount() const {
    if (noLines_)
        return 0;
    return static_cast<int>(control_.SendScintilla(Sci::SCI_GETLINECOUNT));
}

std::string Document::line(int index) const {
    if (index < 0 || index >= lineCount())
        return {};
    const long start = control_.SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
    const long end = control_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, index);
    return control_.byteRange(start, end - heldBlanks_.heldOn(index));
}

std::string Document::textBetween(long from, long to) const {
    std::string text;
    long at = from;
    for (auto [heldFrom, heldTo] : heldBlanks_.heldRanges()) {
        if (heldTo <= at || heldFrom >= to)
            continue;
        text += control_.byteRange(at, std::max(at, heldFrom));
        at = std::max(at, heldTo);
    }
    text += control_.byteRange(at, to);
    return text;
}

std::string Document::text() const {
    if (noLines_)
        return {};
    std::string text = textBetween(0, control_.bufferLength());
    text.push_back('\n');
    return text;
}

std::vector<std::pair<long, long>> Document::textPieces(Held held) const {
    const long length = control_.SendScintilla(Sci::SCI_GETLENGTH);
    const long gap = control_.SendScintilla(Sci::SCI_GETGAPPOSITION);
    std::vector<std::pair<long, long>> pieces;
    auto add = [&](long from, long to) {
        if (from < gap && gap < to) {
            pieces.emplace_back(from, gap);
            from = gap;
        }
        if (from < to)
            pieces.emplace_back(from, to);
    };
    long at = 0;
    if (held == Held::Left)
        for (auto [heldFrom, heldTo] : heldBlanks_.heldRanges()) {
            add(at, heldFrom);
            at = heldTo;
        }
    add(at, length);
    return pieces;
}

std::string_view Document::bufferBytes(long from, long to) const {
    if (to <= from)
        return {};
    return {reinterpret_cast<const char*>(control_.SendScintilla(
                Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from)),
            static_cast<std::size_t>(to - from)};
}

long Document::bufferPosition(std::size_t offset) const {
    long position = static_cast<long>(offset);
    for (auto [from, to] : heldBlanks_.heldRanges()) {
        if (from > position)
            break;
        position += to - from;
    }
    return std::min(position, control_.bufferLength());
}

long Document::bufferEnd(std::size_t end) const {
    if (end == 0)
        return 0;
    return std::min(bufferPosition(end - 1) + 1, control_.bufferLength());
}

std::size_t Document::textOffset(long position) const {
    long offset = position;
    for (auto [from, to] : heldBlanks_.heldRanges()) {
        if (from >= position)
            break;
        offset -= std::min(to, position) - from;
    }
    return static_cast<std::size_t>(offset);
}

bool Document::holdsBlanksIn(long from, long to) const {
    for (auto [heldFrom, heldTo] : heldBlanks_.heldRanges())
        if (heldFrom < to && heldTo > from)
            return true;
    return false;
}

// ---- Edits

void Document::announce(const BufferEdit& edit) {
    noLines_ = false; // an empty document edited has (at least) one line
    linesBeforeInsertion_ = edit.inserted > 0 ? control_.SendScintilla(Sci::SCI_GETLINECOUNT) : -1;
    log_.record(edit);
}

void Document::settle() {
    if (linesBeforeInsertion_ >= 0) {
        log_.setLinesAdded(control_.SendScintilla(Sci::SCI_GETLINECOUNT) - linesBeforeInsertion_);
        linesBeforeInsertion_ = -1;
    }
    heldBlanks_.catchUp(log_);
#ifndef NDEBUG
    // The mapping's invariant: every held run is blanks at the end of its line.
    for (auto [from, to] : heldBlanks_.heldRanges())
        for (char c : control_.byteRange(from, to))
            assert(c == ' ' || c == '\t');
#endif
}

// ---- The whole text

void Document::replaced(bool hasLines) {
    loaded_.reset(); // set again by a load that succeeds
    noLines_ = !hasLines;
    linesBeforeInsertion_ = -1;
    log_.recordReset();
    heldBlanks_.catchUp(log_);
}

void Document::setLine(int index, std::string_view text) {
    const int count = lineCount();
    if (count == 0 && index == 0) {
        control_.SendScintilla(Sci::SCI_SETTARGETRANGE, 0L, 0L);
    } else if (index < 0 || index >= count) {
        throw torvane::EStringListError(index);
    } else {
        const long start = control_.SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
        const long end = control_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, index);
        control_.SendScintilla(Sci::SCI_SETTARGETRANGE, start, end);
    }
    // An ordinary edit, recorded for undo, so the history always matches the buffer.
    control_.SendScintilla(Sci::SCI_REPLACETARGET, text.size(), text.empty() ? "" : text.data());
    noLines_ = false;
}

void Document::clear() {
    remembered_.reset();
    if (noLines_ && control_.bufferLength() == 0)
        return;
    EditorControl::Silencer silence(control_);
    {
        UndoCollectionOff undoOff(control_);
        control_.SendScintilla(Sci::SCI_CLEARALL);
    }
    control_.SendScintilla(Sci::SCI_GOTOPOS, 0L);
    control_.SendScintilla(Sci::SCI_CHOOSECARETX);
    replaced(false);
}

void Document::load(const std::string& path) {
    DocumentLoad reading(path); // EFOpenError: nothing was touched
    reading.readFor(-1);
    load(reading);
}

void Document::adopt(void* text) {
    // What a control keeps with its document, not with itself, goes over to the new one.
    const long codePage = control_.SendScintilla(Sci::SCI_GETCODEPAGE);
    const long eolMode = control_.SendScintilla(Sci::SCI_GETEOLMODE);
    const long tabWidth = control_.SendScintilla(Sci::SCI_GETTABWIDTH);
    const long useTabs = control_.SendScintilla(Sci::SCI_GETUSETABS);
    const long lexer = control_.SendScintilla(Sci::SCI_GETLEXER);
    std::string wordChars(static_cast<std::size_t>(control_.SendScintilla(
                              Sci::SCI_GETWORDCHARS, 0UL, static_cast<void*>(nullptr))),
                          '\0');
    control_.SendScintilla(Sci::SCI_GETWORDCHARS, 0UL, static_cast<void*>(wordChars.data()));

    control_.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, text);
    control_.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, text); // the control holds it now

    control_.SendScintilla(Sci::SCI_SETCODEPAGE, codePage);
    control_.SendScintilla(Sci::SCI_SETEOLMODE, eolMode);
    control_.SendScintilla(Sci::SCI_SETTABWIDTH, tabWidth);
    control_.SendScintilla(Sci::SCI_SETUSETABS, useTabs);
    control_.SendScintilla(Sci::SCI_SETLEXER, lexer);
    control_.SendScintilla(Sci::SCI_SETWORDCHARS, 0UL, wordChars.c_str());
    control_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    control_.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
}

void Document::load(DocumentLoad& reading) {
    assert(reading.over());
    const std::string& path = reading.path();
    if (std::exception_ptr failure = reading.failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const torvane::EControlOutOfMemory&) {
            // The program ends; the text shown stays as it was.
            throw torvane::EControlOutOfMemory("open \"" + baseName(path) + "\"");
        } catch (const torvane::EFOpenError&) {
            throw; // too big for memory, found so as it was read: nothing was touched
        } catch (...) {
        }
    }
    EditorControl::Silencer silence(control_);
    adopt(reading.takeDocument());
    remembered_.reset();
    if (std::exception_ptr failure = reading.failure()) {
        // The text holds what was read before the failure (or nothing): make the line
        // list, the buffer and the gutter agree on it, so that what is shown is what a
        // save writes. It is not the file's content, so it is not marked as saved.
        replaced(control_.bufferLength() != 0);
        caretToStart(control_);
        std::rethrow_exception(failure);
    }
    const torvane::LineReadResult& read = reading.result();
    replaced(read.hasLines);
    if (read.identity) {
        remembered_ = torvane::RememberedFile{path, *read.identity};
        loaded_ = LoadedFile{*remembered_, read.contentHash, read.textSize, log_.generation(),
                             read.hasLines};
    }
    caretToStart(control_);
}

void Document::loadRecoveryCopy(const torvane::FoundRecoveryCopy& copy, const Progress& progress) {
    DetachedText text;
    auto takeIn = [&](bool hasLines) {
        EditorControl::Silencer silence(control_);
        adopt(text.take());
        remembered_.reset();
        replaced(hasLines);
        caretToStart(control_);
    };
    std::uint64_t done = 0;
    try {
        text.reserveFor(copy.textSize());
        copy.readText([&](const char* data, std::size_t size) {
            text.append(data, size);
            done += size;
            if (progress)
                progress(done, copy.textSize());
        });
    } catch (const torvane::EReadError&) {
        // What was read before the failure is shown, as a load that fails shows it.
        takeIn(text.length() != 0);
        throw;
    } catch (const torvane::EControlOutOfMemory&) {
        // The program ends; the text shown stays as it was, and so does the copy.
        throw torvane::EControlOutOfMemory("recover the changes to " +
                                           (copy.fileName().empty()
                                                ? "the untitled file"
                                                : "\"" + baseName(copy.fileName()) + "\""));
    }
    takeIn(copy.hasLines());
}

void Document::write(const std::string& path, torvane::AtomicFile::Journal journal,
                     const Progress& progress) {
    torvane::AtomicFile file(path, torvane::AtomicFile::OldCopy::OnDisk, journal);
    const bool inPlace = file.method() == torvane::AtomicFile::Method::InPlace;
    const std::vector<std::pair<long, long>> pieces = noLines_ ? decltype(pieces){} : textPieces();
    std::uint64_t size = noLines_ ? 0 : 1;
    for (auto [from, to] : pieces)
        size += static_cast<std::uint64_t>(to - from);
    // Both passes of an in-place save count.
    const std::uint64_t total = inPlace ? 2 * size : size;
    std::uint64_t done = 0;
    // Hands the text to `use` in pieces, as it is written.
    auto eachPiece = [&](const auto& use) {
        if (noLines_)
            return;
        for (auto [from, to] : pieces)
            for (long at = from; at < to; at += kWritePieceSize) {
                std::string_view piece = bufferBytes(at, std::min(at + kWritePieceSize, to));
                use(piece.data(), piece.size());
                done += piece.size();
                if (progress)
                    progress(done, total);
            }
        use("\n", 1);
        ++done;
    };
    if (inPlace)
        emit writingInPlace(path);
    if (inPlace) {
        // The journal of an in-place save records what it writes, so that after a kill a
        // file that holds all of it is known to be saved: one more pass over the text.
        std::uint32_t crc = 0;
        eachPiece(
            [&](const char* piece, std::size_t n) { crc = torvane::files::crc32(crc, piece, n); });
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
    loaded_.reset(); // the file holds the text as saved now
    log_.recordSaved();
}

// ---- The file commands

void Document::makeNew() {
    clear();
    settleState({}, true);
}

void Document::open(const std::string& path) {
    DocumentLoad reading(path); // EFOpenError: the document is as it was
    reading.readFor(-1);
    open(reading);
}

void Document::open(DocumentLoad& reading) {
    try {
        load(reading);
    } catch (const torvane::EControlOutOfMemory&) {
        throw;
    } catch (const torvane::EFOpenError&) {
        throw; // the document is as it was
    } catch (...) {
        // The text now holds part of the other file, or nothing: no later Save may write
        // it over the document's own file, and text that is in no file is unsaved.
        settleState({}, noLines_);
        throw;
    }
    settleState(reading.path(), true);
}

void Document::name(const std::string& path) {
    settleState(path, true);
}

void Document::save(torvane::AtomicFile::Journal journal, const Progress& progress) {
    write(fileName_, journal, progress);
    setSaved(true);
}

void Document::saveAs(const std::string& path, torvane::AtomicFile::Journal journal,
                      const Progress& progress) {
    fileName_ = path;
    write(path, journal, progress);
    settleState(path, true);
}

void Document::recover(const torvane::FoundRecoveryCopy& copy, const Progress& progress) {
    try {
        loadRecoveryCopy(copy, progress);
    } catch (const torvane::EReadError&) {
        settleState({}, noLines_);
        throw; // the copy stays for the next start
    }
    settleState(copy.fileName(), false);
}
