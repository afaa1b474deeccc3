/*
 * Wraps the XXH3 streaming state: the constructor resets it, add feeds it, value reads it.
 */
#include "files/ContentHash.h"

#include <new>
#include <xxhash.h>

namespace torvane {

struct ContentHash::State {
    XXH3_state_t* hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
    if (!state_->hash)
        throw std::bad_alloc();
    XXH3_64bits_reset(state_->hash);
}

ContentHash::~ContentHash() = default;

void ContentHash::add(const char* data, std::size_t size) {
    XXH3_64bits_update(state_->hash, data, size);
}

// Taking the digest leaves the state as it is, so more bytes may be added afterwards.
std::uint64_t ContentHash::value() const {
    return XXH3_64bits_digest(state_->hash);
}

} // namespace torvane
