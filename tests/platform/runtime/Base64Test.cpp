/*
 * Checks the Base64 encoder and decoder against fixed texts and against each other: published
 * vectors in both directions, byte runs of growing length sent through and back, white space
 * skipped wherever it falls, and malformed text answered with FormatException.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Base64.h"
#include "platform/runtime/Exceptions.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Base64, KnownVectorsBothWays) {
    // RFC 4648 test vectors.
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Runtime::ToBase64String(std::string_view(c.plain)), c.encoded);
        EXPECT_EQ(Runtime::FromBase64String(c.encoded), Bytes(c.plain)) << c.encoded;
    }
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    // Lengths go 0, 37, 74 up to 222. As 37 leaves 1 on division by 3, they need no padding, two
    // signs and one sign in turn.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::vector<uint8_t> part(all.begin(), all.begin() + n);
        EXPECT_EQ(Runtime::FromBase64String(Runtime::ToBase64String(part)), part) << n;
    }
    // These 24 bits split into the groups 62, 63, 62, 63, so the text holds just the two signs
    // outside letters and digits.
    EXPECT_EQ(Runtime::ToBase64String(std::vector<uint8_t>{0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Base64, IgnoresWhiteSpace) {
    EXPECT_EQ(Runtime::FromBase64String(" Zm9v\r\nYmFy\t"), Bytes("foobar"));
    EXPECT_EQ(Runtime::FromBase64String("Zm8 ="), Bytes("fo"));
    EXPECT_EQ(Runtime::FromBase64String("Zg= ="), Bytes("f"));
    EXPECT_TRUE(Runtime::FromBase64String("   ").empty());
}

TEST(Base64, RejectsInvalidInput) {
    for (const char* bad :
         {"Zm9", "Zm9vY", "Z===", "Zg=a", "Zm9v!A==", "Zm-_", "=Zg=", "Zg==Zg==", "Z\xC3\xA9g"}) {
        EXPECT_THROW(Runtime::FromBase64String(bad), Runtime::FormatException) << bad;
    }
}

} // namespace
