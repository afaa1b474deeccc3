#pragma once
// Small file-system helpers shared by the code that writes files (AtomicFile, the save
// journal, recovery copies). Plain C++ over the system calls; errors come back as errno
// values, never as exceptions.

#include <cstddef>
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
// ~/.cache/torvane), created (mode 0700) when missing.
std::string cacheFolder();

// Writes all of [data, data+size) at `offset`; errno value on failure, else 0.
int writeAt(int fd, const char* data, std::size_t size, off_t offset);

// Writes all of [data, data+size) at the file position; errno value on failure, else 0.
int writeAll(int fd, const char* data, std::size_t size);

// Copies all of `from` over the start of `to`; errno value on failure, else 0.
int copyContent(int from, int to);

// Reads all of `from` into `bytes`; errno value on failure, else 0.
int readContent(int from, std::string& bytes);

// Gives an unnamed file (O_TMPFILE) the name `name`; errno value on failure, else 0.
int linkUnnamed(int fd, const std::string& name);

// Makes the folder's entries (a new name, a rename) durable.
void syncFolder(const std::string& folder);

} // namespace torvane::files
