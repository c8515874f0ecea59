/*
 * Turns JSON text into a tree of Values and back, in two recursive walks. Parse sets up a Parser
 * whose methods share one read position: ParseValue looks at the next byte and picks the method
 * for that kind, and the object and array methods call it again one level deeper. WriteValue walks
 * a tree the same way, appending to a single string. The typed reads check the kind before they
 * touch the stored value, so a mismatch becomes an exception in the caller's own words, while Find
 * answers null instead.
 */
#include "platform/engine/addressables/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/Exceptions.h"

namespace Engine::AddressableAssets::Json {

namespace {

// `what` is the caller's name for the value and leads the message: AsNumber("size") on a string
// gives "size must be a number". It never returns, so the typed reads may go straight on to
// std::get after their check.
[[noreturn]] void KindError(std::string_view what, const char* kind) {
    throw Runtime::FormatException(std::string(what) + " must be " + kind);
}

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    // ParseValue stops right after the value it read, so the rest of the text is checked here: "1
    // " passes, "1 2" fails at offset 2.
    Value Document() {
        Value v = ParseValue(0);
        SkipSpace();
        if (pos_ != s_.size()) {
            Fail("unexpected text after the JSON value");
        }
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw Runtime::FormatException("Invalid JSON at offset " + std::to_string(pos_) + ": " + why);
    }

    void SkipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Moves on only when the whole word matches, so a failed try leaves the position for the next
    // one. It doesn't look at what follows the word: "trueish" matches "true" here, and the
    // leftover "ish" is refused by whoever reads next.
    bool Literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // `depth` counts the containers around this value, 0 for the outermost. A value at depth 256
    // is still read and one at 257 fails, which bounds the recursion and so the stack that hostile
    // or broken text can use up.
    Value ParseValue(int depth) {
        if (depth > 256) {
            Fail("nesting too deep");
        }
        SkipSpace();
        if (pos_ >= s_.size()) {
            Fail("unexpected end");
        }
        char c = s_[pos_];
        if (c == '{') {
            return ParseObject(depth);
        }
        if (c == '[') {
            return ParseArray(depth);
        }
        if (c == '"') {
            return Value(ParseString());
        }
        if (Literal("true")) {
            return Value(true);
        }
        if (Literal("false")) {
            return Value(false);
        }
        if (Literal("null")) {
            return Value(nullptr);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return ParseNumber();
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    // Called with the position on '{', and returns with it just past the matching '}'. The empty
    // object is handled before the loop because the loop demands a member name each round; that is
    // also why a trailing comma, as in {"a":1,}, fails.
    Value ParseObject(int depth) {
        ++pos_;
        Object members;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return Value(std::move(members));
        }
        for (;;) {
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') {
                Fail("expected a member name");
            }
            std::string key = ParseString();
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') {
                Fail("expected ':'");
            }
            ++pos_;
            // Members are appended without a search for the same key, so {"a":1,"a":2} keeps both,
            // and Find later answers the first, 1.
            members.emplace_back(std::move(key), ParseValue(depth + 1));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return Value(std::move(members));
            }
            Fail("expected ',' or '}'");
        }
    }

    Value ParseArray(int depth) {
        ++pos_;
        Array items;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return Value(std::move(items));
        }
        for (;;) {
            // After a comma another value is required, so "[1,]" fails in ParseValue on the ']'.
            items.push_back(ParseValue(depth + 1));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return Value(std::move(items));
            }
            Fail("expected ',' or ']'");
        }
    }

    // Reads exactly four hex digits, each shifting the earlier ones up by four bits: "00e9" goes
    // 0, 0, 0xe, 0xe9. The length is checked once up front, so the loop can index freely.
    unsigned Hex4() {
        if (pos_ + 4 > s_.size()) {
            Fail("short \\u escape");
        }
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                Fail("bad \\u escape");
            }
        }
        return v;
    }

    // Appends one code point as one to four UTF-8 bytes: the lead byte tells the length and each
    // later byte carries six bits. 0xE9 becomes 0xC3 0xA9.
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string ParseString() {
        ++pos_;
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) {
                Fail("unterminated string");
            }
            char c = s_[pos_++];
            if (c == '"') {
                return out;
            }
            // The cast matters where char is signed: without it, UTF-8 bytes from 0x80 up would be
            // negative and be refused as control characters. Such bytes are copied as they are.
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("control character in string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) {
                Fail("unterminated escape");
            }
            char e = s_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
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
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
                    auto save = pos_;
                    pos_ += 2;
                    unsigned low = Hex4();
                    if (low >= 0xDC00 && low < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        // The second escape was no low surrogate, so step back and let the next
                        // round of the loop decode it on its own.
                        pos_ = save;
                    }
                }
                Utf8(out, cp); // a lone surrogate stays as its own code unit (WTF-8)
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    Value ParseNumber() {
        auto start = pos_;
        if (s_[pos_] == '-') {
            ++pos_;
        }
        // Skips a run of digits and tells whether there was at least one, so "-", "1." and "1e"
        // are all refused.
        auto digits = [&] {
            auto from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
                ++pos_;
            }
            return pos_ > from;
        };
        if (!digits()) {
            Fail("bad number");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) {
                Fail("bad number");
            }
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            if (!digits()) {
                Fail("bad number");
            }
        }
        // strtod needs a terminated string, which a view into the text can't promise, so the
        // number's characters are copied out first.
        std::string text(s_.substr(start, pos_ - start));
        return Value(std::strtod(text.c_str(), nullptr));
    }

    // A view only: the text must outlive the Parser. pos_ is the next unread byte and stays at or
    // below s_.size(), which substr relies on, since it throws for a start past the end.
    std::string_view s_;
    std::size_t pos_ = 0;
};

void WriteString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void WriteValue(std::string& out, const Value& v, int indent, int level) {
    // Does nothing in compact mode. With indent 2, a member at level 2 starts on a new line after
    // four spaces.
    auto newline = [&](int lv) {
        if (indent > 0) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent * lv), ' ');
        }
    };
    if (v.IsNull()) {
        out += "null";
    } else if (v.IsBool()) {
        out += v.AsBool() ? "true" : "false";
    } else if (v.IsNumber()) {
        double d = v.AsNumber();
        // JSON has no form for infinity or NaN, so they are written as null and read back as null,
        // not as numbers.
        if (!std::isfinite(d)) {
            out += "null";
        } else if (d == std::floor(d) && std::fabs(d) < 9.007199254740992e15) {
            out += std::to_string(static_cast<long long>(d));
        } else {
            char buf[32];
            // Seventeen significant digits are enough to get the same double back; 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            out += buf;
        }
    } else if (v.IsString()) {
        WriteString(out, v.AsString());
    } else if (v.IsArray()) {
        const auto& a = v.AsArray();
        out += '[';
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) {
                out += ',';
            }
            newline(level + 1);
            WriteValue(out, a[i], indent, level + 1);
        }
        // The closing bracket goes back to the container's own level; an empty one stays "[]" even
        // when indenting.
        if (!a.empty()) {
            newline(level);
        }
        out += ']';
    } else {
        const auto& o = v.AsObject();
        out += '{';
        for (std::size_t i = 0; i < o.size(); ++i) {
            if (i) {
                out += ',';
            }
            newline(level + 1);
            WriteString(out, o[i].first);
            out += indent > 0 ? ": " : ":";
            WriteValue(out, o[i].second, indent, level + 1);
        }
        if (!o.empty()) {
            newline(level);
        }
        out += '}';
    }
}

} // namespace

bool Value::AsBool(std::string_view what) const {
    if (!IsBool()) {
        KindError(what, "true or false");
    }
    return std::get<bool>(v_);
}

double Value::AsNumber(std::string_view what) const {
    if (!IsNumber()) {
        KindError(what, "a number");
    }
    return std::get<double>(v_);
}

int Value::AsInt(std::string_view what) const {
    double d = AsNumber(what);
    // NaN fails the first test, as it equals nothing, and infinity fails the range test. Both must
    // come before the cast, which is undefined for a double outside the int range.
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) {
        KindError(what, "a whole number");
    }
    return static_cast<int>(d);
}

const std::string& Value::AsString(std::string_view what) const {
    if (!IsString()) {
        KindError(what, "a string");
    }
    return std::get<std::string>(v_);
}

// The list sits behind a shared pointer, so copies of this Value share it, and the reference holds
// as long as one of them keeps it.
const Array& Value::AsArray(std::string_view what) const {
    if (!IsArray()) {
        KindError(what, "a list");
    }
    return *std::get<std::shared_ptr<Array>>(v_);
}

const Object& Value::AsObject(std::string_view what) const {
    if (!IsObject()) {
        KindError(what, "an object");
    }
    return *std::get<std::shared_ptr<Object>>(v_);
}

// Looks through the members in order, so the cost grows with their number. The pointer leads into
// the shared member list and is good only while some Value holds that list.
const Value* Value::Find(std::string_view key) const {
    if (!IsObject()) {
        return nullptr;
    }
    for (const auto& [k, v] : *std::get<std::shared_ptr<Object>>(v_)) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Strings are copied out of `text` while parsing, so the result doesn't depend on it afterwards.
Value Parse(std::string_view text) {
    return Parser(text).Document();
}

std::string Write(const Value& value, int indent) {
    std::string out;
    WriteValue(out, value, indent, 0);
    return out;
}

} // namespace Engine::AddressableAssets::Json
