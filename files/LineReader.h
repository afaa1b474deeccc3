#pragma once
// Streams a text file in pieces with its line ends normalised: CR LF and lone CR become
// LF, every other byte passes unchanged (NUL, invalid UTF-8, a byte-order mark). The one
// line end at the very end of the file is dropped, so the pieces joined are the file's
// lines joined by LF; whether the file had any line at all is reported separately.
// Only one piece is held in memory at a time.

#include "files/DocumentSize.h"
#include "files/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane {

struct LineReadResult {
    std::size_t fileSize = 0;             // bytes read from the file (no more than checked)
    bool hasLines = false;                // false only for an empty file
    std::optional<FileIdentity> identity; // of the file as it was opened
    // Once the read is whole: the hash of the bytes read (ContentHash) and the size of the
    // normalised text they gave.
    std::uint64_t contentHash = 0;
    std::uint64_t textSize = 0;
};

// Size of the pieces handed to the sink.
inline constexpr std::size_t kReadPieceSize = 1 << 20;

// Opens `path` without blocking, then calls `onOpened(size)` with the file's size as
// found by stat (0 for /proc files), then hands the normalised text to `sink` in pieces.
// Raises EFOpenError, before `onOpened` runs, when the file cannot be opened, is not a
// regular file (folder, FIFO, socket, device), is bigger than the editor holds
// (`maxBytes`, kMaxDocumentBytes but in tests) or would need more memory than this
// process has left whatever its shape (see DocumentSize); EReadError when a read fails
// part-way. A file that fits or not by its shape (its longest line, its number of lines)
// is measured as it is read: once it proves too big, its text is no longer handed on, and
// the read ends with EFOpenError ("Not enough memory: ...") once the whole file is
// measured; the sink's text must then be thrown away.
//
// What is read is what was checked: no more than `size` bytes, even when another program
// appends to the file meanwhile (the identity, taken at the open, then tells the next Save
// that the file changed). A file of size 0 whose reads give more (/proc) is read up to
// `maxBytes`; a byte beyond raises EReadError (EFBIG), since the text was touched by then.
LineReadResult readNormalisedLines(const std::string& path,
                                   const std::function<void(std::size_t)>& onOpened,
                                   const std::function<void(const char*, std::size_t)>& sink,
                                   std::uint64_t maxBytes = kMaxDocumentBytes);

// The same read a piece at a time, for a caller that goes back to other work between
// pieces (the event loop, while a big file loads).
class LineReader {
public:
    using Sink = std::function<void(const char*, std::size_t)>;

    // Opens and checks the file as readNormalisedLines does before `onOpened`: raises
    // EFOpenError; nothing is read yet.
    explicit LineReader(const std::string& path, std::uint64_t maxBytes = kMaxDocumentBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The file's size as found by stat (0 for /proc files).
    std::size_t size() const;
    // Bytes read from the file so far.
    std::uint64_t bytesRead() const;
    // Reads the next piece of the file (kReadPieceSize bytes at most) and hands its
    // normalised text to `sink`, possibly in several calls; false, with nothing read, once
    // the file was read whole. Raises EReadError when a read fails, and EFOpenError at the
    // end of a file that proved too big for memory as it was read.
    bool readPiece(const Sink& sink);
    // What was read; whole once readPiece returned false.
    const LineReadResult& result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The same normalisation over bytes already in memory (used by tests and tools).
std::string normaliseLineEnds(std::string_view bytes, bool* hasLines = nullptr);

} // namespace torvane
