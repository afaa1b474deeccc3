#pragma once
// Keeps the program's recovery copy (RecoveryCopy) in step with the document while it has
// unsaved changes, so that a crash, a kill or a logout loses at most the last seconds of
// typing.
//
// Once typing pauses (kPause after the last edit), and never sooner than kInterval after
// the last copy began, the edits since the last copy are appended to it (TextChanges,
// read from the document's edit log): a pause costs what its edits cost. A base is due
// for the first copy after a load or a save, when the appended records would pass a
// quarter of the base, and whenever an append cannot be told or made; it is the whole
// text, except that a document loaded from a file and not saved since needs no base of its
// own while the file is unchanged: the copy stands on the file (RecoveryCopy::FileBase)
// and holds only the edits since the load. The file is watched meanwhile; when it changes
// (another program wrote it) a base of the text is written at once.
//
// For a base of the text a thread of its own first makes room for the text
// (touching fresh memory costs the system more than copying into it: about 5 ms a
// megabyte here, and at times 100 ms for one), then the text is copied from the editor
// into that room in pieces, one piece per turn of the event loop, so that no turn blocks
// for long even at 100 MB; an edit in between starts the copying over. The thread writes
// bases and appends alike. writeNow() writes at once, on the calling (GUI) thread.

#include "editor/TextChanges.h"
#include "files/RecoveryCopy.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TSynEdit;

class RecoveryWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{1000};
    static constexpr std::chrono::milliseconds kInterval{3000};
    // Bytes taken from the editor per turn of the event loop.
    static constexpr long kPieceSize = 1L << 20;
    // The records appended after a base may take a quarter of it, and at least this.
    static constexpr std::uint64_t kLeastLog = 1 << 20;
    // A bigger change is written as a new base.
    static constexpr std::uint64_t kLargestRecord = 64 << 20;
    // So are records past this many replacements since the base, which would make
    // replaying them at the next start slow.
    static constexpr std::uint64_t kMostReplacements = 2048;

    // Watches the document of `edit`: its text, name and edit log. `folder` holds the
    // copy (empty: the user's cache folder).
    explicit RecoveryWatch(TSynEdit& edit, std::string folder = {});
    // Waits for a copy being written; leaves the copy on disk.
    ~RecoveryWatch() override;

    // The document has unsaved changes, or none (it was saved, replaced by New or Open, or
    // closed without saving): then the copy is removed.
    void setUnsaved(bool unsaved);

    // Where writeNow() takes the text from. `Text`: the document's text, the editor's
    // records brought up to date first. `Buffer`: the control's buffer as it is, blanks
    // held at a line end included, asking nothing of the editor's records, which an
    // edit cut short by running out of memory may have left wrong.
    enum class Source { Text, Buffer };

    // Writes the copy at once, on this thread: from `Source::Text`, the edits since the
    // last copy are appended when they can be; otherwise the whole text is written
    // without copying it first (the buffer is written as it is). For a signal that ends
    // the program and for running out of memory. True when written, or when there is
    // nothing unsaved to write.
    bool writeNow(Source source = Source::Text) noexcept;

    const torvane::RecoveryCopy& copy() const { return copy_; }

    // Other timings, for tests and benchmarks; a copy waiting for a pause waits for the
    // new one from now.
    void setTiming(std::chrono::milliseconds pause, std::chrono::milliseconds interval);

    // True while copies fail to be written (see the signal failing()).
    bool isFailing() const { return failing_; }

signals:
    // A copy was written (by the writer thread or by writeNow); only then.
    void written();
    // Writing a copy failed, after it had not (or never before): the unsaved changes are
    // not protected, and `reason` says why (the folder and the system's reason). Tried
    // again after a wait that grows with each failure, and after the next edit.
    void failing(const QString& reason);
    // Copies no longer fail: one was written, or there is nothing unsaved to keep.
    void failingEnded();

private:
    struct Snapshot {
        std::uint64_t ticket = 0;
        std::uint64_t generation = 0;
        TextChanges mark; // the text being copied
        std::string fileName;
        bool hasLines = false;
        std::vector<std::pair<long, long>> ranges; // what to take, in text order
        std::size_t range = 0;                     // the range being taken
        long at = 0;                               // and the position in it
        std::size_t size = 0;                      // bytes taken so far
        std::string text;                          // the room made ready, filled from its start
    };

    void edited();
    // Starts a snapshot if one is due (the text changed since the last copy, no write
    // running, the interval passed).
    void consider();
    void takePiece();
    void writerDone();
    // What a write puts on disk: the text of `generation`, told apart from later edits by
    // `mark` (unmarked when no edit can be appended to it), under `name`.
    struct Written {
        std::uint64_t generation = 0;
        TextChanges mark;
        std::string name;
    };
    // Notes the outcome of a write.
    void wrote(torvane::RecoveryCopy::Outcome outcome, const Written& what);
    // The edits since the copy on disk as a record to append; nothing when a base is due.
    std::optional<torvane::RecoveryRecord> dueRecord() const;
    // Starts appending `record` on the thread.
    void append(torvane::RecoveryRecord record);
    // Whether the record's edits may be appended to a copy of `baseSize` bytes that
    // holds `logged` bytes of records with `replacements` replacements already.
    static bool appendable(const std::vector<torvane::TextReplacement>& edits,
                           std::uint64_t baseSize, std::uint64_t logged,
                           std::uint64_t replacements);
    // A copy that stands on the document's file: its base and its first record, when the
    // text was loaded from that file, the file is unchanged since and is watched.
    struct OnFile {
        torvane::RecoveryCopy::FileBase base;
        bool hasLines = false;
        std::uint64_t state = 0;
        torvane::RecoveryRecord record;
    };
    std::optional<OnFile> dueOnFile();
    // Writes the copy standing on the file: on the thread, or here and now (`now`).
    bool writeOnFile(OnFile onFile, bool now);
    // The file a copy stands on changed: the copy no longer holds the text.
    void baseChanged();
    // A save is about to write `path` in place: a copy standing on it is replaced now by
    // one of the whole text, since a save cut short leaves the file neither old nor new.
    void leaveFile(const std::string& path);
    // Writes the whole text (or, from `Source::Buffer`, the buffer) now, on this thread.
    bool writeWhole(Source source);
    // Starts the thread: `work`, then `done` back on this thread.
    void runOnWriter(std::function<void()> work, void (RecoveryWatch::*done)());
    void roomReady();
    // The document's generation: what a copy holds is the text as of one.
    std::uint64_t generation() const;

    TSynEdit& edit_;
    torvane::RecoveryCopy copy_;
    std::chrono::milliseconds pause_ = kPause;
    std::chrono::milliseconds interval_ = kInterval;
    QTimer pauseTimer_;
    bool unsaved_ = false;
    // The generation of the last copy taken; kNoCopy when none holds the unsaved text.
    static constexpr std::uint64_t kNoCopy = ~std::uint64_t{0};
    std::uint64_t copied_ = kNoCopy;
    std::optional<Snapshot> snapshot_;
    std::thread writer_;
    bool writing_ = false; // the thread runs (making room or writing)
    std::string room_;     // made ready by the thread, for the next copy
    std::chrono::steady_clock::time_point lastStart_{}; // of the last copy
    std::chrono::steady_clock::time_point lastEdit_{};
    // The writer thread's outcome and what it wrote, read once it is done.
    torvane::RecoveryCopy::Outcome outcome_ = torvane::RecoveryCopy::Outcome::Dropped;
    Written writingWhat_;
    // What the copy on disk holds: its text's mark and the name in its base.
    Written onDisk_;
    // Watches the file the copy stands on; `urgent_`: a base is written without waiting
    // for a pause, since the copy on disk lost its text.
    QFileSystemWatcher baseWatch_;
    bool urgent_ = false;
    bool failing_ = false;
    std::chrono::milliseconds retry_{0};              // the wait after the last failure
    std::chrono::steady_clock::time_point retryAt_{}; // no copy before then
};

// Writes the recovery copy of the program's window now (RecoveryWatch::writeNow); true
// when written or when there is nothing to write. For the paths that end the program;
// after running out of memory, from `Source::Buffer`.
bool writeRecoveryCopyNow(RecoveryWatch::Source source = RecoveryWatch::Source::Text) noexcept;

// What the program does before its out-of-memory report: when the document is `unsaved`,
// writes the recovery copy from the control's buffer, touching nothing an edit cut short
// may have left wrong. The note the report adds (empty when nothing was unsaved).
std::string keepUnsavedAfterOutOfMemory(bool unsaved) noexcept;
