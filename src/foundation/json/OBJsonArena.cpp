#include "foundation/json/OBJsonArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Orbina {

// `live` counts the pieces not yet given back, plus kOpen while the read still carves from the
// block, so the count cannot reach zero before the block is retired.
struct OBJsonReadScope::Block {
    std::atomic<std::size_t> live;
    std::size_t bytes;
    bool mapped;
};

namespace detail {
// While no block is open, a piece would take a word: every request, even of no bytes, then goes
// the slow way.
constinit thread_local JsonThreadState jsonThread{nullptr, nullptr, nullptr, 0, kJsonWord, {}, {}};
// Plain words in zeroed static memory (only the pages of the bits ever set take memory), read and
// changed as atomics.
std::uint64_t jsonLargePages[std::size_t(1) << (kJsonAddressBits - kJsonLargePageShift - 6)] = {};
} // namespace detail

namespace {

using detail::jsonThread;
using detail::kJsonWord;
using Block = OBJsonReadScope::Block;

constexpr std::size_t kOpen = std::size_t(1) << 40;
// Blocks start small and grow with the document, so a value kept from a small document holds
// little memory beyond its own.
constexpr std::size_t kFirst = 1024;
constexpr std::size_t kLargest = 64 * 1024;
constexpr std::size_t kHead = (sizeof(Block) + kJsonWord - 1) & ~(kJsonWord - 1);

thread_local OBJsonReadScope* current = nullptr;

// What a thread keeps for its next reads, as plain data, so that a piece given back while the
// thread ends (after the drain below ran) still finds it in a defined state: freeing a document
// and reading the next one then faults in no fresh pages, makes the C library neither trim its
// heap nor grow it again, and makes the system zero no fresh large pages.
// - Standard blocks freed on the thread, up to kCached of them (1 MB).
// - Large-page mappings freed on the thread: the first kCachedMaps of them (4 MB) as they are, up
//   to kSoftMaps more (128 MB) given back to the system lazily (MADV_FREE): their pages stay with
//   the process, and a later read writes them without a fault or zeroing, only until the system
//   needs the memory, when it takes them and a later read faults fresh pages in as without them.
//   A large document's next read then finds all its blocks instead of zeroing a fresh large page
//   per 2 MB, while an idle thread holds no memory the system cannot take back at once.
// The counts of the pieces given back to the two blocks of jsonThread.pending are taken from
// those blocks in one step when a piece of a third block comes back (for the one longer unused), a
// read starts or ends, or the thread ends. A block may live that much longer; it is never freed
// early. (Two, because the first document read at a depth grows its containers after their
// contents, so its pieces come back to two blocks in turn.)
constexpr unsigned kCached = 16;
constexpr unsigned kCachedMaps = 2;
constexpr unsigned kSoftMaps = 64;
struct Cache {
    Block* blocks[kCached];
    unsigned count;
    Block* maps[kCachedMaps + kSoftMaps];
    unsigned mapCount;
    bool closed;
};
thread_local Cache cache;
void FlushPending() noexcept;
void Unmap(Block* b) noexcept;
struct CacheDrain {
    ~CacheDrain() {
        FlushPending();
        while (cache.count)
            std::free(cache.blocks[--cache.count]);
        while (cache.mapCount)
            Unmap(cache.maps[--cache.mapCount]);
        cache.closed = true;
    }
};
thread_local CacheDrain drain;

// A document this large takes its further blocks from mappings of whole large pages where the
// system has them: one fault per large page instead of one per small page.
constexpr std::size_t kMappedAfter = 2 * 1024 * 1024;
constexpr std::size_t kMapped = 2 * 1024 * 1024;

static_assert(kMapped == std::size_t(1) << detail::kJsonLargePageShift);

// The bit of the large page at `at`, set while a block is mapped there (before its first piece
// is carved, cleared after its last one came back), so relaxed reads see it.
void MarkLargePage(std::uintptr_t at, bool mapped) noexcept {
    const std::uintptr_t page = at >> detail::kJsonLargePageShift;
    const std::uint64_t bit = std::uint64_t{1} << (page & 63);
    std::atomic_ref<std::uint64_t> word(detail::jsonLargePages[page >> 6]);
    if (mapped)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
}

void* MapBlock() noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Twice the size, so that a part aligned to the large page can be kept.
    void* m = mmap(nullptr, 2 * kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(m);
    std::uintptr_t aligned = (base + kMapped - 1) & ~(kMapped - 1);
    if (aligned > base)
        munmap(m, aligned - base);
    if (std::uintptr_t tail = base + 2 * kMapped - (aligned + kMapped))
        munmap(reinterpret_cast<void*>(aligned + kMapped), tail);
    if ((aligned + kMapped - 1) >> detail::kJsonAddressBits) {
        // Beyond the addresses the bits cover (never so on today's systems).
        munmap(reinterpret_cast<void*>(aligned), kMapped);
        return nullptr;
    }
    madvise(reinterpret_cast<void*>(aligned), kMapped, MADV_HUGEPAGE);
    MarkLargePage(aligned, true);
    return reinterpret_cast<void*>(aligned);
#else
    return nullptr;
#endif
}

void Unmap(Block* b) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    MarkLargePage(reinterpret_cast<std::uintptr_t>(b), false);
    munmap(b, kMapped);
#else
    (void)b;
#endif
}

// Gives the pages of a kept mapping back to the system lazily, the whole large page at once (a
// part of it would split it); false where the system cannot. The header may read as zeros after
// this, so a kept mapping is unmapped by its known size.
bool GiveBackLazily(Block* b) noexcept {
#if defined(__linux__) && defined(MADV_FREE)
    return madvise(b, kMapped, MADV_FREE) == 0;
#else
    (void)b;
    return false;
#endif
}

void FreeBlock(Block* b) noexcept {
    if (b->mapped) {
        if (!cache.closed && cache.mapCount < kCachedMaps + kSoftMaps &&
            (cache.mapCount < kCachedMaps || GiveBackLazily(b))) {
            (void)&drain; // unmaps the kept mappings when the thread ends
            cache.maps[cache.mapCount++] = b;
            return;
        }
        Unmap(b);
        return;
    }
    if (b->bytes == kLargest && !cache.closed && cache.count < kCached) {
        (void)&drain; // drains the list when the thread ends
        cache.blocks[cache.count++] = b;
        return;
    }
    std::free(b);
}

void Release(Block* b, std::size_t pieces) noexcept {
    if (b->live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces)
        FreeBlock(b);
}

void FlushPending() noexcept {
    detail::JsonThreadState& t = jsonThread;
    for (int i = 0; i < 2; ++i) {
        if (void* b = t.pending[i]) {
            t.pending[i] = nullptr;
            Release(static_cast<Block*>(b), t.pendingPieces[i]);
        }
    }
}

// A piece of `b` given back, `b` being neither of jsonThread.pending.
void FreeOne(Block* b) noexcept {
    if (cache.closed) {
        Release(b, 1);
        return;
    }
    (void)&drain; // flushes when the thread ends
    detail::JsonThreadState& t = jsonThread;
    if (void* old = t.pending[1])
        Release(static_cast<Block*>(old), t.pendingPieces[1]);
    t.pending[1] = t.pending[0];
    t.pendingPieces[1] = t.pendingPieces[0];
    t.pending[0] = b;
    t.pendingPieces[0] = 1;
}

} // namespace

OBJsonReadScope::OBJsonReadScope() noexcept
    : outer_(current), outerNext_(jsonThread.next), outerEnd_(jsonThread.end), outerBlock_(jsonThread.block),
      outerHanded_(jsonThread.handed), outerWord_(jsonThread.word) {
    FlushPending(); // the last document's blocks, for this read to reuse
    detail::JsonThreadState& t = jsonThread;
    t.next = t.end = nullptr;
    t.block = nullptr;
    t.handed = 0;
    t.word = kJsonWord;
    current = this;
}

OBJsonReadScope::~OBJsonReadScope() {
    Retire();
    FlushPending();
    detail::JsonThreadState& t = jsonThread;
    t.next = outerNext_;
    t.end = outerEnd_;
    t.block = outerBlock_;
    t.handed = outerHanded_;
    t.word = outerWord_;
    current = outer_;
}

void OBJsonReadScope::NewBlock(std::size_t need) {
    Retire();
    size_ = size_ ? std::min(size_ * 2, kLargest) : kFirst;
    std::size_t bytes = std::max(size_, kHead + need);
    void* mem = nullptr;
    bool mapped = false;
    if (taken_ >= kMappedAfter && cache.mapCount) {
        mem = cache.maps[--cache.mapCount];
        bytes = kMapped;
        mapped = true;
    } else if (taken_ >= kMappedAfter && (mem = MapBlock())) {
        bytes = kMapped;
        mapped = true;
    } else if (bytes == kLargest && cache.count) {
        mem = cache.blocks[--cache.count];
    } else if (!(mem = std::malloc(bytes))) {
        throw std::bad_alloc();
    }
    taken_ += bytes;
    char* base = static_cast<char*>(mem);
    detail::JsonThreadState& t = jsonThread;
    t.block = new (mem) Block{{kOpen}, bytes, mapped};
    t.next = base + kHead;
    t.end = base + bytes;
    t.handed = 0;
    // A piece of a large page finds its block from its address: no word in front of it.
    t.word = mapped ? 0 : kJsonWord;
}

void OBJsonReadScope::Retire() noexcept {
    detail::JsonThreadState& t = jsonThread;
    if (!t.block)
        return;
    Release(static_cast<Block*>(t.block), kOpen - t.handed);
    t.block = nullptr;
    t.next = t.end = nullptr;
    t.handed = 0;
    t.word = kJsonWord;
}

namespace detail {

void* JsonAllocateSlow(std::size_t bytes) {
    std::size_t need = kJsonWord + ((bytes + kJsonWord - 1) & ~(kJsonWord - 1));
    if (OBJsonReadScope* scope = current; scope && bytes <= kJsonLargestPiece) {
        scope->NewBlock(need);
        return JsonAllocate(bytes);
    }
    char* at = static_cast<char*>(::operator new(need));
    std::memset(at, 0, kJsonWord); // no block: heap memory
    return at + kJsonWord;
}

void JsonDeallocateSlow(char* at, void* owner) noexcept {
    if (owner)
        FreeOne(static_cast<Block*>(owner));
    else
        ::operator delete(at);
}

} // namespace detail

} // namespace Orbina
