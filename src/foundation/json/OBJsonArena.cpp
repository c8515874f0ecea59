#include "foundation/json/OBJsonArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Orbina {

// `live` counts the pieces not yet given back, plus kOpen while the read still carves from the
// block, so the count cannot reach zero before the block is retired. The other fields belong to
// the read.
struct OBJsonReadScope::Block {
    std::atomic<std::size_t> live;
    char* next;
    char* end;
    std::size_t handed;
    std::size_t bytes;
    bool mapped;
};

namespace {

constexpr std::size_t kWord = sizeof(void*);
constexpr std::size_t kOpen = std::size_t(1) << 40;
// Blocks start small and grow with the document, so a value kept from a small document holds
// little memory beyond its own.
constexpr std::size_t kFirst = 1024;
constexpr std::size_t kLargest = 64 * 1024;
// Larger pieces are heap memory of their own: a block keeps no room a large buffer left behind.
constexpr std::size_t kLargestPiece = 8 * 1024;
constexpr std::size_t kHead = (sizeof(OBJsonReadScope::Block) + kWord - 1) & ~(kWord - 1);

thread_local OBJsonReadScope* current = nullptr;

// What a thread keeps between the pieces it gives back, as plain data, so that a piece given back
// while the thread ends (after the drain below ran) still finds it in a defined state.
// - Standard blocks freed on the thread are kept for its next reads, up to kCached of them:
//   freeing a document and reading the next one then faults in no fresh pages and makes the C
//   library neither trim its heap nor grow it again.
// - The pieces given back to one block one after another (a document being freed) are counted
//   here and taken from the block's shared count in one step when a piece of another block comes
//   back, a read starts or ends, or the thread ends. The block lives that much longer; it is never
//   freed early.
constexpr unsigned kCached = 16;
struct Cache {
    OBJsonReadScope::Block* blocks[kCached];
    unsigned count;
    bool closed;
    OBJsonReadScope::Block* pending;
    std::size_t pendingPieces;
};
thread_local Cache cache;
void FlushPending() noexcept;
struct CacheDrain {
    ~CacheDrain() {
        FlushPending();
        while (cache.count)
            std::free(cache.blocks[--cache.count]);
        cache.closed = true;
    }
};
thread_local CacheDrain drain;

// A document this large takes its further blocks from mappings of whole large pages where the
// system has them: one fault per large page instead of one per small page.
constexpr std::size_t kMappedAfter = 2 * 1024 * 1024;
constexpr std::size_t kMapped = 2 * 1024 * 1024;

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
    madvise(reinterpret_cast<void*>(aligned), kMapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
#else
    return nullptr;
#endif
}

void FreeBlock(OBJsonReadScope::Block* b) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (b->mapped) {
        munmap(b, b->bytes);
        return;
    }
#endif
    if (b->bytes == kLargest && !cache.closed && cache.count < kCached) {
        (void)&drain; // drains the list when the thread ends
        cache.blocks[cache.count++] = b;
        return;
    }
    std::free(b);
}

void Release(OBJsonReadScope::Block* b, std::size_t pieces) noexcept {
    if (b->live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces)
        FreeBlock(b);
}

void FlushPending() noexcept {
    if (OBJsonReadScope::Block* b = cache.pending) {
        cache.pending = nullptr;
        Release(b, cache.pendingPieces);
    }
}

void FreeOne(OBJsonReadScope::Block* b) noexcept {
    Cache& c = cache;
    if (c.pending == b) {
        ++c.pendingPieces;
        return;
    }
    if (c.closed) {
        Release(b, 1);
        return;
    }
    FlushPending();
    (void)&drain; // flushes when the thread ends
    c.pending = b;
    c.pendingPieces = 1;
}

} // namespace

OBJsonReadScope::OBJsonReadScope() noexcept : outer_(current) {
    FlushPending(); // the last document's blocks, for this read to reuse
    current = this;
}

OBJsonReadScope::~OBJsonReadScope() {
    Retire();
    FlushPending();
    current = outer_;
}

void OBJsonReadScope::NewBlock(std::size_t need) {
    Retire();
    size_ = size_ ? std::min(size_ * 2, kLargest) : kFirst;
    std::size_t bytes = std::max(size_, kHead + need);
    void* mem = nullptr;
    bool mapped = false;
    if (taken_ >= kMappedAfter && (mem = MapBlock())) {
        bytes = kMapped;
        mapped = true;
    } else if (bytes == kLargest && cache.count) {
        mem = cache.blocks[--cache.count];
    } else if (!(mem = std::malloc(bytes))) {
        throw std::bad_alloc();
    }
    taken_ += bytes;
    char* base = static_cast<char*>(mem);
    block_ = new (mem) Block{{kOpen}, base + kHead, base + bytes, 0, bytes, mapped};
}

void OBJsonReadScope::Retire() noexcept {
    if (!block_)
        return;
    Release(block_, kOpen - block_->handed);
    block_ = nullptr;
}

namespace detail {

void* JsonAllocate(std::size_t bytes) {
    std::size_t need = kWord + ((bytes + kWord - 1) & ~(kWord - 1));
    OBJsonReadScope* scope = current;
    char* at;
    OBJsonReadScope::Block* owner = nullptr;
    if (scope && bytes <= kLargestPiece) {
        OBJsonReadScope::Block* b = scope->block_;
        if (!b || static_cast<std::size_t>(b->end - b->next) < need) {
            scope->NewBlock(need);
            b = scope->block_;
        }
        at = b->next;
        b->next += need;
        ++b->handed;
        owner = b;
    } else {
        at = static_cast<char*>(::operator new(need));
    }
    std::memcpy(at, &owner, kWord);
    return at + kWord;
}

void JsonDeallocate(void* p) noexcept {
    if (!p)
        return;
    char* at = static_cast<char*>(p) - kWord;
    OBJsonReadScope::Block* owner;
    std::memcpy(&owner, at, kWord);
    if (owner)
        FreeOne(owner);
    else
        ::operator delete(at);
}

} // namespace detail

} // namespace Orbina
