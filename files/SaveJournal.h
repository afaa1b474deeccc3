#pragma once
// The journal of in-place saves: a file is written in place only after a copy of its old
// content was kept (AtomicFile); should the process be killed part-way (SIGKILL, the
// out-of-memory killer, a power loss), the file is left part new, part missing, and
// only the kept copy holds what it was. A small journal in the user's cache folder
// records each step of such a save before the step is taken, so that the next start can
// tell exactly where it was cut (InterruptedSave):
//
//   "target"     the file written in place, and its device and inode ("target-id")
//   "kept"       the name the copy of the old content will have, before it exists
//   "kept-id"    the copy's device and inode, once it exists: the proof that it is ours
//   "copied"     the old content's size and CRC-32, once the copy holds it all, synced
//   "writing"    the new content's size and CRC-32 (or "unknown"), before the file is
//                first changed
//
// Each record is a field (CacheFiles) appended and synced; a record torn by a kill is not
// whole and counts as not written. The journal is removed once the save ended, written or
// put back. A journal whose process is gone (its lock is free) is a save that was cut
// short.

#include "files/SystemFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace torvane {

// How a journal is named and what it begins with, in a file "save-*.journal" in the
// cache folder.
namespace savejournal {
inline constexpr const char* kMagic = "Torvane in-place save 2\n";
inline constexpr const char* kPrefix = "save-";
inline constexpr const char* kSuffix = ".journal";
// Two names of at most PATH_MAX bytes each and a few numbers.
inline constexpr std::size_t kLimit = 3 * 4096 + 1024;
} // namespace savejournal

// The record of one in-place save while it runs; removed when this object goes.
class SaveJournal {
public:
    // Records that `target` (device and inode as given) is about to be written in place;
    // the name is made absolute. Returns once the record is on disk. Raises
    // EJournalError with the system's reason when it cannot be written (no usable cache
    // folder, a full disk).
    SaveJournal(const std::string& target, dev_t device, ino_t inode);
    ~SaveJournal();
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // The steps, each recorded and synced before the caller takes it. Raise EJournalError.
    void keptCopyName(const std::string& path);
    void keptCopyMade(dev_t device, ino_t inode);
    void keptCopyComplete(std::uint64_t size, std::uint32_t crc);
    void writing(std::uint64_t size, std::uint32_t crc);
    // The file is about to be changed, with no record of what it gets.
    void writingUnannounced();

    // Where the journal is.
    const std::string& path() const { return path_; }

private:
    void append(const char* label, const std::string& bytes);

    files::SystemFile file_; // holds the lock
    std::string path_;
    off_t end_ = 0;
};

} // namespace torvane
