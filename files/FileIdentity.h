#pragma once
// What tells one state of a file from another: the device and inode it lives on, its size,
// its modification time and its status-change time, both to the nanosecond. The document
// remembers its file's identity when it is loaded or saved; a different identity before a
// save means another program replaced or rewrote the file in between. The status-change
// time is the one a program cannot set back: a rewrite that keeps the size and restores the
// modification time (`touch -d`) still moves it.

#include <cstdint>
#include <optional>
#include <string>

namespace torvane {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t statusChangedSeconds = 0;
    std::int64_t statusChangedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file the document was loaded from or saved to, and its identity at that moment. Taken
// after the program's own write is complete (renamed into place, attributes set), since
// each of those steps moves the status-change time.
struct RememberedFile {
    std::string path;
    FileIdentity identity;
};

// The identity of the file `path` names, symbolic links followed; nothing when there is no
// such file (or it cannot be looked at).
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Of an open file.
std::optional<FileIdentity> fileIdentity(int fd);

// What happened to the remembered file since.
enum class FileChange {
    None,    // as remembered; or another path, or nothing remembered (untitled)
    Changed, // replaced, rewritten or touched
    Gone,    // deleted or moved away: nothing (or a dangling link) at its path
};

// How `path` differs from `remembered` when it is the remembered file. A path that cannot
// be looked at for another reason (no permission on a folder) counts as unchanged: the
// save that follows reports that itself.
FileChange changedSince(const std::string& path, const std::optional<RememberedFile>& remembered);

} // namespace torvane
