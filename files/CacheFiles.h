#pragma once
// Files the program keeps for itself in the user's cache folder (recovery copies, the
// journal of in-place saves), and the locks that tell whose they are.
//
// Each such file belongs to one process, which holds a lock (flock) on it, or on a lock
// file beside it, for as long as it lives; the system drops the lock when the process
// ends, however it ends. A file whose lock can be taken therefore belongs to no running
// process. Contents are short labelled fields with their lengths, so any bytes fit.
// Plain C++; errors come back as errno values.

#include "files/SystemFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace torvane::cachefiles {

// An entry of the program's own that it leaves as it is, and why (for the user).
struct UntrustedEntry {
    std::string path;
    std::string why;
};

// Creates a new file in `folder` named `prefix` + six random characters + `suffix`,
// holding `content` (synced), mode 0600, locked by this process before its name appears.
// Returns the open file, which keeps the lock, and sets `path`; none with errno.
files::SystemFile createLocked(const std::string& folder, const std::string& prefix,
                               const std::string& suffix, std::string_view content,
                               std::string& path);

// Everything read from the cache folder is untrusted: another program, a cleaner or a bad
// disk may have put anything there. Opens `path` (read-only, or read-write with
// `forWriting`) without following a symbolic link and without blocking (a FIFO), and keeps
// it only when it is a regular file of this user's with one link. Returns the open file;
// otherwise none with errno, and `why` says what is wrong with the file (empty when there
// is no such file).
files::SystemFile openOwn(const std::string& path, bool forWriting, std::string& why);

// What keeps an entry from being one of the program's own files, by its status `st`
// (lstat's, so a symbolic link is one; or fstat's of an open file): not a regular file,
// another user's, or with other names (hard links). Empty when it may be one. Looking
// needs no open, so it never blocks (a FIFO).
std::string notOwnFile(const struct stat& st);

// Takes the lock of `path` (opened as openOwn does) when no process holds it: the open
// file (keeping the lock), or none: held elsewhere, no such file, or not to be trusted
// (then `why` says why).
files::SystemFile claim(const std::string& path, std::string& why);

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

// Up to `limit` bytes from the start of the open file `fd`; nothing when it cannot be read.
std::optional<std::string> readHead(int fd, std::size_t limit);

// What is wrong with `folder` as the place for the program's own files: not a folder of
// this user's, open to others for writing, or not writable. Empty when it is fine.
std::string folderProblem(const std::string& folder);

// True the first time a damaged or untrusted entry (by `path` and its identity) is
// reported; the entries already reported are listed in the file "reported" in `folder`.
// Such entries are left where they are, so without this they would be named at every start.
bool firstReport(const std::string& folder, const std::string& path);

} // namespace torvane::cachefiles
