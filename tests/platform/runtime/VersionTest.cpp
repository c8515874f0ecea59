/*
 * Checks how version text with two to four parts is parsed, compared and written back. Parse
 * reports bad text with a different exception for each kind of error, while TryParse returns false
 * and leaves its output as it was. An absent build or revision is kept apart from zero throughout,
 * which affects equality, ordering and the text produced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Version.h"

using Runtime::Version;

namespace {

TEST(Version, ParsesTwoToFourParts) {
    // A part missing from the text reads as -1. The last column is the normal form ToString
    // writes, so "01.002" comes back as "1.2".
    const struct {
        const char* text;
        int major, minor, build, revision;
        const char* text2;
    } cases[] = {
        {"1.2", 1, 2, -1, -1, "1.2"},
        {"1.2.3", 1, 2, 3, -1, "1.2.3"},
        {"1.2.3.4", 1, 2, 3, 4, "1.2.3.4"},
        {"0.0.0", 0, 0, 0, -1, "0.0.0"},
        {"01.002", 1, 2, -1, -1, "1.2"},
        {" 1 .\t2 ", 1, 2, -1, -1, "1.2"}, // white space around each part
        {"+1.-0", 1, 0, -1, -1, "1.0"},    // signs are allowed; minus zero is zero
        {"2147483647.0", 2147483647, 0, -1, -1, "2147483647.0"},
    };
    for (const auto& c : cases) {
        Version v = Version::Parse(c.text);
        EXPECT_EQ(v.Major(), c.major) << c.text;
        EXPECT_EQ(v.Minor(), c.minor) << c.text;
        EXPECT_EQ(v.Build(), c.build) << c.text;
        EXPECT_EQ(v.Revision(), c.revision) << c.text;
        EXPECT_EQ(v.ToString(), c.text2);
        Version t;
        EXPECT_TRUE(Version::TryParse(c.text, t));
        EXPECT_EQ(t, v);
    }
}

TEST(Version, BadTextRaisesTheLanguagesErrors) {
    EXPECT_THROW(Version::Parse("1"), Runtime::ArgumentException);
    EXPECT_THROW(Version::Parse(""), Runtime::ArgumentException);
    EXPECT_THROW(Version::Parse("1.2.3.4.5"), Runtime::ArgumentException);
    EXPECT_THROW(Version::Parse("1.x"), Runtime::FormatException);
    // An empty piece between or after dots still counts as a part, so this is a format error and
    // not a wrong number of parts.
    EXPECT_THROW(Version::Parse("1..2"), Runtime::FormatException);
    EXPECT_THROW(Version::Parse("1.2."), Runtime::FormatException);
    EXPECT_THROW(Version::Parse("1.2 3"), Runtime::FormatException);
    EXPECT_THROW(Version::Parse("1.+"), Runtime::FormatException);
    // One more than the largest 32-bit int, which the parsing test above accepts.
    EXPECT_THROW(Version::Parse("1.2147483648"), Runtime::OverflowException);
    EXPECT_THROW(Version::Parse("1.99999999999999999999"), Runtime::OverflowException);
    // The minus sign is valid syntax, as "-0" shows, so a negative part is a range error and not a
    // format error.
    EXPECT_THROW(Version::Parse("1.-1"), Runtime::ArgumentOutOfRangeException);
    for (const char* bad : {"1", "1.x", "1.2147483648", "1.-1", "a.b.c.d.e"}) {
        Version v(9, 9);
        EXPECT_FALSE(Version::TryParse(bad, v)) << bad;
        EXPECT_EQ(v, Version(9, 9)) << "a failed TryParse leaves the result alone";
    }
    EXPECT_THROW(Version(1, -1), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(Version(1, 2, 3, -4), Runtime::ArgumentOutOfRangeException);
}

TEST(Version, AbsentPartsRankBelowPresentOnes) {
    std::vector<Version> sorted = {Version::Parse("1.2.0.0"), Version::Parse("1.10"),
                                   Version::Parse("1.2"),     Version::Parse("1.2.0"),
                                   Version::Parse("0.9.9.9"), Version::Parse("1.2.1")};
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> texts;
    for (const auto& v : sorted) {
        texts.push_back(v.ToString());
    }
    // Parts compare as numbers, so 1.10 comes after 1.2.1. An absent part ranks below zero, which
    // puts 1.2 before 1.2.0 and that before 1.2.0.0.
    EXPECT_EQ(texts, (std::vector<std::string>{"0.9.9.9", "1.2", "1.2.0", "1.2.0.0", "1.2.1", "1.10"}));
    EXPECT_NE(Version::Parse("1.2"), Version::Parse("1.2.0"));
    EXPECT_EQ(Version::Parse("1.02.3"), Version(1, 2, 3));
    // The minor part decides before the build is looked at: 0 is less than 1, whatever follows.
    EXPECT_LT(Version(2, 0, 0).CompareTo(Version(2, 1)), 0);
    EXPECT_GT(Version(2, 1).CompareTo(Version(2, 0, 5)), 0);
    EXPECT_EQ(Version(), Version(0, 0));
}

TEST(Version, ToStringWithFieldCount) {
    Version v(1, 2, 3);
    EXPECT_EQ(v.ToString(0), "");
    EXPECT_EQ(v.ToString(1), "1");
    EXPECT_EQ(v.ToString(2), "1.2");
    EXPECT_EQ(v.ToString(3), "1.2.3");
    // The count may not exceed the parts that are present, and here there are three.
    EXPECT_THROW(v.ToString(4), Runtime::ArgumentException);
    EXPECT_THROW(Version(1, 2).ToString(3), Runtime::ArgumentException);
    EXPECT_EQ(Version(1, 2, 3, 4).ToString(4), "1.2.3.4");
    EXPECT_THROW(Version(1, 2, 3, 4).ToString(5), Runtime::ArgumentException);
}

} // namespace
