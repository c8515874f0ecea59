#pragma once
// The store's small JSON reader and writer, for catalogs and scene and prefab descriptions.
// Objects keep their member order; numbers are doubles. Nesting deeper than 256 levels, trailing
// text and malformed input are a FormatException that names the offset.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine::AddressableAssets::Json {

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

Value Parse(std::string_view text);
// Compact unless `indent` is positive (then members go on lines of their own).
std::string Write(const Value& value, int indent = 0);

} // namespace Engine::AddressableAssets::Json
