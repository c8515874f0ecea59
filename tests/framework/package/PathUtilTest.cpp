/*
 * Checks the path helpers behind the package index, mainly through tables of input and expected
 * result. Normalizing turns whatever a caller writes into one rooted form with forward slashes, or
 * throws with a fixed text. The smaller helpers split, trim and join paths, and the wildcard tests
 * cover the patterns used to match names. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "framework/package/PathUtil.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::StreamingAssets::Tessaloom {
namespace {

struct NormalizeCase {
    const char* input;
    const char* file;      // without the trailing slash
    const char* directory; // with it
};

TEST(PathUtilTest, NormalizesToTheIndexForm) {
    // The file form adds no slash but can still end in one: a/b/.. steps back to /a/, and a/./.
    // also leaves /a/. The directory form adds a slash only where none is there, so / stays /. One
    // pair of enclosing quotes is removed. Only one or two dots alone are special; three or more
    // make an ordinary name.
    const NormalizeCase cases[] = {
        {"V2dApp\\Config\\a.txt", "/V2dApp/Config/a.txt", "/V2dApp/Config/a.txt/"},
        {"/V2dApp/Config/a.txt", "/V2dApp/Config/a.txt", "/V2dApp/Config/a.txt/"},
        {"V2dApp//Config/./a.txt", "/V2dApp/Config/a.txt", "/V2dApp/Config/a.txt/"},
        {"\"V2dApp\\Config\\a.txt\"", "/V2dApp/Config/a.txt", "/V2dApp/Config/a.txt/"},
        {"a/../b.txt", "/b.txt", "/b.txt/"},
        {"a/b/..", "/a/", "/a/"},
        {"a/./.", "/a/", "/a/"},
        {"a/", "/a/", "/a/"},
        {"/", "/", "/"},
        {".", "/", "/"},
        {"./", "/", "/"},
        {"...", "/...", "/.../"},
        {"a/..../b", "/a/..../b", "/a/..../b/"},
        {".hidden", "/.hidden", "/.hidden/"},
        {"a..b", "/a..b", "/a..b/"},
        {"x.", "/x.", "/x./"},
        {"中文/配置.txt", "/中文/配置.txt", "/中文/配置.txt/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathUtil::NormalizeRelativePath(c.input), c.file) << c.input;
        EXPECT_EQ(PathUtil::NormalizeRelativePath(c.input, true), c.directory) << c.input;
    }
}

TEST(PathUtilTest, RefusesBadPathsWithTheirTexts) {
    struct ErrorCase {
        const char* input;
        const char* message;
    };
    // The number is the position just after the double dot that climbs too far. In a/../../b the
    // first .. cancels a, the second fills positions 5 and 6 and has nothing left to cancel, so
    // the text says 7. Quotes are accepted only as an enclosing pair; a single one is an invalid
    // character.
    const ErrorCase ioErrors[] = {
        {"../b.txt", "Invalid path: double dot error (before 2)"},
        {"..", "Invalid path: double dot error (before 2)"},
        {"a/../../b", "Invalid path: double dot error (before 7)"},
        {"\"../b\"", "Invalid path: double dot error (before 3)"},  // the skipped quote counts
        {"é/../../x", "Invalid path: double dot error (before 7)"}, // counted in characters, not bytes
        {"a:b", "Invalid characters"},
        {"a*", "Invalid characters"},
        {"a?", "Invalid characters"},
        {"<a", "Invalid characters"},
        {"a>", "Invalid characters"},
        {"a|b", "Invalid characters"},
        {"a\tb", "Invalid characters"},
        {"a\"b", "Invalid characters"},
        {"\"ab", "Invalid characters"},
        {"\"\"", "Invalid characters"}, // too short to be unwrapped
        {"\"\"\"", "Invalid characters"},
    };
    for (const auto& c : ioErrors) {
        try {
            PathUtil::NormalizeRelativePath(c.input);
            ADD_FAILURE() << "no error for " << c.input;
        } catch (const Runtime::IOException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.input;
            // The catch would also take a derived exception, so the type name pins the exact one.
            EXPECT_STREQ(e.TypeName(), "Orbina.Runtime.IOException");
        }
    }
    // Empty and null are refused alike here, unlike in CombineSlash, which accepts an empty part.
    for (std::optional<std::string_view> input :
         {std::optional<std::string_view>(""), std::optional<std::string_view>(std::nullopt)}) {
        try {
            PathUtil::NormalizeRelativePath(input, true);
            ADD_FAILURE() << "no error for an empty path";
        } catch (const Runtime::ArgumentException& e) {
            EXPECT_EQ(e.Message(), "Empty or null");
            EXPECT_EQ(e.ParamName(), "relative");
        }
    }
}

TEST(PathUtilTest, CharacterAndPieceHelpers) {
    for (char32_t c : {U':', U'*', U'?', U'<', U'>', U'|', U'"', U'\0', U'\x1f'}) {
        EXPECT_FALSE(PathUtil::IsValidCharacter(c)) << static_cast<int>(c);
    }
    // Separators pass because the check judges single characters, not file names; 0x7f passes
    // although the control characters tried above fail.
    for (char32_t c : {U' ', U'.', U'\\', U'/', U'\x7f', U'中'}) {
        EXPECT_TRUE(PathUtil::IsValidCharacter(c)) << static_cast<int>(c);
    }

    // The result keeps its trailing slash, and a slash ending the input does not count as a level:
    // /a/b/ gives /a/. The root and a name without a slash have no parent, hence nullopt.
    EXPECT_EQ(PathUtil::GetDirectoryName("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(PathUtil::GetDirectoryName("/a/b/"), "/a/");
    EXPECT_EQ(PathUtil::GetDirectoryName("/x"), "/");
    EXPECT_EQ(PathUtil::GetDirectoryName("/"), std::nullopt);
    EXPECT_EQ(PathUtil::GetDirectoryName("x"), std::nullopt);

    EXPECT_EQ(PathUtil::FixTrailingDirectorySeparators("a//"), "a/");
    EXPECT_EQ(PathUtil::FixTrailingDirectorySeparators("a/\\"), "a\\");
    EXPECT_EQ(PathUtil::FixTrailingDirectorySeparators("a/"), "a/");
    EXPECT_EQ(PathUtil::FixTrailingDirectorySeparators("//"), "/");
    EXPECT_EQ(PathUtil::FixTrailingDirectorySeparators("a"), "a");

    // A rooted second part replaces the first. A separator of either kind at the end of the first
    // part is kept as it is; a slash is added only where there is none.
    EXPECT_EQ(PathUtil::CombineSlash("", "b"), "b");
    EXPECT_EQ(PathUtil::CombineSlash("a", "/b"), "/b");
    EXPECT_EQ(PathUtil::CombineSlash("a", ""), "a");
    EXPECT_EQ(PathUtil::CombineSlash("a/", "b"), "a/b");
    EXPECT_EQ(PathUtil::CombineSlash("a\\", "b"), "a\\b");
    EXPECT_EQ(PathUtil::CombineSlash("a", "b"), "a/b");
    try {
        PathUtil::CombineSlash(std::nullopt, "b");
        ADD_FAILURE();
    } catch (const Runtime::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "a");
    }
    try {
        PathUtil::CombineSlash("a", std::nullopt);
        ADD_FAILURE();
    } catch (const Runtime::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "b");
    }
}

TEST(PathUtilTest, WildcardsMatchAsAnchoredCaseInsensitivePatterns) {
    struct MatchCase {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may stand for nothing, so *.* takes .hidden and a**b takes ab. A question mark needs
    // exactly one character: 中 is three bytes in UTF-8 but satisfies one ?, not two. Ä against ä
    // shows that case is ignored beyond ASCII too.
    const MatchCase cases[] = {
        {"*.*", "a.txt", true},
        {"*.*", "noext", false},
        {"*.*", ".hidden", true},
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false}, // anchored at the end
        {"a*", "ba", false},           // and at the start
        {"?.txt", "中.txt", true},     // one character, not one byte
        {"??.txt", "中.txt", false},
        {"a?c", "a\nc", false}, // no wildcard matches a line feed
        {"a*c", "a\nc", false},
        {"[a].txt", "[a].txt", true}, // no other character is special
        {"(a)+.txt", "(a)+.txt", true},
        {"(a)+.txt", "aa.txt", false},
        {"Ä*", "äb", true},
        {"*", "", true},
        {"a**b", "ab", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathUtil::WildcardToRegex(c.pattern).IsMatch(c.name), c.match)
            << c.pattern << " ~ " << c.name;
    }
}

} // namespace
} // namespace Orbina::StreamingAssets::Tessaloom
