/*
 * Builds a locked journal file holding the save's target, then adds one labelled field per step at
 * a tracked end offset. The step methods only format their values; `append` writes and syncs them,
 * and raises EJournalError on failure. A step must therefore not be taken until its call has
 * returned.
 */
#include "files/SaveJournal.h"

#include "files/CacheFiles.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using namespace savejournal;

// Resolves against the current directory without tidying: in "/home/u", "../a" gives
// "/home/u/../a". If the directory cannot be read, the path comes back still relative.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> cwd(4097);
    if (!::getcwd(cwd.data(), cwd.size()))
        return path;
    return std::string(cwd.data()) + "/" + path;
}

std::string pair(std::uint64_t a, std::uint64_t b) {
    return std::to_string(a) + " " + std::to_string(b);
}

} // namespace

SaveJournal::SaveJournal(const std::string& target, dev_t device, ino_t inode) {
    int unmade = 0;
    const std::string folder = files::cacheFolder(&unmade);
    if (unmade)
        throw EJournalError(folder, "it cannot be made" + systemReason(unmade));
    if (std::string problem = cachefiles::folderProblem(folder); !problem.empty())
        throw EJournalError(folder, problem);
    // The target's name and id go in with the creation, so later records always follow them.
    const std::string content = std::string(kMagic) +
                                cachefiles::field("target", absolute(target)) +
                                cachefiles::field("target-id", pair(device, inode));
    file_ = cachefiles::createLocked(folder, kPrefix, kSuffix, content, path_);
    if (!file_)
        throw EJournalError(folder, systemReason(errno).substr(2));
    end_ = static_cast<off_t>(content.size());
}

SaveJournal::~SaveJournal() {
    // Gone before the lock (closed with `file_`): no other process can claim it in
    // between.
    if (file_)
        ::unlink(path_.c_str());
}

void SaveJournal::append(const char* label, const std::string& bytes) {
    const std::string record = cachefiles::field(label, bytes);
    int error = files::writeAt(file_.get(), record.data(), record.size(), end_);
    // fdatasync also flushes the grown file size, without which the new record could not be read
    // back.
    if (!error && ::fdatasync(file_.get()) != 0)
        error = errno;
    if (error)
        throw EJournalError(files::folderOf(path_), systemReason(error).substr(2));
    // Moved only after a successful sync, so a record that failed is overwritten by the next one.
    end_ += static_cast<off_t>(record.size());
}

void SaveJournal::keptCopyName(const std::string& path) {
    append("kept", absolute(path));
}

void SaveJournal::keptCopyMade(dev_t device, ino_t inode) {
    append("kept-id", pair(device, inode));
}

void SaveJournal::keptCopyComplete(std::uint64_t size, std::uint32_t crc) {
    append("copied", pair(size, crc));
}

void SaveJournal::writing(std::uint64_t size, std::uint32_t crc) {
    append("writing", pair(size, crc));
}

void SaveJournal::writingUnannounced() {
    append("writing", "unknown");
}

} // namespace torvane
