#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "PackageFixture.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

class SamplePackageTest : public PackageTest {};

TEST_F(SamplePackageTest, TheSampleScriptZipsAPackageTheReaderReads) {
    const fs::path source = ORBINA_SOURCE_DIR;
    RunCommand(Quote((source / "scripts" / "make-sample-package.sh").string()) + " " +
               Quote(Base().string()) + " " + Quote(ORBINA_BUNDLE_TOOL));
    Index();
    const std::string path = "V2dApp/Config/application.properties.txt";
    ASSERT_TRUE(TessaloomLoader::FileExists(path));
    EXPECT_EQ(TessaloomLoader::ReadAllText(path),
              ReadFile(source / "samples" / "package" / "assets" / "V2dApp" / "Config" /
                       "application.properties.txt"));
    EXPECT_TRUE(TessaloomLoader::DirectoryExists("V2dApp/Config"));
}

ino_t Inode(const fs::path& file) {
    struct stat s {};
    EXPECT_EQ(::stat(file.c_str(), &s), 0) << file;
    return s.st_ino;
}

void Append(const fs::path& file, const std::string& text) {
    WriteFile(file, ReadFile(file) + text);
}

// Dates a file or a folder and all it holds.
void Age(const fs::path& path, fs::file_time_type when) {
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            fs::last_write_time(entry.path(), when);
        }
    }
    fs::last_write_time(path, when);
}

// The script keeps the archive while nothing it is made from changed, and makes it again after
// any change: a package file, a module's bundle source, a file added or removed, the bundle tool or
// the scripts. Before each change the inputs and the archive are dated back as if the last making
// were an hour old (a change right before a making makes the next one make it again as well).
TEST_F(SamplePackageTest, TheSampleScriptMakesThePackageAgainOnlyAfterAChange) {
    const fs::path source = ORBINA_SOURCE_DIR;
    const fs::path tree = Folder() / "tree";
    for (const char* part : {"scripts", "samples/package", "samples/modules"}) {
        fs::create_directories((tree / part).parent_path());
        fs::copy(source / part, tree / part, fs::copy_options::recursive);
    }
    const fs::path tool = Folder() / "tool" / "orbina-bundle";
    fs::create_directories(tool.parent_path());
    fs::copy_file(ORBINA_BUNDLE_TOOL, tool);
    const fs::path archive = Folder() / "made" / "base.apk";
    const auto make = [&] {
        RunCommand(Quote((tree / "scripts" / "make-sample-package.sh").string()) + " " +
                   Quote(archive.string()) + " " + Quote(tool.string()));
    };
    const fs::path config = tree / "samples/package/assets/V2dApp/Config/application.properties.txt";
    const fs::path main = tree / "samples/modules/Main";
    const fs::path game = main / "bundles/main_lua/Assets/MainGame/Lua/Game.lua.bytes";
    const fs::path added = main / "bundles/main_lua/Assets/MainGame/Lua/Added.lua.bytes";
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool remade;
    } const cases[] = {
        {"nothing", [] {}, false},
        {"a package file edited", [&] { Append(config, "\nedited=1\n"); }, true},
        {"nothing again", [] {}, false},
        {"a module's entries edited", [&] { Append(main / "entries.json", "\n"); }, true},
        {"a bundle's script edited", [&] { Append(game, "\n-- edited\n"); }, true},
        {"a script added to a bundle", [&] { WriteFile(added, "return 1\n"); }, true},
        {"that script removed", [&] { fs::remove(added); }, true},
        {"the bundle tool made again",
         [&] { fs::copy_file(ORBINA_BUNDLE_TOOL, tool, fs::copy_options::overwrite_existing); }, true},
        {"the package script edited", [&] { Append(tree / "scripts/make-sample-package.sh", "\n"); }, true},
        {"the skip rules edited", [&] { Append(tree / "scripts/up-to-date.sh", "\n"); }, true},
        {"nothing at the end", [] {}, false},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const auto now = fs::file_time_type::clock::now();
        Age(tree, now - std::chrono::hours(2));
        Age(tool, now - std::chrono::hours(2));
        Age(archive, now - std::chrono::hours(1));
        const ino_t before = Inode(archive);
        c.apply();
        make();
        EXPECT_EQ(Inode(archive) != before, c.remade);
        // What the archive holds is what the samples hold now.
        EXPECT_EQ(UnzipP(archive, "assets/V2dApp/Config/application.properties.txt"), ReadFile(config));
        EXPECT_EQ(UnzipP(archive, "assets/V2dApp/Main/entries.json"), ReadFile(main / "entries.json"));
    }
    EXPECT_NE(ReadFile(config).find("edited=1"), std::string::npos);
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
