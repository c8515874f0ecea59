/*
 * Writes real .apk archives into the harness's package folder, builds the loader's index from them
 * and checks what a build refuses and what the index then lists. The first group mostly calls
 * ApkImpl::Initialize directly, since that builds anew on each call; it covers clashing names,
 * unreadable packages, entries left out and open descriptors. The second group indexes one fixed
 * package and compares its listings with tables. The index is shared by the whole process, so the
 * fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PackageFixture.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

using Strings = std::vector<std::string>;

// Turns only InvalidOperationException into text. An IOException from the build escapes and fails
// the test, so a broken archive can't pass for a duplicate.
std::string DuplicateError(const std::function<void()>& build) {
    try {
        build();
    } catch (const Runtime::InvalidOperationException& e) {
        return e.Message();
    }
    return "no error";
}

class DuplicateTest : public PackageTest {};

TEST_F(DuplicateTest, WithinOnePackageTheNameMetSecondIsReported) {
    struct Case {
        Strings names; // in archive order
        const char* message;
    };
    // Names clash when they differ only in case, and the message carries the spelling met second.
    // In the third row /a/c repeats /a/C before /a/B is reached; the fourth row swaps those two
    // entries and the answer changes with them.
    const Case cases[] = {
        {{"assets/X.TXT", "assets/x.txt"}, "Paths duplicate! /x.txt"},
        {{"assets/x.txt", "assets/X.TXT"}, "Paths duplicate! /X.TXT"},
        // /a/b sorts first, but /a/C is met again first.
        {{"assets/a/b", "assets/a/C", "assets/a/c", "assets/a/B"}, "Paths duplicate! /a/c"},
        {{"assets/a/b", "assets/a/C", "assets/a/B", "assets/a/c"}, "Paths duplicate! /a/B"},
        {{"assets/bin/x", "assets/BIN/X", "assets/ok"}, "no error"}, // the hidden one takes no part
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own (0, 1, ...), because a build also takes in the other
        // .apk files beside the one it is given.
        const fs::path archive = Folder() / std::to_string(n++) / "base.apk";
        fs::create_directories(archive.parent_path());
        std::vector<FileSpec> files;
        for (const auto& name : c.names) {
            files.push_back({name, name});
        }
        ZipWithLibzip(archive, files);
        EXPECT_EQ(DuplicateError([&] { TessaloomLoader::ApkImpl::Initialize(archive.string()); }), c.message);
    }
}

TEST_F(DuplicateTest, TheSameNameTwiceInOneTableIsReported) {
    ZipWithLibzip(Base(), {{"assets/one.txt", "1"}, {"assets/x.txt", "x"}, {"assets/y.txt", "y", true}});
    // Both names are twelve characters long, so the patch moves no offset in the archive.
    PatchBytes(Base(), "assets/y.txt", "assets/x.txt");
    // Confirms that the archive really lists the name twice before the build is judged on it.
    EXPECT_EQ(RunCommand("unzip -Z1 " + Quote(Base().string())),
              "assets/one.txt\nassets/x.txt\nassets/x.txt\n");
    EXPECT_EQ(DuplicateError([&] { TessaloomLoader::ApkImpl::Initialize(Base().string()); }),
              "Paths duplicate! /x.txt");
}

TEST_F(DuplicateTest, AcrossPackagesTheOneInThePackageWalkedLaterIsReported) {
    ZipWithCommand(Base(), {{"assets/Same.txt", "base"}, {"assets/a.txt", "a"}});
    ZipWithCommand(Folder() / "split_b.apk", {{"assets/same.TXT", "split"}});
    // Directory order is up to the file system, so the expected name is taken from the same walk:
    // /Same.txt if base.apk comes second, otherwise /same.TXT.
    const auto order = ListedApks(Folder());
    ASSERT_EQ(order.size(), 2u);
    const std::string second = order[1] == Base() ? "/Same.txt" : "/same.TXT";
    EXPECT_EQ(DuplicateError([&] { TessaloomLoader::ApkImpl::Initialize(Base().string()); }),
              "Paths duplicate! " + second);
}

TEST_F(DuplicateTest, AFailedBuildKeepsThePreviousIndexAndLeavesTheReaderUninitialised) {
    const fs::path good = Folder() / "good" / "base.apk";
    fs::create_directories(good.parent_path());
    ZipWithCommand(good, {{"assets/good.txt", "good"}});
    // A direct build fills the index without marking the loader initialised, so the Initialize()
    // below still builds, and throws.
    TessaloomLoader::ApkImpl::Initialize(good.string());

    ZipWithLibzip(Base(), {{"assets/d.txt", "1"}, {"assets/D.txt", "2"}});
    Engine::Application::SetDataPath(Base().string());
    EXPECT_THROW(TessaloomLoader::Initialize(), Runtime::InvalidOperationException);
    // A failed build must neither swap the index and root nor close the old archive, which the
    // ReadAllText below still needs.
    EXPECT_TRUE(TessaloomLoader::FileExists("good.txt"));
    EXPECT_EQ(TessaloomLoader::Root(), good.string());
    EXPECT_EQ(TessaloomLoader::ReadAllText("good.txt"), "good");

    Engine::Application::SetDataPath(good.string());
    TessaloomLoader::Initialize(); // not marked initialised by the failure, so it builds
    EXPECT_TRUE(HasLog("TLM initialize time: "));
}

TEST_F(DuplicateTest, APackageThatIsNoArchiveFailsTheBuild) {
    WriteFile(Base(), "this is no zip archive");
    EXPECT_THROW(TessaloomLoader::ApkImpl::Initialize(Base().string()), Runtime::IOException);
    EXPECT_THROW(TessaloomLoader::ApkImpl::Initialize((Folder() / "missing" / "base.apk").string()),
                 Runtime::IOException);
}

TEST_F(DuplicateTest, EntriesThatWouldLeaveTheirRootAreLeftOutWithAWarning) {
    // The part after assets/ must stay under the root, with a backslash counting as a separator.
    // a/../../evil2.txt goes down one and up two, so it is dropped; a/../inside.txt goes down one
    // and up one, so it is kept, and is listed as written. A leading separator or a drive is
    // refused as well.
    ZipWithLibzip(Base(), {
                              {"assets/../evil.txt", "x"},
                              {"assets/a/../../evil2.txt", "x"},
                              {"assets/a\\..\\..\\evil3.txt", "x"},
                              {"assets//abs.txt", "x"},
                              {"assets/\\abs2.txt", "x"},
                              {"assets/C:/drive.txt", "x"},
                              {"assets/a/../inside.txt", "kept"},
                              {"assets/ok/...", "kept"},
                          });
    TessaloomLoader::ApkImpl::Initialize(Base().string());
    EXPECT_EQ(TessaloomLoader::GetFiles("/", "*", SearchOption::AllDirectories),
              (Strings{"a/../inside.txt", "ok/..."}));
    int warnings = 0;
    for (const auto& line : Log()) {
        if (line.type == Engine::LogType::Warning) {
            ++warnings;
            EXPECT_NE(line.message.find("is left out"), std::string::npos) << line.message;
        }
    }
    // One for each of the first six entries; the two kept ones give none.
    EXPECT_EQ(warnings, 6);
    EXPECT_TRUE(HasLog("assets/../evil.txt", Engine::LogType::Warning));
}

// The iterator's own descriptor on /proc/self/fd is counted too, in each call alike, so two counts
// can be compared.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(DuplicateTest, RebuildingManyTimesClosesTheArchivesNoIndexUsesAndKeepsOpenStreamsReadable) {
    ZipWithCommand(Base(), {{"assets/base.txt", "base"}});
    ZipWithCommand(Folder() / "split_a.apk", {{"assets/split.txt", std::string(5000, 's')}});
    const fs::path bad = Folder() / "bad" / "base.apk";
    fs::create_directories(bad.parent_path());
    ZipWithLibzip(bad, {{"assets/d.txt", "1"}, {"assets/D.txt", "2"}});
    TessaloomLoader::ApkImpl::Initialize(Base().string());
    // Opened over the first index's archive, read after that index was replaced many times.
    auto early = TessaloomLoader::ApkImpl::OpenRead("split.txt");
    // Replaces the first index before counting, so that the count covers the live index plus
    // whatever the early stream still holds.
    TessaloomLoader::ApkImpl::Initialize(Base().string());
    const std::size_t before = OpenDescriptors();
    for (int i = 0; i < 2000; ++i) {
        // One build in four fails, 500 of 2000, so archives opened by a build that throws must be
        // closed too. The last round, i = 1999, is such a failure, so base.txt below is read
        // through the index kept from i = 1998.
        if (i % 4 == 3) {
            EXPECT_THROW(TessaloomLoader::ApkImpl::Initialize(bad.string()),
                         Runtime::InvalidOperationException);
        } else {
            TessaloomLoader::ApkImpl::Initialize(Base().string());
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ToString(TessaloomLoader::ApkImpl::ReadBytes(*early, 5000)), std::string(5000, 's'));
    early.reset();
    EXPECT_EQ(TessaloomLoader::ReadAllText("base.txt"), "base");
}

// assets named so that every listing rule shows.
class ListingTest : public PackageTest {
protected:
    void SetUp() override {
        ZipWithLibzip(Base(), {
                                  {"assets/a.txt", "1"},
                                  {"assets/noext", "2"},
                                  {"assets/Framework/f.txt", "3"},
                                  {"assets/only/deep/file.txt", "4"},
                                  {"assets/V2dApp/Config/application.properties.txt", "5"},
                                  {"assets/V2dApp/Config/B.TXT", "6"},
                                  {"assets/V2dApp/Lua/main.lua", "7"},
                                  {"assets/V2dApp/Lua/sub/x.lua", "8"},
                                  {"assets/V2dApp/Lua/sub/y.txt", "9"},
                                  {"assets/Mixed/a.txt", "10"},
                                  {"assets/mixed/b.txt", "11"},
                                  {"assets/Mixed/c.txt", "12"},
                              });
        Index();
    }
};

TEST_F(ListingTest, FilesKeepTheCallersDirectoryAndFollowThePattern) {
    using O = SearchOption;
    struct Case {
        std::optional<std::string_view> path;
        std::optional<std::string_view> pattern;
        SearchOption option;
        Strings files;
    };
    // A null or empty pattern takes every name, while *.* wants a dot and drops noext. The
    // caller's spelling of the path is kept: V2dApp//Config// loses only the extra trailing slash.
    // ?.* wants one character before the dot, so main.lua is out. sub finds nothing because folder
    // names are not matched here. In the last row mixed/b.txt sorts between the two Mixed files
    // and ends the run before c.txt.
    const Case cases[] = {
        {"/", std::nullopt, O::TopDirectoryOnly, {"a.txt", "noext"}},
        {".", "", O::TopDirectoryOnly, {"./a.txt", "./noext"}},
        {"/", "*.*", O::TopDirectoryOnly, {"a.txt"}},
        {"V2dApp/Config",
         std::nullopt,
         O::TopDirectoryOnly,
         {"V2dApp/Config/application.properties.txt", "V2dApp/Config/B.TXT"}},
        {"V2dApp\\Config\\", "b.txt", O::TopDirectoryOnly, {"V2dApp\\Config\\B.TXT"}},
        {"V2dApp//Config//", "A*", O::TopDirectoryOnly, {"V2dApp//Config/application.properties.txt"}},
        {"V2dApp", std::nullopt, O::TopDirectoryOnly, {}},
        {"V2dApp", "*.lua", O::AllDirectories, {"V2dApp/Lua/main.lua", "V2dApp/Lua/sub/x.lua"}},
        {"V2dApp",
         "?.*",
         O::AllDirectories,
         {"V2dApp/Config/B.TXT", "V2dApp/Lua/sub/x.lua", "V2dApp/Lua/sub/y.txt"}},
        {"/V2dApp/Lua", "sub", O::AllDirectories, {}},
        // The directory prefix is compared with case, so the run ends at the first other spelling.
        {"Mixed", std::nullopt, O::TopDirectoryOnly, {"Mixed/a.txt"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TessaloomLoader::GetFiles(c.path, c.pattern, c.option), c.files)
            << *c.path << " " << c.pattern.value_or("(null)") << " " << static_cast<int>(c.option);
    }
}

TEST_F(ListingTest, DirectoriesAreThoseHoldingFilesDirectly) {
    using O = SearchOption;
    struct Case {
        std::string_view path;
        std::optional<std::string_view> pattern;
        SearchOption option;
        Strings directories;
    };
    // V2dApp and only hold no files themselves, so they are absent under the root. The pattern is
    // tried on the folder's last name alone: l* takes Lua/ but not Lua/sub/, and *.* finds nothing
    // as no folder here has a dot. Mixed/ appears once although mixed/b.txt sorts between its
    // files.
    const Case cases[] = {
        {"/", std::nullopt, O::TopDirectoryOnly, {"Framework/", "Mixed/", "mixed/"}},
        {"/",
         std::nullopt,
         O::AllDirectories,
         {"Framework/", "Mixed/", "mixed/", "only/deep/", "V2dApp/Config/", "V2dApp/Lua/",
          "V2dApp/Lua/sub/"}},
        {"V2dApp", std::nullopt, O::TopDirectoryOnly, {"V2dApp/Config/", "V2dApp/Lua/"}},
        {"V2dApp", "l*", O::AllDirectories, {"V2dApp/Lua/"}},
        {"V2dApp", "SUB", O::AllDirectories, {"V2dApp/Lua/sub/"}},
        {"V2dApp/", "*.*", O::AllDirectories, {}},
        {"only", std::nullopt, O::TopDirectoryOnly, {"only/deep/"}},
        {"only\\deep", std::nullopt, O::TopDirectoryOnly, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TessaloomLoader::GetDirectories(c.path, c.pattern, c.option), c.directories)
            << c.path << " " << c.pattern.value_or("(null)") << " " << static_cast<int>(c.option);
    }
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
