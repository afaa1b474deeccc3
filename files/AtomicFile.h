#pragma once
// Writes a file so that a failure never leaves it half old, half new.
//
// Where a fresh file can take the old one's place unchanged (same owner, group, mode bits
// and extended attributes; one link; not a mount point), the new content goes to an
// unnamed temporary file in the same folder, is flushed and synced, then linked in and
// renamed over the target. Otherwise (other hard links, attributes a fresh file cannot
// carry, a folder that cannot be written, a bind-mounted file) the file is written in
// place after a copy of its old content was kept beside it, or in the user's cache folder
// when its own folder cannot be written (or, for small files such as settings, in memory:
// `OldCopy::InMemory`); a failure puts the old content back, success deletes the copy.
// While a file is written in place after a copy on disk, a journal in the cache folder
// records each step (SaveJournal), from before the copy is made until the copy is gone,
// so that a save cut short by a kill is found at the next start and a complete one is
// told from a partial one. A symbolic link is followed: the file it points to is written,
// and created when missing. Temporary names keep within the file system's name limit, and
// SIGTERM, SIGINT or SIGHUP during a save leave no temporary file behind.

#include "files/Signals.h"
#include "files/SystemFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace torvane {

class SaveJournal;

class AtomicFile {
public:
    enum class Method { Replace, InPlace };
    // Where an in-place write keeps the old content: in a file (beside the target, else in
    // the user's cache folder), or in memory, which needs no folder that can be written
    // and suits small files only.
    // `KeptElsewhere`: the caller already keeps the old content and a record of the write
    // (putting a kept copy back after an interrupted save): no copy and no journal; a
    // failure leaves the file part-written for the caller's record to put right.
    enum class OldCopy { OnDisk, InMemory, KeptElsewhere };
    // Whether an in-place write with its copy on disk may go on when no journal can be
    // kept: the copy then outlives a kill, unrecorded, beside the file.
    enum class Journal { Required, Optional };

    // Prepares the write. Raises EFCreateError (with the system's reason) when the target
    // cannot be written: missing folder, a folder or other non-regular file in its place,
    // no permission, a read-only file system; EJournalError when the file must be written
    // in place, no journal can be kept and `journal` is Required. Nothing is changed then.
    explicit AtomicFile(std::string path, OldCopy oldCopy = OldCopy::OnDisk,
                        Journal journal = Journal::Required);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Announces the whole new content before the first write: its size and CRC-32
    // (files::crc32). The journal of an in-place write records it, so that after a kill a
    // file that holds all of it is known to be saved. Writing anything else then fails.
    void expect(std::uint64_t size, std::uint32_t crc);

    // Appends bytes; raises EWriteError when the system refuses them (full disk, size
    // limit), after the old content was put back.
    void write(const char* data, std::size_t size);

    // Syncs the new content and puts it in place. Raises EWriteError when the data cannot
    // be synced, EFCreateError when it cannot be put in place; the old content stays.
    void commit();

    const std::string& path() const { return path_; }
    // How the content is being written (replace-by-rename or in place).
    Method method() const { return method_; }

private:
    bool startReplace();
    void startInPlace();
    // Makes the copy of the old content on disk, recorded in the journal step by step.
    void keepOldContent();
    // Before the first change to the file in place: records what is written, then
    // empties the file.
    void beginOverwrite();
    // Puts the old content back where it was overwritten, then raises EWriteError.
    [[noreturn]] void failWrite(int errnum);
    // False when the old content could not be put back; its copy is then kept.
    bool putOldContentBack() noexcept;
    void commitReplace();
    void commitInPlace();
    void discard() noexcept;

    std::string path_;   // as given, for messages
    std::string target_; // the file written: `path_` with symbolic links followed
    Method method_ = Method::Replace;
    bool exists_ = false;
    struct stat old_ {};
    files::SystemFile oldFile_; // the existing file, read-only
    files::SystemFile file_;    // the temporary file (Replace) or the target (InPlace)
    std::string tempPath_;      // the temporary file's name while it has one
    OldCopy oldCopy_ = OldCopy::OnDisk;
    files::SystemFile backup_; // InPlace, OnDisk: the copy of the old content
    std::string backupPath_;
    std::string oldContent_; // InPlace, InMemory: the old content
    bool touched_ = false;   // InPlace: the target holds neither its old nor its new content
    Journal journalRule_ = Journal::Required;
    bool expected_ = false; // expect() was called
    std::uint64_t expectedSize_ = 0;
    std::uint32_t expectedCrc_ = 0;
    std::uint64_t writtenSize_ = 0; // InPlace: what write() was given, to check it
    std::uint32_t writtenCrc_ = 0;
    int createErrno_ = 0; // why no temporary file could be made beside the target
    std::unique_ptr<SaveSignalGuard> signals_;
    std::unique_ptr<SaveJournal> journal_; // InPlace, from the first change to the file
};

// Writes `data` to `path` through an AtomicFile.
void writeFileAtomically(const std::string& path, const std::string& data,
                         AtomicFile::OldCopy oldCopy = AtomicFile::OldCopy::OnDisk);

} // namespace torvane
