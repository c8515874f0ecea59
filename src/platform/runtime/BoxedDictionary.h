#pragma once
// A dictionary that enumerates in insertion order, as the system's dictionaries do: a key that is
// set again keeps its first place. Small dictionaries are searched linearly; from a few entries on,
// an open-addressed index of entry positions makes lookups hash lookups. The entries and the
// index take their memory from Alloc.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/runtime/Exceptions.h"

namespace Runtime {

template <class K, class V, class Alloc = std::allocator<std::pair<K, V>>>
class OrderedDictionary {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using allocator_type = Alloc;
    using iterator = typename std::vector<value_type, Alloc>::iterator;
    using const_iterator = typename std::vector<value_type, Alloc>::const_iterator;

    OrderedDictionary() = default;
    OrderedDictionary(std::initializer_list<value_type> items) {
        for (auto& item : items)
            Set(item.first, item.second);
    }
    // A copy builds its own index when it first needs one.
    OrderedDictionary(const OrderedDictionary& other) : entries_(other.entries_) {}
    OrderedDictionary(OrderedDictionary&& other) noexcept
        : entries_(std::move(other.entries_)), slots_(std::exchange(other.slots_, nullptr)) {}
    OrderedDictionary& operator=(const OrderedDictionary& other) {
        if (this != &other) {
            entries_ = other.entries_;
            DropIndex();
        }
        return *this;
    }
    OrderedDictionary& operator=(OrderedDictionary&& other) noexcept {
        if (this != &other) {
            DropIndex();
            entries_ = std::move(other.entries_);
            slots_ = std::exchange(other.slots_, nullptr);
        }
        return *this;
    }
    ~OrderedDictionary() { DropIndex(); }

    std::size_t Count() const { return entries_.size(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void Reserve(std::size_t n) { entries_.reserve(n); }

    // Entries in insertion order. Values may be changed through the iterators; keys must not be.
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const value_type& EntryAt(std::size_t i) const { return entries_[i]; }
    value_type& EntryAt(std::size_t i) { return entries_[i]; }

    template <class Q>
    V* Find(const Q& key) {
        std::size_t i = IndexOf(key);
        return i == npos ? nullptr : &entries_[i].second;
    }
    template <class Q>
    const V* Find(const Q& key) const {
        std::size_t i = IndexOf(key);
        return i == npos ? nullptr : &entries_[i].second;
    }
    template <class Q>
    bool ContainsKey(const Q& key) const {
        return IndexOf(key) != npos;
    }
    template <class Q>
    bool TryGetValue(const Q& key, V& out) const {
        if (const V* v = Find(key)) {
            out = *v;
            return true;
        }
        return false;
    }
    // The value of a key that must be there (KeyNotFoundException otherwise).
    template <class Q>
    const V& At(const Q& key) const {
        if (const V* v = Find(key))
            return *v;
        throw KeyNotFoundException("Key not found.");
    }

    // Sets the value; a new key goes to the end, an existing key keeps its place.
    template <class Q, class W>
    V& Set(Q&& key, W&& value) {
        std::size_t i = IndexOf(key);
        if (i != npos) {
            entries_[i].second = std::forward<W>(value);
            return entries_[i].second;
        }
        return Append(K(std::forward<Q>(key)), V(std::forward<W>(value)));
    }
    // Adds a new key; a key that is already there is an ArgumentException.
    template <class Q, class W>
    V& Add(Q&& key, W&& value) {
        if (IndexOf(key) != npos)
            throw ArgumentException("Duplicate key.");
        return Append(K(std::forward<Q>(key)), V(std::forward<W>(value)));
    }
    // Appends an entry whose key the caller knows is not there yet (builders that have checked
    // their keys themselves); a key already present would break lookups.
    void AppendNew(K&& key, V&& value) { Append(std::move(key), std::move(value)); }
    // Builds an entry in place from the key and the value's constructor arguments, for builders
    // that know the key is not there yet (as AppendNew).
    template <class Q, class... A>
    V& EmplaceNew(Q&& key, A&&... value) {
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<Q>(key)),
                              std::forward_as_tuple(std::forward<A>(value)...));
        Appended();
        return entries_.back().second;
    }
    // The position of the key, or Count() when missing.
    template <class Q>
    std::size_t PositionOf(const Q& key) const {
        std::size_t i = IndexOf(key);
        return i == npos ? entries_.size() : i;
    }
    std::size_t Capacity() const { return entries_.capacity(); }
    void ShrinkToFit() { entries_.shrink_to_fit(); }
    // The position of the key, or Count() when missing; a plain scan for builders of small
    // dictionaries that have no use for the index.
    template <class Q>
    std::size_t ScanFor(const Q& key) const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (KeyEquals(entries_[i].first, key))
                return i;
        return entries_.size();
    }

    // The value of the key, added with V's default value when missing.
    template <class Q>
    V& operator[](Q&& key) {
        std::size_t i = IndexOf(key);
        if (i != npos)
            return entries_[i].second;
        return Append(K(std::forward<Q>(key)), V());
    }
    template <class Q>
    bool Remove(const Q& key) {
        std::size_t i = IndexOf(key);
        if (i == npos)
            return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        DropIndex();
        return true;
    }
    void Clear() {
        entries_.clear();
        DropIndex();
    }

    friend bool operator==(const OrderedDictionary& a, const OrderedDictionary& b) {
        return a.entries_ == b.entries_;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kLinearLimit = 8;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    // Keys that read as text (strings and other string-like keys) are found by any text.
    static constexpr bool kTextKeys = std::is_convertible_v<const K&, std::string_view>;

    template <class Q>
    static std::size_t HashOf(const Q& key) {
        if constexpr (std::is_convertible_v<const Q&, std::string_view> && kTextKeys)
            return std::hash<std::string_view>{}(std::string_view(key));
        else
            return std::hash<K>{}(key);
    }
    template <class Q>
    static bool KeyEquals(const K& a, const Q& b) {
        if constexpr (std::is_convertible_v<const Q&, std::string_view> && kTextKeys)
            return std::string_view(a) == std::string_view(b);
        else
            return a == b;
    }

    template <class Q>
    std::size_t IndexOf(const Q& key) const {
        std::size_t n = entries_.size();
        if (n <= kLinearLimit) {
            for (std::size_t i = 0; i < n; ++i)
                if (KeyEquals(entries_[i].first, key))
                    return i;
            return npos;
        }
        if (!slots_)
            Rebuild();
        std::size_t mask = SlotCount() - 1;
        for (std::size_t s = HashOf(key) & mask;; s = (s + 1) & mask) {
            std::uint32_t at = slots_[s];
            if (at == kEmpty)
                return npos;
            if (KeyEquals(entries_[at].first, key))
                return at;
        }
    }

    V& Append(K&& key, V&& value) {
        entries_.emplace_back(std::move(key), std::move(value));
        Appended();
        return entries_.back().second;
    }
    // Keeps the index (when there is one) up to date with the entry just appended.
    void Appended() {
        std::size_t n = entries_.size();
        if (slots_) {
            if (n * 2 > SlotCount())
                DropIndex(); // rebuilt, larger, on the next lookup
            else
                Insert(static_cast<std::uint32_t>(n - 1));
        }
    }
    void Insert(std::uint32_t at) const {
        std::size_t mask = SlotCount() - 1;
        std::size_t s = HashOf(entries_[at].first) & mask;
        while (slots_[s] != kEmpty)
            s = (s + 1) & mask;
        slots_[s] = at;
    }
    void Rebuild() const {
        std::size_t cap = 16;
        while (cap < entries_.size() * 2 + 2)
            cap *= 2;
        SlotAlloc alloc(entries_.get_allocator());
        std::uint32_t* mem = std::allocator_traits<SlotAlloc>::allocate(alloc, cap + 1);
        mem[0] = static_cast<std::uint32_t>(cap);
        std::fill(mem + 1, mem + 1 + cap, kEmpty);
        slots_ = mem + 1;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            Insert(static_cast<std::uint32_t>(i));
    }

    using SlotAlloc = typename std::allocator_traits<Alloc>::template rebind_alloc<std::uint32_t>;
    // The index's slot count, kept in the word before its slots.
    std::size_t SlotCount() const { return slots_[-1]; }
    void DropIndex() const noexcept {
        if (!slots_)
            return;
        SlotAlloc alloc(entries_.get_allocator());
        std::allocator_traits<SlotAlloc>::deallocate(alloc, slots_ - 1, SlotCount() + 1);
        slots_ = nullptr;
    }

    std::vector<value_type, Alloc> entries_;
    // The open-addressed index (null until a lookup of a larger dictionary needs it): one pointer,
    // so that the many small dictionaries of a document stay small.
    mutable std::uint32_t* slots_ = nullptr;
};

} // namespace Runtime
