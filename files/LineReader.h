#pragma once
// Streams a text file in pieces with its line ends normalised: CR LF and lone CR become
// LF, every other byte passes unchanged (NUL, invalid UTF-8, a byte-order mark). The one
// line end at the very end of the file is dropped, so the pieces joined are the file's
// lines joined by LF; whether the file had any line at all is reported separately.
// Only one piece is held in memory at a time.

#include "FileIdentity.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace torvane {

struct LineReadResult {
    std::size_t fileSize = 0;             // bytes read from the file
    bool hasLines = false;                // false only for an empty file
    std::optional<FileIdentity> identity; // of the file as it was opened
};

// Size of the pieces handed to the sink.
inline constexpr std::size_t kReadPieceSize = 1 << 20;

// Opens `path` without blocking, then calls `onOpened(size)` with the file's size as
// found by stat (a hint; the file may change; 0 for /proc files), then hands the
// normalised text to `sink` in pieces. Raises EFOpenError, before `onOpened` runs, when
// the file cannot be opened, is not a regular file (folder, FIFO, socket, device), is
// bigger than the editor holds (kMaxDocumentBytes) or would need more memory than this
// process has left (see DocumentSize); EReadError when a read fails part-way. Only
// EFOpenError comes before `onOpened`.
LineReadResult readNormalisedLines(const std::string& path,
                                   const std::function<void(std::size_t)>& onOpened,
                                   const std::function<void(const char*, std::size_t)>& sink);

// The same normalisation over bytes already in memory (used by tests and tools).
std::string normaliseLineEnds(std::string_view bytes, bool* hasLines = nullptr);

} // namespace torvane
