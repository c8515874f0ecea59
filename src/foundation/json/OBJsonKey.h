#pragma once
// The name of a dictionary member of the wrapped form: sixteen bytes, half a standard string. A
// name of up to 15 bytes is kept in the key itself; a longer one in a piece of OBJsonAllocator
// memory (carved from the read while one runs, so a document's long names cost no heap calls).
// The bytes are always followed by a zero byte, so the key also reads as a C string.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/json/OBJsonArena.h"
#include "foundation/json/OBJsonCopy.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

class OBJsonKey {
public:
    OBJsonKey() noexcept { SetEmpty(); }
    [[gnu::always_inline]] OBJsonKey(std::string_view text) { Assign(text); }
    OBJsonKey(const std::string& text) { Assign(text); }
    OBJsonKey(const char* text) { Assign(std::string_view(text)); }
    OBJsonKey(const OBJsonKey& other) {
        if (other.IsLong())
            Assign(other.view());
        else
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
    OBJsonKey(OBJsonKey&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetEmpty();
    }
    OBJsonKey& operator=(const OBJsonKey& other) {
        if (this != &other) {
            OBJsonKey copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OBJsonKey& operator=(OBJsonKey&& other) noexcept {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.SetEmpty();
        }
        return *this;
    }
    ~OBJsonKey() { Free(); }

    const char* data() const noexcept { return IsLong() ? LongChars() : bytes_; }
    const char* c_str() const noexcept { return data(); }
    std::size_t size() const noexcept { return IsLong() ? LongSize() : kInline - Tail(); }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }

    friend bool operator==(const OBJsonKey& a, const OBJsonKey& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const OBJsonKey& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const OBJsonKey& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const OBJsonKey& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const OBJsonKey& a, const OBJsonKey& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const OBJsonKey& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::string operator+(const std::string& a, const OBJsonKey& b) {
        return a + std::string(b.view());
    }
    friend std::string operator+(const OBJsonKey& a, const std::string& b) {
        return std::string(a.view()) + b;
    }
    friend std::ostream& operator<<(std::ostream& out, const OBJsonKey& key) { return out << key.view(); }

private:
    // Bytes 0-14 hold a short name, zero-filled after it; byte 15 holds 15 minus its length, which
    // is the terminating zero of a name of 15 bytes. A long name keeps its pointer in bytes 0-7,
    // its length in bytes 8-11 and kLong in byte 15.
    static constexpr std::size_t kInline = 15;
    static constexpr unsigned char kLong = 0x80;

    unsigned char Tail() const noexcept { return static_cast<unsigned char>(bytes_[kInline]); }
    bool IsLong() const noexcept { return Tail() == kLong; }
    const char* LongChars() const noexcept {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    std::size_t LongSize() const noexcept {
        std::uint32_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    void SetEmpty() noexcept {
        std::memset(bytes_, 0, sizeof bytes_);
        bytes_[kInline] = static_cast<char>(kInline);
    }
    [[gnu::always_inline]] void Assign(std::string_view text) {
        const std::size_t n = text.size();
        if (n > kInline)
            return AssignLong(text);
        // A short name over zeros, then the last byte: 15 minus the length.
        std::memset(bytes_, 0, sizeof bytes_);
        detail::CopyShort(bytes_, text.data(), n);
        bytes_[kInline] = static_cast<char>(kInline - n);
    }
    void AssignLong(std::string_view text);
    void Free() noexcept {
        if (IsLong())
            detail::JsonDeallocate(const_cast<char*>(LongChars()));
    }

    alignas(8) char bytes_[16];
};

static_assert(sizeof(OBJsonKey) == 16);

} // namespace Orbina

// Keys are filed, boxed and unboxed as strings: a dictionary of them is a dictionary of strings.
template <>
struct Runtime::RegistryTypeOf<Orbina::OBJsonKey> {
    using type = std::string;
};
template <>
struct Runtime::BoxTraits<Orbina::OBJsonKey> {
    static Boxed Box(const Orbina::OBJsonKey& key) { return Boxed(key.view()); }
    static Orbina::OBJsonKey Unbox(const Boxed& b) { return Orbina::OBJsonKey(UnboxString(b)); }
};

template <>
struct std::hash<Orbina::OBJsonKey> {
    std::size_t operator()(const Orbina::OBJsonKey& key) const noexcept {
        return std::hash<std::string_view>{}(key.view());
    }
};
