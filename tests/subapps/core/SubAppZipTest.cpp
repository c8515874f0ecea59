/*
 * Checks SubAppZip::ExtractAll against real archives on disk: its tree is compared with the one
 * the unzip tool makes, and escaping names, symbolic links or bytes that are no zip must end in an
 * exception. The refusal tests for names and link entries list the harness root before and after
 * the call, so a stray file or folder below it fails them. The plain tests at the end need no
 * engine and check name splitting and folder names on strings alone.
 */
#include "subapps/core/SubAppZip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "framework/package/PackageFixture.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppId.h"

using namespace Orbina::SubAppSys;
using Orbina::StreamingAssets::Testing::FileSpec;
using Orbina::StreamingAssets::Testing::Quote;
using Orbina::StreamingAssets::Testing::RunCommand;
using Orbina::StreamingAssets::Testing::ZipWithCommand;
using Orbina::StreamingAssets::Testing::ZipWithLibzip;
namespace fs = std::filesystem;

namespace {

class SubAppZipTest : public Orbina::Testing::EngineTest {
protected:
    // Only names the folder; each test creates it before writing an archive there.
    fs::path Dir() { return Harness().Root() / "zip"; }
    // Every path below the harness root, to see that nothing was written anywhere.
    std::vector<std::string> Everything() {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Harness().Root()))
            out.push_back(e.path().string());
        // The directory iterator gives no fixed order, so sorting is what lets two listings be
        // compared with ==.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// An archive holding one symbolic-link entry "link" pointing at target.
void ZipWithSymlink(const fs::path& archive, const std::string& target) {
    int error = 0;
    zip_t* z = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT leaves only this helper, so the calling test would still go on.
    ASSERT_NE(z, nullptr);
    // With 0 as the last argument libzip does not take over the buffer. It reads the bytes in
    // zip_close, so target has to live until then.
    zip_source_t* src = zip_source_buffer(z, target.data(), target.size(), 0);
    const zip_int64_t index = zip_file_add(z, "link", src, 0);
    ASSERT_GE(index, 0);
    // The Unix mode sits in the upper 16 bits of the external attributes, hence the shift. That
    // mode alone makes the entry a link; its content is just the target path.
    ASSERT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                               (S_IFLNK | 0777) << 16),
              0);
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST_F(SubAppZipTest, UnpacksTheSameTreeAsUnzip) {
    const fs::path archive = Dir() / "base.zip";
    fs::create_directories(Dir());
    std::string big(300000, 'x');
    // Breaks up the run of x with changing letters: index 7 gets 'h', index 28 gets 'c' (28 % 26 =
    // 2).
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    ZipWithCommand(archive, {{"entries.json", "[]"},
                             {"catalog_ab.json", "{}", true},
                             {"res/a/b/deep.bin", big},
                             {"res#lang_en/t.txt", "hi"},
                             {"empty.txt", ""}});
    const fs::path mine = Dir() / "mine";
    const fs::path theirs = Dir() / "theirs";
    SubAppZip::ExtractAll(archive.string(), mine.string());
    RunCommand("unzip -q " + Quote(archive.string()) + " -d " + Quote(theirs.string()));
    // diff -r reports files found on one side only as well as differing ones, so missing and extra
    // entries both count.
    RunCommand("diff -r " + Quote(mine.string()) + " " + Quote(theirs.string()));
    EXPECT_TRUE(fs::exists(archive)); // the caller decides what happens to the archive

    // A second unpack over the first overwrites in place.
    ZipWithLibzip(archive, {{"empty.txt", "now full"}});
    SubAppZip::ExtractAll(archive.string(), mine.string());
    // The first unpack left this file empty, so the text can only come from the second.
    EXPECT_EQ(Orbina::StreamingAssets::Testing::ReadFile(mine / "empty.txt"), "now full");
}

TEST_F(SubAppZipTest, RefusedNamesWriteNothing) {
    fs::create_directories(Dir());
    // The last name, a/../b.txt, would resolve to a place inside the target and is still refused:
    // a ".." part is enough.
    const char* refused[] = {"../evil.txt", "/tmp/abs.txt",     "a\\..\\evil.txt", "C:/evil.txt",
                             "c:evil.txt",  "a/../../evil.txt", "a/../b.txt"};
    for (const char* name : refused) {
        const fs::path archive = Dir() / "bad.zip";
        // A harmless entry first: the check runs before anything is written.
        ZipWithLibzip(archive, {{"first.txt", "1"}, {name, "boom"}});
        // Taken once the archive is written, so the archive is in both listings. The target out/m
        // does not exist yet, so even creating that folder would show.
        const auto before = Everything();
        try {
            SubAppZip::ExtractAll(archive.string(), (Dir() / "out" / "m").string());
            ADD_FAILURE() << "accepted " << name;
        } catch (const Runtime::IOException& e) {
            // The word is checked because an IOException raised for another reason, such as an
            // unreadable archive, must not pass as a refusal.
            EXPECT_NE(std::string(e.Message()).find("refusing"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(Everything(), before) << name;
    }
}

TEST_F(SubAppZipTest, SymlinkEntriesAndLinksAtTheTargetAreRefused) {
    fs::create_directories(Dir());
    const fs::path archive = Dir() / "link.zip";
    ZipWithSymlink(archive, "/etc/passwd");
    const auto before = Everything();
    EXPECT_THROW(SubAppZip::ExtractAll(archive.string(), (Dir() / "out").string()), Runtime::IOException);
    EXPECT_EQ(Everything(), before);

    // A link already standing where a file or folder goes is not written through.
    const fs::path outside = Harness().Root() / "outside";
    fs::create_directories(outside);
    const fs::path out = Dir() / "out2";
    fs::create_directories(out);
    // victim.txt does not exist, so this link dangles; writing through it would create the file in
    // the outside folder.
    fs::create_symlink(outside / "victim.txt", out / "file.txt");
    fs::create_directory_symlink(outside, out / "sub");
    ZipWithLibzip(archive, {{"file.txt", "x"}});
    EXPECT_THROW(SubAppZip::ExtractAll(archive.string(), out.string()), Runtime::IOException);
    ZipWithLibzip(archive, {{"sub/inner.txt", "x"}});
    EXPECT_ANY_THROW(SubAppZip::ExtractAll(archive.string(), out.string()));
    // Covers both archives: following either link would have left something here.
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(SubAppZipTest, ABrokenArchiveFailsWithItsName) {
    fs::create_directories(Dir());
    const fs::path archive = Dir() / "broken.zip";
    Orbina::StreamingAssets::Testing::WriteFile(archive, "not a zip at all");
    try {
        SubAppZip::ExtractAll(archive.string(), (Dir() / "out").string());
        FAIL() << "accepted";
    } catch (const Runtime::IOException& e) {
        EXPECT_NE(std::string(e.Message()).find("broken.zip"), std::string::npos);
    }
}

TEST(SubAppZipEntryParts, SplitsPlainNames) {
    using P = std::vector<std::string>;
    EXPECT_EQ(SubAppZip::EntryParts("a/b/c.txt"), (P{"a", "b", "c.txt"}));
    EXPECT_EQ(SubAppZip::EntryParts("a/"), (P{"a"}));
    // Empty parts and "." parts drop out instead of making the name invalid.
    EXPECT_EQ(SubAppZip::EntryParts("./a//b"), (P{"a", "b"}));
    // Dots within a longer name are ordinary characters; only a part that is exactly ".." is
    // refused.
    EXPECT_EQ(SubAppZip::EntryParts("a..b/..c"), (P{"a..b", "..c"}));
    // A bad name gives no value at all, not a shortened list. A slash at the end is accepted
    // above, one at the start is not.
    for (const char* bad : {"", "/a", "..", "a/..", "a\\b", "D:/x"})
        EXPECT_EQ(SubAppZip::EntryParts(bad), std::nullopt) << bad;
}

TEST(SubAppIdTest, OnePlainFolderName) {
    for (const char* good : {"Main", "Common", "a.b", "..a", "模块"})
        EXPECT_TRUE(SubAppId::IsSafe(good)) << good;
    // These are std::string so that "a\0b" can carry its length of 3; as a C string it would end
    // after the "a" and look like a good name.
    for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                            std::string("a\\b"), std::string("a\0b", 3), std::string("/")})
        EXPECT_FALSE(SubAppId::Check(bad, "test")) << bad;
}
