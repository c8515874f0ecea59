/*
 * Turns JSON text into trees of Value or Boxed, or into calls on an EventHandler, and writes both
 * kinds of tree back as text. RapidJSON's reader drives either a Builder, which stacks the open
 * containers and hands each finished one to its parent, or an EventAdapter, which passes events
 * straight on. Both receive numbers as text and convert them through ReadNumber, and both stop at
 * the same nesting limit. The tree readers report bad input by throwing FormatException, while
 * ReadEvents returns false. Writing is a recursive walk over the tree that feeds a RapidJSON
 * writer.
 */
#include "platform/runtime/Json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/runtime/Exceptions.h"

namespace Runtime::Json {

namespace {

// Counts containers open at the same time: 256 nested arrays are read, the 257th is refused. The
// message in Read spells the number out, so change both together.
constexpr std::size_t kMaxDepth = 256;

// The caller's label starts the message: "width" and "a number" give "width must be a number".
[[noreturn]] void KindError(std::string_view what, const char* kind) {
    throw FormatException(std::string(what) + " must be " + kind);
}

// The offset counts bytes from the start of the text, not characters or lines.
[[noreturn]] void SyntaxError(std::size_t offset, std::string_view why) {
    throw FormatException("Invalid JSON at offset " + std::to_string(offset) + ": " + std::string(why));
}

// Codes without a case of their own share the default text. That includes the code for a parse
// stopped by the handler, so Read looks for the builder's own reason first.
const char* Reason(rapidjson::ParseErrorCode code) {
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "no JSON value";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "unexpected text after the JSON value";
    case rapidjson::kParseErrorValueInvalid:
        return "not a JSON value";
    case rapidjson::kParseErrorObjectMissName:
        return "expected a member name";
    case rapidjson::kParseErrorObjectMissColon:
        return "expected ':'";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "expected ',' or '}'";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "expected ',' or ']'";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "bad \\u escape";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "bad surrogate pair";
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "bad escape or control character in string";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "unterminated string";
    case rapidjson::kParseErrorNumberTooBig:
        return "number out of range";
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
        return "bad number";
    default:
        return "malformed JSON";
    }
}

// How a tree of one value type is built from the reader's events: Value trees and Boxed trees.
struct ValueTree {
    using Node = Value;
    using List = Array;
    using Map = Object;
    // Value has a single number type, so integers above 2^53 are rounded: 9007199254740993 is kept
    // as 9007199254740992.
    static Node Integer(std::int64_t v) { return Node(static_cast<double>(v)); }
    static Node Unsigned(std::uint64_t v) { return Node(static_cast<double>(v)); }
    static Node Real(double v) { return Node(v); }
    static Node Text(const char* s, std::size_t n) { return Node(std::string(s, n)); }
    // Members are appended without looking for the name, so text order is kept and a repeated name
    // gives two entries. For {"a":1,"a":2}, Value::Find returns the 1.
    static void Add(Map& m, std::string&& key, Node&& v) { m.emplace_back(std::move(key), std::move(v)); }
    static void Push(List& l, Node&& v) { l.push_back(std::move(v)); }
    static Node FromList(List&& l) { return Node(std::move(l)); }
    static Node FromMap(Map&& m) { return Node(std::move(m)); }
};

// Keeps integers exact by choosing the first type that holds them: 5 becomes a 32-bit integer,
// 3000000000 a signed 64-bit one and 18446744073709551615 an unsigned 64-bit one.
struct BoxedTree {
    using Node = Boxed;
    using List = BoxedList;
    using Map = BoxedDictionary;
    static Node Integer(std::int64_t v) {
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Node(static_cast<std::int32_t>(v));
        return Node(static_cast<long long>(v));
    }
    static Node Unsigned(std::uint64_t v) {
        // The comparison is made unsigned, so the cast to signed below happens only for values
        // that fit. Integer then narrows further to 32 bits where possible.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Integer(static_cast<std::int64_t>(v));
        return Node(static_cast<unsigned long long>(v));
    }
    static Node Real(double v) { return Node(v); }
    static Node Text(const char* s, std::size_t n) { return Node(std::string(s, n)); }
    static void Add(Map& m, std::string&& key, Node&& v) { m.Set(std::move(key), std::move(v)); }
    static void Push(List& l, Node&& v) { l.push_back(std::move(v)); }
    static Node FromList(List&& l) { return Node::NewList(std::move(l)); }
    static Node FromMap(Map&& m) { return Node::NewDictionary(std::move(m)); }
};

// The power of ten of the first nonzero digit of a JSON number that is not zero: its order of
// magnitude. Long exponents are clamped; only the sign of the answer is used.
long long DecimalOrder(std::string_view n) {
    // A leading minus is stepped over, as the order depends on the digits and exponent alone.
    std::size_t i = (!n.empty() && n[0] == '-') ? 1 : 0;
    long long intDigits = 0;
    long long firstNonZero = -1; // index among all significand digits
    long long digit = 0;
    for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i, ++intDigits, ++digit)
        if (firstNonZero < 0 && n[i] != '0')
            firstNonZero = digit;
    // Fraction digits advance the digit index but not intDigits, so each zero between the point
    // and the first nonzero digit lowers the order by one.
    if (i < n.size() && n[i] == '.')
        for (++i; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i, ++digit)
            if (firstNonZero < 0 && n[i] != '0')
                firstNonZero = digit;
    long long exp = 0;
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        bool negative = i < n.size() && n[i] == '-';
        if (i < n.size() && (n[i] == '-' || n[i] == '+'))
            ++i;
        // Clamping at each step keeps the accumulator from overflowing, however many exponent
        // digits the text has.
        for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i)
            exp = std::min(exp * 10 + (n[i] - '0'), 1'000'000LL);
        if (negative)
            exp = -exp;
    }
    // For "0.00123e2", intDigits is 1, the first nonzero digit has index 3 and exp is 2, so the
    // result is 1 - 1 - 3 + 2 = -1, matching 0.123.
    return intDigits - 1 - firstNonZero + exp;
}

// Numbers arrive as their text and are converted here, correctly rounded: whole numbers written
// without fraction or exponent as integers while they fit 64 bits, anything else as a double. A
// magnitude below the smallest double reads as a zero of its sign; above the largest it is refused.
// (RapidJSON's own full-precision conversion counts the leading zeros of a zero significand on
// inputs like "0e111", which is undefined behaviour.)
enum class NumberRead { Ok, TooBig };

// Sets out only when it returns Ok; on TooBig the caller's node is left as it was.
template <class Tree>
NumberRead ReadNumber(std::string_view n, typename Tree::Node& out) {
    const char* first = n.data();
    const char* last = n.data() + n.size();
    const bool negative = !n.empty() && n[0] == '-';
    // The spelling decides the type, not the value: in a Boxed tree "1" becomes an integer, but
    // "1.0" and "1e0" become doubles.
    if (n.find_first_of(".eE") == std::string_view::npos) {
        // Signed parsing for negatives and unsigned for the rest covers -9223372036854775808 to
        // 18446744073709551615. A whole number beyond that fails here and falls through to the
        // double conversion, losing exactness but not being refused.
        if (negative) {
            std::int64_t v = 0;
            if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                out = Tree::Integer(v);
                return NumberRead::Ok;
            }
        } else {
            std::uint64_t v = 0;
            if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                out = Tree::Unsigned(v);
                return NumberRead::Ok;
            }
        }
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    // from_chars gives the same error for too large and too small and leaves d unset, so the order
    // of magnitude tells them apart. "1e400" has order 400 and is refused; "-1e-400" has order
    // -400 and becomes -0.0.
    if (r.ec == std::errc::result_out_of_range) {
        if (DecimalOrder(n) >= 0)
            return NumberRead::TooBig;
        d = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return NumberRead::TooBig; // not reached: the reader has checked the grammar
    }
    out = Tree::Real(d);
    return NumberRead::Ok;
}

// Reader handler that assembles a tree of the type Tree describes. For {"a":[1]}, StartObject
// opens a frame, Key stores "a", StartArray opens a second frame and 1 goes into its list.
// EndArray then closes the list into the object under "a", and EndObject makes the object the
// root.
template <class Tree>
class Builder {
public:
    using Ch = char;
    using Node = typename Tree::Node;

    bool Null() { return Put(Node(nullptr)); }
    bool Bool(bool b) { return Put(Node(b)); }
    // With numbers requested as text the reader calls RawNumber instead, but its template still
    // names these typed callbacks, so they must exist for it to compile.
    bool Int(int i) { return Put(Tree::Integer(i)); }
    bool Uint(unsigned u) { return Put(Tree::Unsigned(u)); }
    bool Int64(std::int64_t i) { return Put(Tree::Integer(i)); }
    bool Uint64(std::uint64_t u) { return Put(Tree::Unsigned(u)); }
    bool Double(double d) { return Put(Tree::Real(d)); }
    // Returning false makes the reader stop with a general termination code; tooBig_ keeps the
    // actual reason for Read.
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
        Node v;
        if (ReadNumber<Tree>(std::string_view(s, n), v) == NumberRead::TooBig) {
            tooBig_ = true;
            return false;
        }
        return Put(std::move(v));
    }
    // The length is passed along, so a string holding an escaped NUL is not cut short.
    bool String(const Ch* s, rapidjson::SizeType n, bool) { return Put(Tree::Text(s, n)); }
    // The name waits in the object's own frame until its value is complete, so names inside a
    // nested object cannot overwrite it.
    bool Key(const Ch* s, rapidjson::SizeType n, bool) {
        frames_.back().key.assign(s, n);
        return true;
    }
    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType) {
        // The map is moved out before pop_back destroys its frame, and the frame is popped before
        // Put so that the object lands in its parent and not in itself. EndArray keeps the same
        // order.
        typename Tree::Map m = std::move(frames_.back().map);
        frames_.pop_back();
        return Put(Tree::FromMap(std::move(m)));
    }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) {
        typename Tree::List l = std::move(frames_.back().list);
        frames_.pop_back();
        return Put(Tree::FromList(std::move(l)));
    }

    bool TooDeep() const { return tooDeep_; }
    bool TooBig() const { return tooBig_; }
    // Moves the root out, so call it once, after a successful parse.
    Node Take() { return std::move(root_); }

private:
    // One open container. isObject decides which of list and map is filled; key is used for
    // objects only.
    struct Frame {
        bool isObject;
        typename Tree::List list;
        typename Tree::Map map;
        std::string key;
    };

    bool Open(bool isObject) {
        // Checked before the push, so the frame stack never holds more than kMaxDepth entries.
        if (frames_.size() >= kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        frames_.push_back(Frame{isObject, {}, {}, {}});
        return true;
    }
    // Every finished value passes through here, scalar or container. With no frame open it is the
    // root; otherwise it joins the innermost container, under the pending key if that is an
    // object.
    bool Put(Node&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
        } else if (Frame& f = frames_.back(); f.isObject) {
            Tree::Add(f.map, std::move(f.key), std::move(v));
            // A moved-from string has an unspecified value, so it is reset before the next name is
            // stored.
            f.key.clear();
        } else {
            Tree::Push(f.list, std::move(v));
        }
        return true;
    }

    // The innermost open container is at the back.
    std::vector<Frame> frames_;
    Node root_;
    bool tooDeep_ = false;
    bool tooBig_ = false;
};

// Bytes from 0x80 up are taken as they are, as the writer writes them: a catalog built from a
// file name that is not UTF-8 reads back.
constexpr unsigned kReadFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

template <class Tree>
typename Tree::Node Read(std::string_view text) {
    constexpr unsigned kFlags = kReadFlags;
    rapidjson::MemoryStream in(text.data(), text.size());
    rapidjson::Reader reader;
    Builder<Tree> builder;
    // Iterative parsing keeps the reader's nesting state off the call stack, so deeply nested text
    // does not cost recursion.
    rapidjson::ParseResult result = reader.Parse<kFlags>(in, builder);
    // The builder's flags come before the reader's code, because a stop requested by the builder
    // would otherwise be reported only as "malformed JSON".
    if (!result) {
        if (builder.TooDeep())
            SyntaxError(result.Offset(), "nesting deeper than 256 levels");
        if (builder.TooBig())
            SyntaxError(result.Offset(), Reason(rapidjson::kParseErrorNumberTooBig));
        SyntaxError(result.Offset(), Reason(result.Code()));
    }
    // The stream reads a NUL byte as the end of the text; anything from there on is trailing text.
    if (in.Tell() != text.size())
        SyntaxError(in.Tell(), Reason(rapidjson::kParseErrorDocumentRootNotSingular));
    return builder.Take();
}

// Hands the reader's events to an EventHandler, with Parse's depth limit and numbers.
class EventAdapter {
public:
    using Ch = char;

    explicit EventAdapter(EventHandler& handler) : handler_(handler) {}

    bool Null() { return handler_.Null(); }
    bool Bool(bool b) { return handler_.Bool(b); }
    bool Int(int) { return false; } // numbers arrive as text (kParseNumbersAsStringsFlag)
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    // The Value is just a carrier for ReadNumber's result. The handler receives a double in each
    // case, with the same rounding of large integers as in Parse.
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
        Value v;
        if (ReadNumber<ValueTree>(std::string_view(s, n), v) == NumberRead::TooBig) {
            return false;
        }
        return handler_.Number(v.AsNumber());
    }
    bool String(const Ch* s, rapidjson::SizeType n, bool) { return handler_.String(std::string_view(s, n)); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool) { return handler_.Key(std::string_view(s, n)); }
    // The limit is tested first, so the handler is not told of a container that is too deep. A
    // false from the handler itself ends the parse as well.
    bool StartObject() { return Open() && handler_.StartObject(); }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        return handler_.EndObject();
    }
    bool StartArray() { return Open() && handler_.StartArray(); }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return handler_.EndArray();
    }

private:
    bool Open() { return ++depth_ <= kMaxDepth; }

    // Held by reference, so the handler must outlive the adapter.
    EventHandler& handler_;
    std::size_t depth_ = 0;
};

template <class W>
void WriteText(W& w, std::string_view s) {
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

// JSON has no spelling for NaN or infinity, and RapidJSON's writer refuses them by default, so
// they are written as null.
template <class W>
void WriteReal(W& w, double d) {
    if (!std::isfinite(d))
        w.Null();
    else
        w.Double(d);
}

template <class W>
void WriteValue(W& w, const Value& v) {
    if (v.IsNull()) {
        w.Null();
    } else if (v.IsBool()) {
        w.Bool(v.AsBool());
    } else if (v.IsNumber()) {
        double d = v.AsNumber();
        // Whole numbers below 2^53 in magnitude are written as integers, so 3.0 comes out as "3".
        // From 2^53 up a double no longer tells neighbouring integers apart, and the value is
        // written as a double.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.007199254740992e15)
            w.Int64(static_cast<std::int64_t>(d));
        else
            WriteReal(w, d);
    } else if (v.IsString()) {
        WriteText(w, v.AsString());
    } else if (v.IsArray()) {
        w.StartArray();
        for (const Value& item : v.AsArray())
            WriteValue(w, item);
        w.EndArray();
    } else {
        w.StartObject();
        // Members go out in stored order, repeated names included.
        for (const auto& [key, item] : v.AsObject()) {
            WriteText(w, key);
            WriteValue(w, item);
        }
        w.EndObject();
    }
}

// Containers are handled first through their pointers; what remains is a scalar chosen by its
// kind.
void WriteBoxedValue(rapidjson::Writer<rapidjson::StringBuffer>& w, const Boxed& v) {
    if (const BoxedList* list = v.AsList()) {
        w.StartArray();
        for (const Boxed& item : *list)
            WriteBoxedValue(w, item);
        w.EndArray();
        return;
    }
    if (const BoxedDictionary* map = v.AsDictionary()) {
        w.StartObject();
        for (const auto& [key, item] : *map) {
            WriteText(w, key);
            WriteBoxedValue(w, item);
        }
        w.EndObject();
        return;
    }
    switch (v.Kind()) {
    case BoxedKind::Null:
        w.Null();
        return;
    case BoxedKind::Bool:
        w.Bool(v.RawBool());
        return;
    case BoxedKind::SByte:
    case BoxedKind::Int16:
    case BoxedKind::Int32:
    case BoxedKind::Int64:
        w.Int64(v.RawInt64());
        return;
    case BoxedKind::Byte:
    case BoxedKind::UInt16:
    case BoxedKind::UInt32:
    case BoxedKind::UInt64:
        w.Uint64(v.RawUInt64());
        return;
    case BoxedKind::Single:
        WriteReal(w, v.RawSingle());
        return;
    // Unlike in WriteValue, a whole double keeps its fraction ("3.0"), so ParseBoxed reads it back
    // as a double and not as an integer.
    case BoxedKind::Double:
    case BoxedKind::Decimal:
        WriteReal(w, v.RawDouble());
        return;
    case BoxedKind::Char:
    case BoxedKind::String: {
        // A Char is written as a JSON string, so reading the text back yields a string.
        std::string text = v.IsString() ? std::string(v.StringView()) : v.ToString();
        WriteText(w, text);
        return;
    }
    default:
        // The exception leaves WriteBoxed before it returns, so a caller does not receive partial
        // text.
        throw InvalidOperationException("A value of type " + v.Type().FullName() +
                                        " cannot be written as JSON.");
    }
}

} // namespace

// This and the accessors below convert nothing: a value of another kind throws FormatException,
// with the caller's label in the message.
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
    // The range is checked before the cast, as converting an out-of-range double to int is
    // undefined. 2.5 fails the floor test, as does NaN, which equals nothing; infinity equals its
    // own floor and fails the range test.
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) {
        KindError(what, "a whole number");
    }
    return static_cast<int>(d);
}

// The reference points into this Value, so it must not be used after the Value is changed or
// destroyed.
const std::string& Value::AsString(std::string_view what) const {
    if (!IsString()) {
        KindError(what, "a string");
    }
    return std::get<std::string>(v_);
}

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

// Returns null both for a missing name and for a value that is not an object. A member whose value
// is JSON null gives a pointer to a null Value instead. The search is linear and stops at the
// first match.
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

// Throws FormatException for bad syntax, trailing text, too deep nesting or a number beyond the
// range of double.
Value Parse(std::string_view text) {
    return Read<ValueTree>(text);
}

// Events are delivered while the text is being read, so the handler may already have seen many of
// them when this returns false. Use what it gathered only after a true result.
bool ReadEvents(std::string_view text, EventHandler& handler) {
    rapidjson::MemoryStream in(text.data(), text.size());
    rapidjson::Reader reader;
    EventAdapter adapter(handler);
    // As in Read: a NUL byte ends the stream, and what follows it is trailing text.
    return !reader.Parse<kReadFlags>(in, adapter).IsError() && in.Tell() == text.size();
}

std::string Write(const Value& value, int indent) {
    rapidjson::StringBuffer out;
    // Zero or a negative indent gives compact output. RapidJSON's writer methods are not virtual,
    // so WriteValue is a template and is called with each concrete writer type.
    if (indent > 0) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
        w.SetIndent(' ', static_cast<unsigned>(indent));
        WriteValue(w, value);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(out);
        WriteValue(w, value);
    }
    return std::string(out.GetString(), out.GetSize());
}

// Differs from Parse in keeping integers as integers, each in the first type that holds it.
Boxed ParseBoxed(std::string_view text) {
    return Read<BoxedTree>(text);
}

// Output is compact only. Throws InvalidOperationException if the tree holds a kind that has no
// JSON form.
std::string WriteBoxed(const Boxed& value) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    WriteBoxedValue(w, value);
    return std::string(out.GetString(), out.GetSize());
}

} // namespace Runtime::Json
