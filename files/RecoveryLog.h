#pragma once
// The edits a recovery copy holds after its base text, so that a copy costs what the
// edits since the last one cost, not the document's size.
//
// The copy's base is the text at one state (an edit generation of the document). Each
// record after it takes the text from the state it names (`from`, which must be the
// state the records before it left) to a later one (`to`), by replacements. A record is
// its payload's length and CRC-32, then the payload, so a record cut short by a kill (or
// damaged on the disk) is told from a whole one; it and everything after it are dropped,
// and the text is as the last whole record left it.
//
// Record: u32 payload length, u32 CRC-32 of the payload, then the payload:
//   u64 from, u64 to, u8 has-lines (1 or 0), u32 count,
//   count x (u64 at, u64 removed, u64 inserted length),
//   the inserted bytes of all replacements, in order.
// Numbers are little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

// The `removed` bytes at `at` gave way to `inserted`. `at` counts in the text as the
// replacements before it in the same record left it.
struct TextReplacement {
    std::uint64_t at = 0;
    std::uint64_t removed = 0;
    std::string inserted;

    bool operator==(const TextReplacement&) const = default;
};

// The text of state `from` became the text of state `to`.
struct RecoveryRecord {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool hasLines = false;
    std::vector<TextReplacement> replacements;
};

namespace recoverylog {

// The record's bytes as appended to a copy.
std::string encode(const RecoveryRecord& record);

// Where the text's bytes lie: ranges of the copy, or of the base text when the base is
// not in the copy (`inBase`: then `offset` counts in the base text), in text order. The
// ranges of the base come in the base's order, since edits only take bytes out and put
// new ones in: the base can be read once, from its start.
struct Span {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool inBase = false;
};

// The text a copy holds: its base (`base`, of state `state`) with the whole records in
// file `fd` from `recordsAt` to `fileSize` applied.
struct Replayed {
    std::vector<Span> spans;
    std::uint64_t state = 0;
    bool hasLines = false;
    std::uint64_t size = 0; // of the text
    int records = 0;        // applied
};
// `hasLines`: the base's line flag. A read error ends the records as a damaged one does.
Replayed replay(int fd, Span base, std::uint64_t recordsAt, std::uint64_t state, bool hasLines,
                std::uint64_t fileSize);

} // namespace recoverylog
} // namespace torvane
