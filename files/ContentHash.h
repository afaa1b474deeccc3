#pragma once
// A 64-bit hash of bytes handed in pieces (XXH3), to tell whether a file still holds the
// bytes it held: a recovery copy that stands on its document's file records the hash
// taken while the file was loaded, and its text is used only when the file hashes the
// same again. Fast enough to run beside every load (several gigabytes a second).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace torvane {

class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void add(const char* data, std::size_t size);
    // The hash of everything added so far.
    std::uint64_t value() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace torvane
