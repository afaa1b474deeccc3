#pragma once
// What tells one state of a file from another: the device and inode it lives on, its size
// and its modification time to the nanosecond. The document remembers its file's identity
// when it is loaded or saved; a different identity before a save means another program
// replaced or rewrote the file in between.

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
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file the document was loaded from or saved to, and its identity at that moment.
struct RememberedFile {
    std::string path;
    FileIdentity identity;
};

// The identity of the file `path` names, symbolic links followed; nothing when there is no
// such file (or it cannot be looked at).
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Of an open file.
std::optional<FileIdentity> fileIdentity(int fd);

// True when `path` is the remembered file and it is no longer as it was: replaced,
// rewritten or touched since. A file that is gone counts as unchanged (saving writes it
// anew), and so does any other path or no remembered file at all.
bool changedSince(const std::string& path, const std::optional<RememberedFile>& remembered);

} // namespace torvane
