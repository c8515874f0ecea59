// Records filled from JSON text by field name.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/JsonUtility.h"
#include "platform/runtime/Exceptions.h"

namespace JsonUtilityTests {

struct Info {
    std::string animationName;
    // A default other than zero lets the tests tell a field that was left alone from one that was
    // cleared.
    int eventType = 7;
    float speed = 1.0f;
    bool loop = false;
};

ORBINA_TYPE(Info, "JsonUtilityTests.Info", "engine_tests") {
    ORBINA_FIELD(animationName);
    ORBINA_FIELD(eventType);
    ORBINA_FIELD(speed);
    ORBINA_FIELD(loop);
}

namespace {

TEST(JsonUtilityTest, FieldsAreFilledByExactNameAndTheRestKeepTheirDefaults) {
    // "AnimationName" differs from the field only in case and must not overwrite "walk"; "extra"
    // matches no field and is skipped. "eventType" is absent, so it stays 7.
    auto info = Engine::JsonUtility::FromJson<Info>(
        R"({"animationName": "walk", "speed": 2.5, "loop": true, "AnimationName": "x", "extra": [1]})");
    EXPECT_EQ(info.animationName, "walk");
    EXPECT_FLOAT_EQ(info.speed, 2.5f);
    EXPECT_TRUE(info.loop);
    EXPECT_EQ(info.eventType, 7);
    info = Engine::JsonUtility::FromJson<Info>(R"({"eventType": 3, "animationName": null})");
    EXPECT_EQ(info.eventType, 3);
    // A JSON null for a string field reads as the empty string, not as an error.
    EXPECT_EQ(info.animationName, "");
}

TEST(JsonUtilityTest, TextThatIsNotAnObjectIsRefused) {
    // The last entry is a complete object followed by more text, which is refused as well.
    for (const char* bad : {"", "walk", "{\"animationName\": }", "{} {}"}) {
        EXPECT_THROW(Engine::JsonUtility::FromJson<Info>(bad), Runtime::FormatException) << bad;
    }
    // Well-formed JSON whose top level is an array fails with a different exception from malformed
    // text.
    EXPECT_THROW(Engine::JsonUtility::FromJson<Info>("[1]"), Runtime::ArgumentException);
    EXPECT_THROW(Engine::JsonUtility::FromJson<Info>(R"({"eventType": "three"})"), Runtime::Exception);
}

} // namespace
} // namespace JsonUtilityTests
