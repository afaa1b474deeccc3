#include "files/InterruptedSave.h"

#include "files/AtomicFile.h"
#include "files/CacheFiles.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"
#include "files/SaveJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using namespace savejournal;

constexpr std::size_t kPieceSize = 1 << 20;
// What a journal of an older version began with: it recorded no proof of its copy.
constexpr std::string_view kOldMagic = "Torvane in-place save 1\n";

// "A B" as two numbers.
std::optional<std::pair<std::uint64_t, std::uint64_t>>
numbers(const std::optional<std::string>& field) {
    if (!field)
        return std::nullopt;
    unsigned long long a = 0, b = 0;
    char end = 0;
    if (std::sscanf(field->c_str(), "%llu %llu%c", &a, &b, &end) != 2)
        return std::nullopt;
    return std::make_pair(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
}

// The records of a journal, as far as they are whole.
struct Records {
    std::string target;
    std::pair<std::uint64_t, std::uint64_t> targetId;
    std::string kept; // the last name recorded
    std::optional<std::pair<std::uint64_t, std::uint64_t>> keptId, copied, writing;
    bool writingUnknown = false; // the file was changed, with no record of what it got
};

std::optional<Records> readRecords(std::string_view text) {
    if (!text.starts_with(kMagic))
        return std::nullopt;
    cachefiles::FieldReader reader(text, std::string_view(kMagic).size());
    Records r;
    auto target = reader.next("target");
    auto targetId = numbers(reader.next("target-id"));
    if (!target || target->empty() || target->front() != '/' || !targetId)
        return std::nullopt;
    r.target = std::move(*target);
    r.targetId = *targetId;
    // Each step is recorded only after the one before it; a torn record ends the list.
    while (auto kept = reader.next("kept"))
        r.kept = std::move(*kept);
    if (r.kept.empty() || !(r.keptId = numbers(reader.next("kept-id"))))
        return r;
    if (!(r.copied = numbers(reader.next("copied"))))
        return r;
    if (auto writing = reader.next("writing")) {
        r.writing = numbers(writing);
        r.writingUnknown = !r.writing;
    }
    return r;
}

// True when `kept` is where the program puts the copy of `target`: beside it as
// ".<name>~XXXXXX" or in the cache folder as "<name>~XXXXXX", the name perhaps cut short.
bool isKeptCopyPlace(const std::string& kept, const std::string& target,
                     const std::string& cacheFolder) {
    if (kept == target)
        return false;
    const std::string folder = files::folderOf(kept);
    std::string name = files::nameOf(kept);
    if (folder == files::folderOf(target) && name.starts_with('.'))
        name.erase(0, 1);
    else if (folder != cacheFolder)
        return false;
    if (name.size() < 8 || name[name.size() - 7] != '~')
        return false;
    const std::string stem = name.substr(0, name.size() - 7);
    return files::nameOf(target).starts_with(stem);
}

// Size and CRC of an open file; nothing when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uint32_t>> contentOf(int fd) {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    if (files::crc32OfFile(fd, crc, size) != 0)
        return std::nullopt;
    return std::make_pair(size, crc);
}

// True when the open file holds exactly `content` (size, CRC); read only when the sizes
// agree.
bool holds(int fd, const struct stat& st,
           const std::optional<std::pair<std::uint64_t, std::uint64_t>>& content) {
    if (!content || static_cast<std::uint64_t>(st.st_size) != content->first)
        return false;
    auto found = contentOf(fd);
    return found && found->first == content->first && found->second == content->second;
}

// True when the open file `part` holds the first bytes of the open file `whole`.
bool isPrefix(int part, const struct stat& partStat, int whole, const struct stat& wholeStat) {
    if (partStat.st_size > wholeStat.st_size)
        return false;
    std::vector<char> a(kPieceSize), b(kPieceSize);
    for (off_t at = 0; at < partStat.st_size;) {
        const ssize_t n = files::readSomeAt(part, a.data(), a.size(), at);
        if (n <= 0 || files::readSomeAt(whole, b.data(), static_cast<std::size_t>(n), at) != n ||
            !std::equal(a.begin(), a.begin() + n, b.begin()))
            return false;
        at += n;
    }
    return true;
}

} // namespace

InterruptedSave::InterruptedSave(std::string journal, files::SystemFile lock)
    : journal_(std::move(journal)), lock_(std::move(lock)) {}

InterruptedSave::Found InterruptedSave::find(std::string folder) {
    if (folder.empty())
        folder = files::cacheFolder();
    Found found;
    std::vector<std::pair<struct timespec, InterruptedSave>> claimed;
    std::set<std::string> keptNames, targetFolders;
    for (const std::string& journal : cachefiles::entries(folder, kPrefix, kSuffix)) {
        std::string why;
        files::SystemFile lock = cachefiles::claim(journal, why);
        if (!lock) {
            if (!why.empty()) {
                found.untrusted.push_back({journal, why});
                continue;
            }
            // A save running in another process: only its copy's name is noted.
            if (files::SystemFile reading = cachefiles::openOwn(journal, false, why))
                if (auto head = cachefiles::readHead(reading.get(), kLimit))
                    if (auto records = readRecords(*head); records && !records->kept.empty())
                        keptNames.insert(records->kept);
            continue;
        }
        InterruptedSave save(journal, std::move(lock));
        if (!save.examine(folder, why)) {
            found.untrusted.push_back({journal, why});
            continue;
        }
        if (!save.keptCopy_.empty())
            keptNames.insert(save.keptCopy_);
        targetFolders.insert(files::folderOf(save.target_));
        struct stat st {};
        ::fstat(save.lock_.get(), &st);
        claimed.emplace_back(st.st_mtim, std::move(save));
    }
    std::vector<std::size_t> order(claimed.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& [timeA, saveA] = claimed[a];
        const auto& [timeB, saveB] = claimed[b];
        if (saveA.target_ != saveB.target_)
            return saveA.target_ < saveB.target_;
        return std::make_pair(timeA.tv_sec, timeA.tv_nsec) <
               std::make_pair(timeB.tv_sec, timeB.tv_nsec);
    });
    for (std::size_t i : order) {
        InterruptedSave& save = claimed[i].second;
        // A copy named by the journal that the program cannot show to be its own stays.
        if (!save.keptCopy_.empty() && !save.keptIsOurs_ &&
            ::access(save.keptCopy_.c_str(), F_OK) == 0)
            found.untrusted.push_back(
                {save.keptCopy_,
                 "it is not known to be the copy the program made of \"" + save.target_ + "\""});
        found.saves.push_back(std::move(save));
    }
    // Copies that no journal names: left by an older version, or by a save that was
    // allowed to go on without one.
    targetFolders.insert(folder);
    for (const std::string& place : targetFolders)
        for (const std::string& entry : cachefiles::entries(place, "", "")) {
            const std::string name = files::nameOf(entry);
            const bool copyLike = name.size() >= 8 && name[name.size() - 7] == '~' &&
                                  (place == folder || name.front() == '.');
            if (copyLike && !keptNames.count(entry))
                found.untrusted.push_back(
                    {entry, "it looks like the copy an interrupted save kept, but no record "
                            "names it"});
        }
    return found;
}

void InterruptedSave::settleEachFile(std::vector<InterruptedSave>& saves,
                                     const std::function<bool(InterruptedSave&)>& settle) {
    for (std::size_t i = 0; i < saves.size();) {
        std::size_t end = i + 1;
        while (end < saves.size() && saves[end].target() == saves[i].target())
            ++end;
        std::size_t first = i;
        while (first < end && saves[first].state() == State::Whole)
            saves[first++].cleanUp();
        if (first < end && settle(saves[first]))
            for (std::size_t later = first + 1; later < end; ++later) {
                if (saves[later].keptCopyIsOurs())
                    saves[later].cleanUp();
                else
                    saves[later].forget();
            }
        i = end;
    }
}

bool InterruptedSave::examine(const std::string& cacheFolder, std::string& why) {
    auto head = cachefiles::readHead(lock_.get(), kLimit);
    if (!head) {
        why = "it cannot be read";
        return false;
    }
    if (std::string_view(*head).starts_with(kOldMagic)) {
        why = "it was written by an older version, which recorded no proof of its copy";
        return false;
    }
    std::optional<Records> records = readRecords(*head);
    if (!records) {
        why = "it is damaged";
        return false;
    }
    target_ = records->target;
    targetDevice_ = records->targetId.first;
    targetInode_ = records->targetId.second;
    if (!records->kept.empty() && !isKeptCopyPlace(records->kept, target_, cacheFolder)) {
        why = "the copy it names (\"" + records->kept + "\") is not where the program keeps copies";
        return false;
    }
    keptCopy_ = records->kept;
    if (records->copied)
        copied_ = std::make_pair(records->copied->first,
                                 static_cast<std::uint32_t>(records->copied->second));

    files::SystemFile target(
        ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat targetStat {};
    const bool targetThere = target.get() >= 0 && ::fstat(target.get(), &targetStat) == 0;
    if (!targetThere && errno != ENOENT) {
        why = "the file it names (\"" + target_ + "\") cannot be looked at" + systemReason(errno);
        return false;
    }
    if (targetThere && !S_ISREG(targetStat.st_mode)) {
        why = "the file it names (\"" + target_ + "\") is not a regular file";
        return false;
    }

    files::SystemFile kept;
    struct stat keptStat {};
    if (!keptCopy_.empty()) {
        std::string keptWhy;
        kept = cachefiles::openOwn(keptCopy_, false, keptWhy);
        if (kept.get() < 0 && !keptWhy.empty()) {
            why = "the copy it names (\"" + keptCopy_ + "\"): " + keptWhy;
            return false;
        }
        if (kept.get() >= 0 && ::fstat(kept.get(), &keptStat) == 0 && records->keptId)
            keptIsOurs_ = keptStat.st_dev == records->keptId->first &&
                          keptStat.st_ino == records->keptId->second;
        if (targetThere && kept.get() >= 0 && keptStat.st_dev == targetStat.st_dev &&
            keptStat.st_ino == targetStat.st_ino) {
            why = "the copy it names is the file itself";
            return false;
        }
    }

    if (!records->writing && !records->writingUnknown) {
        state_ = State::Whole; // cut before the file was changed
        // Cut between making the copy and recording its identity: a copy that holds only
        // what the untouched file holds loses nothing when it goes.
        if (!keptIsOurs_ && !records->keptId && kept.get() >= 0 && targetThere)
            keptIsOurs_ = isPrefix(kept.get(), keptStat, target.get(), targetStat);
        return true;
    }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> copied = records->copied;
    if (targetThere && (holds(target.get(), targetStat, records->writing) ||
                        holds(target.get(), targetStat, copied))) {
        state_ = State::Whole;
        return true;
    }
    if (!targetThere || targetStat.st_dev != targetDevice_ || targetStat.st_ino != targetInode_) {
        state_ = State::Replaced;
        return true;
    }
    state_ = keptIsOurs_ && holds(kept.get(), keptStat, copied) ? State::Partial : State::CopyLost;
    return true;
}

void InterruptedSave::restore() {
    std::string why;
    files::SystemFile from = cachefiles::openOwn(keptCopy_, false, why);
    if (!from)
        throw EFOpenError(keptCopy_, why.empty() ? systemReason(errno).substr(2) : why);
    // The journal stays while the file is written: a kill now is found again next time,
    // and the copy is whole until the file holds all of it.
    AtomicFile file(target_, AtomicFile::OldCopy::KeptElsewhere);
    file.expect(copied_->first, copied_->second);
    std::vector<char> piece(kPieceSize);
    for (off_t at = 0;;) {
        const ssize_t n = files::readSomeAt(from.get(), piece.data(), piece.size(), at);
        if (n < 0)
            throw EReadError(errno);
        if (n == 0)
            break;
        file.write(piece.data(), static_cast<std::size_t>(n));
        at += n;
    }
    file.commit(); // fails when the copy is not what the journal recorded
    cleanUp();
}

void InterruptedSave::cleanUp() {
    if (keptIsOurs_ && !keptCopy_.empty()) {
        ::unlink(keptCopy_.c_str());
        files::syncFolder(files::folderOf(keptCopy_));
    }
    forget();
}

void InterruptedSave::forget() {
    ::unlink(journal_.c_str());
    files::syncFolder(files::folderOf(journal_));
}

} // namespace torvane
