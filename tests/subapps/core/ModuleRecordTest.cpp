/*
 * Checks the record kept in a module folder as app.version.json, from its exact JSON form to
 * saving it and reading it back. A record is built in memory, written with SaveData and read with
 * ReadData, or with ReadDataOrWarn where a damaged file should count as none. The same helpers
 * yield a folder's version, which other code compares part by part, and the resource folder of a
 * language. Tests that touch files create their own engine harness and work below its persistent
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppManageUtil.h"
#include "support/EngineHarness.h"

using namespace Orbina::App;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the next call reads it. Parent folders are created as needed.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so a comparison with empty text would not prove that
// the file exists.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Flattens the hash list for comparison. A null list and an empty one both give an empty result,
// so tests that care about the difference look at KeyHashs() itself.
std::vector<std::pair<std::string, std::optional<std::string>>> Hashes(const BundlesSubAppDataCache& r) {
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    if (r.KeyHashs()) {
        for (const auto& e : *r.KeyHashs())
            out.emplace_back(e->Key().value_or("<null>"), e->FileHash());
    }
    return out;
}

} // namespace

TEST(ModuleRecordTest, SerialisesWithTheStoredKeyOrderAndNulls) {
    BundlesSubAppDataCache record;
    // A new record counts as downloaded, with IsDownloadDone at 1, and null members are written
    // out instead of being left away.
    EXPECT_EQ(SubAppManageUtil::Serialize(record),
              R"({"IsDownloadDone":1,"VersionCode":null,"LowestMainVersion":null,"DimensionID":null,)"
              R"("Revision":null,"KeyHashs":null})");
    record.IsDownloadDone = 0;
    record.SetVersionCode("1.0.3");
    record.SetDimensionID("1");
    record.SetMD5("base", "abc");
    // A null hash still makes an entry, which is written as null.
    record.SetMD5("en", std::nullopt);
    EXPECT_EQ(
        SubAppManageUtil::Serialize(record),
        R"({"IsDownloadDone":0,"VersionCode":"1.0.3","LowestMainVersion":null,"DimensionID":"1",)"
        R"("Revision":null,"KeyHashs":[{"Key":"base","FileHash":"abc"},{"Key":"en","FileHash":null}]})");
    // Clearing leaves an empty list, not the null list of a new record.
    record.ClearMD5();
    EXPECT_NE(record.KeyHashs(), nullptr);
    EXPECT_TRUE(record.KeyHashs()->empty());
}

TEST(ModuleRecordTest, HashOperations) {
    BundlesSubAppDataCache record;
    // An unknown key gives empty text even when there is no list yet, while a key stored with a
    // null hash gives no value. Callers can tell the two apart.
    EXPECT_EQ(record.GetMD5("base"), "");
    EXPECT_FALSE(record.SetMD5("base", "1"));
    EXPECT_FALSE(record.SetMD5("code", "2"));
    EXPECT_FALSE(record.SetMD5("en", std::nullopt));
    // True means that an existing entry was replaced. It keeps its place, so base stays first in
    // the list below.
    EXPECT_TRUE(record.SetMD5("base", "3"));
    using H = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(Hashes(record), (std::vector<H>{{"base", "3"}, {"code", "2"}, {"en", std::nullopt}}));
    EXPECT_EQ(record.GetMD5("base"), "3");
    EXPECT_EQ(record.GetMD5("Base"), ""); // case-sensitive
    EXPECT_EQ(record.GetMD5("en"), std::nullopt);
    EXPECT_EQ(record.GetMD5("fr"), "");
}

TEST(ModuleRecordTest, FilesReadBackWithDeclaredAndLowerCaseKeys) {
    Orbina::Testing::EngineHarness engine;
    const fs::path root = engine.PersistentPath() / "m";
    // Lower-case first letters are accepted for the text members and the hash list but not for
    // IsDownloadDone: in the second case isDownloadDone is 0, yet the record keeps its default of
    // 1. Members that are absent keep their defaults, as the empty object shows.
    struct Case {
        const char* text;
        int done;
        std::optional<std::string> version;
        std::vector<std::pair<std::string, std::optional<std::string>>> hashes;
    } cases[] = {
        {R"({"IsDownloadDone":0,"VersionCode":"1.2","KeyHashs":[{"Key":"base","FileHash":"x"}]})",
         0,
         "1.2",
         {{"base", "x"}}},
        {R"({"isDownloadDone":0,"versionCode":"1.2","keyHashs":[{"key":"base","fileHash":"x"}]})",
         1,
         "1.2",
         {{"base", "x"}}},
        {R"({})", 1, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        Write(root / "app.version.json", c.text);
        auto record = SubAppManageUtil::ReadData(root.string());
        ASSERT_TRUE(record) << c.text;
        EXPECT_EQ(record->IsDownloadDone, c.done) << c.text;
        EXPECT_EQ(record->VersionCode(), c.version) << c.text;
        EXPECT_EQ(Hashes(*record), c.hashes) << c.text;
    }
    // An empty file reads as no record, the same as the missing file checked next, and neither
    // throws.
    Write(root / "app.version.json", "");
    EXPECT_EQ(SubAppManageUtil::ReadData(root.string()), nullptr);
    fs::remove(root / "app.version.json");
    EXPECT_EQ(SubAppManageUtil::ReadData(root.string()), nullptr);

    // A cut-short record: the plain reader fails, the checking reader reads it as none.
    Write(root / "app.version.json", R"({"IsDownloadDone":1,"KeyHa)");
    EXPECT_ANY_THROW(SubAppManageUtil::ReadData(root.string()));
    EXPECT_EQ(SubAppManageUtil::ReadDataOrWarn(root.string()), nullptr);
}

TEST(ModuleRecordTest, SaveCreatesTheFolderAndReplacesTheRecordWhole) {
    Orbina::Testing::EngineHarness engine;
    // Neither a nor b exists yet, so saving has to create more than one level.
    const fs::path root = engine.PersistentPath() / "a" / "b";
    BundlesSubAppDataCache record;
    record.SetMD5("base", "h");
    SubAppManageUtil::SaveData(root.string(), record);
    EXPECT_EQ(Read(root / "app.version.json"), SubAppManageUtil::Serialize(record));
    record.SetRevision("r");
    SubAppManageUtil::SaveData(root.string(), record);
    // The second save goes over an existing file, which must be replaced and not appended to or
    // refused.
    EXPECT_EQ(SubAppManageUtil::ReadData(root.string())->Revision(), "r");
    // Nothing but the record is left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST(ModuleRecordTest, LoadVersionReadsOnlyValidFolders) {
    Orbina::Testing::EngineHarness engine;
    const fs::path root = engine.PersistentPath() / "m";
    // A folder is valid here when it has entries.json and catalog_ab.json. VersionCode takes
    // precedence over version, and 0.0.0 stands for a version that cannot be found. The last case
    // has a readable record with 2.0 but still gives 0.0.0, because the folder is not valid.
    struct Case {
        bool valid;
        const char* record;
        const char* version;
    } cases[] = {
        {true, R"({"VersionCode":"2.0","version":"1.0"})", "2.0"},
        {true, R"({"version":"1.0"})", "1.0"},
        {true, R"({"Revision":"x"})", "0.0.0"},
        {true, nullptr, "0.0.0"},
        {false, R"({"VersionCode":"2.0"})", "0.0.0"},
    };
    for (const auto& c : cases) {
        // Starts from nothing each time; entries.json and the catalogue left by an earlier case
        // would make the last folder valid.
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.valid) {
            Write(root / "entries.json", "[]");
            Write(root / "catalog_ab.json", "{}");
        }
        if (c.record)
            Write(root / "app.version.json", c.record);
        EXPECT_EQ(SubAppManageUtil::LoadVersion(root.string(), false), c.version)
            << (c.record ? c.record : "none");
    }
}

TEST(ModuleRecordTest, VersionsCompareFromTheLeftWithMissingPartsBelow) {
    // A missing part ranks below a written zero, so 1.2 is less than 1.2.0 and not equal to it.
    // Parts are compared as numbers: 1.10 is above 1.9.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.2", "1.2.0", -1}, {"1.2.0", "1.2.0.0", -1},   {"1.10", "1.9", 1},     {"2.0.0", "2.0.0", 0},
        {"0.0.1", "0.0", 1},  {"1.2.3.4", "1.2.3.5", -1}, {"10.0", "9.99.99", 1},
    };
    for (const auto& c : cases) {
        const int r = SubAppVersionComparer::Compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test depends only on its sign and not on its
        // size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // One part is too few and five are too many; the table above uses two to four. Empty parts,
    // letters, signs and spaces are rejected as well, and Compare throws for them instead of
    // choosing an order.
    for (const char* bad : {"1", "1.2.3.4.5", "", "1.a", "1..2", "-1.0", " 1.0", "+1.0"}) {
        EXPECT_FALSE(SubAppVersionComparer::IsValid(bad)) << bad;
        EXPECT_ANY_THROW(SubAppVersionComparer::Compare(bad, "1.0")) << bad;
    }
}

TEST(ModuleRecordTest, ResFolderOfALanguageCode) {
    // Most codes are appended to a common prefix, but en uses plain res, id is stored under in,
    // and the two zh forms share a parent folder. A null code yields the bare prefix, which is not
    // the same as the empty result for x2 and x4.
    struct Case {
        std::optional<std::string> code;
        const char* folder;
    } cases[] = {
        {"en", "res"},
        {"zh", "res#lang_zh/zh"},
        {"zh-Hant", "res#lang_zh/zht"},
        {"id", "res#lang_in"},
        {"x2", ""},
        {"x4", ""},
        {"fr", "res#lang_fr"},
        {std::nullopt, "res#lang_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubAppManageUtil::GetResFolder(c.code), c.folder) << c.code.value_or("null");
}
