#include "app/RecoveryWatch.h"

#include "editor/TSynEdit.h"
#include "files/FileIdentity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The watcher writeRecoveryCopyNow() uses: the program's one window's.
RecoveryWatch* g_current = nullptr;

} // namespace

RecoveryWatch::RecoveryWatch(TSynEdit& edit, std::string folder)
    : edit_(edit), copy_(std::move(folder)) {
    pauseTimer_.setSingleShot(true);
    connect(&pauseTimer_, &QTimer::timeout, this, &RecoveryWatch::consider);
    connect(&edit_, &TSynEdit::OnChange, this, &RecoveryWatch::edited);
    connect(&baseWatch_, &QFileSystemWatcher::fileChanged, this, &RecoveryWatch::baseChanged);
    connect(&edit_.document(), &Document::writingInPlace, this, &RecoveryWatch::leaveFile);
    g_current = this;
}

RecoveryWatch::~RecoveryWatch() {
    if (writer_.joinable())
        writer_.join();
    if (g_current == this)
        g_current = nullptr;
}

void RecoveryWatch::setTiming(std::chrono::milliseconds pause, std::chrono::milliseconds interval) {
    pause_ = pause;
    interval_ = interval;
    if (pauseTimer_.isActive())
        pauseTimer_.start(pause_); // a copy waiting for a pause waits for the new one
}

void RecoveryWatch::setUnsaved(bool unsaved) {
    if (unsaved == unsaved_)
        return;
    unsaved_ = unsaved;
    snapshot_.reset();
    if (unsaved) {
        // Unsaved afresh: the copy is due even when the text did not change since the
        // last one (which went when the document was saved).
        copied_ = kNoCopy;
        pauseTimer_.start(pause_);
    } else {
        pauseTimer_.stop();
        room_ = std::string();
        copied_ = generation();
        copy_.remove(); // a write under way is dropped
        onDisk_ = Written{};
        urgent_ = false;
        if (!baseWatch_.files().isEmpty())
            baseWatch_.removePaths(baseWatch_.files());
        retry_ = std::chrono::milliseconds(0);
        retryAt_ = {};
        if (failing_) {
            failing_ = false;
            emit failingEnded();
        }
    }
}

void RecoveryWatch::edited() {
    // The timer is not started again per key (that costs more than the rest of this);
    // when it fires too soon after the last edit, it waits on for the rest of the pause.
    lastEdit_ = std::chrono::steady_clock::now();
    if (unsaved_ && !pauseTimer_.isActive())
        pauseTimer_.start(pause_);
}

void RecoveryWatch::consider() {
    if (urgent_ && !writing_ && copy_.standsOnFile()) {
        // The file the copy stands on changed: the copy no longer holds the text.
        copied_ = kNoCopy;
        onDisk_ = Written{};
    }
    if (!unsaved_ || snapshot_ || writing_ || copied_ == generation())
        return; // the thread, when running, calls again when done
    const auto now = std::chrono::steady_clock::now();
    const auto wait =
        (urgent_ ? retryAt_ : std::max({lastEdit_ + pause_, lastStart_ + interval_, retryAt_})) -
        now;
    if (wait > std::chrono::steady_clock::duration::zero()) {
        pauseTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(wait) +
                          std::chrono::milliseconds(1));
        return;
    }
    edit_.followEdits();
    if (std::optional<torvane::RecoveryRecord> record = dueRecord()) {
        lastStart_ = now;
        append(std::move(*record));
        return;
    }
    if (std::optional<OnFile> onFile = dueOnFile()) {
        lastStart_ = now;
        writeOnFile(std::move(*onFile), false);
        return;
    }
    urgent_ = false;
    std::vector<std::pair<long, long>> ranges = edit_.document().textPieces();
    std::size_t size = 0;
    for (auto [from, to] : ranges)
        size += static_cast<std::size_t>(to - from);
    if (room_.size() < size) {
        // Room for what typing may add meanwhile, so that it need not be made again.
        const std::size_t wanted = size + size / 64 + 4096;
        room_ = std::string();
        runOnWriter(
            [this, wanted] {
                std::string room;
                try {
                    room.resize(wanted); // touches every page, here rather than on the GUI thread
                } catch (const std::bad_alloc&) {
                    std::fprintf(stderr, "torvane: not enough memory for a recovery copy\n");
                    room = std::string();
                }
                QMetaObject::invokeMethod(
                    this, [this, room = std::move(room)]() mutable { room_ = std::move(room); },
                    Qt::QueuedConnection);
            },
            &RecoveryWatch::roomReady);
        return;
    }
    Snapshot shot;
    shot.ticket = copy_.ticket();
    shot.generation = generation();
    shot.mark.mark(edit_.document());
    shot.fileName = edit_.document().fileName();
    shot.hasLines = !edit_.document().noLines();
    shot.ranges = std::move(ranges);
    shot.text = std::move(room_);
    room_ = std::string();
    snapshot_ = std::move(shot);
    lastStart_ = now;
    takePiece();
}

void RecoveryWatch::roomReady() {
    writing_ = false;
    if (writer_.joinable())
        writer_.join();
    if (room_.empty())
        return; // no memory for it: tried again after the next edit
    consider();
}

void RecoveryWatch::runOnWriter(std::function<void()> work, void (RecoveryWatch::*done)()) {
    writing_ = true;
    if (writer_.joinable())
        writer_.join();
    writer_ = std::thread([this, work = std::move(work), done] {
        // Nothing may leave the thread: an exception there would end the program with
        // no report and no copy. Out of memory here, the copy waits for the next edit.
        try {
            work();
        } catch (...) {
        }
        try {
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
        } catch (...) {
            std::fprintf(stderr, "torvane: not enough memory to go on with recovery copies\n");
        }
    });
}

void RecoveryWatch::takePiece() {
    if (!snapshot_ || snapshot_->generation != generation()) {
        if (snapshot_)
            room_ = std::move(snapshot_->text); // kept for the next try
        snapshot_.reset();                      // edited meanwhile: the pause timer runs again
        return;
    }
    Snapshot& shot = *snapshot_;
    long budget = kPieceSize;
    while (budget > 0 && shot.range < shot.ranges.size()) {
        auto [from, to] = shot.ranges[shot.range];
        long start = from + shot.at;
        long length = std::min(budget, to - start);
        std::memcpy(shot.text.data() + shot.size,
                    edit_.document().bufferBytes(start, start + length).data(),
                    static_cast<std::size_t>(length));
        shot.size += static_cast<std::size_t>(length);
        budget -= length;
        shot.at += length;
        if (start + length == to) {
            ++shot.range;
            shot.at = 0;
        }
    }
    if (shot.range < shot.ranges.size()) {
        QTimer::singleShot(0, this, &RecoveryWatch::takePiece);
        return;
    }
    writingWhat_ = Written{shot.generation, shot.mark, shot.fileName};
    outcome_ = torvane::RecoveryCopy::Outcome::Failed;
    runOnWriter(
        [this, shot = std::move(*snapshot_)] {
            // Read on this thread only once the writer was joined.
            outcome_ =
                copy_.write(shot.ticket, shot.fileName, shot.hasLines,
                            {std::string_view(shot.text.data(), shot.size)}, shot.generation);
        },
        &RecoveryWatch::writerDone);
    snapshot_.reset();
}

void RecoveryWatch::writerDone() {
    writing_ = false;
    if (writer_.joinable())
        writer_.join();
    wrote(outcome_, writingWhat_);
    consider(); // edits made while it was written, or the retry
}

bool RecoveryWatch::appendable(const std::vector<torvane::TextReplacement>& edits,
                               std::uint64_t baseSize, std::uint64_t logged,
                               std::uint64_t replacements) {
    std::uint64_t bytes = 0;
    for (const torvane::TextReplacement& replacement : edits)
        bytes += replacement.inserted.size() + 3 * sizeof(std::uint64_t);
    const std::uint64_t allowed = std::max(baseSize / 4, kLeastLog);
    return bytes <= kLargestRecord && logged + bytes <= allowed &&
           replacements + edits.size() <= kMostReplacements;
}

std::optional<torvane::RecoveryRecord> RecoveryWatch::dueRecord() const {
    const Document& document = edit_.document();
    if (copied_ == kNoCopy || !onDisk_.mark.marked() || onDisk_.generation != copied_ ||
        copy_.state() != copied_ || document.fileName() != onDisk_.name)
        return std::nullopt;
    // A copy standing on a file that changed no longer holds the text, whether or not the
    // file's watch told so yet.
    if (copy_.standsOnFile()) {
        const std::optional<Document::LoadedFile>& loaded = document.loadedFile();
        if (!loaded || torvane::fileIdentity(loaded->file.path) != loaded->file.identity)
            return std::nullopt;
    }
    std::optional<std::vector<torvane::TextReplacement>> replacements =
        onDisk_.mark.since(document);
    if (!replacements ||
        !appendable(*replacements, copy_.baseSize(), copy_.logSize(), copy_.loggedReplacements()))
        return std::nullopt;
    return torvane::RecoveryRecord{.from = copied_,
                                   .to = document.generation(),
                                   .hasLines = !document.noLines(),
                                   .replacements = std::move(*replacements)};
}

std::optional<RecoveryWatch::OnFile> RecoveryWatch::dueOnFile() {
    const Document& document = edit_.document();
    const std::optional<Document::LoadedFile>& loaded = document.loadedFile();
    if (!loaded || loaded->file.path != document.fileName() ||
        torvane::fileIdentity(loaded->file.path) != loaded->file.identity)
        return std::nullopt;
    TextChanges atLoad;
    atLoad.markLoaded(document);
    std::optional<std::vector<torvane::TextReplacement>> replacements = atLoad.since(document);
    if (!replacements || !appendable(*replacements, loaded->textSize, 0, 0))
        return std::nullopt;
    // Only a file whose changes are seen can stand as the base.
    const QString path = QString::fromStdString(loaded->file.path);
    if (!baseWatch_.files().contains(path)) {
        if (!baseWatch_.files().isEmpty())
            baseWatch_.removePaths(baseWatch_.files());
        if (!baseWatch_.addPath(path))
            return std::nullopt;
    }
    return OnFile{.base = {.fileSize = static_cast<std::uint64_t>(loaded->file.identity.size),
                           .contentHash = loaded->contentHash,
                           .textSize = loaded->textSize},
                  .hasLines = loaded->hasLines,
                  .state = loaded->generation,
                  .record = {.from = loaded->generation,
                             .to = document.generation(),
                             .hasLines = !document.noLines(),
                             .replacements = std::move(*replacements)}};
}

bool RecoveryWatch::writeOnFile(OnFile onFile, bool now) {
    using Outcome = torvane::RecoveryCopy::Outcome;
    Written what{onFile.record.to, {}, edit_.document().fileName()};
    what.mark.mark(edit_.document());
    // Two tickets: the base, then the record appended to it.
    const std::uint64_t ticket = copy_.ticket();
    const std::uint64_t appendTicket = copy_.ticket();
    auto write = [this, ticket, appendTicket, name = what.name](const OnFile& onFile) {
        Outcome outcome = copy_.write(ticket, name, onFile.hasLines, {}, onFile.state, onFile.base);
        return outcome == Outcome::Written ? copy_.append(appendTicket, onFile.record) : outcome;
    };
    if (now) {
        const Outcome outcome = write(onFile);
        wrote(outcome, what);
        return outcome == Outcome::Written;
    }
    writingWhat_ = std::move(what);
    outcome_ = Outcome::Failed;
    runOnWriter([this, write, onFile = std::move(onFile)] { outcome_ = write(onFile); },
                &RecoveryWatch::writerDone);
    return true;
}

void RecoveryWatch::baseChanged() {
    if (!baseWatch_.files().isEmpty())
        baseWatch_.removePaths(baseWatch_.files());
    // A copy standing on the file, or being written to stand on it, lost its text with the
    // file: the text is copied whole as soon as can be.
    if (!unsaved_ || (!copy_.standsOnFile() && !writing_))
        return;
    urgent_ = true;
    consider();
}

void RecoveryWatch::append(torvane::RecoveryRecord record) {
    writingWhat_ = Written{record.to, {}, onDisk_.name};
    writingWhat_.mark.mark(edit_.document());
    outcome_ = torvane::RecoveryCopy::Outcome::Failed;
    const std::uint64_t ticket = copy_.ticket();
    runOnWriter(
        [this, ticket, record = std::move(record)] { outcome_ = copy_.append(ticket, record); },
        &RecoveryWatch::writerDone);
}

void RecoveryWatch::wrote(torvane::RecoveryCopy::Outcome outcome, const Written& what) {
    using Outcome = torvane::RecoveryCopy::Outcome;
    if (outcome == Outcome::Dropped || outcome == Outcome::NeedsBase)
        return; // a newer write, the document was saved meanwhile, or a base is due
    if (outcome == Outcome::Written) {
        copied_ = what.generation;
        onDisk_ = what;
        retry_ = std::chrono::milliseconds(0);
        retryAt_ = {};
        emit written();
        if (failing_) {
            failing_ = false;
            emit failingEnded();
        }
        return;
    }
    // Tried again later, each wait twice the last, up to a minute.
    retry_ =
        std::clamp(retry_ * 2, std::chrono::milliseconds(2000), std::chrono::milliseconds(60000));
    retryAt_ = std::chrono::steady_clock::now() + retry_;
    if (unsaved_ && !pauseTimer_.isActive())
        pauseTimer_.start(retry_);
    if (!failing_) {
        failing_ = true;
        emit failing(QString::fromStdString(copy_.failure()));
    }
}

std::uint64_t RecoveryWatch::generation() const {
    return edit_.document().generation();
}

bool RecoveryWatch::writeNow(Source source) noexcept {
    if (!unsaved_)
        return true;
    try {
        snapshot_.reset();
        const Document& document = edit_.document();
        using Outcome = torvane::RecoveryCopy::Outcome;
        if (source == Source::Text) {
            edit_.followEdits();
            if (std::optional<torvane::RecoveryRecord> record = dueRecord()) {
                Written what{record->to, {}, onDisk_.name};
                what.mark.mark(document);
                if (copy_.append(copy_.ticket(), *record) == Outcome::Written) {
                    wrote(Outcome::Written, what);
                    return true;
                }
            }
            if (std::optional<OnFile> onFile = dueOnFile(); onFile && writeOnFile(*onFile, true))
                return true;
        }
        return writeWhole(source);
    } catch (...) {
        return false;
    }
}

void RecoveryWatch::leaveFile(const std::string& path) {
    // (A copy being written on the thread to stand on the file is seen by the file's
    // watch once the save changes the file.)
    if (!unsaved_ || !copy_.standsOnFile() || path != onDisk_.name)
        return;
    snapshot_.reset();
    edit_.followEdits();
    writeWhole(Source::Text);
}

bool RecoveryWatch::writeWhole(Source source) {
    try {
        const Document& document = edit_.document();
        using Outcome = torvane::RecoveryCopy::Outcome;
        // From `Source::Buffer` the copy holds the held blanks too, so its mark stays unset
        // and no edit is ever appended to it.
        Written what{generation(), {}, document.fileName()};
        if (source == Source::Text)
            what.mark.mark(document);
        std::vector<std::string_view> pieces;
        for (auto [from, to] : document.textPieces(
                 source == Source::Text ? Document::Held::Left : Document::Held::Included))
            pieces.push_back(document.bufferBytes(from, to));
        const auto outcome =
            copy_.write(copy_.ticket(), what.name, !document.noLines(), pieces, what.generation);
        wrote(outcome, what);
        return outcome == Outcome::Written;
    } catch (...) {
        return false;
    }
}

bool writeRecoveryCopyNow(RecoveryWatch::Source source) noexcept {
    return g_current ? g_current->writeNow(source) : true;
}

std::string keepUnsavedAfterOutOfMemory(bool unsaved) noexcept {
    if (!unsaved)
        return {};
    return writeRecoveryCopyNow(RecoveryWatch::Source::Buffer)
               ? "Unsaved changes are kept and will be offered at the next start."
               : "Unsaved changes could not be kept.";
}
