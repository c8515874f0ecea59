#pragma once
// The memory of the reader's containers. While a read runs on a thread, the element buffers and
// the headers of the lists and dictionaries it builds, and their long member names, are carved
// from blocks of that read; at any other time (a caller growing or copying a container later, on
// any thread) the same allocator takes ordinary heap memory. A piece is released correctly
// wherever its container went: a piece of a large-page block finds its block from its address
// (the block starts at the large page the piece lies in, and a bit per large page tells those
// pages from any other memory); any other piece carries one word in front of it naming its block
// (or none for heap memory). A block is freed with its last piece, so a value kept after its
// document stays valid.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Orbina {

namespace detail {

// What a thread carves from and gives back to, as plain data reached without a call: the block of
// the read running on the thread, and the two blocks pieces were last given back to, each with the
// count of them not yet taken from that block's own count (a document being freed gives back many
// pieces of one or two blocks one after another).
struct JsonThreadState {
    char* next;         // the next piece of the running read's current block
    char* end;          // the end of that block; next == end == null while no block is open
    void* block;        // the open block
    std::size_t handed; // the pieces carved from it
    std::size_t word;   // the bytes in front of each piece of it: kJsonWord, or 0 in a large page
    void* pending[2];
    std::size_t pendingPieces[2];
};
extern constinit thread_local JsonThreadState jsonThread;

constexpr std::size_t kJsonWord = sizeof(void*);
// Larger pieces are heap memory of their own: a block keeps no room a large buffer left behind.
constexpr std::size_t kJsonLargestPiece = 8 * 1024;

// The large-page blocks: each is one large page at an address that is a multiple of its size,
// marked in a bit per large page of the address space while it is mapped.
constexpr unsigned kJsonLargePageShift = 21;
constexpr unsigned kJsonAddressBits = 47;
extern std::uint64_t jsonLargePages[std::size_t(1) << (kJsonAddressBits - kJsonLargePageShift - 6)];

// The large-page block `p` lies in, or null when it lies in none.
[[gnu::always_inline]] inline void* JsonLargePageOf(const void* p) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t page = at >> kJsonLargePageShift;
    if (page >> (kJsonAddressBits - kJsonLargePageShift))
        return nullptr;
    if (!(std::atomic_ref<std::uint64_t>(jsonLargePages[page >> 6]).load(std::memory_order_relaxed) &
          (std::uint64_t{1} << (page & 63))))
        return nullptr;
    return reinterpret_cast<void*>(page << kJsonLargePageShift);
}

// The paths that open blocks, take heap memory or settle counts.
void* JsonAllocateSlow(std::size_t bytes);
void JsonDeallocateSlow(char* at, void* owner) noexcept;

// `bytes` of memory at pointer alignment: carved from the read running on this thread, or from
// the heap.
[[gnu::always_inline]] inline void* JsonAllocate(std::size_t bytes) {
    JsonThreadState& t = jsonThread;
    const std::size_t need = t.word + ((bytes + kJsonWord - 1) & ~(kJsonWord - 1));
    if (bytes <= kJsonLargestPiece && static_cast<std::size_t>(t.end - t.next) >= need) {
        char* at = t.next;
        t.next = at + need;
        ++t.handed;
        if (t.word)
            std::memcpy(at, &t.block, kJsonWord);
        return at + t.word;
    }
    return JsonAllocateSlow(bytes);
}

// Gives back memory from JsonAllocate.
[[gnu::always_inline]] inline void JsonDeallocate(void* p) noexcept {
    if (!p)
        return;
    char* at = static_cast<char*>(p);
    void* owner = JsonLargePageOf(p);
    if (!owner) {
        at -= kJsonWord;
        std::memcpy(&owner, at, kJsonWord);
    }
    JsonThreadState& t = jsonThread;
    if (owner) {
        if (owner == t.pending[0]) {
            ++t.pendingPieces[0];
            return;
        }
        if (owner == t.pending[1]) {
            ++t.pendingPieces[1];
            return;
        }
    }
    JsonDeallocateSlow(at, owner);
}

} // namespace detail

template <class T>
struct OBJsonAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::true_type;

    OBJsonAllocator() noexcept = default;
    template <class U>
    OBJsonAllocator(const OBJsonAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(void*), "pieces are carved at pointer alignment");
        if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(detail::JsonAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { detail::JsonDeallocate(p); }

    template <class U>
    bool operator==(const OBJsonAllocator<U>&) const noexcept {
        return true;
    }
};

// Makes the blocks of one read the place where OBJsonAllocator carves on this thread for as long
// as it lives; a scope that ends gives the thread back the scope that was there before.
class OBJsonReadScope {
public:
    OBJsonReadScope() noexcept;
    ~OBJsonReadScope();
    OBJsonReadScope(const OBJsonReadScope&) = delete;
    OBJsonReadScope& operator=(const OBJsonReadScope&) = delete;

    struct Block;

private:
    friend void* detail::JsonAllocateSlow(std::size_t bytes);
    void NewBlock(std::size_t need);
    static void Retire() noexcept;

    OBJsonReadScope* outer_;
    // The outer scope's open block, given back when this one ends.
    char* outerNext_;
    char* outerEnd_;
    void* outerBlock_;
    std::size_t outerHanded_;
    std::size_t outerWord_;
    std::size_t size_ = 0;
    std::size_t taken_ = 0; // bytes of all the blocks of the read
};

} // namespace Orbina
