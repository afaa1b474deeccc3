#pragma once
// The journal of in-place saves: a file is written in place only after a copy of its old
// content was kept (AtomicFile); should the process be killed part-way (SIGKILL, the
// out-of-memory killer, a power loss), the file is left part new, part missing, and
// only the kept copy holds what it was. Before the file is touched, a small journal in
// the user's cache folder names the file and its kept copy; it is removed once the
// save ended, written or put back. A journal whose process is gone (its lock is free)
// is an interrupted save, which the next start offers to restore.

#include <string>
#include <vector>

namespace torvane {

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

// A save that a process which is gone left unfinished. Claimed (locked) while this object
// lives, so that no other start offers it at the same time.
class InterruptedSave {
public:
    // Every interrupted save recorded in the cache folder, claimed by this process. A
    // journal that cannot be read is removed.
    static std::vector<InterruptedSave> find();

    InterruptedSave(InterruptedSave&& other) noexcept;
    InterruptedSave& operator=(InterruptedSave&&) = delete;
    ~InterruptedSave();

    // The file that was being written, and the copy of its content before that save.
    const std::string& target() const { return target_; }
    const std::string& keptCopy() const { return keptCopy_; }
    bool keptCopyExists() const;
    // True when the file already holds exactly the kept copy's bytes (the save was cut
    // before it touched the file).
    bool targetHoldsKeptCopy() const;

    // Writes the kept copy's bytes back into the file through AtomicFile, then removes
    // the copy and the journal. Raises AtomicFile's errors (or EFOpenError for an
    // unreadable copy); the journal and the copy then stay.
    void restore();
    // Removes the journal and the kept copy (nothing is left to restore from).
    void discard();
    // Removes the journal only: the kept copy stays where it is, for the user to use.
    void forget();

private:
    InterruptedSave(std::string journal, int lockFd, std::string target, std::string keptCopy);

    std::string journal_;
    int lockFd_ = -1;
    std::string target_;
    std::string keptCopy_;
};

} // namespace torvane
