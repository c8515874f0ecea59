#pragma once
// The platform's one JSON reader and writer, for the JSON the platform reads and writes itself:
// content catalogs, scene and prefab descriptions, the desktop host's settings, command arguments
// and relayed server answers. (The system's own JSON library is separate and lenient on purpose.)
//
// Reading is strict (RapidJSON underneath): exactly one JSON value with white space around it, no
// comments, no trailing commas, no NaN or infinities, nesting up to 256 levels; the bytes of
// strings are taken as they are (the writer writes them back the same).
// Anything else is a FormatException "Invalid JSON at offset <byte>: <why>", the offset counting
// bytes from the start of the text to the first error.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runtime/Boxed.h"

namespace Runtime::Json {

class Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(double d) : v_(d) {}
    Value(int i) : v_(static_cast<double>(i)) {}
    Value(long long i) : v_(static_cast<double>(i)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : v_(std::make_shared<Object>(std::move(o))) {}

    bool IsNull() const { return v_.index() == 0; }
    bool IsBool() const { return v_.index() == 1; }
    bool IsNumber() const { return v_.index() == 2; }
    bool IsString() const { return v_.index() == 3; }
    bool IsArray() const { return v_.index() == 4; }
    bool IsObject() const { return v_.index() == 5; }

    // The typed reads throw FormatException naming `what` when the value has another kind.
    bool AsBool(std::string_view what = "value") const;
    double AsNumber(std::string_view what = "value") const;
    // A number that must be a whole value in the int range.
    int AsInt(std::string_view what = "value") const;
    const std::string& AsString(std::string_view what = "value") const;
    const Array& AsArray(std::string_view what = "value") const;
    const Object& AsObject(std::string_view what = "value") const;

    // The member of an object, or null when it is absent (or this is not an object).
    const Value* Find(std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>>
        v_;
};

// Objects keep their member order; numbers are doubles.
Value Parse(std::string_view text);

// Reading without building a tree, for readers that keep only part of a large text: the values
// are handed over in text order as they are read, numbers as the doubles Parse would hold. Any
// handler call answering false stops the reading.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual bool Null() = 0;
    virtual bool Bool(bool value) = 0;
    virtual bool Number(double value) = 0;
    virtual bool String(std::string_view text) = 0;
    virtual bool Key(std::string_view name) = 0;
    virtual bool StartObject() = 0;
    virtual bool EndObject() = 0;
    virtual bool StartArray() = 0;
    virtual bool EndArray() = 0;
};

// Whether the whole text was read: false when Parse would refuse it (Parse then says why) or the
// handler stopped the reading. The handler may have been called before a fault further on.
bool ReadEvents(std::string_view text, EventHandler& handler);
// Compact unless `indent` is positive (then members go on lines of their own). Whole numbers are
// written without a fraction; NaN and the infinities as null.
std::string Write(const Value& value, int indent = 0);

// The same reading into boxed values: objects become dictionaries in member order, arrays lists;
// a number written without fraction or exponent becomes an Int32 when it fits, else an Int64 (a
// UInt64 above that range), any other number a Double.
Boxed ParseBoxed(std::string_view text);
// Compact JSON of null, bools, numbers, chars, strings, lists and dictionaries (keys in their
// text form); NaN and the infinities as null. Any other value is an InvalidOperationException.
std::string WriteBoxed(const Boxed& value);

} // namespace Runtime::Json
