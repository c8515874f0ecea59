#pragma once
// Runtime::Boxed: any value of the system in one small value. Null, bool, char (a UTF-16 code
// unit), the integer widths, float, double, the decimal stand-in, dates, strings, enumeration
// members and shared instances of registered types (records, lists, dictionaries). Strings are
// immutable UTF-8 (WTF-8 where a lone surrogate must survive), stored inline up to 22 bytes and
// shared by reference count beyond; instances are held by shared_ptr, so a boxed list or record is
// the same object its owner sees. A boxed value is three words.
//
// The To... conversions are the system's general conversion table: null gives 0/false/NUL, bools
// give 1 or 0, integers and doubles convert with range checks (doubles round half to even),
// strings parse (white space around allowed), lists and dictionaries do not convert.

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/TypeDecimal.h"

namespace Runtime {

class TypeInfo;
class Boxed;

// The kinds a boxed value can hold. The primitive kinds double as the primitive type codes of the
// type registry.
enum class BoxedKind : std::uint8_t {
    Null,
    Bool,
    Char,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    Decimal,
    Date,
    String,
    Enum,
    Object,
};

using BoxedList = std::vector<Boxed>;
using BoxedDictionary = OrderedDictionary<std::string, Boxed>;

class Boxed {
public:
    Boxed() noexcept { Init(BoxedKind::Null); }
    Boxed(std::nullptr_t) noexcept { Init(BoxedKind::Null); }
    Boxed(bool v) noexcept { Init(BoxedKind::Bool).b = v; }
    Boxed(char16_t v) noexcept { Init(BoxedKind::Char).c = v; }
    Boxed(std::int8_t v) noexcept { Init(BoxedKind::SByte).i = v; }
    Boxed(std::uint8_t v) noexcept { Init(BoxedKind::Byte).u = v; }
    Boxed(std::int16_t v) noexcept { Init(BoxedKind::Int16).i = v; }
    Boxed(std::uint16_t v) noexcept { Init(BoxedKind::UInt16).u = v; }
    Boxed(std::int32_t v) noexcept { Init(BoxedKind::Int32).i = v; }
    Boxed(std::uint32_t v) noexcept { Init(BoxedKind::UInt32).u = v; }
    Boxed(long v) noexcept { Init(BoxedKind::Int64).i = v; }
    Boxed(long long v) noexcept { Init(BoxedKind::Int64).i = v; }
    Boxed(unsigned long v) noexcept { Init(BoxedKind::UInt64).u = v; }
    Boxed(unsigned long long v) noexcept { Init(BoxedKind::UInt64).u = v; }
    Boxed(float v) noexcept { Init(BoxedKind::Single).f = v; }
    Boxed(double v) noexcept { Init(BoxedKind::Double).d = v; }
    Boxed(Decimal v) noexcept { Init(BoxedKind::Decimal).d = v.value; }
    Boxed(DateTime v) noexcept { std::memcpy(Init(BoxedKind::Date).date, &v, sizeof v); }
    Boxed(std::string_view s) { InitString(s); }
    Boxed(const std::string& s) { InitString(s); }
    Boxed(const char* s) { InitString(std::string_view(s)); }
    Boxed(char) = delete; // a C++ char is a byte, not a character: say char16_t or a string

    // A member of the registered enumeration `type` with the numeric value `value`.
    static Boxed Enum(const TypeInfo& type, std::int64_t value) noexcept;
    // A shared instance of a registered type; a null pointer gives a null value. `type` is the
    // instance's own (most derived) registered type.
    static Boxed Object(std::shared_ptr<void> instance, const TypeInfo& type) noexcept;
    // A new, empty list or dictionary of boxed values.
    static Boxed NewList(BoxedList items = {});
    static Boxed NewDictionary(BoxedDictionary items = {});
    static Boxed List(std::shared_ptr<BoxedList> list);
    static Boxed Dictionary(std::shared_ptr<BoxedDictionary> dictionary);

    // Boxes any value the registry knows (defined in TypeRegistry.h): scalars, strings, enums,
    // registered records (a copy; shared_ptr<T> is shared), vectors, dictionaries, Boxed itself.
    template <class T>
    static Boxed From(T&& value);

    Boxed(const Boxed& other) noexcept { CopyFrom(other); }
    Boxed(Boxed&& other) noexcept {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Boxed));
        other.Init(BoxedKind::Null);
    }
    Boxed& operator=(const Boxed& other) noexcept {
        if (this != &other) {
            // Share first: `other` may live inside what this value holds.
            Boxed copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Boxed& operator=(Boxed&& other) noexcept {
        if (this != &other) {
            // Take `other` over before releasing: it may live inside what this value holds.
            Boxed held(std::move(*this));
            std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Boxed));
            other.Init(BoxedKind::Null);
        }
        return *this;
    }
    ~Boxed() {
        if (Owns())
            ReleaseOwned();
    }

    BoxedKind Kind() const noexcept {
        const auto tag = static_cast<std::uint8_t>(head_);
        return (tag & kTyped)
                   ? static_cast<BoxedKind>(static_cast<std::uint8_t>(BoxedKind::Enum) + ((tag >> 1) & 1))
                   : static_cast<BoxedKind>(tag >> 2);
    }
    bool IsNull() const noexcept { return static_cast<std::uint8_t>(head_) == 0; }
    bool IsString() const noexcept { return static_cast<std::uint8_t>(head_) == PlainTag(BoxedKind::String); }
    bool IsObject() const noexcept { return (head_ & kTagBits) == kObjectBits; }
    bool IsIntegral() const noexcept {
        BoxedKind k = Kind();
        return k >= BoxedKind::SByte && k <= BoxedKind::UInt64;
    }
    bool IsNumber() const noexcept {
        BoxedKind k = Kind();
        return k >= BoxedKind::SByte && k <= BoxedKind::Decimal;
    }
    // True for a list, array or set instance (anything the registry files as a sequence), not text.
    bool IsSequence() const noexcept;
    // True for an instance of a dictionary type of any key and value types.
    bool IsDictionary() const noexcept;

    // The registered type of the value (System.Object's stand-in for null).
    const TypeInfo& Type() const noexcept { return (head_ & kTyped) ? *TypePtr() : PrimitiveType(); }

    // Raw payloads; each is only meaningful for its kind.
    bool RawBool() const noexcept { return p_.b; }
    char16_t RawChar() const noexcept { return p_.c; }
    std::int64_t RawInt64() const noexcept { return p_.i; }   // SByte, Int16, Int32, Int64, Enum
    std::uint64_t RawUInt64() const noexcept { return p_.u; } // Byte, UInt16, UInt32, UInt64
    float RawSingle() const noexcept { return p_.f; }
    double RawDouble() const noexcept { return p_.d; } // Double, Decimal
    DateTime RawDate() const noexcept {
        DateTime d;
        std::memcpy(static_cast<void*>(&d), p_.date, sizeof d);
        return d;
    }
    // The text of a string (empty for other kinds).
    std::string_view StringView() const noexcept {
        if (!IsString())
            return {};
        return Slen() == kHeap ? HeapView() : std::string_view(InlineChars(), Slen());
    }
    // The instance of an Object value (null for other kinds).
    const std::shared_ptr<void>& ObjectPtr() const noexcept;
    void* ObjectAddress() const noexcept { return IsObject() ? Obj().get() : nullptr; }

    // Typed views, exact: the payload of a scalar kind, or the instance cast to T when the
    // instance's type is T or derives from it. Null when the value is something else.
    template <class T>
    const T* TryGet() const noexcept; // defined in TypeRegistry.h
    template <class T>
    std::shared_ptr<T> As() const noexcept; // defined in TypeRegistry.h
    BoxedList* AsList() const noexcept;
    BoxedDictionary* AsDictionary() const noexcept;

    // The general conversion table. Failures raise InvalidCastException (a kind that does not
    // convert), OverflowException (out of the target's range) or FormatException (unparsable text).
    bool ToBoolean() const;
    char16_t ToChar() const;
    std::int8_t ToSByte() const;
    std::uint8_t ToByte() const;
    std::int16_t ToInt16() const;
    std::uint16_t ToUInt16() const;
    std::int32_t ToInt32() const;
    std::uint32_t ToUInt32() const;
    std::int64_t ToInt64() const;
    std::uint64_t ToUInt64() const;
    float ToSingle() const;
    double ToDouble() const;
    Decimal ToDecimal() const;
    // The default text form: integers in decimal, doubles in general form with 15 significant
    // digits (1E+15, 1E-05), floats with 7, True/False, a char as itself, enum members by name
    // (comma-joined names for flag combinations, the number when none fits), dates in the
    // invariant general form, null as the empty text, instances by their full type name.
    std::string ToString() const;

    // Value equality for scalars and strings (same kind and value), identity for instances.
    friend bool operator==(const Boxed& a, const Boxed& b) noexcept;
    // A hash consistent with ==.
    std::size_t Hash() const noexcept;

private:
    struct StringRep;
    union Payload {
        bool b;
        char16_t c;
        std::int64_t i;
        std::uint64_t u;
        float f;
        double d;
        alignas(8) unsigned char date[sizeof(DateTime)];
        StringRep* str;
        alignas(std::shared_ptr<void>) unsigned char obj[sizeof(std::shared_ptr<void>)];
    };
    // The first word says what the value is. An enumeration member or an instance keeps its
    // type's address there with the low bits 01 (enumeration) or 11 (instance); any other kind
    // keeps its kind times four in the lowest byte, the inline string length (or kHeap) in the
    // next, and the first bytes of an inline string in the rest, which run on into the payload.
    static constexpr std::uintptr_t kTyped = 1;
    static constexpr std::uintptr_t kTagBits = 3;
    static constexpr std::uintptr_t kObjectBits = 3;
    static constexpr std::uintptr_t kEnumBits = 1;
    static constexpr std::size_t kInlineOffset = 2;
    static constexpr std::size_t kInline = sizeof(std::uintptr_t) + sizeof(Payload) - kInlineOffset;
    static constexpr std::uint8_t kHeap = 0xFF;
    static constexpr std::uint8_t PlainTag(BoxedKind k) noexcept { return static_cast<std::uint8_t>(k) << 2; }

    Payload& Init(BoxedKind k) noexcept {
        head_ = PlainTag(k);
        p_.u = 0;
        return p_;
    }
    std::uint8_t Slen() const noexcept { return static_cast<std::uint8_t>(head_ >> 8); }
    void SetSlen(std::uint8_t n) noexcept {
        head_ = (head_ & ~std::uintptr_t{0xFF00}) | (std::uintptr_t{n} << 8);
    }
    // The inline string's bytes: the object's own bytes from kInlineOffset on.
    const char* InlineChars() const noexcept { return reinterpret_cast<const char*>(this) + kInlineOffset; }
    char* InlineChars() noexcept { return reinterpret_cast<char*>(this) + kInlineOffset; }
    const TypeInfo* TypePtr() const noexcept { return reinterpret_cast<const TypeInfo*>(head_ & ~kTagBits); }
    void SetTyped(const TypeInfo& type, std::uintptr_t bits) noexcept {
        head_ = reinterpret_cast<std::uintptr_t>(&type) | bits;
    }
    void InitString(std::string_view s);
    // Only heap strings and instances own anything; every other kind copies and dies as bytes.
    bool Owns() const noexcept {
        return (head_ & kTagBits) == kObjectBits ||
               (head_ & 0xFFFF) == (PlainTag(BoxedKind::String) | (std::uintptr_t{kHeap} << 8));
    }
    void CopyFrom(const Boxed& other) noexcept {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Boxed));
        if (other.Owns())
            ShareOwned(other);
    }
    void Release() noexcept {
        if (Owns())
            ReleaseOwned();
        Init(BoxedKind::Null);
    }
    void ShareOwned(const Boxed& other) noexcept;
    void ReleaseOwned() noexcept;
    std::string_view HeapView() const noexcept;
    const TypeInfo& PrimitiveType() const noexcept;
    std::shared_ptr<void>& Obj() noexcept {
        return *std::launder(reinterpret_cast<std::shared_ptr<void>*>(p_.obj));
    }
    const std::shared_ptr<void>& Obj() const noexcept {
        return *std::launder(reinterpret_cast<const std::shared_ptr<void>*>(p_.obj));
    }

    std::uintptr_t head_;
    Payload p_;
};

static_assert(sizeof(Boxed) == 24);
// The inline string shares the first word's upper bytes, which are its memory's later bytes only
// on little-endian machines (all the targets).
static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<DateTime> && sizeof(DateTime) <= 16);

} // namespace Runtime

#include "platform/runtime/BoxedFormat.h"
#include "platform/runtime/TypeRegistry.h"
