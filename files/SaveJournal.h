#pragma once
// The journal of in-place saves: a file is written in place only after a copy of its old
// content was kept (AtomicFile); should the process be killed part-way (SIGKILL, the
// out-of-memory killer, a power loss), the file is left part new, part missing, and
// only the kept copy holds what it was. Before the file is touched, a small journal in
// the user's cache folder names the file and its kept copy; it is removed once the
// save ended, written or put back. A journal whose process is gone (its lock is free)
// is an interrupted save, which the next start offers to restore (InterruptedSave).

#include <cstddef>
#include <string>

namespace torvane {

// How a journal is named and what it holds: this text, then the fields "target" and
// "kept" (CacheFiles), in a file "save-*.journal" in the cache folder.
namespace savejournal {
inline constexpr const char* kMagic = "Torvane in-place save 1\n";
inline constexpr const char* kPrefix = "save-";
inline constexpr const char* kSuffix = ".journal";
// A journal holds two names of at most PATH_MAX bytes each.
inline constexpr std::size_t kLimit = 3 * 4096 + 256;
} // namespace savejournal

// The record of one in-place save while it runs. Best effort: when the journal cannot be
// written (no cache folder, a full disk), the save goes on without it.
class SaveJournal {
public:
    // Records that `target` is about to be written in place, its old content kept in
    // `keptCopy`; both names are made absolute. Returns once the record is on disk.
    SaveJournal(const std::string& target, const std::string& keptCopy) noexcept;
    // Removes the record.
    ~SaveJournal();
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

private:
    int fd_ = -1; // holds the lock
    std::string path_;
};

} // namespace torvane
