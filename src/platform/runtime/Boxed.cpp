/*
 * Implements the storage, conversions, text, equality and hashing of a boxed value, with the kind
 * deciding which part of the storage is live. Long texts sit in a reference-counted block and
 * objects in a shared_ptr built inside the box, so copies share both. The numeric conversions
 * funnel into ToIntegral and ToFloating, which hand text to ParseInteger and ParseDouble. A kind
 * without a conversion raises InvalidCastException, malformed text FormatException, and an integer
 * result that does not fit OverflowException.
 */
#include "platform/runtime/Boxed.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/runtime/BoxedNumberText.h"
#include "platform/runtime/Text.h"

namespace Runtime {

// An enumeration's or instance's type address leaves the two low bits free for the tag.
static_assert(alignof(TypeInfo) >= 4);

// Header and characters share one allocation: data is the start of a run that goes on past the
// struct's end. refs counts the boxes holding the block, and size leaves out the closing NUL.
struct Boxed::StringRep {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    char data[1];
};

// Texts up to kInline bytes are copied into the box itself, with their length in the length byte.
// Longer ones go to a fresh block that starts with one reference, held by this box.
void Boxed::InitString(std::string_view s) {
    Init(BoxedKind::String);
    if (s.size() <= kInline) {
        SetSlen(static_cast<std::uint8_t>(s.size()));
        if (!s.empty())
            std::memcpy(InlineChars(), s.data(), s.size());
        return;
    }
    // The block records its size in 32 bits, so a longer text would be cut to a wrong length.
    if (s.size() > std::numeric_limits<std::uint32_t>::max())
        throw ArgumentOutOfRangeException("s", "The text is too long for a boxed string.");
    // Measured from the offset of data, not from sizeof, since the struct's own size already
    // includes one character and tail padding. The extra byte is for the NUL.
    void* mem = std::malloc(offsetof(StringRep, data) + s.size() + 1);
    if (!mem)
        throw std::bad_alloc();
    auto* rep = static_cast<StringRep*>(mem);
    // malloc gives raw memory, so the atomic has to be constructed before it can be counted on.
    new (&rep->refs) std::atomic<std::uint32_t>(1);
    rep->size = static_cast<std::uint32_t>(s.size());
    std::memcpy(rep->data, s.data(), s.size());
    rep->data[s.size()] = '\0';
    p_.str = rep;
    // The marker stands where an inline length would, telling readers that the characters are in
    // p_.str.
    SetSlen(kHeap);
}

// Takes a further reference to what other owns. For a text the count is raised through this box's
// own pointer, so the kind and p_.str must already be copied from other, and the text must be a
// heap one. For an object the shared_ptr is constructed over raw storage, which must not hold a
// live one.
void Boxed::ShareOwned(const Boxed& other) noexcept {
    if (Kind() == BoxedKind::String)
        p_.str->refs.fetch_add(1, std::memory_order_relaxed);
    else
        new (p_.obj) std::shared_ptr<void>(other.Obj());
}

// Gives up this box's reference but leaves the kind and the pointer bits as they were, so the
// caller must overwrite them or end the box. Calling it twice would drop a reference held by
// another box.
void Boxed::ReleaseOwned() noexcept {
    if (Kind() == BoxedKind::String) {
        // The count before the subtraction is returned, so 1 means this was the last holder.
        // Acquire-release ordering makes the other holders' use of the block finish before it is
        // freed.
        if (p_.str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            std::free(p_.str);
    } else {
        // The shared_ptr was built by placement new, so its destructor has to be run by hand.
        Obj().~shared_ptr<void>();
    }
}

// Valid for heap texts only; an inline text has no block behind p_.str. The view lasts as long as
// some box holds the block.
std::string_view Boxed::HeapView() const noexcept {
    return {p_.str->data, p_.str->size};
}

// Stores the type by address, so the TypeInfo must outlive the box. The value is not checked
// against the members; AppendEnumText copes with values that have no name.
Boxed Boxed::Enum(const TypeInfo& type, std::int64_t value) noexcept {
    Boxed b;
    b.SetTyped(type, kEnumBits);
    b.p_.i = value;
    return b;
}

// An empty instance gives a default box, and the type is dropped with it.
Boxed Boxed::Object(std::shared_ptr<void> instance, const TypeInfo& type) noexcept {
    Boxed b;
    if (!instance)
        return b;
    new (b.p_.obj) std::shared_ptr<void>(std::move(instance));
    b.SetTyped(type, kObjectBits);
    return b;
}

// The items move into one shared list, so copies of the box see each other's changes to it.
Boxed Boxed::NewList(BoxedList items) {
    return List(std::make_shared<BoxedList>(std::move(items)));
}

Boxed Boxed::NewDictionary(BoxedDictionary items) {
    return Dictionary(std::make_shared<BoxedDictionary>(std::move(items)));
}

Boxed Boxed::List(std::shared_ptr<BoxedList> list) {
    static const TypeInfo& type = TypeOf<BoxedList>();
    return Object(std::move(list), type);
}

Boxed Boxed::Dictionary(std::shared_ptr<BoxedDictionary> dictionary) {
    static const TypeInfo& type = TypeOf<BoxedDictionary>();
    return Object(std::move(dictionary), type);
}

// Goes by the type's general kind, so lists of any element type count, and a dictionary does too.
// A text does not, because its kind is String.
bool Boxed::IsSequence() const noexcept {
    if (Kind() != BoxedKind::Object)
        return false;
    TypeKind k = TypePtr()->Kind();
    return k == TypeKind::List || k == TypeKind::Array || k == TypeKind::Set || k == TypeKind::Dictionary;
}

bool Boxed::IsDictionary() const noexcept {
    return Kind() == BoxedKind::Object && TypePtr()->Kind() == TypeKind::Dictionary;
}

// Null has no type of its own and reports Boxed. Enumerations and objects report the type stored
// with them.
const TypeInfo& Boxed::PrimitiveType() const noexcept {
    switch (Kind()) {
    case BoxedKind::Null:
        return TypeOf<Boxed>();
    case BoxedKind::Bool:
        return TypeOf<bool>();
    case BoxedKind::Char:
        return TypeOf<char16_t>();
    case BoxedKind::SByte:
        return TypeOf<std::int8_t>();
    case BoxedKind::Byte:
        return TypeOf<std::uint8_t>();
    case BoxedKind::Int16:
        return TypeOf<std::int16_t>();
    case BoxedKind::UInt16:
        return TypeOf<std::uint16_t>();
    case BoxedKind::Int32:
        return TypeOf<std::int32_t>();
    case BoxedKind::UInt32:
        return TypeOf<std::uint32_t>();
    case BoxedKind::Int64:
        return TypeOf<std::int64_t>();
    case BoxedKind::UInt64:
        return TypeOf<std::uint64_t>();
    case BoxedKind::Single:
        return TypeOf<float>();
    case BoxedKind::Double:
        return TypeOf<double>();
    case BoxedKind::Decimal:
        return TypeOf<Decimal>();
    case BoxedKind::Date:
        return TypeOf<DateTime>();
    case BoxedKind::String:
        return TypeOf<std::string>();
    case BoxedKind::Enum:
    case BoxedKind::Object:
        return *TypePtr();
    }
    return TypeOf<Boxed>();
}

// Returns a reference, so the other kinds need an empty pointer that outlives the call; they share
// this static one.
const std::shared_ptr<void>& Boxed::ObjectPtr() const noexcept {
    static const std::shared_ptr<void> none;
    return Kind() == BoxedKind::Object ? Obj() : none;
}

// Matches the exact type by address, because the cast from void* is valid for a BoxedList alone. A
// list of another element type gives nullptr here even though IsSequence accepts it.
BoxedList* Boxed::AsList() const noexcept {
    static const TypeInfo& type = TypeOf<BoxedList>();
    return Kind() == BoxedKind::Object && TypePtr() == &type ? static_cast<BoxedList*>(Obj().get()) : nullptr;
}

BoxedDictionary* Boxed::AsDictionary() const noexcept {
    static const TypeInfo& type = TypeOf<BoxedDictionary>();
    return Kind() == BoxedKind::Object && TypePtr() == &type ? static_cast<BoxedDictionary*>(Obj().get())
                                                             : nullptr;
}

// --- the general conversion table ------------------------------------------------------------

namespace {

[[noreturn]] void CannotConvert(const Boxed& b, const char* to) {
    throw InvalidCastException("Cannot convert '" + b.Type().FullName() + "' to '" + to + "'.");
}
[[noreturn]] void Overflow(const char* to) {
    throw OverflowException(std::string("Out of range for ") + to + ".");
}

// Unicode white space around a text is allowed wherever text converts.
std::string_view Trim(std::string_view s, std::string& buffer) {
    // The returned view points into the caller's buffer, so the buffer must stay alive and
    // unchanged while the view is used.
    buffer = Text::Trim(s);
    return buffer;
}

template <class I>
I ParseInteger(std::string_view text, const char* to) {
    std::string buffer;
    std::string_view s = Trim(text, buffer);
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        throw FormatException("Not a number: '" + std::string(text) + "'.");
    unsigned __int128 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            throw FormatException("Not a number: '" + std::string(text) + "'.");
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit so that the 128-bit total cannot wrap, however long the text: a
        // total of at most 2^64 grows to about ten times that in the next step.
        if (v > (static_cast<unsigned __int128>(1) << 64))
            Overflow(to);
    }
    if (neg) {
        // "-0" is zero for unsigned types too; any other negative number overflows them below.
        if (v == 0)
            return 0;
        if constexpr (std::is_unsigned_v<I>)
            Overflow(to);
        else {
            // The negative side reaches one further than the positive: for int8 the bound is 128,
            // so "-128" passes and "-129" overflows. Negating in 128 bits keeps the minimum of
            // int64 representable.
            if (v > static_cast<unsigned __int128>(-static_cast<__int128>(std::numeric_limits<I>::min())))
                Overflow(to);
            return static_cast<I>(-static_cast<__int128>(v));
        }
    }
    if (v > static_cast<unsigned __int128>(std::numeric_limits<I>::max()))
        Overflow(to);
    return static_cast<I>(v);
}

double ParseDouble(std::string_view text) {
    std::string buffer;
    std::string_view s = Trim(text, buffer);
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity" || s == "∞")
        return std::numeric_limits<double>::infinity();
    if (s == "-Infinity" || s == "-∞")
        return -std::numeric_limits<double>::infinity();
    double v = 0;
    // from_chars ignores the locale, so the decimal separator is a point everywhere. It stops at
    // the first character it cannot use, hence the test that it reached the end: "1.5x" is
    // refused.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (s.empty() || r.ptr != s.data() + s.size() ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        throw FormatException("Not a number: '" + std::string(text) + "'.");
    if (r.ec == std::errc::result_out_of_range) {
        // Too large overflows; too small reads as zero.
        bool big = false;
        // from_chars reports the same error for both directions and leaves v unset, so the sign of
        // the exponent decides: "1e400" has no minus after the 'e' and overflows, "1e-400" has one
        // and gives 0.
        for (char c : s)
            if (c == 'e' || c == 'E') {
                big = s.find('-', static_cast<std::size_t>(&c - s.data())) == std::string_view::npos;
                break;
            }
        if (big)
            throw OverflowException("Out of range for a double: '" + std::string(text) + "'.");
        return 0.0;
    }
    return v;
}

// Integer conversion of a boxed value into I, per the general table.
template <class I>
I ToIntegral(const Boxed& b, const char* to) {
    // Null counts as 0. Dates and objects have no integer form and reach the default case.
    switch (b.Kind()) {
    case BoxedKind::Null:
        return 0;
    case BoxedKind::Bool:
        return b.RawBool() ? 1 : 0;
    case BoxedKind::Char: {
        std::uint64_t v = b.RawChar();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            Overflow(to);
        return static_cast<I>(v);
    }
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
    case BoxedKind::Enum: {
        std::int64_t v = b.RawInt64();
        if constexpr (std::is_unsigned_v<I>) {
            // The sign is tested before the cast, because for uint64 the cast alone would turn -1
            // into the largest value and let it pass.
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max())
                Overflow(to);
        } else if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
            Overflow(to);
        }
        return static_cast<I>(v);
    }
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64: {
        std::uint64_t v = b.RawUInt64();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            Overflow(to);
        return static_cast<I>(v);
    }
    case BoxedKind::Single:
    case BoxedKind::Double:
    case BoxedKind::Decimal: {
        double d = b.Kind() == BoxedKind::Single ? static_cast<double>(b.RawSingle()) : b.RawDouble();
        // NaN compares false with both bounds below, so it needs a test of its own.
        if (std::isnan(d))
            Overflow(to);
        // Rounding comes before the range check: for a byte, 255.4 becomes 255 and fits, while
        // 255.5 becomes 256 and overflows. Halves go to the even neighbour, so 2.5 gives 2 and 3.5
        // gives 4.
        double r = std::nearbyint(d); // the default rounding mode: halves to even
        // The upper bound is exclusive because the maximum of a 64-bit type is not exact as a
        // double: for int64 it is rounded up to 2^63, which itself does not fit. For a byte the
        // bound is 256. Infinities fail here as well.
        if (r < static_cast<double>(std::numeric_limits<I>::min()) ||
            r >= static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
            Overflow(to);
        return static_cast<I>(r);
    }
    case BoxedKind::String:
        return ParseInteger<I>(b.StringView(), to);
    default:
        CannotConvert(b, to);
    }
}

// Enumerations are refused here although ToIntegral accepts them, as are characters, dates and
// objects. 64-bit integers beyond 2^53 may be rounded to the nearest double.
double ToFloating(const Boxed& b, const char* to) {
    switch (b.Kind()) {
    case BoxedKind::Null:
        return 0;
    case BoxedKind::Bool:
        return b.RawBool() ? 1 : 0;
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
        return static_cast<double>(b.RawInt64());
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64:
        return static_cast<double>(b.RawUInt64());
    case BoxedKind::Single:
        return b.RawSingle();
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        return b.RawDouble();
    case BoxedKind::String:
        return ParseDouble(b.StringView());
    default:
        CannotConvert(b, to);
    }
}

// Folds the letters A to Z only, by the distance of 32 between the cases; other bytes must match
// exactly, whatever the locale.
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Code units of a one-character UTF-8/WTF-8 text: the unit, or -1 when the text is not exactly one
// UTF-16 code unit.
int SingleUnit(std::string_view s) {
    // char may be signed, so bytes are widened as unsigned before the lead-byte tests and shifts.
    auto u = [&](std::size_t i) {
        return static_cast<unsigned char>(s[i]);
    };
    if (s.size() == 1 && u(0) < 0x80)
        return u(0);
    // The lead byte carries the upper five bits and the next one the lower six: C3 A9 gives (3 <<
    // 6) | 0x29 = 0xE9.
    if (s.size() == 2 && (u(0) & 0xE0) == 0xC0)
        return ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
    // Three bytes also cover a lone surrogate. A four-byte character takes two UTF-16 units and so
    // ends in -1.
    if (s.size() == 3 && (u(0) & 0xF0) == 0xE0)
        return ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
    return -1;
}

} // namespace

// Numbers and enumerations are true when not zero, which makes NaN true. Text must be "true" or
// "false" in any case, with white space around it allowed; "1" is a FormatException.
bool Boxed::ToBoolean() const {
    switch (Kind()) {
    case BoxedKind::Null:
        return false;
    case BoxedKind::Bool:
        return RawBool();
    case BoxedKind::Char:
        CannotConvert(*this, "System.Boolean");
    case BoxedKind::String: {
        std::string buffer;
        std::string_view s = Trim(StringView(), buffer);
        if (EqualsIgnoreCaseAscii(s, "true"))
            return true;
        if (EqualsIgnoreCaseAscii(s, "false"))
            return false;
        throw FormatException("The text '" + std::string(StringView()) + "' is neither true nor false.");
    }
    case BoxedKind::Single:
        return RawSingle() != 0;
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        return RawDouble() != 0;
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64:
        return RawUInt64() != 0;
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
    case BoxedKind::Enum:
        return RawInt64() != 0;
    default:
        CannotConvert(*this, "System.Boolean");
    }
}

// Integers must fit 16 bits: 65 gives 'A', while -1 and 65536 overflow. Booleans, floating-point
// values and enumerations are refused. Text is not trimmed, so a single space is a valid
// character, and an empty text is a FormatException.
char16_t Boxed::ToChar() const {
    switch (Kind()) {
    case BoxedKind::Null:
        return u'\0';
    case BoxedKind::Char:
        return RawChar();
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64:
        return static_cast<char16_t>(ToIntegral<std::uint16_t>(*this, "System.Char"));
    case BoxedKind::String: {
        int unit = SingleUnit(StringView());
        if (unit < 0)
            throw FormatException("The text must be exactly one character.");
        return static_cast<char16_t>(unit);
    }
    default:
        CannotConvert(*this, "System.Char");
    }
}

// This and the integer conversions below share ToIntegral; the type name passed along appears only
// in the error messages.
std::int8_t Boxed::ToSByte() const {
    return ToIntegral<std::int8_t>(*this, "System.SByte");
}
std::uint8_t Boxed::ToByte() const {
    return ToIntegral<std::uint8_t>(*this, "System.Byte");
}
std::int16_t Boxed::ToInt16() const {
    return ToIntegral<std::int16_t>(*this, "System.Int16");
}
std::uint16_t Boxed::ToUInt16() const {
    return ToIntegral<std::uint16_t>(*this, "System.UInt16");
}
std::int32_t Boxed::ToInt32() const {
    return ToIntegral<std::int32_t>(*this, "System.Int32");
}
std::uint32_t Boxed::ToUInt32() const {
    return ToIntegral<std::uint32_t>(*this, "System.UInt32");
}
std::int64_t Boxed::ToInt64() const {
    return ToIntegral<std::int64_t>(*this, "System.Int64");
}
std::uint64_t Boxed::ToUInt64() const {
    return ToIntegral<std::uint64_t>(*this, "System.UInt64");
}

float Boxed::ToSingle() const {
    if (Kind() == BoxedKind::Char)
        CannotConvert(*this, "System.Single");
    // Text is read at double precision first and then narrowed to float.
    return static_cast<float>(ToFloating(*this, "System.Single"));
}

double Boxed::ToDouble() const {
    if (Kind() == BoxedKind::Char)
        CannotConvert(*this, "System.Double");
    return ToFloating(*this, "System.Double");
}

// The value passes through a double on its way, so a text with more digits than a double holds
// loses the rest. NaN and infinities raise OverflowException.
Decimal Boxed::ToDecimal() const {
    if (Kind() == BoxedKind::Char)
        CannotConvert(*this, "System.Decimal");
    double d = ToFloating(*this, "System.Decimal");
    if (!std::isfinite(d))
        Overflow("System.Decimal");
    return Decimal(d);
}

namespace {

// Tries an exact member first, then a combination of flags, and last the plain number. With flags
// A = 1 and B = 2, the value 3 gives "A, B" and 5 gives "5".
void AppendEnumText(std::string& out, const TypeInfo& type, std::int64_t value) {
    if (const EnumMember* m = type.FindEnumValue(value)) {
        out += m->name;
        return;
    }
    if (type.IsFlags() && value != 0) {
        std::int64_t rest = value;
        std::string names;
        // Largest members first, as flag texts are built; the text lists them in value order.
        std::vector<const EnumMember*> used;
        auto members = type.EnumMembers();
        // Walks from the back, relying on the members being in ascending order. Taking a member
        // clears its bits from rest, so smaller members contained in it are not named again: with
        // A = 1, B = 2, AB = 3 and C = 4, the value 7 gives "AB, C".
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (it->value != 0 && (rest & it->value) == it->value) {
                used.push_back(&*it);
                rest &= ~it->value;
            }
        // Bits that no member covers discard the names found so far, and the whole value is
        // written as a number.
        if (rest == 0) {
            for (auto it = used.rbegin(); it != used.rend(); ++it) {
                if (!names.empty())
                    names += ", ";
                names += (*it)->name;
            }
            out += names;
            return;
        }
    }
    out += std::to_string(value);
}

} // namespace

// Null gives an empty text, and an object gives the name of its type, not its content.
std::string Boxed::ToString() const {
    std::string out;
    switch (Kind()) {
    case BoxedKind::Null:
        break;
    case BoxedKind::Bool:
        out = RawBool() ? "True" : "False";
        break;
    case BoxedKind::Char: {
        // Writes the unit as UTF-8: 0xE9 becomes C3 A9. Half of a surrogate pair is written alone
        // in three bytes, which SingleUnit reads back, so ToChar recovers the same unit.
        char16_t c = RawChar();
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
    }
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
        out = std::to_string(RawInt64());
        break;
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64:
        out = std::to_string(RawUInt64());
        break;
    case BoxedKind::Single:
        NumberText::AppendGeneral(out, static_cast<double>(RawSingle()), 7);
        break;
    case BoxedKind::Double:
        NumberText::AppendGeneral(out, RawDouble(), 15);
        break;
    case BoxedKind::Decimal:
        NumberText::AppendGeneral(out, RawDouble(), 29);
        break;
    case BoxedKind::Date:
        out = RawDate().ToString();
        break;
    case BoxedKind::String:
        out = StringView();
        break;
    case BoxedKind::Enum:
        AppendEnumText(out, *TypePtr(), RawInt64());
        break;
    case BoxedKind::Object:
        out = TypePtr()->FullName();
        break;
    }
    return out;
}

// Kinds are not converted to each other, so an Int32 of 1 differs from an Int64 of 1. Enumerations
// must share their type as well as their value. Objects are compared by identity: two lists with
// the same items are different.
bool operator==(const Boxed& a, const Boxed& b) noexcept {
    if (a.Kind() != b.Kind())
        return false;
    switch (a.Kind()) {
    case BoxedKind::Null:
        return true;
    case BoxedKind::Bool:
        return a.RawBool() == b.RawBool();
    case BoxedKind::Char:
        return a.RawChar() == b.RawChar();
    case BoxedKind::Single:
        return a.RawSingle() == b.RawSingle();
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        return a.RawDouble() == b.RawDouble();
    case BoxedKind::Date:
        return a.RawDate() == b.RawDate();
    case BoxedKind::String:
        return a.StringView() == b.StringView();
    case BoxedKind::Enum:
        return a.TypePtr() == b.TypePtr() && a.RawInt64() == b.RawInt64();
    case BoxedKind::Object:
        return a.Obj().get() == b.Obj().get();
    default:
        // The integer kinds are left. Both sides have the same kind here, so comparing the raw 64
        // bits is enough.
        return a.RawUInt64() == b.RawUInt64();
    }
}

// Must agree with operator==: whatever compares equal has to hash alike, so a change to one needs
// the matching change to the other. Objects hash by address, which keeps the hash steady while a
// list's content changes.
std::size_t Boxed::Hash() const noexcept {
    switch (Kind()) {
    case BoxedKind::Null:
        return 0;
    case BoxedKind::Bool:
        return RawBool() ? 1 : 0;
    case BoxedKind::Char:
        return RawChar();
    case BoxedKind::Single:
        return std::hash<float>{}(RawSingle());
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        return std::hash<double>{}(RawDouble());
    case BoxedKind::Date:
        return std::hash<std::int64_t>{}(RawDate().Ticks());
    case BoxedKind::String:
        return std::hash<std::string_view>{}(StringView());
    case BoxedKind::Object:
        return std::hash<const void*>{}(Obj().get());
    default:
        // Covers integers and enumerations. The enumeration's type is left out, so equal values of
        // two types collide, and operator== tells them apart.
        return std::hash<std::uint64_t>{}(RawUInt64());
    }
}

// --- boxing helpers --------------------------------------------------------------------------

Boxed BoxString(std::string_view s) {
    return Boxed(s);
}

[[noreturn]] void ThrowCannotUnbox(const Boxed& from, const TypeInfo& to) {
    throw InvalidCastException("Cannot convert '" + from.Type().FullName() + "' to '" + to.FullName() + "'.");
}

// Null reads as a default DateTime; text is not parsed and is refused like the other kinds.
DateTime UnboxDate(const Boxed& from) {
    if (from.Kind() == BoxedKind::Date)
        return from.RawDate();
    if (from.IsNull())
        return {};
    ThrowCannotUnbox(from, TypeOf<DateTime>());
}

// Unlike UnboxDate this refuses no kind: whatever is not text goes through ToString, so an Int32
// of 5 gives "5". Null and an empty text both come back empty.
std::string UnboxString(const Boxed& from) {
    if (from.IsString())
        return std::string(from.StringView());
    if (from.IsNull())
        return {};
    return from.ToString();
}

} // namespace Runtime
