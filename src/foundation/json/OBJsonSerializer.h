#pragma once
// The JSON writer: any value of the system as compact JSON text (no white space anywhere).
// Strings are escaped per UTF-16 code unit with lower-case \u escapes; floats and doubles use their
// round-trip text and always carry a point or an exponent; enums are written as their numbers;
// registered records as objects of their public fields and read-write properties. Not-a-number
// and the infinities, which JSON cannot express, are written as null.

#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/OBJsonObject.h"
#include "foundation/json/OBJsonOptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

// A writer for one exact type; its text is trusted as JSON and appended as it is.
class IOBJsonCustomSerializer {
public:
    virtual ~IOBJsonCustomSerializer() = default;
    virtual const Runtime::TypeInfo& TargetType() const = 0;
    virtual std::string Serialize(const Runtime::Boxed& value) const = 0;
};

class OBJsonSerializer {
public:
    // What the string writer escapes besides the quote, the backslash and the five control
    // characters with short escapes: NonAscii every other unit outside printable ASCII (the
    // default form), Controls only the remaining control characters U+0000-U+001F (other text,
    // DEL and non-ASCII included, as it is), None nothing more (the disableUnicodeString form).
    enum class StringEscapes { NonAscii, Controls, None };

    // The custom writers, filled once when first used (the engine value types). Add further
    // writers only during start-up: the list is read without a lock.
    static std::vector<std::shared_ptr<IOBJsonCustomSerializer>>& CustomSerializers();
    static const Runtime::MemberFlags ignoreAttrType;
    static const Runtime::TypeInfo& obJsonObjType();

    OBJsonSerializer() = default;
    explicit OBJsonSerializer(std::shared_ptr<OBJsonOptions> options)
        : options_(std::move(options)),
          escapes_(options_ && options_->disableUnicodeString ? StringEscapes::None
                                                              : StringEscapes::NonAscii) {}
    OBJsonSerializer(const OBJsonSerializer&) = delete;
    OBJsonSerializer& operator=(const OBJsonSerializer&) = delete;
    ~OBJsonSerializer();

    static std::string Serialize(const Runtime::Boxed& value, const std::shared_ptr<OBJsonOptions>& options);
    static std::string Serialize(const OBJsonObject& value, const std::shared_ptr<OBJsonOptions>& options);

    // The string writer on its own: `text` as a JSON string literal, quotes included.
    static std::string QuoteString(std::string_view text, StringEscapes escapes = StringEscapes::NonAscii);

    // The number texts of the writer: "3.0", "0.1", "1E+20"; NaN and the infinities as null.
    static void AppendFloat(std::string& out, float value);
    static void AppendDouble(std::string& out, double value);

private:
    // The scalars written in place; instances go to SerializeInstance.
    void WriteValue(const Runtime::Boxed& value);
    void SerializeInstance(const Runtime::Boxed& value);
    void WriteString(std::string_view text);
    // A member's key with its ':' and, when `comma`, the ',' before it.
    void WriteKey(std::string_view key, bool comma);
    void SerializeString(std::string_view text, StringEscapes escapes);
    void SerializeArray(const Runtime::Boxed& value);
    void SerializeObject(const Runtime::Boxed& value);
    void WriteList(const OBJsonList& list);
    void WriteDictionary(const OBJsonDictionary& dictionary);
    void SerializeOther(const Runtime::Boxed& value);
    void TrySerializeObject(const Runtime::Boxed& value);
    void SerializeDatetime(const Runtime::DateTime& date);
    static std::uint32_t ToTimeStamp(const Runtime::DateTime& date);
    static const IOBJsonCustomSerializer* GetCustomSerializer(const Runtime::TypeInfo& type);
    void Enter();
    void Leave() { --depth_; }

    // The text is written into a buffer of the writer's own, grown ahead of the writes; its
    // first used_ bytes are the text so far. Growing it never fills the new room, and a large
    // buffer grows by moving its pages rather than copying them; Take() copies the text out once.
    char* Room(std::size_t n) {
        if (capacity_ - used_ < n)
            Grow(n);
        return buffer_ + used_;
    }
    void Grow(std::size_t n);
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Put(std::string_view s);
    template <class I>
    void PutInteger(I v) {
        char* d = Room(24);
        // Small counts and indices, most of the numbers of a document, need no conversion.
        if (v >= 0 && v < 10) {
            *d = static_cast<char>('0' + v);
            ++used_;
            return;
        }
        used_ += static_cast<std::size_t>(std::to_chars(d, d + 24, v).ptr - d);
    }
    std::string Take();

    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::shared_ptr<OBJsonOptions> options_;
    StringEscapes escapes_ = StringEscapes::NonAscii; // of the options' strings
    int depth_ = 0;
    std::size_t used_ = 0;
    std::string number_; // scratch for number texts
};

} // namespace Orbina
