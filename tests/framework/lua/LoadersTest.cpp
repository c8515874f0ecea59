/*
 * Checks how the script loaders turn a dotted module name into bytes. The path tests pin the full
 * name built from prefix, name and suffix. The file tests write scripts under the harness root and
 * read them back, directly or through a Lua machine's Require, while the cache test fills the
 * shared loader manager by address, and the last test wraps a lambda in the decrypting loader.
 * Load takes the name by reference and may rewrite it, so the tests check the string afterwards as
 * well as the bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/util/XxteaCryptograph.h"
#include "framework/lua/loaders/CacheLoader.h"
#include "framework/lua/loaders/DecodableLoader.h"
#include "framework/lua/loaders/FileLoader.h"
#include "framework/lua/loaders/PathLoaderBase.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/TextAsset.h"
#include "platform/lua/LuaEnv.h"
#include "support/EngineHarness.h"

namespace {

using namespace Orbina::Framework::Lunexs::Loaders;
using Orbina::Framework::Base::Security::Cryptography::XxteaCryptograph;
using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;
namespace fs = std::filesystem;

Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before a loader opens it. Binary mode keeps the mark bytes and line ends as given.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The path rules alone.
class PathOnly : public PathLoaderBase {
public:
    using PathLoaderBase::PathLoaderBase;
    std::optional<Bytes> Load(std::string&) override { return std::nullopt; }
};

TEST(PathLoaderBaseTest, FullNamesFromPrefixNameAndSuffix) {
    // The prefix is normalised before joining: "Assets" gains a slash, "C:\scripts\" becomes
    // "C:/scripts/" without a second slash, and an empty prefix adds no leading slash, so "a.b"
    // stays relative as "a/b.lua.txt".
    struct Case {
        std::string prefix, suffix, name, expected;
    } cases[] = {
        {"Assets/", ".lua.bytes", "GameEngine.Framework.LuaScripts.Init",
         "Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes"},
        {"Assets", ".lua", "MainGame.A", "Assets/MainGame/A.lua"},
        {"C:\\scripts\\", ".lua.txt", "a.b", "C:/scripts/a/b.lua.txt"},
        {"", ".lua.txt", "a.b", "a/b.lua.txt"},
    };
    for (const auto& c : cases) {
        PathOnly loader(c.prefix, c.suffix);
        EXPECT_EQ(loader.GetFullname(c.name), c.expected) << c.prefix;
    }
    EXPECT_EQ(PathOnly().suffix(), ".lua.txt");
    EXPECT_EQ(CacheLoader("Assets").suffix(), ".lua.bytes");
    EXPECT_EQ(FileLoader("Assets").suffix(), ".lua.txt");
}

TEST(FileLoaderTest, HasBOMFlagNeedsThreeMarkBytes) {
    EXPECT_TRUE(FileLoader::HasBOMFlag(ToBytes("\xEF\xBB\xBF")));
    EXPECT_TRUE(FileLoader::HasBOMFlag(ToBytes("\xEF\xBB\xBFx")));
    EXPECT_FALSE(FileLoader::HasBOMFlag(ToBytes("\xEF\xBB")));
    EXPECT_FALSE(FileLoader::HasBOMFlag(ToBytes("x\xEF\xBB\xBF")));
    EXPECT_FALSE(FileLoader::HasBOMFlag({}));
}

class FileLoaderFiles : public Orbina::Testing::EngineTest {};

TEST_F(FileLoaderFiles, ReadsFilesDropsTheByteOrderMarkAndWarnsAboutMissingGameModules) {
    const fs::path root = Harness().Root() / "lua";
    Write(root / "GameEngine/A.lua.txt", "\xEF\xBB\xBFreturn 'a'");
    Write(root / "GameEngine/Only.lua.txt", "\xEF\xBB\xBF");
    FileLoader loader(root.string());

    std::string path = "GameEngine.A";
    auto bytes = loader.Load(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "return 'a'");
    // On success the dotted name has been replaced by the path of the file that was read.
    EXPECT_EQ(path, (root / "GameEngine/A.lua.txt").string());

    path = "GameEngine.Only";
    bytes = loader.Load(path);
    ASSERT_TRUE(bytes);
    // A file holding nothing but the mark is a found, empty script, which differs from the nullopt
    // of a missing file.
    EXPECT_TRUE(bytes->empty());

    path = "GameEngine.Missing";
    EXPECT_FALSE(loader.Load(path));
    // A miss leaves the name as it was, unlike CacheLoader below.
    EXPECT_EQ(path, "GameEngine.Missing");
    EXPECT_TRUE(HasLog("can't found  GameEngine.Missing", Engine::LogType::Warning));
    path = "other.Missing";
    EXPECT_FALSE(loader.Load(path));
    EXPECT_FALSE(HasLog("other.Missing"));
}

TEST_F(FileLoaderFiles, AScriptWithAByteOrderMarkRunsThroughTheMachine) {
    const fs::path root = Harness().Root() / "lua";
    Write(root / "m/bom.lua.txt", "\xEF\xBB\xBFreturn 40 + 2");
    Lua::LuaEnv env;
    env.AddLoader(LoaderBase::ToCustomLoader(std::make_shared<FileLoader>(root.string())));
    auto result = env.Require("m.bom");
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result[0].ToString(), "42");
}

TEST_F(FileLoaderFiles, CacheLoaderWritesTheAddressBackEvenWithoutAnEntry) {
    auto manager = AysncLoaderManger::Instance();
    // The cache key is the full address, suffix included, so it must equal what the loader builds
    // from "Assets/" and "MainGame.A".
    manager->AddLuaCache("Assets/MainGame/A.lua.bytes", std::make_shared<Engine::TextAsset>("return 1"));
    CacheLoader loader("Assets/");
    std::string path = "MainGame.A";
    auto bytes = loader.Load(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "return 1");
    EXPECT_EQ(path, "Assets/MainGame/A.lua.bytes");
    path = "MainGame.B";
    EXPECT_FALSE(loader.Load(path));
    EXPECT_EQ(path, "Assets/MainGame/B.lua.bytes");
}

TEST(DecodableLoaderTest, DecryptsWhatTheInnerLoaderAnswers) {
    auto cryptograph = std::make_shared<XxteaCryptograph>();
    const Bytes plain = ToBytes("return 'secret'");
    const Bytes sealed = cryptograph->Encrypt(plain);
    // If encryption returned its input, the round trip below would prove nothing.
    ASSERT_NE(sealed, plain);
    DecodableLoader loader(
        [&](std::string& path) -> std::optional<Bytes> {
            if (path == "none")
                return std::nullopt;
            // Three bytes that were never encrypted: a failed decryption has to come back as no
            // result, not as wrong bytes.
            if (path == "garbage")
                return ToBytes("xyz");
            return sealed;
        },
        cryptograph);
    std::string path = "a";
    EXPECT_EQ(loader.Load(path), plain);
    path = "none";
    EXPECT_FALSE(loader.Load(path));
    path = "garbage";
    EXPECT_FALSE(loader.Load(path));
    EXPECT_THROW(DecodableLoader(nullptr, cryptograph), Runtime::ArgumentNullException);
    // Reusing the valid inner loader leaves the null cryptograph as the only reason to throw.
    EXPECT_THROW(DecodableLoader(loader.loader, nullptr), Runtime::ArgumentNullException);
}

} // namespace
