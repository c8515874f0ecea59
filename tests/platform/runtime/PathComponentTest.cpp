/*
 * Pins down which strings count as one plain path component and how a relative path splits at '/'
 * into such components. The second test feeds each bad name to both the splitting form and the
 * yes/no form, so the two must agree on what they refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/PathComponent.h"

using namespace std::string_literals;

TEST(PathComponent, PlainComponents) {
    for (const std::string& part : {"a"s, "file.dat"s, "..."s, ".hidden"s, "a b"s, "名前"s}) {
        EXPECT_TRUE(Runtime::IsPlainPathComponent(part)) << part;
    }
    // The s suffix keeps embedded NULs, so "a\0b" arrives as three characters and not as "a".
    for (const std::string& part : {""s, "."s, ".."s, "a/b"s, "/"s, "a\\b"s, "a\0b"s, "\0"s}) {
        EXPECT_FALSE(Runtime::IsPlainPathComponent(part)) << part;
    }
}

TEST(PathComponent, RelativePathsAreCheckedPartByPart) {
    EXPECT_EQ(Runtime::SplitPlainRelativePath("a"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Runtime::SplitPlainRelativePath("a/b/c.dat"), (std::vector<std::string>{"a", "b", "c.dat"}));
    for (const std::string& name :
         {""s, "/a"s, "a/"s, "a//b"s, "a/./b"s, "a/../b"s, ".."s, "a/b\\c"s, "a/\0/b"s, "/"s}) {
        EXPECT_FALSE(Runtime::SplitPlainRelativePath(name).has_value()) << name;
        EXPECT_FALSE(Runtime::IsPlainRelativePath(name)) << name;
    }
    for (const std::string& name : {"x"s, "x/y"s, "a/b/c.dat"s, ".../.hidden/名前"s}) {
        EXPECT_TRUE(Runtime::IsPlainRelativePath(name)) << name;
    }
}
