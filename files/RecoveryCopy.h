#pragma once
// Recovery copies: the text of a document with unsaved changes, kept in the user's cache
// folder so that a crash, a kill or a logout does not lose it.
//
// Each running program keeps at most one copy, "recovery-<pid>-<random>", and holds the
// lock of its companion "….lock" file for as long as it lives (CacheFiles), so a copy
// whose lock is free belongs to a program that is gone, and two programs never take each
// other's copies. A copy is replaced atomically (an unnamed file, synced, linked in and
// renamed over the old one), mode 0600. Plain C++: the editor side (RecoveryWatch)
// decides when to write.
//
// Between copies the edits are appended to the copy (RecoveryLog), each record synced,
// so that a copy costs what the edits cost; the whole copy is written again (its base)
// when asked, which the watch does when the records grow past a share of the base.
//
// A document loaded from a file and not yet saved need not copy its text at all: the file
// itself can stand as the base, as long as it holds the bytes it held when it was loaded
// (their size and ContentHash, taken while loading, are in the copy). Its text is then
// the file read as a load reads it (LineReader). A copy whose file changed cannot give
// its text back, so the editor writes a base of its own as soon as the file changes.
//
// Layout: the line "Torvane recovery copy 3", then the fields (CacheFiles) "name" (the
// document's file name as bytes; empty while untitled), "lines" ("1" when the document
// has lines, "0" for none at all), "state" (the base's state, a number), "base" (empty
// when the base is in the copy; "file SIZE HASH" when it is the file "name" names, of
// SIZE bytes and the hash HASH, both decimal) and "text" (the base: the document's bytes,
// lines joined by LF, no LF after the last; for a file base only its size, no bytes),
// then the records. A copy of version 2 has no "base" field; one of version 1 no "state"
// field either, and no records.

#include "files/CacheFiles.h"
#include "files/RecoveryLog.h"
#include "files/SystemFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// This program's copy. write() may run on another thread than the rest.
class RecoveryCopy {
public:
    // `folder`: where copies live; empty for the cache folder (created on first write).
    explicit RecoveryCopy(std::string folder = {});
    // Leaves a copy in place (a program that ends without removing it has lost work);
    // without one, the lock file goes too.
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // A number for the next write, taken when its text is taken: a write whose ticket is
    // older than the copy on disk, or than the last remove(), is dropped.
    std::uint64_t ticket() { return ++tickets_; }

    // A base that is the document's file itself, as it was loaded: the file's size and
    // ContentHash, and the size of the text it gave.
    struct FileBase {
        std::uint64_t fileSize = 0;
        std::uint64_t contentHash = 0;
        std::uint64_t textSize = 0;
    };

    enum class Outcome { Written, Dropped, Failed, NeedsBase };
    // Replaces the copy by `fileName`, `hasLines` and the text made of `pieces` in order,
    // the text of state `state`, as the base for the records appended after it. With
    // `fileBase` the base is the file `fileName` instead, and `pieces` must be empty.
    // Dropped when a newer write or a remove came first (see ticket); Failed when the
    // system refused a step (failure() then says why): the copy on disk is as it was, or,
    // when the folder could not be synced after the rename, the new one not known to be
    // on disk, which counts as not written (no record is appended to it).
    Outcome write(std::uint64_t ticket, const std::string& fileName, bool hasLines,
                  const std::vector<std::string_view>& pieces, std::uint64_t state = 0,
                  const std::optional<FileBase>& fileBase = std::nullopt);
    // Appends `record` and syncs it. NeedsBase (nothing written) when the copy does not
    // hold the record's `from` state: there is no copy, another write came between, or
    // the file was removed under the program. Dropped and Failed as for write(); a failed
    // append leaves the copy as it was before it, or else needing a base.
    Outcome append(std::uint64_t ticket, const RecoveryRecord& record);

    // The state the copy holds; nothing when there is none to append to.
    std::optional<std::uint64_t> state() const;
    // Whether the copy's base is its document's file (see FileBase).
    bool standsOnFile() const;
    // Bytes of the base, and of the records appended after it; the replacements in them.
    std::uint64_t baseSize() const;
    std::uint64_t logSize() const;
    std::uint64_t loggedReplacements() const;

    // Why the last write failed, for the user: the folder and the system's reason.
    std::string failure() const;

    // Removes the copy (the document was saved, replaced or closed without saving).
    void remove();

    // Where the copy is (empty before the first write).
    std::string path() const;

private:
    // Makes the lock file and with it the copy's name; false on failure.
    bool ensureName();

    std::string folder_;
    bool cacheFolder_; // the user's cache folder, not one given
    std::atomic<std::uint64_t> tickets_{0};
    mutable std::mutex mutex_; // guards what follows
    std::uint64_t onDisk_ = 0; // newest ticket written or removed
    files::SystemFile lock_;   // the lock file, locked
    std::string lockPath_;
    std::string path_;
    bool present_ = false; // a copy is on disk
    std::string failure_;
    // The copy on disk, kept open for appends, with its state and size; none when the
    // next write must be a base.
    files::SystemFile file_;
    std::optional<std::uint64_t> state_;
    bool onFile_ = false;
    std::uint64_t end_ = 0;
    std::uint64_t baseSize_ = 0;
    std::uint64_t logSize_ = 0;
    std::uint64_t replacements_ = 0;
};

// A copy left by a program that is gone, claimed (its lock held) while this object lives.
// Nothing found is trusted: a copy is used only when it is a regular file of the user's
// own; a copy whose text is cut short offers what it holds; what cannot be used is left
// where it is and reported, never removed.
class FoundRecoveryCopy {
public:
    struct Found {
        std::vector<FoundRecoveryCopy> copies;
        std::vector<cachefiles::UntrustedEntry> untrusted; // left as they are
    };
    // Every such copy in `folder` (empty: the cache folder), oldest name first, also one
    // whose lock file was removed (by a cleaner of empty files, say) when its program is
    // gone. The lock file of a program that wrote no copy is removed.
    static Found find(std::string folder = {});

    // The copy at `path` read as a start would read it, without claiming it (its program
    // may still run): for tests and tools. Nothing when it cannot be used.
    static std::optional<FoundRecoveryCopy> inspect(const std::string& path);

    FoundRecoveryCopy(FoundRecoveryCopy&& other) noexcept = default;
    FoundRecoveryCopy& operator=(FoundRecoveryCopy&&) = delete;

    const std::string& fileName() const { return fileName_; }
    // Whether the text has lines, as of the last whole record.
    bool hasLines() const { return hasLines_; }
    // The bytes of text that can be read back: the base with the whole records applied;
    // less than recordedSize() when the base was cut short (a full disk, a damaged file),
    // and then no record is applied.
    std::uint64_t textSize() const { return textSize_; }
    std::uint64_t recordedSize() const { return recordedSize_; }
    bool cutShort() const { return textSize_ < recordedSize_; }
    const std::string& path() const { return path_; }
    // Whether the text stands on the file fileName() names (see RecoveryCopy::FileBase);
    // such a copy is found only while that file holds the bytes it stands on.
    bool standsOnFile() const { return fileBase_.has_value(); }

    // Hands the text to `append` piece by piece. Raises EReadError when it cannot be read,
    // also when the file it stands on changed meanwhile.
    void readText(const std::function<void(const char*, std::size_t)>& append) const;

    // Removes the copy and its lock file.
    void remove();

private:
    FoundRecoveryCopy() = default;
    // Reads the name, the line flag and where the text is; false with `why` for a copy
    // that cannot be used (`why` empty: there is no copy).
    bool readHeader(std::string& why);

    std::string path_;
    std::string lockPath_;
    files::SystemFile lock_; // the lock file, claimed
    std::string fileName_;
    bool hasLines_ = false;
    std::uint64_t textSize_ = 0;
    std::uint64_t recordedSize_ = 0;
    std::vector<recoverylog::Span> spans_; // where the text lies in the copy
    std::optional<RecoveryCopy::FileBase> fileBase_;
};

} // namespace torvane
