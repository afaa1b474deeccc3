/*
 * Packs edit records into bytes and, on the way back, rebuilds a document's text as a list of
 * spans rather than as bytes. encode() builds one record; replay() starts from the base span and
 * hands applyRecord() one record after another until one is refused. applyRecord() checks a record
 * in full, edits its own copy of the span list through cutAt(), and only then stores the result.
 * Inserted bytes stay in the file and are merely pointed to.
 */
#include "files/RecoveryLog.h"

#include "files/FileHelpers.h"
#include "files/SystemFile.h"

#include <algorithm>

namespace torvane::recoverylog {
namespace {

constexpr std::size_t kHeadSize = 8;              // length and CRC
constexpr std::size_t kFixedSize = 8 + 8 + 1 + 4; // from, to, has-lines, count
constexpr std::size_t kEntrySize = 3 * 8;
// Bounds the memory used to checksum a record, however long it says it is.
constexpr std::size_t kChunk = 1 << 20;

// Shifts instead of copying memory, so the order does not depend on the machine: 0x0102 in 2 bytes
// gives 02 01.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t get(const char* in, int bytes) {
    std::uint64_t value = 0;
    // Starts from the last, most significant byte. Without the unsigned cast, a byte of 0x80 or
    // more could be sign-extended and set all the higher bits.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

// Reads exactly `size` bytes at `offset`; false when the file ends first or cannot be read.
bool readExactly(int fd, char* into, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = files::readSomeAt(fd, into, size, static_cast<off_t>(offset));
        // A short read goes round again; 0 is the end of the file and a negative result an error.
        if (n <= 0)
            return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Splits the span that holds text offset `at` so that a span starts there; the index of
// that span (the end when `at` is the text's size).
std::size_t cutAt(std::vector<Span>& spans, std::uint64_t at) {
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // A cut on an existing boundary splits nothing, so no empty span arises.
        if (start == at)
            return i;
        if (at < start + spans[i].length) {
            // Taken before the span is shortened, since it needs the old length. With spans of 10
            // and 5 bytes and `at` 12, the second becomes 2 bytes, the tail 3, and the result is
            // index 2.
            const Span tail{spans[i].offset + (at - start), spans[i].length - (at - start),
                            spans[i].inBase};
            spans[i].length = at - start;
            spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return i + 1;
        }
        start += spans[i].length;
    }
    return spans.size();
}

// The record at `at` applied to `text`; false when it is cut short, damaged or does not
// follow on from `text`'s state (then `text` is as it was). `next`: where the record after
// it starts.
bool applyRecord(int fd, std::uint64_t at, std::uint64_t fileSize, Replayed& text,
                 std::uint64_t& next) {
    char head[kHeadSize];
    if (fileSize - at < kHeadSize || !readExactly(fd, head, kHeadSize, at))
        return false;
    const std::uint64_t length = get(head, 4);
    const auto crc = static_cast<std::uint32_t>(get(head + 4, 4));
    const std::uint64_t payload = at + kHeadSize;
    // The head was read, so `payload` is at most `fileSize` and the subtraction cannot wrap.
    if (length < kFixedSize || fileSize - payload < length)
        return false;
    // The checksum first: nothing of a damaged record is believed, its count included.
    std::uint32_t sum = 0;
    std::vector<char> chunk(std::min<std::uint64_t>(length, kChunk));
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length - done));
        if (!readExactly(fd, chunk.data(), n, payload + done))
            return false;
        sum = files::crc32(sum, chunk.data(), n);
        done += n;
    }
    if (sum != crc)
        return false;
    char fixed[kFixedSize];
    if (!readExactly(fd, fixed, kFixedSize, payload))
        return false;
    const std::uint64_t from = get(fixed, 8);
    const std::uint64_t to = get(fixed + 8, 8);
    const unsigned char lines = static_cast<unsigned char>(fixed[16]);
    const std::uint64_t count = get(fixed + 17, 4);
    // Bounds `count` before the table is allocated: a payload of 50 bytes has room for (50 - 21) /
    // 24 = 1 entry.
    if (from != text.state || lines > 1 || (length - kFixedSize) / kEntrySize < count)
        return false;
    std::string table(count * kEntrySize, '\0');
    if (!readExactly(fd, table.data(), table.size(), payload + kFixedSize))
        return false;
    std::uint64_t bytesAt = payload + kFixedSize + table.size();
    const std::uint64_t end = payload + length;
    // Work on copies, as a later entry may still be refused.
    std::vector<Span> spans = text.spans;
    std::uint64_t size = text.size;
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* entry = table.data() + i * kEntrySize;
        const std::uint64_t where = get(entry, 8);
        const std::uint64_t removed = get(entry + 8, 8);
        const std::uint64_t inserted = get(entry + 16, 8);
        // `where` is tested first so that `size - where` cannot wrap. With a size of 10 and
        // `where` 8, removing 3 is refused.
        if (where > size || removed > size - where || inserted > end - bytesAt)
            return false;
        const std::size_t first = cutAt(spans, where);
        // This cut lies at or after the first, so `first` stays valid. Replacing 3 bytes at 4 of a
        // 10-byte span by 2 gives spans of 4, 2 and 3.
        const std::size_t last = cutAt(spans, where + removed);
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(first),
                    spans.begin() + static_cast<std::ptrdiff_t>(last));
        if (inserted > 0)
            spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(first), {bytesAt, inserted});
        size = size - removed + inserted;
        bytesAt += inserted;
    }
    // The inserted lengths must use up the payload exactly.
    if (bytesAt != end)
        return false;
    text.spans = std::move(spans);
    text.size = size;
    text.state = to;
    text.hasLines = lines == 1;
    ++text.records;
    next = end;
    return true;
}

} // namespace

std::string encode(const RecoveryRecord& record) {
    std::string payload;
    put(payload, record.from, 8);
    put(payload, record.to, 8);
    put(payload, record.hasLines ? 1 : 0, 1);
    put(payload, record.replacements.size(), 4);
    for (const TextReplacement& r : record.replacements) {
        put(payload, r.at, 8);
        put(payload, r.removed, 8);
        put(payload, r.inserted.size(), 8);
    }
    for (const TextReplacement& r : record.replacements)
        payload += r.inserted;
    // The head comes last because it needs the finished payload. One replacement inserting 2 bytes
    // makes 21 + 24 + 2 = 47, so 55 with the head.
    std::string out;
    out.reserve(kHeadSize + payload.size());
    put(out, payload.size(), 4);
    put(out, files::crc32(0, payload.data(), payload.size()), 4);
    return out + payload;
}

Replayed replay(int fd, Span base, std::uint64_t recordsAt, std::uint64_t state, bool hasLines,
                std::uint64_t fileSize) {
    Replayed text;
    if (base.length > 0)
        text.spans.push_back(base);
    text.size = base.length;
    text.state = state;
    text.hasLines = hasLines;
    std::uint64_t at = recordsAt;
    // `at` moves only when a record is applied, and then past its whole length, so the loop ends.
    while (at < fileSize && applyRecord(fd, at, fileSize, text, at)) {
    }
    return text;
}

} // namespace torvane::recoverylog
