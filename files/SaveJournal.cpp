#include "SaveJournal.h"

#include "CacheFiles.h"
#include "Errors.h"
#include "FileHelpers.h"

#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using namespace savejournal;

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> cwd(4097);
    if (!::getcwd(cwd.data(), cwd.size()))
        return path;
    return std::string(cwd.data()) + "/" + path;
}

} // namespace

SaveJournal::SaveJournal(const std::string& target, const std::string& keptCopy) noexcept {
    try {
        std::string copy = absolute(keptCopy);
        // The copy's name must be on disk before the file it stands for is touched.
        files::syncFolder(files::folderOf(copy));
        std::string content = std::string(kMagic) + cachefiles::field("target", absolute(target)) +
                              cachefiles::field("kept", copy);
        fd_ = cachefiles::createLocked(files::cacheFolder(), kPrefix, kSuffix, content, path_);
    } catch (...) {
        fd_ = -1; // out of memory: the save goes on unrecorded
    }
}

SaveJournal::~SaveJournal() {
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

} // namespace torvane
