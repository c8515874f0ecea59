/*
 * Turns a boxed value into JSON text in one recursive walk. Serialize makes a writer for the call,
 * WriteValue picks a path by the value's kind, and lists, dictionaries and records come back to
 * WriteValue for what they hold, with Enter and Leave around them to bound the depth. Text is
 * appended to one growing buffer, where Room must be asked before bytes are stored and used_
 * raised after. Take copies the finished text out. When a writer ends, its buffer may pass to a
 * per-thread slot, from which the next writer's first Grow can take it.
 */
#include "foundation/json/OBJsonSerializer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/json/OBJsonCopy.h"
#include "foundation/json/OBJsonCustomSerializers.h"
#include "foundation/json/OBJsonExceptions.h"
#include "platform/runtime/BoxedNumberText.h"
#include "platform/runtime/Text.h"

namespace Orbina {

using Runtime::Boxed;
using Runtime::BoxedKind;
using Runtime::TypeInfo;
using Runtime::TypeKind;

const Runtime::MemberFlags OBJsonSerializer::ignoreAttrType = OBJsonIgnoreAttribute;

// Types are told apart by the address of their TypeInfo, here and in the helpers below. The static
// reference makes the lookup happen once.
const TypeInfo& OBJsonSerializer::obJsonObjType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonObject>();
    return t;
}

// The list is handed out by reference, so callers can append to it. GetCustomSerializer takes the
// first match, so a writer appended for a type that already has one is not reached.
std::vector<std::shared_ptr<IOBJsonCustomSerializer>>& OBJsonSerializer::CustomSerializers() {
    static std::vector<std::shared_ptr<IOBJsonCustomSerializer>> list =
        OBJsonCustomSerializers::DefaultSerializers();
    return list;
}

namespace {

const TypeInfo& ListType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonList>();
    return t;
}
const TypeInfo& DictionaryType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonDictionary>();
    return t;
}
const TypeInfo& BoxedListType() {
    static const TypeInfo& t = Runtime::TypeOf<Runtime::BoxedList>();
    return t;
}
const TypeInfo& BoxedDictionaryType() {
    static const TypeInfo& t = Runtime::TypeOf<Runtime::BoxedDictionary>();
    return t;
}

// The view returned points into the caller's buf and lives only as long as it does. The longest
// 64-bit texts, such as -9223372036854775808, have 20 characters, so 24 are enough and the error
// code needs no test.
template <class I>
std::string_view IntegerText(char (&buf)[24], I v) {
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

// Looks only at the text from `from` on, the number just appended: "3" becomes "3.0", while "0.1"
// and "1E+20" stay as they are. The test knows only the upper-case E, so number text with a small
// e would wrongly gain ".0".
void PointIfWhole(std::string& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i] == '.' || out[i] == 'E')
            return;
    out += ".0";
}

constexpr char kHex[] = "0123456789abcdef";

// The two lower-case hex digits of every byte.
struct HexPairs {
    char c[256][2] = {};
    constexpr HexPairs() {
        for (int i = 0; i < 256; ++i) {
            c[i][0] = kHex[i >> 4];
            c[i][1] = kHex[i & 15];
        }
    }
};
constexpr HexPairs kHexPairs;

// Bytes that stand for themselves in the default form: printable ASCII other than '"' and '\'.
struct Plain {
    bool c[256] = {};
    constexpr Plain() {
        for (int i = 32; i <= 126; ++i)
            c[i] = i != '"' && i != '\\';
    }
};
constexpr Plain kPlain;

// The bytes of a word that are not plain, flagged in their high bits. The lowest flagged byte is
// always a true one (the borrow that can flag a byte wrongly only runs upwards from a true one).
template <class W>
inline W NotPlain(W w) {
    constexpr W ones = static_cast<W>(0x0101010101010101ull);
    constexpr W highs = static_cast<W>(0x8080808080808080ull);
    // The XOR turns the byte looked for into zero, and (q - ones) & ~q then sets the high bit of a
    // zero byte. For '"' (0x22) q is 0x00, and 0xFF & 0xFF has the bit; for 'A' (0x41) q is 0x63,
    // and 0x62 & 0x9C is 0.
    W q = w ^ (ones * '"');
    W b = w ^ (ones * '\\');
    W d = w ^ (ones * 0x7F);
    // The plain w flags bytes from 0x80 up, the term with 0x20 flags control characters, and the
    // other three flag the quote, the backslash and DEL.
    return (w | ((w - ones * 0x20) & ~w) | ((q - ones) & ~q) | ((b - ones) & ~b) | ((d - ones) & ~d)) & highs;
}

// The copy through memcpy makes a read from an unaligned address well defined. The caller must
// make sure that sizeof(W) bytes can be read at p.
template <class W>
inline W Load(const char* p) {
    W w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The end of the run of plain bytes that starts at p: sixteen bytes at a time where the processor
// compares them in one step, then words. The last bytes of a run of eight or more are tested as
// the word that ends the run (its first bytes, tested before, are plain).
inline const char* PlainRunEnd(const char* p, const char* end) {
    const char* const start = p;
#if defined(__SSE2__)
    // A byte is plain when it is above 0x1F and below 0x7F (signed, so non-ASCII bytes fall out
    // as negative) and neither the quote nor the backslash.
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i high = _mm_set1_epi8(0x7F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(w, low), _mm_cmplt_epi8(w, high));
        __m128i special = _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash));
        // movemask gives one bit per byte, set for plain ones; the XOR flips the sixteen bits so
        // that a set bit means not plain. If the first such byte is at index 5, the lowest set bit
        // is bit 5 and the run ends at p + 5.
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, plain))) ^ 0xFFFFu;
        if (m)
            return p + std::countr_zero(m);
        p += 16;
    }
#endif
    // The word tests need the first byte in memory to be the lowest in the word: a lowest flag at
    // bit 23 then means byte 23 >> 3 = 2. With any other byte order the loop at the end does all
    // the remaining work.
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            if (std::uint64_t m = NotPlain(Load<std::uint64_t>(p)))
                return p + (std::countr_zero(m) >> 3);
            p += 8;
        }
        if (p == end)
            return p;
        // The size of the whole text is tested, not what is left, so that end - 8 cannot lie
        // before start. With 21 bytes, 16 of them done, the word covers bytes 13 to 20 and tests
        // 13 to 15 again.
        if (end - start >= 8) {
            const char* w = end - 8;
            if (std::uint64_t m = NotPlain(Load<std::uint64_t>(w)))
                return w + (std::countr_zero(m) >> 3);
            return end;
        }
        // Here the whole text has fewer than eight bytes. Two words that may overlap cover four to
        // seven of them: for six bytes, 0 to 3 and then 2 to 5. The first word goes first so that
        // the earliest special byte is the one found.
        if (end - p >= 4) {
            if (std::uint32_t m = NotPlain(Load<std::uint32_t>(p)))
                return p + (std::countr_zero(m) >> 3);
            const char* w = end - 4;
            if (std::uint32_t m = NotPlain(Load<std::uint32_t>(w)))
                return w + (std::countr_zero(m) >> 3);
            return end;
        }
    }
    while (p < end && kPlain.c[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// One buffer kept per thread between writes, so that texts up to its size are written without
// growing a buffer from nothing each time (and, for texts of a megabyte or two, without the
// system handing out and zeroing fresh pages for every write).
constexpr std::size_t kKeptBuffer = 2 * 1024 * 1024;
struct KeptBuffer {
    char* data = nullptr;
    std::size_t capacity = 0;
    bool open = true; // false once the thread's end has released it
    // A writer destroyed on this thread after the slot sees open as false and frees its own
    // buffer, as nothing would release one stored here any more.
    ~KeptBuffer() {
        std::free(data);
        data = nullptr;
        capacity = 0;
        open = false;
    }
};
thread_local KeptBuffer tKept;

} // namespace

OBJsonSerializer::~OBJsonSerializer() {
    // The slot keeps the larger of the two buffers, up to kKeptBuffer. After the swap buffer_
    // holds the smaller one, or null, and the free below releases it.
    if (buffer_ && tKept.open && capacity_ <= kKeptBuffer && capacity_ > tKept.capacity) {
        std::swap(buffer_, tKept.data);
        tKept.capacity = capacity_;
    }
    std::free(buffer_);
}

// Makes room for at least n more bytes. The block may move, so a pointer got from Room is void
// after the next call that can grow the buffer. Doubling keeps the number of moves low for long
// texts, and the spare 256 bytes keep short ones from growing at each write: a first request for
// one byte asks for 257.
void OBJsonSerializer::Grow(std::size_t n) {
    std::size_t want = std::max(capacity_ * 2, used_ + n + 256);
    // The kept buffer is taken only by a writer that has none yet, so there is no text to carry
    // over. The exchanges empty the slot, so a second writer alive on the same thread cannot get
    // the same buffer.
    if (!buffer_ && tKept.data && tKept.capacity >= want) {
        buffer_ = std::exchange(tKept.data, nullptr);
        capacity_ = std::exchange(tKept.capacity, 0);
        return;
    }
    void* grown = std::realloc(buffer_, want);
    // When realloc fails the old block is still valid and still in buffer_, so the destructor
    // frees it.
    if (!grown)
        throw std::bad_alloc();
    buffer_ = static_cast<char*>(grown);
    capacity_ = want;
}

// The view must not point into this writer's own buffer, because Room may move the buffer before
// the copy.
void OBJsonSerializer::Put(std::string_view s) {
    std::memcpy(Room(s.size()), s.data(), s.size());
    used_ += s.size();
}

std::string OBJsonSerializer::Take() {
    // With nothing written buffer_ may still be null, so it is not passed to the string
    // constructor.
    std::string text = used_ ? std::string(buffer_, used_) : std::string();
    used_ = 0;
    return text;
}

void OBJsonSerializer::AppendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The caller's text may already hold a '.' or an 'E', so the start of this number is
    // remembered for PointIfWhole.
    std::size_t from = out.size();
    Runtime::NumberText::AppendRoundTrip(out, value);
    PointIfWhole(out, from);
}

void OBJsonSerializer::AppendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::size_t from = out.size();
    Runtime::NumberText::AppendRoundTrip(out, value);
    PointIfWhole(out, from);
}

// The options may be null, which gives the default forms. If the walk throws, the writer is
// destroyed with its partial text and the caller gets only the exception.
std::string OBJsonSerializer::Serialize(const Boxed& value, const std::shared_ptr<OBJsonOptions>& options) {
    OBJsonSerializer s(options);
    s.WriteValue(value);
    return s.Take();
}

std::string OBJsonSerializer::Serialize(const OBJsonObject& value,
                                        const std::shared_ptr<OBJsonOptions>& options) {
    return Serialize(value.Raw(), options);
}

// Counts one more level and raises once the count passes OBJsonMaxDepth, which is also what ends
// the walk of a container that holds itself. Leave is not called when an exception passes through,
// so a writer that has thrown must not be used for another value.
void OBJsonSerializer::Enter() {
    if (++depth_ > OBJsonMaxDepth) {
        // The inner exception is thrown and caught at once because std::current_exception gives a
        // pointer to it only while it is being handled.
        try {
            throw Runtime::InvalidOperationException("The value nests deeper than " +
                                                     std::to_string(OBJsonMaxDepth) +
                                                     " levels or contains itself.");
        } catch (...) {
            throw OBJsonSerializeException(std::current_exception());
        }
    }
}

// Only the exact type matches: a type derived from a registered one has its own TypeInfo and finds
// nothing. The pointer returned is owned by the list.
const IOBJsonCustomSerializer* OBJsonSerializer::GetCustomSerializer(const TypeInfo& type) {
    for (const auto& s : CustomSerializers())
        if (&s->TargetType() == &type)
            return s.get();
    return nullptr;
}

// Scalars, the most frequent values, are written here; the call stays for instances.
inline __attribute__((always_inline)) void OBJsonSerializer::WriteValue(const Boxed& v) {
    switch (v.Kind()) {
    case BoxedKind::Null:
        std::memcpy(Room(4), "null", 4);
        used_ += 4;
        return;
    case BoxedKind::String:
        WriteString(v.StringView());
        return;
    case BoxedKind::Bool:
        if (v.RawBool()) {
            std::memcpy(Room(4), "true", 4);
            used_ += 4;
        } else {
            std::memcpy(Room(5), "false", 5);
            used_ += 5;
        }
        return;
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
        PutInteger(v.RawInt64());
        return;
    case BoxedKind::Object:
        SerializeInstance(v);
        return;
    // JSON has no character type, so a Char is written as a string of one UTF-16 unit: 'A' gives
    // "A" with its quotes.
    case BoxedKind::Char: {
        std::string one;
        Runtime::Text::AppendUtf16Unit(one, v.RawChar());
        WriteString(one);
        return;
    }
    case BoxedKind::Date:
        SerializeDatetime(v.RawDate());
        return;
    default:
        SerializeOther(v);
        return;
    }
}

// The order of the tests decides the form. Wrappers are peeled off before the custom writers are
// searched, so these see the inner type, and they are searched before the container kinds, so a
// registered type is written by its own writer even if it is a list or dictionary.
void OBJsonSerializer::SerializeInstance(const Boxed& input) {
    const Boxed* value = &input;
    // The reader's containers first: they are most of any document.
    const TypeInfo* type = &value->Type();
    if (type == &ListType()) {
        WriteList(*static_cast<const OBJsonList*>(value->ObjectAddress()));
        return;
    }
    if (type == &DictionaryType()) {
        WriteDictionary(*static_cast<const OBJsonDictionary*>(value->ObjectAddress()));
        return;
    }
    // A wrapper may hold another wrapper, so the loop runs until something else comes out. It only
    // moves a pointer along values that the input keeps alive. A scalar inside goes back to
    // WriteValue, an instance goes on with its own type.
    if (type == &obJsonObjType()) {
        do
            value = &static_cast<const OBJsonObject*>(value->ObjectAddress())->Raw();
        while (value->IsObject() && &value->Type() == &obJsonObjType());
        if (!value->IsObject()) {
            WriteValue(*value);
            return;
        }
        type = &value->Type();
    }
    const Boxed& v = *value;
    if (const IOBJsonCustomSerializer* custom = GetCustomSerializer(*type)) {
        Put(custom->Serialize(v));
        return;
    }
    if (type->Kind() == TypeKind::List || type->Kind() == TypeKind::Array) {
        SerializeArray(v);
        return;
    }
    if (type->Kind() == TypeKind::Dictionary) {
        SerializeObject(v);
        return;
    }
    // Sets and records come here, and SerializeOther hands them on to TrySerializeObject.
    SerializeOther(v);
}

// Uses a writer without options; the escape form comes from the argument and not from escapes_.
std::string OBJsonSerializer::QuoteString(std::string_view text, StringEscapes escapes) {
    OBJsonSerializer writer;
    writer.SerializeString(text, escapes);
    return writer.Take();
}

namespace {

// True when the n bytes at p, at most sixteen, are all plain; no byte outside them is read.
inline __attribute__((always_inline)) bool ShortPlain(const char* p, std::size_t n) {
    // Two words, one from the start and one up to the end, cover 8 to 16 bytes: for 11 bytes, 0 to
    // 7 and 3 to 10. Above 16 a gap would stay untested, hence the callers' limit. An empty text
    // passes through all branches and counts as plain.
    if (n >= 8)
        return !(NotPlain(Load<std::uint64_t>(p)) | NotPlain(Load<std::uint64_t>(p + n - 8)));
    if (n >= 4)
        return !(NotPlain(Load<std::uint32_t>(p)) | NotPlain(Load<std::uint32_t>(p + n - 4)));
    for (std::size_t i = 0; i < n; ++i)
        if (!kPlain.c[static_cast<unsigned char>(p[i])])
            return false;
    return true;
}

// A three-byte UTF-8 sequence from E1 on starts at p (E0 and its overlong forms are left to the
// decoder).
inline bool ThreeByte(const char* p, const char* end) {
    const auto c = static_cast<unsigned char>(*p);
    return c >= 0xE1 && c <= 0xEF && end - p >= 3 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(p[2]) & 0xC0) == 0x80;
}

} // namespace

// Short plain texts (keys, names, most values) are written in place; the rest is escaped by
// SerializeString. Plain bytes stand for themselves in every escape form.
inline __attribute__((always_inline)) void OBJsonSerializer::WriteString(std::string_view text) {
    const std::size_t n = text.size();
    if (n <= 16 && ShortPlain(text.data(), n)) {
        char* d = Room(n + 2);
        d[0] = '"';
        detail::CopyShort(d + 1, text.data(), n);
        d[n + 1] = '"';
        used_ += n + 2;
        return;
    }
    SerializeString(text, escapes_);
}

inline __attribute__((always_inline)) void OBJsonSerializer::WriteKey(std::string_view key, bool comma) {
    const std::size_t n = key.size();
    if (n <= 16 && ShortPlain(key.data(), n)) {
        // The room covers the comma, two quotes and the colon. The comma is stored in either case;
        // when none is wanted d does not move, and the opening quote overwrites it. The key id
        // thus takes 5 bytes, or 6 with the comma.
        char* d = Room(n + 4);
        *d = ',';
        d += comma;
        d[0] = '"';
        detail::CopyShort(d + 1, key.data(), n);
        d[n + 1] = '"';
        d[n + 2] = ':';
        used_ += n + 3 + comma;
        return;
    }
    if (comma)
        Put(',');
    SerializeString(key, escapes_);
    Put(':');
}

void OBJsonSerializer::SerializeString(std::string_view text, StringEscapes escapes) {
    const bool raw = escapes == StringEscapes::None;
    const bool controlsOnly = escapes == StringEscapes::Controls;
    const char* p = text.data();
    const char* const end = p + text.size();
    // The text goes in slices: room for the longest form of a slice is made once, and the slice
    // is written without further checks. No step writes more than six bytes per byte it reads
    // (a control character as \u0000, a four-byte sequence as two escapes), and a step that
    // starts inside the slice reads at most three bytes past it.
    // The slice room holds the quotes too.
    constexpr std::size_t kSlice = 4096;
    bool opened = false;
    // The body runs at least once, so an empty text still gets both of its quotes.
    do {
        const char* const stop = static_cast<std::size_t>(end - p) > kSlice ? p + kSlice : end;
        // The 26 spare bytes cover the two quotes and the three bytes that a last step may read
        // past the slice, 18 bytes at most when escaped. A full slice asks for 24602 bytes.
        char* const first = Room(6 * static_cast<std::size_t>(stop - p) + 26);
        char* d = first;
        if (!opened) {
            *d++ = '"';
            opened = true;
        }
        auto escaped = [&d](std::uint32_t unit) __attribute__((always_inline)) {
            d[0] = '\\';
            d[1] = 'u';
            std::memcpy(d + 2, kHexPairs.c[(unit >> 8) & 0xFF], 2);
            std::memcpy(d + 4, kHexPairs.c[unit & 0xFF], 2);
            d += 6;
        };
        auto two = [&d](char c) __attribute__((always_inline)) {
            d[0] = '\\';
            d[1] = c;
            d += 2;
        };
        while (p < stop) {
            const char* run = p;
            // The run is searched up to stop and not to end, so the copy cannot exceed the room
            // made for this slice.
            p = PlainRunEnd(p, stop);
            if (p != run) {
                std::memcpy(d, run, static_cast<std::size_t>(p - run));
                d += p - run;
            }
            if (p >= stop)
                break;
            unsigned char c = static_cast<unsigned char>(*p);
            // The short escapes come before the test of the form, so they hold in all three forms.
            switch (c) {
            case '\b':
                two('b');
                ++p;
                continue;
            case '\t':
                two('t');
                ++p;
                continue;
            case '\n':
                two('n');
                ++p;
                continue;
            case '\f':
                two('f');
                ++p;
                continue;
            case '\r':
                two('r');
                ++p;
                continue;
            case '"':
                two('"');
                ++p;
                continue;
            case '\\':
                two('\\');
                ++p;
                continue;
            default:
                break;
            }
            if (raw || (controlsOnly && c >= 0x20)) {
                *d++ = static_cast<char>(c);
                ++p;
                continue;
            }
            if (c < 0x80) {
                escaped(c);
                ++p;
                continue;
            }
            // Two- and three-byte sequences (most non-ASCII text) decoded here; the decoder
            // takes the rest, invalid and four-byte ones included.
            if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
                escaped(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu));
                p += 2;
                continue;
            }
            if (ThreeByte(p, end)) {
                // Text of such characters (CJK) comes in runs: they are taken one after another.
                do {
                    const auto b1 = static_cast<unsigned char>(p[1]);
                    const auto b2 = static_cast<unsigned char>(p[2]);
                    // Four bits come from the lead byte and six from each of the others: E4 B8 AD
                    // gives 0x4000 | 0x0E00 | 0x2D = 0x4E2D.
                    escaped(((static_cast<unsigned char>(*p) & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) |
                            (b2 & 0x3Fu));
                    p += 3;
                } while (p < stop && ThreeByte(p, end));
                continue;
            }
            std::size_t pos = static_cast<std::size_t>(p - text.data());
            char32_t cp = Runtime::Text::DecodeCodePoint(text, pos);
            p = text.data() + pos;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                escaped(0xD800 + (cp >> 10));
                escaped(0xDC00 + (cp & 0x3FF));
            } else {
                escaped(cp);
            }
        }
        if (p >= end)
            *d++ = '"';
        // used_ must be raised before the next slice asks for room, as Room counts from it and may
        // move the buffer, after which first and d no longer hold.
        used_ += static_cast<std::size_t>(d - first);
    } while (p < end);
}

void OBJsonSerializer::WriteList(const OBJsonList& list) {
    Enter();
    Put('[');
    auto it = list.begin();
    const auto end = list.end();
    if (it != end) {
        // The first element is written ahead of the loop, so each later one can put its comma
        // first without a flag. Raw() takes the value out of its wrapper and saves the detour
        // through SerializeInstance's unwrapping.
        WriteValue(it->Raw());
        while (++it != end) {
            Put(',');
            WriteValue(it->Raw());
        }
    }
    Put(']');
    Leave();
}

void OBJsonSerializer::WriteDictionary(const OBJsonDictionary& dictionary) {
    Enter();
    Put('{');
    bool comma = false;
    for (const auto& [key, value] : dictionary) {
        WriteKey(key, comma);
        comma = true;
        WriteValue(value.Raw());
    }
    Put('}');
    Leave();
}

void OBJsonSerializer::SerializeArray(const Boxed& v) {
    const TypeInfo& type = v.Type();
    // A reader's list that was inside a wrapper arrives here, since SerializeInstance makes its
    // quick test before it unwraps.
    if (&type == &ListType()) {
        WriteList(*static_cast<const OBJsonList*>(v.ObjectAddress()));
        return;
    }
    Enter();
    Put('[');
    bool first = true;
    auto element = [&](const Boxed& e) {
        if (!first)
            Put(',');
        first = false;
        WriteValue(e);
    };
    if (&type == &BoxedListType()) {
        for (const Boxed& e : *static_cast<const Runtime::BoxedList*>(v.ObjectAddress()))
            element(e);
    } else {
        // The container's forEach passes two values to its callback; for sequences and sets the
        // second is not used.
        type.Container()->forEach(v.ObjectAddress(), [&](const Boxed& e, const Boxed&) { element(e); });
    }
    Put(']');
    Leave();
}

void OBJsonSerializer::SerializeObject(const Boxed& v) {
    const TypeInfo& type = v.Type();
    if (&type == &DictionaryType()) {
        WriteDictionary(*static_cast<const OBJsonDictionary*>(v.ObjectAddress()));
        return;
    }
    Enter();
    Put('{');
    bool comma = false;
    auto entry = [&](std::string_view key, const Boxed& value) {
        WriteKey(key, comma);
        comma = true;
        WriteValue(value);
    };
    if (&type == &BoxedDictionaryType()) {
        for (const auto& [key, value] : *static_cast<const Runtime::BoxedDictionary*>(v.ObjectAddress()))
            entry(key, value);
    } else {
        type.Container()->forEach(v.ObjectAddress(), [&](const Boxed& key, const Boxed& value) {
            // Member names in JSON must be strings, so other keys are written as their ToString
            // text. That temporary lives until entry returns, by which time WriteKey has copied
            // it.
            if (key.IsString())
                entry(key.StringView(), value);
            else
                entry(key.ToString(), value);
        });
    }
    Put('}');
    Leave();
}

void OBJsonSerializer::SerializeOther(const Boxed& v) {
    switch (v.Kind()) {
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64: {
        PutInteger(v.RawInt64());
    }
        return;
    // Unsigned kinds are read as unsigned, so a UInt64 above 9223372036854775807 does not turn
    // negative.
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64: {
        PutInteger(v.RawUInt64());
    }
        return;
    case BoxedKind::Single:
        // number_ is cleared and not replaced, so its storage serves one number after another.
        number_.clear();
        AppendFloat(number_, v.RawSingle());
        Put(number_);
        return;
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        number_.clear();
        AppendDouble(number_, v.RawDouble());
        Put(number_);
        return;
    case BoxedKind::Date:
        SerializeDatetime(v.RawDate());
        return;
    default:
        TrySerializeObject(v);
        return;
    }
}

namespace {
// A record made for an anonymous object: marked so, or named as compilers name such types.
bool IsAnonymousRecord(const TypeInfo& type) {
    if (type.IsAnonymous())
        return true;
    const std::string& name = type.FullName();
    return name.find("__AnonType") != std::string::npos || name.find("__AnonymousType") != std::string::npos;
}
} // namespace

void OBJsonSerializer::TrySerializeObject(const Boxed& v) {
    if (v.Kind() == BoxedKind::Enum) {
        if (const IOBJsonCustomSerializer* custom = GetCustomSerializer(v.Type())) {
            Put(custom->Serialize(v));
            return;
        }
        const TypeInfo* underlying = v.Type().UnderlyingType();
        // Only enums over a 32-bit signed integer are written as numbers; one with another
        // underlying type raises, unless a custom writer took it above.
        if (underlying != &Runtime::TypeOf<std::int32_t>())
            throw Runtime::InvalidCastException("The value is not of the expected type.");
        {
            char digits[24];
            Put(IntegerText(digits, static_cast<std::int32_t>(v.RawInt64())));
        }
        return;
    }
    if (!v.IsObject())
        throw Runtime::NotSupportedException("The value cannot be written as JSON.");
    const TypeInfo& type = v.Type();
    // SerializeInstance has no branch for sets, so they are turned to the array form here, before
    // the record's brace is opened.
    if (type.Kind() == TypeKind::Set) {
        SerializeArray(v);
        return;
    }
    Enter();
    Put('{');
    std::vector<const std::string*> written;
    auto member = [&](const Runtime::FieldInfo& m) {
        // Two members can share a name, for instance a field and a property. The second one raises
        // here, so an object never gets the same key twice.
        for (const std::string* name : written)
            if (*name == m.Name())
                throw Runtime::ArgumentException("Duplicate key: " + m.Name());
        // A static member has no instance, so null is passed. For the others the address is
        // converted to that of the declaring type, which may be a base of the value's type.
        Boxed value = m.GetBoxed(m.IsStatic() ? nullptr : type.CastTo(v.ObjectAddress(), m.DeclaringType()));
        // This must be read before the push below; otherwise the first member would get a comma
        // too.
        const bool comma = !written.empty();
        written.push_back(&m.Name());
        WriteKey(m.Name(), comma);
        WriteValue(value);
    };
    const auto* ignored = options_ && options_->ignoredNames ? &*options_->ignoredNames : nullptr;
    const bool anonymous = IsAnonymousRecord(type);
    for (const Runtime::FieldInfo* f : type.Fields()) {
        if (!f->IsPublic() || !f->CanRead())
            continue;
        if (!anonymous) {
            if (f->IsJsonIgnored())
                continue;
            if (ignored && std::find(ignored->begin(), ignored->end(), f->Name()) != ignored->end())
                continue;
        }
        member(*f);
    }
    for (const Runtime::FieldInfo* p : type.Properties()) {
        if (!p->IsPublic() || !p->CanRead())
            continue;
        // A read-only property is left out of ordinary records but kept for anonymous ones.
        if (!anonymous && (p->IsJsonIgnored() || !p->CanWrite()))
            continue;
        member(*p);
    }
    Put('}');
    Leave();
}

std::uint32_t OBJsonSerializer::ToTimeStamp(const Runtime::DateTime& date) {
    // Dates before 1970 or after 2106-02-07 06:28:15 have no unsigned 32-bit second count: they
    // fail instead of wrapping around into a wrong date.
    std::int64_t seconds =
        (date.Ticks() - Runtime::DateTime::UnixEpochTicks) / Runtime::TimeSpan::TicksPerSecond;
    // The count is still signed and 64 bits wide here, so a negative or too large one is seen
    // before the cast narrows it. Fractions of a second are already gone: 1.9 seconds count as 1.
    if (seconds < 0 || seconds > 0xFFFFFFFFll)
        throw Runtime::ArgumentOutOfRangeException("date",
                                                   "The date has no Unix time stamp between 1970 and 2106.");
    return static_cast<std::uint32_t>(seconds);
}

void OBJsonSerializer::SerializeDatetime(const Runtime::DateTime& date) {
    using Format = OBJsonOptions::DateTimeFormat;
    const OBJsonOptions* o = options_.get();
    // A custom format that is set and not empty wins over datetimeFormat.
    if (o && o->customDatetimeFromatString && !o->customDatetimeFromatString->empty()) {
        Put('"');
        Put(date.ToString(*o->customDatetimeFromatString));
        Put('"');
        return;
    }
    Format f = o ? o->datetimeFormat : Format::Unix;
    switch (f) {
    case Format::Unix: {
        char digits[24];
        Put(IntegerText(digits, ToTimeStamp(date)));
    }
        return;
    case Format::UnixMilliseconds: {
        char digits[24];
        // The seconds are widened before the product, which 32 bits could not hold: 1700000000
        // gives 1700000000000. As they were whole seconds, the last three digits are zeros, except
        // that the epoch itself gives 0.
        Put(IntegerText(digits, static_cast<std::uint64_t>(ToTimeStamp(date)) * 1000));
    }
        return;
    case Format::RFC1123:
        // GMT is literal text in the format; nothing here converts the date to that zone.
        Put('"' + date.ToString("ddd, dd MMM yyyy HH':'mm':'ss 'GMT'") + '"');
        return;
    case Format::Sortable:
        Put('"' + date.ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss") + '"');
        return;
    case Format::Universal:
        Put('"' + date.ToString("yyyy'-'MM'-'dd HH':'mm':'ss'Z'") + '"');
        return;
    }
    {
        // Reached when datetimeFormat holds a number that matches no case above; the date is then
        // written as Unix seconds.
        char digits[24];
        Put(IntegerText(digits, ToTimeStamp(date)));
    }
}

} // namespace Orbina
