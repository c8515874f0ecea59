#pragma once
// The memory of the reader's containers. While a read runs on a thread, the element buffers and
// the headers of the lists and dictionaries it builds are carved from blocks of that read; at any
// other time (a caller growing or copying a container later, on any thread) the same allocator
// takes ordinary heap memory. Each piece carries one word in front of it naming its block (or
// none for heap memory), so a piece is released correctly wherever its container went; a block is
// freed with its last piece, so a value kept after its document stays valid.

#include <cstddef>
#include <new>
#include <type_traits>

namespace Orbina {

namespace detail {
// `bytes` of memory at pointer alignment: carved from the read running on this thread, or from
// the heap.
void* JsonAllocate(std::size_t bytes);
// Gives back memory from JsonAllocate.
void JsonDeallocate(void* p) noexcept;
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
    friend void* detail::JsonAllocate(std::size_t bytes);
    void NewBlock(std::size_t need);
    void Retire() noexcept;

    OBJsonReadScope* outer_;
    Block* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t taken_ = 0; // bytes of all the blocks of the read
};

} // namespace Orbina
