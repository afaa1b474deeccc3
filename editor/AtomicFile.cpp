/*
 * Stages the new content in a dot-named sibling of the target and swaps it in by rename, which
 * cannot cross file systems. The constructor opens the temporary file and sets its mode, write()
 * may follow any number of times, and commit() ends the object's use. Between them, fd_ and
 * tempPath_ record what is left to clean up, and discard() goes by these in the destructor and
 * after failures.
 */
#include "AtomicFile.h"

#include "Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/name" the folder is the slash itself; cutting before it would leave an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t defaultFileMode() {
    // The mask can only be read by setting it, hence the second call that puts it back. A mask of
    // 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    struct stat old {};
    bool exists = ::stat(path_.c_str(), &old) == 0;
    if (path_.empty() || (exists && !S_ISREG(old.st_mode)))
        throw EFCreateError(path_);
    // Renaming would get round a read-only target; refuse as an in-place write would.
    if (exists && ::access(path_.c_str(), W_OK) != 0)
        throw EFCreateError(path_);

    std::string pattern = folderOf(path_) + "/." + nameOf(path_) + ".XXXXXX";
    // mkostemp() writes the chosen name over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw EFCreateError(path_);
    tempPath_.assign(buf.data());

    // mkostemp() creates the file with mode 0600, so both branches set the mode. The owner goes
    // first because changing it can clear the set-id bits.
    if (exists) {
        // Keep the owner where we may (root saving a user's file), then the mode bits.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Not permitted for ordinary users; the file then belongs to whoever saves it.
        }
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        ::fchmod(fd_, defaultFileMode());
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

void AtomicFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            discard();
            throw EWriteError();
        }
        // The system may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        discard();
        throw EWriteError();
    }
    fd_ = -1;
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        discard();
        throw EFCreateError(path_);
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // unlink.
    tempPath_.clear();
    // Make the rename itself durable.
    int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writeFileAtomically(const std::string& path, const std::string& data) {
    AtomicFile file(path);
    file.write(data.data(), data.size());
    file.commit();
}

} // namespace torvane
