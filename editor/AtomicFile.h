#pragma once
// Replaces a file as one step: the new content goes to a temporary file in the same
// folder, is flushed and synced, and is then renamed over the target, which keeps the
// old file's permission bits (and owner, where allowed). Until commit() succeeds the
// target is untouched; a writer destroyed without commit() removes its temporary file.

#include <cstddef>
#include <string>

namespace torvane {

class AtomicFile {
public:
    // Creates the temporary file beside `path`. Raises EFCreateError when the target or
    // its folder cannot be written (missing folder, a folder in the target's place, no
    // permission).
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; raises EWriteError when the system refuses them (full disk, size limit).
    void write(const char* data, std::size_t size);

    // Syncs the temporary file and renames it over the target. Raises EWriteError when
    // the data cannot be synced, EFCreateError when the rename fails.
    void commit();

    const std::string& path() const { return path_; }

private:
    void discard() noexcept;

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
};

// Writes `data` to `path` through an AtomicFile.
void writeFileAtomically(const std::string& path, const std::string& data);

} // namespace torvane
