#include "app/RecoveryWatch.h"

#include "editor/TSynEdit.h"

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
    if (!unsaved_ || snapshot_ || writing_ || copied_ == generation())
        return; // the thread, when running, calls again when done
    const auto now = std::chrono::steady_clock::now();
    const auto wait = std::max({lastEdit_ + pause_, lastStart_ + interval_, retryAt_}) - now;
    if (wait > std::chrono::steady_clock::duration::zero()) {
        pauseTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(wait) +
                          std::chrono::milliseconds(1));
        return;
    }
    edit_.followEdits();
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
    shot.fileName = edit_.document().fileName();
    shot.hasLines = !edit_.document().noLines();
    shot.ranges = std::move(ranges);
    shot.text = std::move(room_);
    room_ = std::string();
    snapshot_ = std::move(shot);
    lastStart_ = std::chrono::steady_clock::now();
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
    writingGeneration_ = shot.generation;
    outcome_ = torvane::RecoveryCopy::Outcome::Failed;
    runOnWriter(
        [this, shot = std::move(*snapshot_)] {
            // Read on this thread only once the writer was joined.
            outcome_ = copy_.write(shot.ticket, shot.fileName, shot.hasLines,
                                   {std::string_view(shot.text.data(), shot.size)});
        },
        &RecoveryWatch::writerDone);
    snapshot_.reset();
}

void RecoveryWatch::writerDone() {
    writing_ = false;
    if (writer_.joinable())
        writer_.join();
    wrote(outcome_, writingGeneration_);
    consider(); // edits made while it was written, or the retry
}

void RecoveryWatch::wrote(torvane::RecoveryCopy::Outcome outcome, std::uint64_t generation) {
    using Outcome = torvane::RecoveryCopy::Outcome;
    if (outcome == Outcome::Dropped)
        return; // a newer write, or the document was saved meanwhile
    if (outcome == Outcome::Written) {
        copied_ = generation;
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
        if (source == Source::Text)
            edit_.followEdits();
        std::vector<std::string_view> pieces;
        for (auto [from, to] : document.textPieces(
                 source == Source::Text ? Document::Held::Left : Document::Held::Included))
            pieces.push_back(document.bufferBytes(from, to));
        const auto outcome =
            copy_.write(copy_.ticket(), document.fileName(), !document.noLines(), pieces);
        wrote(outcome, generation());
        return outcome == torvane::RecoveryCopy::Outcome::Written;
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
