/*
 * Builds names for new files and copies, checksums, links and syncs content through descriptors. A
 * name is shortened by fittingName to the folder's limit, given its six X by hiddenPattern, and
 * completed by createFrom, which also creates the file, or by randomName, which does not. Content
 * passes through one loop, forEachPiece; readContent, copyContent and crc32OfFile differ only in
 * what they do with each piece.
 */
#include "files/FileHelpers.h"

#include "files/SystemFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace torvane::files {
namespace {

// Pieces in which content is copied.
constexpr std::size_t kCopyPieceSize = 1 << 20;

} // namespace

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the slash is at 0 and substr would give an empty string, so the root is a case of
    // its own.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fittingName(const std::string& folder, const std::string& name, std::size_t extra) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    std::size_t room = static_cast<std::size_t>(limit) > extra ? limit - extra : 1;
    if (name.size() <= room)
        return name;
    std::size_t cut = room;
    // name[cut] is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx), the
    // cut lies inside a character. "aé" is 61 C3 A9: with room 2 the cut moves from A9 back to C3,
    // leaving "a".
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::string hiddenPattern(const std::string& target, const char* tag) {
    std::string folder = folderOf(target);
    std::string tagged = std::string(tag) + "XXXXXX";
    // The 1 is for the leading dot: with tag "~" and a limit of 255, 8 bytes are reserved and the
    // name keeps at most 247.
    return folder + "/." + fittingName(folder, nameOf(target), tagged.size() + 1) + tagged;
}

std::string randomName(std::string pattern) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Called from the GUI thread and from the recovery writer.
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the closing NUL, so the last of the 62 characters is at 63 - 2 = 61; the range
    // includes both ends.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
        pattern[i] = kChars[pick(random)];
    return pattern;
}

int createFrom(std::string& pattern) {
    // mkostemp overwrites the X in place, so it gets a NUL-terminated copy; `pattern` changes only
    // on success.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0)
        pattern.assign(buf.data());
    return fd;
}

std::string cacheFolder(int* error) {
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if ((!home || !*home) && ::getpwuid(::getuid()))
            home = ::getpwuid(::getuid())->pw_dir;
        base = std::string(home ? home : "/tmp") + "/.cache";
    }
    std::string folder = base + "/torvane";
    int refused = 0;
    for (const std::string& made : {base, folder})
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST && !refused)
            refused = errno;
    struct stat st {};
    // A refused mkdir matters only if the folder is missing: under a read-only parent, an existing
    // folder still gives 0.
    if (error)
        *error = refused && ::lstat(folder.c_str(), &st) != 0 ? refused : 0;
    return folder;
}

namespace {

// Reads all of `from` a piece at a time, handing each piece and its offset to `use`
// (which returns an errno value or 0); errno value on failure, else 0.
template <typename Use> int forEachPiece(int from, Use use) {
    std::vector<char> buf(kCopyPieceSize);
    for (off_t at = 0;;) {
        const ssize_t n = readSomeAt(from, buf.data(), buf.size(), at);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (int error = use(buf.data(), static_cast<std::size_t>(n), at))
            return error;
        at += n;
    }
}

} // namespace

int readContent(int from, std::string& bytes) {
    return forEachPiece(from, [&](const char* piece, std::size_t size, off_t) {
        bytes.append(piece, size);
        return 0;
    });
}

int copyContent(int from, int to, std::uint32_t* crc, std::uint64_t* size) {
    if (crc)
        *crc = 0;
    if (size)
        *size = 0;
    // The checksum and count are updated before the write, so after a failed write they include
    // that piece. Nothing here truncates `to`: a longer old tail stays.
    return forEachPiece(from, [&](const char* piece, std::size_t n, off_t at) {
        if (crc)
            *crc = crc32(*crc, piece, n);
        if (size)
            *size += n;
        return writeAt(to, piece, n, at);
    });
}

int linkUnnamed(int fd, const std::string& name) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link to the open file; without AT_SYMLINK_FOLLOW the link
    // itself would be given the new name.
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // Without /proc the descriptor itself may do (it needs a capability); any other
    // refusal is the one to report, not what the second way would say.
    const int error = errno;
    if (error != ENOENT)
        return error;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : error;
}

int syncFolder(const std::string& folder) {
    SystemFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return errno;
    const int error = ::fsync(dir.get()) == 0 ? 0 : errno;
    const int closed = dir.close();
    return error ? error : closed;
}

std::uint32_t crc32(std::uint32_t crc, const char* data, std::size_t size) {
    uLong value = crc;
    while (size > 0) {
        // zlib's length type is narrower than a 64-bit size_t, so large input is split: 2.5 GiB
        // goes as 1, 1 and 0.5 GiB.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1U << 30));
        value = ::crc32(value, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

int crc32OfFile(int fd, std::uint32_t& crc, std::uint64_t& size) {
    crc = 0;
    size = 0;
    return forEachPiece(fd, [&](const char* piece, std::size_t n, off_t) {
        crc = crc32(crc, piece, n);
        size += n;
        return 0;
    });
}

} // namespace torvane::files
