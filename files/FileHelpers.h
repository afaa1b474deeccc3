#pragma once
// Small file-system helpers shared by the code that writes files (AtomicFile, the save
// journal, recovery copies). Plain C++ over the system calls (reads and writes through
// SystemFile); errors come back as errno values, never as exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace torvane::files {

// The folder part of `path` ("." when it has none) and the part after its last "/".
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// `name` cut so that `extra` more bytes still fit the folder's name limit; a cut never
// splits a UTF-8 sequence.
std::string fittingName(const std::string& folder, const std::string& name, std::size_t extra);

// A hidden name beside `target`: "." name `tag` and six X for createFrom / randomName.
std::string hiddenPattern(const std::string& target, const char* tag);

// Fills the trailing XXXXXX of `pattern` with random characters.
std::string randomName(std::string pattern);

// Creates a file from a mkstemp pattern (mode 0600), storing the name made in `pattern`;
// -1 with errno on failure.
int createFrom(std::string& pattern);

// The user's cache folder for this program ($XDG_CACHE_HOME/torvane, by default
// ~/.cache/torvane), created (mode 0700) when missing. `error`, when given, gets why it
// could not be made (the first refusal, say EACCES or EROFS from a read-only parent),
// or 0 when it is there.
std::string cacheFolder(int* error = nullptr);

// Copies all of `from` over the start of `to`; errno value on failure, else 0. With `crc`
// and `size`, also their CRC-32 (see crc32) and count.
int copyContent(int from, int to, std::uint32_t* crc = nullptr, std::uint64_t* size = nullptr);

// Reads all of `from` into `bytes`; errno value on failure, else 0.
int readContent(int from, std::string& bytes);

// Gives an unnamed file (O_TMPFILE) the name `name`; errno value on failure, else 0.
int linkUnnamed(int fd, const std::string& name);

// Makes the folder's entries (a new name, a rename) durable: errno value of the open,
// fsync or close that failed (the entries are then not known to be on disk), else 0.
int syncFolder(const std::string& folder);

// A running CRC-32 (zlib's): start from 0, feed the bytes in order. Tells a file that holds
// exactly some content from one that holds part of it, or other bytes.
std::uint32_t crc32(std::uint32_t crc, const char* data, std::size_t size);

// The CRC-32 and size of everything the open file `fd` holds; errno value on failure.
int crc32OfFile(int fd, std::uint32_t& crc, std::uint64_t& size);

} // namespace torvane::files
