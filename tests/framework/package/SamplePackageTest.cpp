#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <vector>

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

// The sample scripts run on a copy of the tree's scripts and samples with a copy of this build's
// bundle tool, so a case can change any of their inputs.
class SampleScriptTest : public SamplePackageTest {
protected:
    void SetUp() override {
        SamplePackageTest::SetUp();
        const fs::path source = ORBINA_SOURCE_DIR;
        fs::create_directories(Tree() / "samples");
        fs::copy(source / "scripts", Tree() / "scripts", fs::copy_options::recursive);
        fs::copy(source / "samples", Tree() / "samples", fs::copy_options::recursive);
        fs::create_directories(Tool().parent_path());
        fs::copy_file(ORBINA_BUNDLE_TOOL, Tool());
    }

    fs::path Tree() { return Folder() / "tree"; }
    fs::path Tool() { return Folder() / "tool" / "orbina-bundle"; }
    void RemakeTool() { fs::copy_file(ORBINA_BUNDLE_TOOL, Tool(), fs::copy_options::overwrite_existing); }

    // Dates the inputs two hours back and `result` one hour back, as if it had been made long
    // ago from them (a change right before a making makes the next one make it again as well).
    void AgeAll(const fs::path& result) {
        const auto now = fs::file_time_type::clock::now();
        Age(Tree(), now - std::chrono::hours(2));
        Age(Tool(), now - std::chrono::hours(2));
        Age(result, now - std::chrono::hours(1));
    }
};

struct Change {
    const char* what;
    std::function<void()> apply;
    bool remade;
};

// The package is kept while nothing it is made from changed, and made again after any change: a
// package file, a module's bundle source, a file added or removed, the bundle tool or the scripts.
TEST_F(SampleScriptTest, ThePackageIsMadeAgainOnlyAfterAChange) {
    const fs::path archive = Folder() / "made" / "base.apk";
    const auto make = [&] {
        RunCommand(Quote((Tree() / "scripts/make-sample-package.sh").string()) + " " +
                   Quote(archive.string()) + " " + Quote(Tool().string()));
    };
    const fs::path config = Tree() / "samples/package/assets/V2dApp/Config/application.properties.txt";
    const fs::path main = Tree() / "samples/modules/Main";
    const fs::path game = main / "bundles/main_lua/Assets/MainGame/Lua/Game.lua.bytes";
    const fs::path added = main / "bundles/main_lua/Assets/MainGame/Lua/Added.lua.bytes";
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a package file edited", [&] { Append(config, "\nedited=1\n"); }, true},
        {"nothing again", [] {}, false},
        {"a module's entries edited", [&] { Append(main / "entries.json", "\n"); }, true},
        {"a bundle's script edited", [&] { Append(game, "\n-- edited\n"); }, true},
        {"a script added to a bundle", [&] { WriteFile(added, "return 1\n"); }, true},
        {"that script removed", [&] { fs::remove(added); }, true},
        {"the bundle tool made again", [&] { RemakeTool(); }, true},
        {"the package script edited", [&] { Append(Tree() / "scripts/make-sample-package.sh", "\n"); }, true},
        {"the skip rules edited", [&] { Append(Tree() / "scripts/up-to-date.sh", "\n"); }, true},
        {"the server's samples edited",
         [&] { Append(Tree() / "samples/server/Balloons/entries.json", "\n"); }, false},
    };
    make();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        AgeAll(archive);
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

// The server's archives are kept while nothing they are made from changed and made again after any
// change; the list answer is written each run, with the address of that run and each archive's
// MD5 and size as they are now.
TEST_F(SampleScriptTest, TheServerKeepsItsArchivesUntilAChangeAndWritesTheListEachRun) {
    const fs::path out = Folder() / "server";
    const fs::path balloons = Tree() / "samples/server/Balloons";
    const fs::path title = balloons / "bundles/balloons_lang_en/Assets/Balloons/Lang/en/title.txt";
    const fs::path added = balloons / "bundles/balloons_lang_en/Assets/Balloons/Lang/en/added.txt";
    const fs::path list = Tree() / "samples/server/MosaixPackage/GetMosaixSubPackageData.json";
    const std::vector<std::string> archives = {"Balloons_base.zip", "Balloons_code.zip", "Balloons_en.zip",
                                               "Balloons_zh.zip"};
    int run = 0;
    bool listEdited = false;
    const auto make = [&] {
        const std::string base = "http://127.0.0.1:" + std::to_string(20000 + ++run) + "/files";
        RunCommand(Quote((Tree() / "scripts/make-sample-server.sh").string()) + " " + Quote(out.string()) +
                   " " + Quote(base) + " " + Quote(Tool().string()));
        return base;
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a language text edited", [&] { Append(title, " edited"); }, true},
        {"nothing again", [] {}, false},
        {"the sub-app's entries edited", [&] { Append(balloons / "entries.json", "\n"); }, true},
        {"a text added to a bundle", [&] { WriteFile(added, "added"); }, true},
        {"that text removed", [&] { fs::remove(added); }, true},
        {"the bundle tool made again", [&] { RemakeTool(); }, true},
        {"the server script edited", [&] { Append(Tree() / "scripts/make-sample-server.sh", "\n"); }, true},
        {"the skip rules edited", [&] { Append(Tree() / "scripts/up-to-date.sh", "\n"); }, true},
        {"the list edited",
         [&] {
             std::string text = ReadFile(list);
             text.replace(text.find("\"orbina\""), 8, "\"orbina-edited\"");
             WriteFile(list, text);
             listEdited = true;
         },
         false},
    };
    make();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        AgeAll(out / "Balloons");
        const ino_t before = Inode(out / "Balloons" / archives[0]);
        c.apply();
        const std::string base = make();
        EXPECT_EQ(Inode(out / "Balloons" / archives[0]) != before, c.remade);
        const std::string answer = ReadFile(out / "MosaixPackage/GetMosaixSubPackageData");
        EXPECT_EQ(answer.find("127.0.0.1:" + std::to_string(20000 + run - 1) + "/"), std::string::npos);
        EXPECT_EQ(answer.find("@"), std::string::npos);
        EXPECT_EQ(answer.find("\"orbina-edited\"") != std::string::npos, listEdited);
        for (const std::string& archive : archives) {
            SCOPED_TRACE(archive);
            const fs::path file = out / "Balloons" / archive;
            const std::string md5 = RunCommand("md5sum < " + Quote(file.string())).substr(0, 32);
            const std::string size = std::to_string(fs::file_size(file));
            EXPECT_NE(answer.find("\"" + base + "/Balloons/" + archive + "\""), std::string::npos);
            EXPECT_NE(answer.find("\"" + md5 + "\""), std::string::npos);
            EXPECT_NE(answer.find(": " + size + ","), std::string::npos);
        }
    }
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
