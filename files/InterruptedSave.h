#pragma once
// A save that a process which is gone left unfinished: the journal of an in-place save
// (SaveJournal) whose process is gone, the file it names and the copy of that file's old
// content. The next start offers to put the old content back.

#include <string>
#include <vector>

namespace torvane {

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
