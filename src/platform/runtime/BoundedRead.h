#pragma once
// Reading data whose size is declared by the data itself (archive entries, downloaded assets,
// decoded images) without trusting that size: buffers grow with the bytes actually read, and one
// process-wide limit caps what a single entry may take, so a few hostile header bytes cannot make
// the process ask for gigabytes.
//
//   std::string bytes;
//   if (!Runtime::ReadToEndBounded([&](void* p, std::size_t n) { return Fill(p, n); }, limit, bytes))
//       throw ...;  // the data goes on past `limit`

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Runtime {

class ReadLimits {
public:
    static constexpr std::int64_t kDefaultMaxEntryBytes = std::int64_t{512} << 20;

    // The most bytes one archive entry, asset file or decoded image may take in memory.
    static std::int64_t MaxEntryBytes();
    // ArgumentOutOfRangeException for a limit below 1.
    static void SetMaxEntryBytes(std::int64_t bytes);

    // "The <what> holds more than <limit> bytes, the limit for one entry", for refusals.
    static std::string TooLargeMessage(const std::string& what, std::int64_t limit);
};

// Reads from `read(void* buffer, std::size_t count)`, which answers the bytes it gave and 0 at the
// end, into `out` (a std::string or byte vector, replaced). The buffer starts small and at most
// doubles with what has really been read. Answers false, with `out` holding limit + 1 bytes, when
// the data goes on past `limit`; read errors pass from `read` to the caller.
//
// `declared` is the size the data claims, when it claims one: a small claim sizes the first buffer
// exactly (one allocation for the many small entries of a bundle), a large one is not trusted
// beyond the usual first chunk.
template <class Bytes, class Read>
bool ReadToEndBounded(Read&& read, std::int64_t limit, Bytes& out, std::int64_t declared = -1) {
    constexpr std::size_t kFirstChunk = 64 * 1024;
    const std::size_t cap = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1;
    // One byte past the claim, so the end is seen without growing the buffer.
    const std::size_t first = declared >= 0 && static_cast<std::uint64_t>(declared) < kFirstChunk
                                  ? static_cast<std::size_t>(declared) + 1
                                  : kFirstChunk;
    out.clear();
    std::size_t used = 0;
    while (used < cap) {
        if (used == out.size()) {
            out.resize(std::min(cap, used == 0 ? first : std::max(kFirstChunk, used * 2)));
        }
        const std::size_t n = read(static_cast<void*>(out.data() + used), out.size() - used);
        if (n == 0) {
            break;
        }
        used += n;
    }
    out.resize(used);
    return used < cap;
}

} // namespace Runtime
