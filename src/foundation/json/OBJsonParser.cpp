#include "foundation/json/OBJsonParser.h"

#include <charconv>
#include <cstring>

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

[[noreturn]] void EndOfText() {
    // Reading a character past the end fails as converting the end marker to a character does.
    throw Runtime::OverflowException("Value was either too large or too small for a character.");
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

// Per-thread scratch space reused across parses, so building a container allocates only the
// container itself.
template <class Value>
struct Scratch {
    std::vector<Value> values;
    std::vector<std::pair<std::string, Value>> members;
    std::string text;
};

template <bool Wrap>
class Reader {
public:
    using Value = std::conditional_t<Wrap, OBJsonObject, Boxed>;
    using List = std::conditional_t<Wrap, OBJsonList, Runtime::BoxedList>;
    using Dictionary = std::conditional_t<Wrap, OBJsonDictionary, Runtime::BoxedDictionary>;
    using TOKEN = OBJsonParser::TOKEN;

    Reader(std::string_view text, const std::shared_ptr<OBJsonOptions>& options)
        : p_(text.data()), end_(text.data() + text.size()), options_(options), scratch_(LocalScratch()) {}

    // The value of the first token; `none` tells whether it was a value not wrapped (null).
    Value ParseTop(bool& none) {
        Value v = ParseByToken(NextToken());
        none = none_;
        return v;
    }

private:
    static Scratch<Value>& LocalScratch() {
        thread_local Scratch<Value> s;
        return s;
    }

    bool AtEnd() const { return p_ >= end_; }

    // Unicode white space at p (ASCII from the table, others decoded); its byte length, 0 if none.
    std::size_t SpaceAt(const char* p) const {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80)
            return (kClasses.c[c] & kSpace) ? 1 : 0;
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
        return SpaceAt(p) != 0;
    }

    void EatWhitespace() {
        if (AtEnd())
            PeekAtEnd();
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

    TOKEN NextToken() {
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
        default:
            break;
        }
        std::string_view word = NextWord();
        if (word == "false")
            return TOKEN::FALSE;
        if (word == "true")
            return TOKEN::TRUE;
        if (word == "null")
            return TOKEN::NULL_;
        if (word.empty())
            ++p_; // a lone character that is neither a word nor a token: never loop on it
        return TOKEN::NONE;
    }

    Value WrapOrNot(Boxed raw) {
        none_ = false;
        if constexpr (Wrap)
            return OBJsonObject::FromRaw(std::move(raw), options_);
        else
            return raw;
    }
    Value NotAValue() {
        none_ = true;
        return Value();
    }

    Value ParseByToken(TOKEN token) {
        switch (token) {
        case TOKEN::CURLY_OPEN:
            return ParseObject();
        case TOKEN::SQUARED_OPEN:
            return ParseArray();
        case TOKEN::STRING: {
            ParseString(scratch_.text);
            return WrapOrNot(Boxed(std::string_view(scratch_.text)));
        }
        case TOKEN::NUMBER:
            return WrapOrNot(ParseNumber());
        case TOKEN::TRUE:
            return WrapOrNot(Boxed(true));
        case TOKEN::FALSE:
            return WrapOrNot(Boxed(false));
        case TOKEN::NULL_:
            return WrapOrNot(Boxed());
        default:
            return NotAValue();
        }
    }

    Value ParseObject() {
        if (++depth_ > OBJsonMaxDepth)
            TooDeep();
        ++p_; // the opening brace
        auto& members = scratch_.members;
        std::size_t base = members.size();
        auto drop = [&] {
            members.resize(base);
        };
        while (true) {
            TOKEN token;
            try {
                token = NextToken();
            } catch (...) {
                drop();
                throw;
            }
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::NONE) {
                drop();
                --depth_;
                return NotAValue();
            }
            if (token == TOKEN::CURLY_CLOSE)
                break;
            try {
                std::string key;
                ParseString(key);
                if (NextToken() != TOKEN::COLON) {
                    drop();
                    --depth_;
                    return NotAValue();
                }
                ++p_; // the colon
                Value v = ParseByToken(NextToken());
                members.emplace_back(std::move(key), std::move(v));
            } catch (...) {
                drop();
                throw;
            }
        }
        auto dict = std::make_shared<Dictionary>();
        dict->Reserve(members.size() - base);
        if (members.size() - base <= 32) {
            // Small objects check their keys by a scan, so no lookup index is ever built.
            for (std::size_t i = base; i < members.size(); ++i) {
                std::size_t at = dict->ScanFor(members[i].first);
                if (at == dict->Count())
                    dict->AppendNew(std::move(members[i].first), std::move(members[i].second));
                else
                    dict->EntryAt(at).second = std::move(members[i].second);
            }
        } else {
            for (std::size_t i = base; i < members.size(); ++i)
                dict->Set(std::move(members[i].first), std::move(members[i].second));
        }
        drop();
        --depth_;
        static const Runtime::TypeInfo& type = Runtime::TypeOf<Dictionary>();
        return WrapOrNot(Boxed::Object(std::move(dict), type));
    }

    Value ParseArray() {
        if (++depth_ > OBJsonMaxDepth)
            TooDeep();
        ++p_; // the opening bracket
        auto& values = scratch_.values;
        std::size_t base = values.size();
        auto drop = [&] {
            values.resize(base);
        };
        while (true) {
            TOKEN token;
            try {
                token = NextToken();
            } catch (...) {
                drop();
                throw;
            }
            if (token == TOKEN::COMMA)
                continue;
            // A colon in an array is never consumed by any step, so it could only repeat for ever:
            // the array is no value, as with an unknown word.
            if (token == TOKEN::NONE || token == TOKEN::COLON) {
                drop();
                --depth_;
                return NotAValue();
            }
            if (token == TOKEN::SQUARED_CLOSE)
                break;
            try {
                Value v = ParseByToken(token);
                values.push_back(std::move(v));
            } catch (...) {
                drop();
                throw;
            }
        }
        auto list = std::make_shared<List>(
            std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(base)),
            std::make_move_iterator(values.end()));
        drop();
        --depth_;
        static const Runtime::TypeInfo& type = Runtime::TypeOf<List>();
        return WrapOrNot(Boxed::Object(std::move(list), type));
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

    void ParseString(std::string& out) {
        out.clear();
        ++p_; // the opening quote, whatever it is
        while (p_ < end_) {
            // Plain runs are copied at once.
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\')
                ++p_;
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
                        throw Runtime::FormatException("Could not find any recognizable digits.");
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

    Boxed ParseNumber() {
        std::string_view w = NextWord();
        if (w.find_first_of(".eE") != std::string_view::npos) {
            double d = 0;
            if (ValidDouble(w)) {
                auto r = std::from_chars(w.data(), w.data() + w.size(), d);
                // Beyond the double range (1e999) is no valid number either: 0.
                if (r.ec != std::errc() || r.ptr != w.data() + w.size())
                    d = 0;
            }
            return Boxed(d);
        }
        std::size_t i = 0;
        bool neg = false;
        if (!w.empty() && w[0] == '-') {
            neg = true;
            i = 1;
        }
        if (i == w.size())
            return Boxed(std::int64_t{0});
        std::uint64_t v = 0;
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + 1;
        for (; i < w.size(); ++i) {
            char c = w[i];
            if (c < '0' || c > '9')
                return Boxed(std::int64_t{0});
            std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            if (v > (limit - digit) / 10)
                return Boxed(std::int64_t{0});
            v = v * 10 + digit;
        }
        if (!neg && v == limit)
            return Boxed(std::int64_t{0});
        return Boxed(neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v));
    }

    const char* p_;
    const char* end_;
    const std::shared_ptr<OBJsonOptions>& options_;
    Scratch<Value>& scratch_;
    int depth_ = 0;
    bool none_ = false;
};

template <bool Wrap>
typename Reader<Wrap>::Value Run(std::string_view text, const std::shared_ptr<OBJsonOptions>& options,
                                 bool& none) {
    Reader<Wrap> reader(text, options);
    return reader.ParseTop(none);
}

} // namespace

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
