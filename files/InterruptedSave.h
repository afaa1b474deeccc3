#pragma once
// A save that a process which is gone left unfinished: the journal of an in-place save
// (SaveJournal) whose lock is free, the file it names and the copy of that file's old
// content. The next start looks at where the save was cut and puts the file right, or
// offers to.
//
// Nothing in the cache folder is trusted (CacheFiles::openOwn). A kept copy is used only
// where the program puts kept copies (beside the file as ".<name>~XXXXXX", or in the cache
// folder as "<name>~XXXXXX"), never the file itself, and only when its device and inode
// are the ones the journal recorded when the program made it; it is deleted only then,
// and only once the file holds a whole content again. Whatever fails these checks is left
// where it is and reported (`Untrusted`), never acted on.

#include "files/CacheFiles.h"
#include "files/SystemFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane {

using cachefiles::UntrustedEntry;

// A save that a process which is gone left unfinished. Claimed (locked) while this object
// lives, so that no other start acts on it at the same time.
class InterruptedSave {
public:
    enum class State {
        // The file holds a whole content: the new one (the save had written it all), or
        // the old one (cut before the file was changed, or a restore that ended). Nothing
        // to ask: `cleanUp` removes the journal and our copy.
        Whole,
        // The file holds part of the new content; the copy of the old one is ours and
        // whole: offer to restore it.
        Partial,
        // The file holds part of the new content, and the copy of the old one is gone or
        // not whole: nothing can be restored; say so.
        CopyLost,
        // The file was replaced or removed since the save: restoring would write over
        // another program's work. The copy stays for the user; say where.
        Replaced,
    };

    struct Found {
        std::vector<InterruptedSave> saves;
        std::vector<UntrustedEntry> untrusted; // journals and copies left as they are
    };

    // Every interrupted save recorded in `folder` (empty: the cache folder), claimed by
    // this process, and what was left alone, and why. Several journals of one file come
    // oldest first.
    static Found find(std::string folder = {});

    // Takes the saves of each file together (as find() orders them): whole ones are tidied
    // up; the first other one goes to `settle`, which returns true when it settled it
    // (restored, kept as it is); then the later ones go too, their copies having held only
    // parts of interrupted saves. The oldest copy holds the content from before them all.
    static void settleEachFile(std::vector<InterruptedSave>& saves,
                               const std::function<bool(InterruptedSave&)>& settle);

    InterruptedSave(InterruptedSave&& other) noexcept = default;
    InterruptedSave& operator=(InterruptedSave&&) = delete;

    State state() const { return state_; }
    // The file that was being written, and the copy of its content before that save
    // (empty when the save was cut before the copy was named).
    const std::string& target() const { return target_; }
    const std::string& keptCopy() const { return keptCopy_; }
    // True when the copy is ours (made by the program, as the journal recorded).
    bool keptCopyIsOurs() const { return keptIsOurs_; }

    // Partial only: writes the kept copy's bytes back into the file, checked against the
    // size and CRC the journal recorded, then removes the copy and the journal. Raises
    // AtomicFile's errors (or EFOpenError / EReadError for the copy); the journal and the
    // copy then stay, and so they do after a kill, which the next start finds again.
    void restore();
    // Removes the journal and, when it is ours, the kept copy.
    void cleanUp();
    // Removes the journal only: the kept copy stays where it is, for the user to use.
    void forget();

private:
    InterruptedSave(std::string journal, files::SystemFile lock);
    // Reads the journal's records and looks at the file and the copy; false when the
    // journal is damaged or names what it must not (`why` says what).
    bool examine(const std::string& cacheFolder, std::string& why);

    std::string journal_;
    files::SystemFile lock_; // the journal, locked
    State state_ = State::Whole;
    std::string target_;
    std::string keptCopy_;
    bool keptIsOurs_ = false;
    std::optional<std::pair<std::uint64_t, std::uint32_t>> copied_; // size, CRC
    std::uint64_t targetDevice_ = 0;
    std::uint64_t targetInode_ = 0;
};

} // namespace torvane
