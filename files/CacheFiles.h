#pragma once
// Files the program keeps for itself in the user's cache folder (recovery copies, the
// journal of in-place saves), and the locks that tell whose they are.
//
// Each such file belongs to one process, which holds a lock (flock) on it, or on a lock
// file beside it, for as long as it lives; the system drops the lock when the process
// ends, however it ends. A file whose lock can be taken therefore belongs to no running
// process. Contents are short labelled fields with their lengths, so any bytes fit.
// Plain C++; errors come back as errno values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::cachefiles {

// Creates a new file in `folder` named `prefix` + six random characters + `suffix`,
// holding `content` (synced), mode 0600, locked by this process before its name appears.
// Returns the open descriptor, which keeps the lock, and sets `path`; -1 with errno.
int createLocked(const std::string& folder, const std::string& prefix, const std::string& suffix,
                 std::string_view content, std::string& path);

// Takes the lock of `path` when no process holds it: the descriptor (keeping the lock),
// or -1 (held elsewhere, or no such file).
int claim(const std::string& path);

// Names (full paths) of the entries of `folder` that begin with `prefix` and end with
// `suffix`, sorted.
std::vector<std::string> entries(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix);

// Builds a field: `label` " " length "\n" bytes "\n".
std::string field(std::string_view label, std::string_view bytes);

// Reads fields back from `text`, starting at `at`; each call takes the next field, which
// must carry `label`. Nothing when the text does not hold it whole.
class FieldReader {
public:
    FieldReader(std::string_view text, std::size_t at) : text_(text), at_(at) {}
    // The field's bytes.
    std::optional<std::string> next(std::string_view label);
    // The length of a field whose bytes follow but are not (all) in the text: the reader
    // then stands at the bytes' start (`position`).
    std::optional<std::uint64_t> nextLength(std::string_view label);
    std::size_t position() const { return at_; }

private:
    std::string_view text_;
    std::size_t at_;
};

// Up to `limit` bytes from the start of `path`; nothing when it cannot be read.
std::optional<std::string> readHead(const std::string& path, std::size_t limit);

} // namespace torvane::cachefiles
