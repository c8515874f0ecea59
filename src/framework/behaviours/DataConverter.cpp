/*
 * Converts view variables to Base64 text and back without keeping any state. Encoders lay the
 * value out as bytes and encode them; decoders go through Decode, and the float kinds through
 * Floats, which checks the length before reading. The text carries no type mark, so the caller
 * must decode with the kind that was encoded: a Vector4 read as a Color simply yields x, y, z, w
 * as r, g, b, a.
 */
#include "framework/behaviours/DataConverter.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/reflection/AccessExtensions.h"
#include "platform/runtime/Base64.h"

namespace Orbina::Framework::Lunexs::Views {

namespace {

// Shifting puts the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02
// 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies the exact bit pattern, so negative zero survives the round trip. 1.0f is 0x3F800000 and
// is stored as 00 00 80 3F.
void PutFloat(std::vector<std::uint8_t>& out, float v) {
    PutU32(out, std::bit_cast<std::uint32_t>(v));
}
// Does no bounds check: the caller makes sure that four bytes are present from `at` on.
std::uint32_t GetU32(const std::vector<std::uint8_t>& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}
float GetFloat(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::bit_cast<float>(GetU32(in, at));
}

// The order of the list is the order in the text, and the matching decoder must read it the same
// way. Two floats make 8 bytes, hence 12 characters of Base64.
std::string Encode(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes;
    for (float v : values)
        PutFloat(bytes, v);
    return Runtime::ToBase64String(std::span<const std::uint8_t>(bytes));
}

// The bytes of the text, or nothing when it is empty or not Base64.
std::optional<std::vector<std::uint8_t>> Decode(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    // A malformed text throws in FromBase64String; turning that into an empty result lets each
    // decoder supply its own default.
    try {
        return Runtime::FromBase64String(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// `count` floats from the text, or nothing when it holds fewer.
template <std::size_t N>
std::optional<std::array<float, N>> Floats(const std::string& text) {
    auto bytes = Decode(text);
    // There is no partial result: a Vector3 needs 12 bytes, and 11 give the default for all three
    // components.
    if (!bytes || bytes->size() < 4 * N)
        return std::nullopt;
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = GetFloat(*bytes, 4 * i);
    return out;
}

} // namespace

// Uses a single byte, so true becomes "AQ==" and false "AA==".
std::string DataConverter::GetString(bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    return Runtime::ToBase64String(std::span<const std::uint8_t>(&byte, 1));
}

// Negative numbers keep their two's complement bits: -1 is FF FF FF FF, which encodes as
// "/////w==".
std::string DataConverter::GetString(std::int32_t value) {
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, static_cast<std::uint32_t>(value));
    return Runtime::ToBase64String(std::span<const std::uint8_t>(bytes));
}

std::string DataConverter::GetString(float value) {
    return Encode({value});
}

// A missing and an empty text give the same result, so decoding cannot tell them apart. The view
// points at a temporary that lives until the call returns and must not be kept longer.
std::string DataConverter::GetString(const std::optional<std::string>& value) {
    return Runtime::ToBase64String(std::string_view(value ? *value : std::string()));
}

std::string DataConverter::GetString(const Engine::Color& value) {
    return Encode({value.r, value.g, value.b, value.a});
}

std::string DataConverter::GetString(const Engine::Vector2& value) {
    return Encode({value.x, value.y});
}

std::string DataConverter::GetString(const Engine::Vector3& value) {
    return Encode({value.x, value.y, value.z});
}

std::string DataConverter::GetString(const Engine::Vector4& value) {
    return Encode({value.x, value.y, value.z, value.w});
}

std::string DataConverter::GetString(const Engine::Rect& value) {
    return Encode({value.x, value.y, value.width, value.height});
}

std::string DataConverter::GetString(const std::shared_ptr<AssetReference>& value) {
    std::string guid;
    if (value) {
        // The identifier is looked up by member name, so renaming that member would leave the guid
        // empty; so does a value that is not a string.
        const auto boxed = AccessExtensions::GetPropertyValue(Runtime::Box(value), "m_AssetGUID");
        if (boxed.Kind() == Runtime::BoxedKind::String)
            guid = std::string(boxed.StringView());
    }
    return GetString(std::optional<std::string>(guid));
}

// Any non-zero first byte is true, not only the 1 that GetString writes.
bool DataConverter::ToBoolean(const std::string& text) {
    auto bytes = Decode(text);
    return bytes && !bytes->empty() && (*bytes)[0] != 0;
}

std::int32_t DataConverter::ToInt32(const std::string& text) {
    auto bytes = Decode(text);
    if (!bytes || bytes->size() < 4)
        return 0;
    return static_cast<std::int32_t>(GetU32(*bytes, 0));
}

float DataConverter::ToSingle(const std::string& text) {
    auto f = Floats<1>(text);
    return f ? (*f)[0] : 0.0f;
}

// The bytes are copied as they are: embedded zero bytes survive and the encoding is not checked.
std::string DataConverter::ToString(const std::string& text) {
    auto bytes = Decode(text);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// All four components are required: a text with only three floats gives the default colour, not an
// opaque version of those three.
Engine::Color DataConverter::ToColor(const std::string& text) {
    auto f = Floats<4>(text);
    return f ? Engine::Color((*f)[0], (*f)[1], (*f)[2], (*f)[3]) : Engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

Engine::Vector2 DataConverter::ToVector2(const std::string& text) {
    auto f = Floats<2>(text);
    return f ? Engine::Vector2((*f)[0], (*f)[1]) : Engine::Vector2();
}

Engine::Vector3 DataConverter::ToVector3(const std::string& text) {
    auto f = Floats<3>(text);
    return f ? Engine::Vector3((*f)[0], (*f)[1], (*f)[2]) : Engine::Vector3();
}

Engine::Vector4 DataConverter::ToVector4(const std::string& text) {
    auto f = Floats<4>(text);
    return f ? Engine::Vector4((*f)[0], (*f)[1], (*f)[2], (*f)[3]) : Engine::Vector4();
}

// Reads x, y, width, height in the order GetString writes them; a change to one needs the same
// change in the other.
Engine::Rect DataConverter::ToRect(const std::string& text) {
    auto f = Floats<4>(text);
    return f ? Engine::Rect((*f)[0], (*f)[1], (*f)[2], (*f)[3]) : Engine::Rect();
}

// The result is never null. Empty or undecodable text arrives here as an empty guid and takes the
// first branch; a non-empty guid is passed on without a check of its format.
std::shared_ptr<DataConverter::AssetReference> DataConverter::ToAssetReference(const std::string& text) {
    std::string guid = ToString(text);
    return guid.empty() ? std::make_shared<AssetReference>()
                        : std::make_shared<AssetReference>(std::move(guid));
}

} // namespace Orbina::Framework::Lunexs::Views
