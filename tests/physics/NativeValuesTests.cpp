// The value conventions at the physics boundary: truncation of float words, flags, and the checks
// of the arrays passed in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/api/HYNativeValues.h"
#include "platform/runtime/Exceptions.h"

using namespace Orbina::Physics;

TEST(HYNativeValues, FloatWordsTruncateTowardZeroAndSaturate) {
    struct Case {
        float word;
        std::int32_t expected;
    };
    // Converting NaN or an out-of-range float with a plain cast is undefined in C++, so these
    // inputs need results of their own: 0 for NaN, the nearest 32-bit limit for the rest.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal.
    for (const Case& c : {Case{2.9f, 2}, Case{-2.9f, -2}, Case{0.999f, 0}, Case{-0.5f, 0}, Case{7.0f, 7},
                          Case{16777216.0f, 16777216}, Case{nan, 0}, Case{3e9f, 2147483647},
                          Case{inf, 2147483647}, Case{-3e9f, -2147483647 - 1}, Case{-inf, -2147483647 - 1}})
        EXPECT_EQ(HYNativeValues::Truncate(c.word), c.expected) << c.word;
}

TEST(HYNativeValues, BoolsCrossAsOneAndZeroAndFlagsMustBeExactlyOne) {
    EXPECT_EQ(HYNativeValues::ToNative(true), 1);
    EXPECT_EQ(HYNativeValues::ToNative(false), 0);
    // Integer results count as true when non-zero, unlike the float flags below, where 2 and -1
    // are false.
    for (std::int32_t v : {1, 2, -1, 255})
        EXPECT_TRUE(HYNativeValues::FromNative(v)) << v;
    EXPECT_FALSE(HYNativeValues::FromNative(0));
    EXPECT_TRUE(HYNativeValues::FloatToBool(1.0f));
    for (float v : {0.0f, 0.999f, 1.0001f, 2.0f, -1.0f})
        EXPECT_FALSE(HYNativeValues::FloatToBool(v)) << v;
}

TEST(HYNativeValues, VertexArraysMustHoldTwiceTheirCountPlusOne) {
    // The first word counts points of two floats each, so a count of 3 needs 2 x 3 + 1 = 7 words
    // and a count of 0 just one. The result is the caller's own pointer, not a copy, so the vector
    // must outlive its use.
    const std::vector<std::vector<float>> good = {{0}, {1, 5, 6}, {3, 0, 0, 1, 0, 0, 1}};
    for (const auto& a : good)
        EXPECT_EQ(HYNativeValues::VertexArray(a, "vertexArray"), a.data());
    EXPECT_EQ(HYNativeValues::VertexArray({}, "vertexArray"), nullptr); // absent
    // The 1.5 case has exactly 2 x 1.5 + 1 = 4 words, so the length rule alone would accept it;
    // only the whole-number check refuses it.
    const std::vector<std::vector<float>> bad = {
        {3, 0, 0, 1, 0},                                  // fewer points than counted
        {2, 0, 0, 1, 0, 0, 1},                            // more
        {1.5f, 0, 0, 1},                                  // not a whole count
        {-1},                                             // negative
        {std::numeric_limits<float>::quiet_NaN(), 0, 0}}; // not a number
    for (const auto& a : bad) {
        try {
            HYNativeValues::VertexArray(a, "vertexArray");
            ADD_FAILURE() << "accepted a vertex array of " << a.size();
        } catch (const Runtime::ArgumentException& e) {
            // The name passed in comes back in the exception, so the caller learns which argument
            // was refused.
            EXPECT_EQ(e.ParamName(), "vertexArray");
        }
    }
}

TEST(HYNativeValues, IndexArraysMustHoldTheirCountPlusOne) {
    const std::vector<std::vector<std::int32_t>> good = {{0}, {2, 4, 9}};
    for (const auto& a : good)
        EXPECT_EQ(HYNativeValues::IndexArray(a, "indexArray"), a.data());
    EXPECT_EQ(HYNativeValues::IndexArray({}, "indexArray"), nullptr);
    // A count of 3 needs four elements and a count of 1 needs two. For the largest count, adding
    // one would overflow 32 bits, so the comparison must not be done in that type.
    const std::vector<std::vector<std::int32_t>> bad = {{3, 1, 2}, {1, 1, 2}, {-1}, {2147483647}};
    for (const auto& a : bad)
        EXPECT_THROW(HYNativeValues::IndexArray(a, "indexArray"), Runtime::ArgumentException) << a[0];
}

TEST(HYNativeValues, HandleArraysMustHoldAtLeastTheCountAskedFor) {
    int a = 0, b = 0;
    const std::vector<void*> handles = {&a, &b};
    EXPECT_EQ(HYNativeValues::HandleArray(handles, 2, "bodyArray"), handles.data());
    // Unlike the counted arrays, this one may be longer than the count, and a count of 0 still
    // passes the array's pointer, not null.
    EXPECT_EQ(HYNativeValues::HandleArray(handles, 0, "bodyArray"), handles.data());
    EXPECT_THROW(HYNativeValues::HandleArray(handles, 3, "bodyArray"), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(HYNativeValues::HandleArray(handles, -1, "bodyArray"), Runtime::ArgumentOutOfRangeException);
}
