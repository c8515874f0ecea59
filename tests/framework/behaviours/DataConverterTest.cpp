// The view-variable codec against byte layouts worked out independently (Python's struct with
// little-endian formats, then base64).

#include <gtest/gtest.h>

#include <string>

#include "framework/behaviours/DataConverter.h"

namespace {

using Orbina::Framework::Lunexs::Views::DataConverter;

// Fixes the codec's text format from both sides: values are encoded and compared with known base64
// texts, and the same texts are then decoded and compared with the values. A last group gives the
// decoders empty, malformed and short input and fixes the default each kind answers instead of an
// error. The calls are static and the tests share no state, so they can run in any order.
struct Encoding {
    const char* what;
    std::string encoded;
    std::string expected;
};

TEST(DataConverterTest, EncodingsMatchLittleEndianBytesInBase64) {
    // The integers show the byte order. -2 is stored as FE FF FF FF, which base64 writes as
    // "/v///w=="; 305419896 is 0x12345678, stored as 78 56 34 12 and written "eFY0Eg==". Stored
    // values depend on this layout, so an expected text may change only together with the format.
    const Encoding cases[] = {
        {"true", DataConverter::GetString(true), "AQ=="},
        {"false", DataConverter::GetString(false), "AA=="},
        {"int -2", DataConverter::GetString(std::int32_t{-2}), "/v///w=="},
        {"int 0x12345678", DataConverter::GetString(std::int32_t{305419896}), "eFY0Eg=="},
        {"float 1.5", DataConverter::GetString(1.5f), "AADAPw=="},
        {"float -0.25", DataConverter::GetString(-0.25f), "AACAvg=="},
        {"text", DataConverter::GetString(std::optional<std::string>("h\xc3\xa9llo")), "aMOpbGxv"},
        {"no text", DataConverter::GetString(std::optional<std::string>()), ""},
        {"colour", DataConverter::GetString(Engine::Color(0.5f, 0.25f, 1.0f, 0.75f)),
         "AAAAPwAAgD4AAIA/AABAPw=="},
        {"vector2", DataConverter::GetString(Engine::Vector2(1, -2)), "AACAPwAAAMA="},
        {"vector3", DataConverter::GetString(Engine::Vector3(1, 2, 3)), "AACAPwAAAEAAAEBA"},
        {"vector4", DataConverter::GetString(Engine::Vector4(1, 2, 3, 4)), "AACAPwAAAEAAAEBAAACAQA=="},
        {"rect", DataConverter::GetString(Engine::Rect(10, 20, 30.5f, 40)), "AAAgQQAAoEEAAPRBAAAgQg=="},
        {"asset reference",
         DataConverter::GetString(std::make_shared<Engine::AddressableAssets::AssetReference>("abc123")),
         "YWJjMTIz"},
        {"no asset reference",
         DataConverter::GetString(std::shared_ptr<Engine::AddressableAssets::AssetReference>()), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.encoded, c.expected) << c.what;
}

TEST(DataConverterTest, DecodersReadTheSameBytesBack) {
    EXPECT_TRUE(DataConverter::ToBoolean("AQ=="));
    EXPECT_TRUE(DataConverter::ToBoolean("Ag==")); // any non-zero byte
    EXPECT_FALSE(DataConverter::ToBoolean("AA=="));
    EXPECT_EQ(DataConverter::ToInt32("/v///w=="), -2);
    EXPECT_EQ(DataConverter::ToSingle("AACAvg=="), -0.25f);
    // The six UTF-8 bytes (68 C3 A9 6C 6C 6F) fill the eight base64 characters exactly, so the
    // format holds no length prefix or terminator.
    EXPECT_EQ(DataConverter::ToString("aMOpbGxv"), "h\xc3\xa9llo");
    EXPECT_EQ(DataConverter::ToColor("AAAAPwAAgD4AAIA/AABAPw=="), Engine::Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(DataConverter::ToVector2("AACAPwAAAMA="), Engine::Vector2(1, -2));
    EXPECT_EQ(DataConverter::ToVector3("AACAPwAAAEAAAEBA"), Engine::Vector3(1, 2, 3));
    EXPECT_EQ(DataConverter::ToVector4("AACAPwAAAEAAAEBAAACAQA=="), Engine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(DataConverter::ToRect("AAAgQQAAoEEAAPRBAAAgQg=="), Engine::Rect(10, 20, 30.5f, 40));
    EXPECT_EQ(DataConverter::ToAssetReference("YWJjMTIz")->AssetGUID(), "abc123");
    // Extra bytes are ignored: the first four bytes of a colour read as its red float.
    EXPECT_EQ(DataConverter::ToSingle("AAAAPwAAgD4AAIA/AABAPw=="), 0.5f);
}

TEST(DataConverterTest, DecodersAnswerDefaultsForEmptyBrokenOrShortTexts) {
    for (const std::string text : {"", "not base64!", "AA"}) {
        EXPECT_FALSE(DataConverter::ToBoolean(text)) << text;
        EXPECT_EQ(DataConverter::ToInt32(text), 0) << text;
        EXPECT_EQ(DataConverter::ToSingle(text), 0.0f) << text;
        EXPECT_EQ(DataConverter::ToColor(text), Engine::Color(1, 1, 1, 1)) << text;
        EXPECT_EQ(DataConverter::ToVector3(text), Engine::Vector3()) << text;
        EXPECT_EQ(DataConverter::ToRect(text), Engine::Rect()) << text;
        auto ref = DataConverter::ToAssetReference(text);
        // A null reference encodes to an empty text, but an empty text decodes to a reference with
        // an empty GUID, so null does not survive a round trip.
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->AssetGUID(), "") << text;
    }
    // A colour needs 16 bytes: 8 give white; two floats are enough for a 2D vector.
    EXPECT_EQ(DataConverter::ToColor("AAAAPwAAAD8="), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(DataConverter::ToVector2("AAAAPwAAAD8="), Engine::Vector2(0.5f, 0.5f));
    // The eight bytes are two floats of 0.5. A 3D vector needs twelve, and the result is the
    // default vector, not one with x and y filled in.
    EXPECT_EQ(DataConverter::ToVector3("AAAAPwAAAD8="), Engine::Vector3());
    // One byte is enough for a boolean but not for a four-byte integer, so the answer is 0 and not
    // 1.
    EXPECT_EQ(DataConverter::ToInt32("AQ=="), 0);
}

} // namespace
