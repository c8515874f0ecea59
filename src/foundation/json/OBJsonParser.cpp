#include "foundation/json/OBJsonParser.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/json/OBJsonArena.h"
#include "foundation/json/OBJsonExceptions.h"
#include "platform/runtime/Text.h"

namespace Orbina {

using Runtime::Boxed;

namespace {

// Character classes of ASCII bytes: white space, word break (white space or one of WORD_BREAK).
enum : unsigned char { kSpace = 1, kBreak = 2 };
struct Classes {
    unsigned char c[256] = {};
    constexpr Classes() {
        for (unsigned char s : {' ', '\t', '\n', '\v', '\f', '\r'})
            c[s] = kSpace | kBreak;
        for (char b : OBJsonParser::WORD_BREAK)
            c[static_cast<unsigned char>(b)] = kBreak;
    }
};
constexpr Classes kClasses;

// The first '"' or '\\' in [p, end), or end. Eight bytes at a time: a byte equal to the quote or
// the backslash becomes zero after the xor, and the lowest flagged zero byte is always a true one
// (the borrow that can flag a byte wrongly only runs upwards from a true zero).
[[gnu::always_inline]] inline const char* FindQuoteOrBackslash(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor compares them in one step.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash))));
        if (m)
            return p + std::countr_zero(m);
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            std::uint64_t q = w ^ (ones * '"');
            std::uint64_t b = w ^ (ones * '\\');
            std::uint64_t m = (((q - ones) & ~q) | ((b - ones) & ~b)) & highs;
            if (m)
                return p + (std::countr_zero(m) >> 3);
            p += 8;
        }
    }
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

[[noreturn]] void EndOfText() {
    // Reading a character past the end fails as converting the end marker to a character does.
    throw Runtime::OverflowException("Out of range for a character.");
}

[[noreturn]] void PeekAtEnd() {
    try {
        EndOfText();
    } catch (...) {
        throw OBJsonDeserializeException(std::current_exception());
    }
}

[[noreturn]] void TooDeep() {
    try {
        throw Runtime::InvalidOperationException("The JSON text nests deeper than " +
                                                 std::to_string(OBJsonMaxDepth) + " levels.");
    } catch (...) {
        throw OBJsonDeserializeException(std::current_exception());
    }
}

// A new container of type C, its header (the shared_ptr control block with the container) from
// the read's blocks.
template <class C>
std::shared_ptr<C> NewContainer() {
    return std::allocate_shared<C>(OBJsonAllocator<C>());
}

// Per-thread scratch text for decoding escaped strings, reused across parses.
struct Scratch {
    std::string text;
};

template <bool Wrap>
class Reader {
public:
    using Value = std::conditional_t<Wrap, OBJsonObject, Boxed>;
    using List = std::conditional_t<Wrap, OBJsonList, Runtime::BoxedList>;
    using Dictionary = std::conditional_t<Wrap, OBJsonDictionary, Runtime::BoxedDictionary>;
    using TOKEN = OBJsonParser::TOKEN;

    // A read of `text` from byte `start` on.
    Reader(std::string_view text, const std::shared_ptr<OBJsonOptions>& options, std::size_t start = 0)
        : p_(text.data() + start), end_(text.data() + text.size()),
          options_(Wrap ? OBJsonObject::SharedOptions(options) : OBJsonObject::SharedOptions()),
          scratch_(LocalScratch()) {}

    // The value of the first token; `none` tells whether the token started no value.
    Value ParseTop(bool& none) {
        Value v;
        none = !ReadValue(NextToken(), [&](auto&&... raw) { v = Make(std::forward<decltype(raw)>(raw)...); });
        return v;
    }
    // The string at p_ (its first character taken as the opening quote, whatever it is).
    Value ParseStringValue() { return Make(ParseString()); }
    // The bytes of the text consumed so far.
    std::size_t Consumed(std::string_view text) const { return static_cast<std::size_t>(p_ - text.data()); }

private:
    static Scratch& LocalScratch() {
        thread_local Scratch s;
        return s;
    }

    bool AtEnd() const { return p_ >= end_; }

    // Unicode white space at p (ASCII from the table, others decoded); its byte length, 0 if none.
    std::size_t SpaceAt(const char* p) const {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80)
            return (kClasses.c[c] & kSpace) ? 1 : 0;
        return WideSpaceAt(p);
    }
    std::size_t WideSpaceAt(const char* p) const {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0xC2 && p + 1 < end_ &&
            (static_cast<unsigned char>(p[1]) == 0x85 || static_cast<unsigned char>(p[1]) == 0xA0))
            return 2;
        if (c == 0xE1 || c == 0xE2 || c == 0xE3) {
            std::size_t pos = 0;
            char32_t cp =
                Runtime::Text::DecodeCodePoint(std::string_view(p, static_cast<std::size_t>(end_ - p)), pos);
            if (Runtime::Text::IsWhiteSpace(cp))
                return pos;
        }
        return 0;
    }
    bool IsBreak(const char* p) const {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80)
            return kClasses.c[c] & kBreak;
        return WideSpaceAt(p) != 0;
    }
    // The word break test at p, the end of the text counting as one.
    bool BreakOrEnd(const char* p) const { return p >= end_ || IsBreak(p); }

    // Skips white space. At the end of the text already, that is a failure (the reader peeks at
    // the next character); running into the end while skipping is not.
    void EatWhitespace() {
        if (AtEnd())
            PeekAtEnd();
        // The white space of ordinary text, without the table or decoding.
        while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t') {
            if (++p_ == end_)
                return;
        }
        if (static_cast<unsigned char>(*p_) >= 0x80 || *p_ == '\v' || *p_ == '\f')
            EatOtherWhitespace();
    }
    void EatOtherWhitespace() {
        while (true) {
            std::size_t n = SpaceAt(p_);
            if (!n)
                return;
            p_ += n;
            if (AtEnd())
                return;
        }
    }

    // Characters up to the next word break (or the end of the text).
    std::string_view NextWord() {
        const char* b = p_;
        while (p_ < end_ && !IsBreak(p_))
            ++p_;
        return {b, static_cast<std::size_t>(p_ - b)};
    }

    // The word at p_ is exactly `word` (followed by a break or the end): consumes it.
    bool TakeKeyword(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0 || !BreakOrEnd(p_ + word.size()))
            return false;
        p_ += word.size();
        return true;
    }

    [[gnu::always_inline]] TOKEN NextToken() {
        EatWhitespace();
        if (AtEnd())
            return TOKEN::NONE;
        switch (*p_) {
        case '"':
            return TOKEN::STRING;
        case ',':
            ++p_;
            return TOKEN::COMMA;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return TOKEN::NUMBER;
        case ':':
            return TOKEN::COLON;
        case '[':
            return TOKEN::SQUARED_OPEN;
        case ']':
            ++p_;
            return TOKEN::SQUARED_CLOSE;
        case '{':
            return TOKEN::CURLY_OPEN;
        case '}':
            ++p_;
            return TOKEN::CURLY_CLOSE;
        case 't':
            if (TakeKeyword("true"))
                return TOKEN::TRUE;
            break;
        case 'f':
            if (TakeKeyword("false"))
                return TOKEN::FALSE;
            break;
        case 'n':
            if (TakeKeyword("null"))
                return TOKEN::NULL_;
            break;
        default:
            break;
        }
        return OtherWord();
    }
    // The next token inside a list or an object: a comma, the closing character and a quote
    // right at p_ (the common cases) are taken as NextToken takes them, without its white space
    // step and its dispatch.
    [[gnu::always_inline]] TOKEN NextInside(char close, TOKEN closeToken) {
        if (p_ < end_) {
            char c = *p_;
            if (c == ',') {
                ++p_;
                return TOKEN::COMMA;
            }
            if (c == close) {
                ++p_;
                return closeToken;
            }
            if (c == '"')
                return TOKEN::STRING;
        }
        return NextToken();
    }
    // Any other word is no token (it is consumed all the same).
    [[gnu::noinline]] TOKEN OtherWord() {
        std::string_view word = NextWord();
        if (word.empty())
            ++p_; // a lone character that is neither a word nor a token: never loop on it
        return TOKEN::NONE;
    }

    // A value of the form from the arguments of a raw value's constructor.
    template <class... A>
    Value Make(A&&... raw) {
        if constexpr (Wrap)
            return Value(typename OBJsonObject::RawValue{}, options_, std::forward<A>(raw)...);
        else
            return Value(std::forward<A>(raw)...);
    }
    template <class V, class... A>
    void EmplaceInto(V& values, A&&... raw) {
        if constexpr (Wrap)
            values.emplace_back(typename OBJsonObject::RawValue{}, options_, std::forward<A>(raw)...);
        else
            values.emplace_back(std::forward<A>(raw)...);
    }

    template <class... A>
    void EmplaceMember(Dictionary& dict, std::string_view key, A&&... raw) {
        if constexpr (Wrap)
            dict.EmplaceNew(key, typename OBJsonObject::RawValue{}, options_, std::forward<A>(raw)...);
        else
            dict.EmplaceNew(key, std::forward<A>(raw)...);
    }

    // Reads the value that `token` starts and hands the arguments of its raw value's constructor
    // to `put`, which builds the value where it belongs (no temporary to move). False, with
    // nothing put, when the token starts no value; where a value is needed, that is a null value
    // without options.
    template <class Put>
    bool ReadValue(TOKEN token, Put&& put) {
        switch (token) {
        case TOKEN::CURLY_OPEN:
        case TOKEN::SQUARED_OPEN: {
            Boxed container = token == TOKEN::CURLY_OPEN ? ParseObject() : ParseArray();
            if (container.IsNull())
                return false;
            put(std::move(container));
            return true;
        }
        case TOKEN::STRING:
            put(ParseString());
            return true;
        case TOKEN::NUMBER:
            ParseNumber(put);
            return true;
        case TOKEN::TRUE:
            put(true);
            return true;
        case TOKEN::FALSE:
            put(false);
            return true;
        case TOKEN::NULL_:
            put(nullptr);
            return true;
        default:
            return false;
        }
    }

    // Equal keys: the length first, then the bytes.
    static bool SameKey(std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               (b.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), b.size()) == 0));
    }

    // One of 64 bits for a key, from its length and its first and last bytes.
    static std::uint64_t KeyBit(std::string_view key) {
        std::size_t h = key.size();
        if (!key.empty())
            h += static_cast<unsigned char>(key.front()) * 31u + static_cast<unsigned char>(key.back()) * 7u +
                 static_cast<unsigned char>(key[key.size() / 2]);
        return std::uint64_t{1} << (h & 63);
    }

    // The position of a key already in the object being read, or its count when the key is new.
    // `seen` holds the bits of the keys so far: most new keys are told apart without a search.
    static std::size_t FindKey(const Dictionary& dict, std::string_view key, std::uint64_t& seen) {
        std::uint64_t bit = KeyBit(key);
        bool maybe = seen & bit;
        seen |= bit;
        std::size_t n = dict.Count();
        if (!maybe)
            return n;
        if (n > kScanLimit)
            return dict.PositionOf(key);
        for (std::size_t i = 0; i < n; ++i)
            if (SameKey(dict.EntryAt(i).first, key))
                return i;
        return n;
    }

    // The expected size of a container at the current depth: the size of the last one there, or
    // at a depth where none has ended yet, of the last one of its kind anywhere (kFirstGuess
    // before any), so that the first of many alike containers at each depth of a deep document
    // does not grow one element at a time; up to a limit (growth takes over beyond it). A depth's
    // entry holds the size plus one, zero while no container there has ended.
    static std::size_t Hint(const std::uint32_t* hints, std::uint32_t last, int depth) {
        return hints[depth] ? hints[depth] - 1 : last;
    }
    static void Remember(std::uint32_t* hints, std::uint32_t& last, int depth, std::size_t count) {
        last = static_cast<std::uint32_t>(std::min(count, kHintLimit));
        hints[depth] = last + 1;
    }

    // A colon right after a key, or after white space; false when the next token is another one.
    bool TakeColon() {
        if (p_ < end_ && *p_ == ':') {
            ++p_;
            return true;
        }
        if (NextToken() != TOKEN::COLON)
            return false;
        ++p_;
        return true;
    }

    // The container at p_, or null when it turns out to be no value. Members are built in place
    // in the dictionary.
    Boxed ParseObject() {
        if (++depth_ > OBJsonMaxDepth)
            TooDeep();
        ++p_; // the opening brace
        auto dict = NewContainer<Dictionary>();
        if (std::size_t hint = Hint(objectHints_, lastObject_, depth_))
            dict->Reserve(hint);
        std::uint64_t seen = 0;
        std::string escapedKey;
        while (true) {
            TOKEN token = NextInside('}', TOKEN::CURLY_CLOSE);
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::NONE) {
                --depth_;
                return Boxed();
            }
            if (token == TOKEN::CURLY_CLOSE)
                break;
            std::string_view key = ParseString();
            if (!key.empty() && key.data() == scratch_.text.data()) {
                // Decoded into the scratch text, which the value's strings reuse.
                escapedKey.assign(key);
                key = escapedKey;
            }
            if (!TakeColon()) {
                --depth_;
                return Boxed();
            }
            // A key seen before takes the new value in its first place.
            const std::size_t at = FindKey(*dict, key, seen);
            const bool fresh = at == dict->Count();
            bool made = ReadValue(NextToken(), [&](auto&&... raw) {
                if (fresh)
                    EmplaceMember(*dict, key, std::forward<decltype(raw)>(raw)...);
                else
                    dict->EntryAt(at).second = Make(std::forward<decltype(raw)>(raw)...);
            });
            if (!made) {
                if (fresh)
                    dict->EmplaceNew(key);
                else
                    dict->EntryAt(at).second = Value();
            }
        }
        Remember(objectHints_, lastObject_, depth_, dict->Count());
        if (dict->Capacity() > 2 * dict->Count() + 4)
            dict->ShrinkToFit(); // the hint was far off: keep no unused room
        --depth_;
        static const Runtime::TypeInfo& type = Runtime::TypeOf<Dictionary>();
        return Boxed::Object(std::move(dict), type);
    }

    // The container at p_, or null when it turns out to be no value. Elements are built in
    // place in the list.
    Boxed ParseArray() {
        if (++depth_ > OBJsonMaxDepth)
            TooDeep();
        ++p_; // the opening bracket
        auto list = NewContainer<List>();
        if (std::size_t hint = Hint(arrayHints_, lastArray_, depth_))
            list->reserve(hint);
        auto append = [&](auto&&... raw) {
            EmplaceInto(*list, std::forward<decltype(raw)>(raw)...);
        };
        while (true) {
            TOKEN token = NextInside(']', TOKEN::SQUARED_CLOSE);
            if (token == TOKEN::COMMA)
                continue;
            // A colon in an array is never consumed by any step, so it could only repeat for ever:
            // the array is no value, as with an unknown word.
            if (token == TOKEN::NONE || token == TOKEN::COLON) {
                --depth_;
                return Boxed();
            }
            if (token == TOKEN::SQUARED_CLOSE)
                break;
            if (!ReadValue(token, append))
                list->emplace_back();
        }
        Remember(arrayHints_, lastArray_, depth_, list->size());
        if (list->capacity() > 2 * list->size() + 4)
            list->shrink_to_fit();
        --depth_;
        static const Runtime::TypeInfo& type = Runtime::TypeOf<List>();
        return Boxed::Object(std::move(list), type);
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The text of a string whose opening quote (whatever character it is) is at p_. A string
    // without escapes is a view of the input; one with escapes is decoded into the scratch text,
    // so the view is good until the next string is read.
    std::string_view ParseString() {
        if (p_ < end_)
            ++p_; // the opening quote
        if (p_ >= end_)
            return {};
        const char* start = p_;
        const char* q = FindQuoteOrBackslash(p_, end_);
        if (q == end_) {
            p_ = end_; // no closing quote: the string ends with the text
            return {start, static_cast<std::size_t>(q - start)};
        }
        if (*q == '"') {
            p_ = q + 1;
            return {start, static_cast<std::size_t>(q - start)};
        }
        std::string& out = scratch_.text;
        out.assign(start, q);
        p_ = q;
        while (p_ < end_) {
            // Plain runs are copied at once.
            const char* run = p_;
            p_ = FindQuoteOrBackslash(p_, end_);
            if (p_ != run)
                out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ >= end_)
                break;
            char c = *p_++;
            if (c == '"')
                break;
            // A backslash.
            if (p_ >= end_)
                break;
            char e = *p_++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    if (p_ >= end_)
                        EndOfText();
                    int h = Hex(*p_++);
                    if (h < 0)
                        throw Runtime::FormatException("No digits found.");
                    unit = unit * 16 + h;
                }
                // A low surrogate right after a high one joins it into one character; a lone
                // half is kept as WTF-8 so that it writes back as the same unit.
                Runtime::Text::AppendUtf16Unit(out, static_cast<char16_t>(unit));
                break;
            }
            default:
                break; // an unknown escape is dropped with its backslash
            }
        }
        return out;
    }

    static bool ValidDouble(std::string_view w) {
        std::size_t i = 0, n = w.size();
        if (i < n && w[i] == '-')
            ++i;
        std::size_t digits = 0;
        while (i < n && w[i] >= '0' && w[i] <= '9')
            ++i, ++digits;
        if (i < n && w[i] == '.') {
            ++i;
            while (i < n && w[i] >= '0' && w[i] <= '9')
                ++i, ++digits;
        }
        if (!digits)
            return false;
        if (i < n && (w[i] == 'e' || w[i] == 'E')) {
            ++i;
            if (i < n && (w[i] == '+' || w[i] == '-'))
                ++i;
            std::size_t exp = 0;
            while (i < n && w[i] >= '0' && w[i] <= '9')
                ++i, ++exp;
            if (!exp)
                return false;
        }
        return i == n;
    }

    template <class Put>
    void ParseNumber(Put& put) {
        // The common case first: up to 18 digits (no overflow possible) ending the word.
        {
            const char* p = p_;
            bool neg = *p == '-';
            if (neg)
                ++p;
            const char* digits = p;
            std::uint64_t v = 0;
            while (p < end_ && p - digits < 18 && static_cast<unsigned char>(*p - '0') < 10)
                v = v * 10 + static_cast<unsigned>(*p++ - '0');
            if (BreakOrEnd(p)) {
                p_ = p;
                return put(neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
            }
            // A plain decimal of at most 15 digits: the digits and the power of ten are exact
            // doubles, so their quotient is the correctly rounded value, as from_chars gives.
            if (*p == '.' && p > digits) {
                const char* q = p + 1;
                const char* fraction = q;
                while (q < end_ && q - digits <= 16 && static_cast<unsigned char>(*q - '0') < 10)
                    v = v * 10 + static_cast<unsigned>(*q++ - '0');
                if (q > fraction && q - digits <= 16 && BreakOrEnd(q)) {
                    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                    double d = static_cast<double>(v) / kPowers[q - fraction];
                    p_ = q;
                    return put(neg ? -d : d);
                }
            }
        }
        std::string_view w = NextWord();
        bool floating = false;
        for (char c : w)
            if (c == '.' || c == 'e' || c == 'E') {
                floating = true;
                break;
            }
        if (floating) {
            double d = 0;
            if (ValidDouble(w)) {
                auto r = std::from_chars(w.data(), w.data() + w.size(), d);
                // Beyond the double range (1e999) is no valid number either: 0.
                if (r.ec != std::errc() || r.ptr != w.data() + w.size())
                    d = 0;
            }
            return put(d);
        }
        std::size_t i = 0;
        bool neg = false;
        if (!w.empty() && w[0] == '-') {
            neg = true;
            i = 1;
        }
        if (i == w.size())
            return put(std::int64_t{0});
        std::uint64_t v = 0;
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + 1;
        for (; i < w.size(); ++i) {
            char c = w[i];
            if (c < '0' || c > '9')
                return put(std::int64_t{0});
            std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            if (v > (limit - digit) / 10)
                return put(std::int64_t{0});
            v = v * 10 + digit;
        }
        if (!neg && v == limit)
            return put(std::int64_t{0});
        return put(neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v));
    }

    // Objects up to this many members check their keys by a scan while they are read.
    static constexpr std::size_t kScanLimit = 32;
    // Containers reserve at most this many places from the size of the last one at their depth.
    static constexpr std::size_t kHintLimit = 16;
    // The size guessed for containers before any has ended: a key and value, a pair of elements.
    static constexpr std::uint32_t kFirstGuess = 2;

    const char* p_;
    const char* end_;
    // One count of the options for all the wrappers of the read.
    const OBJsonObject::SharedOptions options_;
    Scratch& scratch_;
    // The blocks the containers of the read are carved from.
    OBJsonReadScope scope_;
    int depth_ = 0;
    std::uint32_t objectHints_[OBJsonMaxDepth + 1] = {};
    std::uint32_t arrayHints_[OBJsonMaxDepth + 1] = {};
    std::uint32_t lastObject_ = kFirstGuess;
    std::uint32_t lastArray_ = kFirstGuess;
};

template <bool Wrap>
typename Reader<Wrap>::Value Run(std::string_view text, const std::shared_ptr<OBJsonOptions>& options,
                                 bool& none) {
    Reader<Wrap> reader(text, options);
    return reader.ParseTop(none);
}

} // namespace

OBJsonParser::OBJsonParser(std::string text, bool noWrapper, std::shared_ptr<OBJsonOptions> options)
    : text_(std::move(text)), noWrapper_(noWrapper), options_(std::move(options)) {}

template <class Read>
Boxed OBJsonParser::Step(Read&& read) {
    if (disposed_)
        throw Runtime::ObjectDisposedException("The parser has been disposed.");
    if (noWrapper_) {
        Reader<false> reader(text_, options_, position_);
        Boxed v = read(reader);
        position_ = reader.Consumed(text_);
        return v;
    }
    Reader<true> reader(text_, options_, position_);
    std::optional<OBJsonObject> v = read(reader);
    position_ = reader.Consumed(text_);
    return v ? Runtime::Box(*v) : Boxed();
}

Boxed OBJsonParser::ParseValue() {
    return Step([](auto& reader) {
        bool none = false;
        auto v = reader.ParseTop(none);
        using V = std::conditional_t<std::is_same_v<decltype(v), Boxed>, Boxed, std::optional<OBJsonObject>>;
        return none ? V() : V(std::move(v));
    });
}

Boxed OBJsonParser::ParseStringObj() {
    return Step([](auto& reader) {
        auto v = reader.ParseStringValue();
        using V = std::conditional_t<std::is_same_v<decltype(v), Boxed>, Boxed, std::optional<OBJsonObject>>;
        return V(std::move(v));
    });
}

void OBJsonParser::Dispose() {
    disposed_ = true;
    text_ = std::string();
    position_ = 0;
}

Boxed OBJsonParser::Parse(std::string_view text, bool noWrapper,
                          const std::shared_ptr<OBJsonOptions>& options) {
    bool none = false;
    if (noWrapper)
        return Run<false>(text, options, none);
    OBJsonObject top = Run<true>(text, options, none);
    if (none)
        return Boxed();
    return Runtime::Box(top);
}

std::optional<OBJsonObject> OBJsonParser::ParseWrapped(std::string_view text,
                                                       const std::shared_ptr<OBJsonOptions>& options) {
    bool none = false;
    OBJsonObject top = Run<true>(text, options, none);
    if (none)
        return std::nullopt;
    return top;
}

} // namespace Orbina
