/*
 * Real archives are written to a temporary layout on disk, indexed by TessaloomLoader, and then
 * queried for lookups, bytes, text, log lines and errors. The main fixture creates a base package
 * with a split beside it and builds the index before each test. The index belongs to the process,
 * not to a test object, so several tests replace it by calling ApkImpl::Initialize on another
 * archive. Expected bytes come from unzip, which keeps the loader from being checked against
 * itself. The last fixture runs in a fresh process because it needs a state in which no index was
 * ever built.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <regex>

#include "PackageFixture.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"
#include "support/FreshProcess.h"
#include "support/HostileZip.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

// Repeatable bytes in which no 256-byte block equals its neighbour. With i * 7 alone the pattern
// would repeat after 256 bytes; adding i / 256 shifts it, so byte 0 is 0 and byte 256 is (1792 +
// 1) & 0xFF = 1. A read that skips or repeats a block therefore shows up.
std::string Binary(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return s;
}

// Pseudo-random words from a fixed seed, so two calls with the same n give the same text and a
// test can recompute what the archive holds. Whole words are appended, which lets the result run
// past n by up to 7 characters; compare with size(), not with n.
std::string Lorem(size_t n) {
    std::string s;
    uint32_t x = 12345;
    while (s.size() < n) {
        // The multiplication wraps modulo 2^32, which is well defined for an unsigned type. The
        // number comes from the upper bits because the low bits of such a generator repeat after
        // short periods.
        x = x * 1103515245 + 12345;
        s += "word" + std::to_string((x >> 16) % 1000) + ((x & 0x100) ? "\n" : " ");
    }
    return s;
}

// One string with all three line endings, CRLF, LF and a lone CR, and a last line without any.
// Reading it as lines must give four of them, while reading it as text must keep the endings
// untouched.
const std::string kProperties = "LogLevel=2\r\nServer=a\nX=1\rlast";

// base.apk: stored and deflated assets, hidden and foreign entries, folder entries; a split package
// beside it with more assets.
class LoaderTest : public PackageTest {
protected:
    // The assets are picked for their edge cases. The UTF-16 text needs its explicit length of 12
    // because it contains zero bytes. In crlf-on-chunk-edge.txt the 16383 letters put the CR at
    // offset 16383, the last byte of a 16 KiB chunk, and the LF at the start of the next. Names
    // under assets/bin/ and assets/Bin/ differ only in case, yet just the second is to be visible.
    void SetUp() override {
        ZipWithCommand(Base(),
                       {
                           {"assets/V2dApp/Config/application.properties.txt", kProperties},
                           {"assets/V2dApp/Config/stored.bin", Binary(70000), true},
                           {"assets/Framework/f.lua", Lorem(300000)},
                           {"assets/Text/bom8.txt", "\xEF\xBB\xBFh\xC3\xA9\r\n"},
                           {"assets/Text/utf16.txt", std::string("\xFF\xFEh\0i\0\n\0\x3D\xD8\x00\xDE", 12)},
                           {"assets/Text/crlf-on-chunk-edge.txt", std::string(16383, 'a') + "\r\nb"},
                           {"assets/bin/Data/hidden.dat", "hidden"},
                           {"assets/Bin/visible.txt", "visible", true},
                           {"Assets/other.txt", "other"},
                           {"classes.dex", "dex"},
                       });
        // The split contributes a folder of its own, so its entries can be told from those of the
        // base package. The empty file covers reads that end before they give a byte.
        ZipWithCommand(Folder() / "split_config.arm64_v8a.apk", {
                                                                    {"assets/Split/s.txt", Lorem(5000)},
                                                                    {"assets/Split/empty.txt", ""},
                                                                });
        // Has to come last: the index describes the archives as they are on disk at this moment.
        Index();
    }

    // (archive, entry) pairs of every visible asset.
    std::vector<std::pair<fs::path, std::string>> Visible() {
        // Must stay the same name as the split written in SetUp, since unzip is run on this path.
        const fs::path split = Folder() / "split_config.arm64_v8a.apk";
        // Entry names keep their assets/ prefix because unzip wants them in full; callers strip it
        // to get the loader's path. A visible asset added to SetUp belongs here too, or its bytes
        // are never compared.
        return {
            {Base(), "assets/V2dApp/Config/application.properties.txt"},
            {Base(), "assets/V2dApp/Config/stored.bin"},
            {Base(), "assets/Framework/f.lua"},
            {Base(), "assets/Text/bom8.txt"},
            {Base(), "assets/Text/utf16.txt"},
            {Base(), "assets/Text/crlf-on-chunk-edge.txt"},
            {Base(), "assets/Bin/visible.txt"},
            {split, "assets/Split/s.txt"},
            {split, "assets/Split/empty.txt"},
        };
    }
};

TEST_F(LoaderTest, IndexesTheAssetsOfBaseAndSplitPackagesSorted) {
    // Proves that the folder entries and the hidden file really are in the archive. Otherwise
    // their absence from the index could mean that they were never packed, not that the loader
    // left them out.
    const std::string table = RunCommand("unzip -Z1 " + Quote(Base().string()));
    ASSERT_NE(table.find("assets/V2dApp/Config/\n"), std::string::npos) << table; // folder entries are there
    ASSERT_NE(table.find("assets/bin/Data/hidden.dat\n"), std::string::npos) << table;
    EXPECT_EQ(TessaloomLoader::Root(), Base().string());
    // Assets of both packages form one list in ordinal order, with the split's names sorted in
    // between those of the base. Names are relative to assets/ and carry no leading slash.
    const std::vector<std::string> expected = {
        "Bin/visible.txt",
        "Framework/f.lua",
        "Split/empty.txt",
        "Split/s.txt",
        "Text/bom8.txt",
        "Text/crlf-on-chunk-edge.txt",
        "Text/utf16.txt",
        "V2dApp/Config/application.properties.txt",
        "V2dApp/Config/stored.bin",
    };
    EXPECT_EQ(TessaloomLoader::GetFiles("/", "*", SearchOption::AllDirectories), expected);

    // The raw index record differs from the listing: its full name starts with a slash. For the
    // stored asset, size is the plain 70000 bytes.
    TessaloomLoader::ApkImpl::PartInfo stored;
    ASSERT_TRUE(TessaloomLoader::ApkImpl::TryGetEntry("V2dApp/Config/stored.bin", stored));
    EXPECT_EQ(stored.fullName, "/V2dApp/Config/stored.bin");
    EXPECT_EQ(stored.size, 70000);
    EXPECT_FALSE(stored.compressed);
    // The odd casing checks that a file is found regardless of case. For a deflated asset the size
    // is the unpacked one, while the path, offset and checksum stay at their empty values.
    TessaloomLoader::ReadInfo info = TessaloomLoader::GetInfoOrThrow("framework/F.LUA");
    EXPECT_EQ(info.size, static_cast<int64_t>(Lorem(300000).size()));
    EXPECT_TRUE(info.compressed);
    EXPECT_EQ(info.readPath, "");
    EXPECT_EQ(info.offset, 0);
    EXPECT_EQ(info.crc32, 0u);
}

TEST_F(LoaderTest, LooksUpFilesWhateverTheSpellingOfThePath) {
    // Each spelling reduces to an indexed name: backslashes, leading or doubled slashes, "." and
    // ".." segments, enclosing quotes and letter case make no difference. "Text/.." is fine here
    // because it stays below the root.
    for (const char* path :
         {"V2dApp/Config/application.properties.txt", "V2dApp\\Config\\application.properties.txt",
          "/V2dApp/Config/application.properties.txt", "V2dApp//Config/./application.properties.txt",
          "\"V2dApp\\Config\\application.properties.txt\"", "v2dapp/config/APPLICATION.properties.TXT",
          "Text/../V2dApp/Config/application.properties.txt", "Split/s.txt", "bin/visible.txt"}) {
        EXPECT_TRUE(TessaloomLoader::FileExists(path)) << path;
    }
    // Misses of different kinds: a hidden asset, entries outside assets/, folders, the root, and a
    // name that is merely the beginning of a real one.
    for (const char* path : {"bin/Data/hidden.dat", "other.txt", "classes.dex", "V2dApp/Config", "V2dApp",
                             "/", "V2dApp/Config/application.properties"}) {
        EXPECT_FALSE(TessaloomLoader::FileExists(path)) << path;
    }
}

TEST_F(LoaderTest, ReadsGiveTheBytesUnzipGives) {
    for (const auto& [archive, entry] : Visible()) {
        const std::string path = entry.substr(std::string("assets/").size());
        const std::string expected = UnzipP(archive, entry);
        EXPECT_EQ(ToString(TessaloomLoader::ReadAllBytes(path)), expected) << entry;

        // The same asset is read again through a stream, in pieces of at most 1000 bytes. The
        // 70000 bytes of stored.bin thus take at least 70 reads, and Position has to agree with
        // the running total after each.
        auto stream = TessaloomLoader::OpenRead(path);
        EXPECT_EQ(stream->Length(), static_cast<int64_t>(expected.size()));
        std::string streamed;
        char buffer[1000];
        size_t n;
        // A result of 0 marks the end. For the empty asset the first read already gives 0, so the
        // body never runs and the collected string stays empty, as expected.
        while ((n = stream->Read(buffer, sizeof buffer)) > 0) {
            streamed.append(buffer, n);
            EXPECT_EQ(stream->Position(), static_cast<int64_t>(streamed.size()));
        }
        EXPECT_EQ(streamed, expected) << entry;
        // Reading past the end must keep giving 0, not fail or start over.
        EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
    }
}

TEST_F(LoaderTest, ReadsTextAndLinesInTheirEncoding) {
    EXPECT_EQ(TessaloomLoader::ReadAllText("V2dApp/Config/application.properties.txt"), kProperties);
    // The lone CR after X=1 ends a line just as CRLF and LF do, and the unterminated "last" still
    // counts as a line.
    EXPECT_EQ(TessaloomLoader::ReadAllLines("V2dApp/Config/application.properties.txt"),
              (std::vector<std::string>{"LogLevel=2", "Server=a", "X=1", "last"}));
    // The byte order mark is dropped from the text, but the CRLF is kept. Read as lines, that
    // final CRLF does not add an empty line.
    EXPECT_EQ(TessaloomLoader::ReadAllText("Text/bom8.txt"), "h\xC3\xA9\r\n");
    EXPECT_EQ(TessaloomLoader::ReadAllLines("Text/bom8.txt"), (std::vector<std::string>{"h\xC3\xA9"}));
    // UTF-16 input comes back as UTF-8. The units D83D and DE00 form a surrogate pair for U+1F600,
    // which becomes the four bytes F0 9F 98 80.
    EXPECT_EQ(TessaloomLoader::ReadAllText("Text/utf16.txt"), "hi\n\xF0\x9F\x98\x80");
    // Here the CR and its LF arrive in different chunks. A reader that forgot the CR at the
    // boundary would report an empty line between the two.
    EXPECT_EQ(TessaloomLoader::ReadAllLines("Text/crlf-on-chunk-edge.txt"),
              (std::vector<std::string>{std::string(16383, 'a'), "b"}));
    // An empty file has no lines at all, as opposed to one empty line.
    EXPECT_EQ(TessaloomLoader::ReadAllLines("Split/empty.txt"), std::vector<std::string>{});
    EXPECT_EQ(TessaloomLoader::ReadAllText("Split/empty.txt"), "");
}

TEST_F(LoaderTest, LogsTheBuildCostOnceAndBuildsOnce) {
    // The time may be in exponent form, and the memory figure may be negative, since usage can
    // fall while the index is built.
    const std::regex line(R"(TLM initialize time: [0-9.E+-]+ ms, mem usage: -?[0-9]+\.[0-9]{2} MB)");
    auto count = [&] {
        int n = 0;
        for (const auto& l : Log()) {
            // Lines are counted by their prefix and checked against the full pattern afterwards,
            // so a misformatted line fails the test instead of silently dropping out of the count.
            if (l.message.rfind("TLM initialize time: ", 0) == 0) {
                EXPECT_TRUE(std::regex_match(l.message, line)) << l.message;
                EXPECT_EQ(l.type, Engine::LogType::Log);
                ++n;
            }
        }
        return n;
    };
    EXPECT_EQ(count(), 1);
    // With the split gone, a rebuild would lose Split/s.txt. That makes it visible whether
    // Initialize kept the existing index or built a new one, independently of the log count.
    fs::remove(Folder() / "split_config.arm64_v8a.apk");
    TessaloomLoader::Initialize();
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(TessaloomLoader::FileExists("Split/s.txt")); // the first index stays

    TessaloomLoader::ReInitialize(); // builds again, unconditionally
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(TessaloomLoader::FileExists("Split/s.txt"));
}

// Runs a call and compares the error's message, type name and, for argument errors, parameter
// name. The catch also takes classes derived from E, which is why the type name is compared as
// well. An exception of an unrelated type escapes and fails the test.
template <class E>
void ExpectError(const std::function<void()>& call, const std::string& message, const char* typeName,
                 const std::string& param = {}) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << typeName;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_STREQ(e.TypeName(), typeName);
        // Decided at compile time, so that E needs a ParamName only when it is an argument
        // exception.
        if constexpr (std::is_base_of_v<Runtime::ArgumentException, E>) {
            EXPECT_EQ(e.ParamName(), param);
        }
    }
}

TEST_F(LoaderTest, FailuresCarryTheirKindsAndTexts) {
    using Runtime::ArgumentException;
    using Runtime::ArgumentNullException;
    // A null path and an empty one are different failures for reads: null gives
    // ArgumentNullException, empty gives ArgumentException with "Empty path". Both name the
    // parameter "path".
    const std::string nullPath = "No value for 'path': it is null.";
    ExpectError<ArgumentNullException>([] { TessaloomLoader::OpenRead(std::nullopt); }, nullPath,
                                       "Orbina.Runtime.ArgumentNullException", "path");
    ExpectError<ArgumentNullException>([] { TessaloomLoader::ReadAllBytes(std::nullopt); }, nullPath,
                                       "Orbina.Runtime.ArgumentNullException", "path");
    ExpectError<ArgumentNullException>([] { TessaloomLoader::ReadAllText(std::nullopt); }, nullPath,
                                       "Orbina.Runtime.ArgumentNullException", "path");
    ExpectError<ArgumentNullException>([] { TessaloomLoader::GetFiles(std::nullopt); }, nullPath,
                                       "Orbina.Runtime.ArgumentNullException", "path");
    ExpectError<ArgumentNullException>([] { TessaloomLoader::GetDirectories(std::nullopt); }, nullPath,
                                       "Orbina.Runtime.ArgumentNullException", "path");
    ExpectError<ArgumentException>([] { TessaloomLoader::OpenRead(""); }, "Empty path",
                                   "Orbina.Runtime.ArgumentException", "path");
    ExpectError<ArgumentException>([] { TessaloomLoader::ReadAllBytes(""); }, "Empty path",
                                   "Orbina.Runtime.ArgumentException", "path");
    // These queries name their parameter "relative" and use one text for null and empty. GetFiles
    // straddles both groups: null is reported as in the reads above, empty as here.
    ExpectError<ArgumentException>([] { TessaloomLoader::FileExists(""); }, "Empty or null",
                                   "Orbina.Runtime.ArgumentException", "relative");
    ExpectError<ArgumentException>([] { TessaloomLoader::DirectoryExists(std::nullopt); }, "Empty or null",
                                   "Orbina.Runtime.ArgumentException", "relative");
    ExpectError<ArgumentException>([] { TessaloomLoader::GetFiles(""); }, "Empty or null",
                                   "Orbina.Runtime.ArgumentException", "relative");
    ExpectError<Runtime::IOException>([] { TessaloomLoader::FileExists("a:b"); }, "Invalid characters",
                                      "Orbina.Runtime.IOException");
    // One ".." with nothing before it would climb above the root, so the path itself is refused
    // before any lookup could report a missing file.
    ExpectError<Runtime::IOException>([] { TessaloomLoader::OpenRead("../b.txt"); },
                                      "Invalid path: double dot error (before 2)",
                                      "Orbina.Runtime.IOException");
    ExpectError<Runtime::DirectoryNotFoundException>([] { TessaloomLoader::GetFiles("nowhere"); }, "",
                                                     "Orbina.Runtime.DirectoryNotFoundException");
    // "V2dApp" exists, but folder names are matched with case, so the lower-case form counts as
    // not found.
    ExpectError<Runtime::DirectoryNotFoundException>([] { TessaloomLoader::GetDirectories("v2dapp"); }, "",
                                                     "Orbina.Runtime.DirectoryNotFoundException");

    for (const auto& call : std::vector<std::function<void()>>{
             [] { TessaloomLoader::OpenRead("V2dApp\\missing.txt"); },
             [] { TessaloomLoader::ReadAllBytes("V2dApp\\missing.txt"); },
             [] { TessaloomLoader::ReadAllLines("V2dApp\\missing.txt"); },
             [] { TessaloomLoader::GetInfoOrThrow("V2dApp\\missing.txt"); },
             [] { TessaloomLoader::ThrowFileNotFound("V2dApp\\missing.txt"); },
         }) {
        // Written out instead of using ExpectError because the file name has to be compared too.
        // It must keep the caller's backslash, not the normalised form used for the lookup.
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EntryNotFoundException& e) {
            EXPECT_EQ(e.Message(), "File not found");
            EXPECT_EQ(e.FileName(), "V2dApp\\missing.txt"); // as the caller wrote it
            EXPECT_STREQ(e.TypeName(), "Orbina.Runtime.FileNotFoundException");
        }
    }
}

TEST_F(LoaderTest, DirectoriesExistWhenTheyHoldEntriesAndCompareWithCase) {
    for (const char* path : {"/", ".", "V2dApp", "V2dApp/", "V2dApp\\Config", "\"V2dApp\"", "Bin", "Split"}) {
        EXPECT_TRUE(TessaloomLoader::DirectoryExists(path)) << path;
    }
    // Three of these differ from a real folder in case only. A full file name is not a folder
    // either, even though it is in the index.
    for (const char* path : {"v2dapp", "V2dApp/config", "bin", "V2dApp/Config/stored.bin", "Nothing"}) {
        EXPECT_FALSE(TessaloomLoader::DirectoryExists(path)) << path;
    }
    // Starts at a value that is no valid index, so both calls must write it. On a miss it receives
    // the insertion point: "nothing" sorts after the nine upper-case names, giving 9. On a hit it
    // is the folder's first entry: Bin/visible.txt is 0, Framework/f.lua is 1, Split/empty.txt is
    // 2.
    int32_t position = -1;
    EXPECT_FALSE(TessaloomLoader::ApkImpl::GetDirectoryIndex("nothing", position));
    EXPECT_EQ(position, 9); // the index's length
    EXPECT_TRUE(TessaloomLoader::ApkImpl::GetDirectoryIndex("Split", position));
    EXPECT_EQ(position, 2);
}

TEST_F(LoaderTest, SplitPackagesAreIgnoredInAnAppFolder) {
    const fs::path app = Folder() / "app";
    fs::create_directories(app);
    ZipWithCommand(app / "base.apk", {{"assets/a.txt", "a"}});
    ZipWithCommand(app / "split.apk", {{"assets/b.txt", "b"}});
    // Replaces the index made in SetUp, so Root and the lookups below refer to this folder alone.
    TessaloomLoader::ApkImpl::Initialize((app / "base.apk").string());
    EXPECT_TRUE(TessaloomLoader::FileExists("a.txt"));
    EXPECT_FALSE(TessaloomLoader::FileExists("b.txt"));
    EXPECT_EQ(TessaloomLoader::Root(), (app / "base.apk").string());
}

TEST_F(LoaderTest, ACorruptEntryFailsItsReadInsteadOfGivingWrongBytes) {
    const fs::path bad = Folder() / "bad" / "base.apk";
    fs::create_directories(bad.parent_path());
    const std::string content = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Stored without compression, so the content sits in the archive as plain bytes that the patch
    // can find. Changing the last z to Z keeps the length, which leaves the entry's checksum as
    // the sign of damage. The patch precedes indexing.
    ZipWithLibzip(bad, {{"assets/c.txt", content, true}});
    PatchBytes(bad, content, "0123456789abcdefghijklmnopqrstuvwxyZ");
    TessaloomLoader::ApkImpl::Initialize(bad.string());
    EXPECT_THROW(TessaloomLoader::ReadAllBytes("c.txt"), Runtime::IOException);
    EXPECT_THROW(TessaloomLoader::ReadAllText("c.txt"), Runtime::IOException);
}

// The peak resident memory of the process so far, in MiB.
long PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. The value is a peak and never falls, so a difference between
    // two calls shows just the growth beyond the earlier peak.
    return usage.ru_maxrss / 1024;
}

// The message of the IOException `read` throws ("" and a failure when it throws none).
std::string IOFailure(const std::function<void()>& read) {
    // Exceptions of other types pass through and fail the calling test, so a returned message is
    // known to come from an IOException.
    try {
        read();
    } catch (const Runtime::IOException& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no IOException";
    return "";
}

TEST_F(LoaderTest, EntrySizesFromTheTableNeverSizeABuffer) {
    namespace Hostile = Orbina::Testing::HostileZip;
    const fs::path bad = Folder() / "bad" / "base.apk";
    fs::create_directories(bad.parent_path());
    // Overwrites the same archive and indexes it again; without the second step the reads would go
    // by the previous table.
    auto index = [&](const std::string& zip) {
        WriteFile(bad, zip);
        TessaloomLoader::ApkImpl::Initialize(bad.string());
    };
    auto readBytes = [] {
        TessaloomLoader::ReadAllBytes("a.bin");
    };
    auto readText = [] {
        TessaloomLoader::ReadAllText("a.bin");
    };

    // A claim under the limit but far beyond the data: the read fails having used memory for the
    // data only.
    const long before = PeakMiB();
    // The table claims 400 MiB for one byte of data. A buffer of that size, once filled, would
    // push the peak far beyond the 64 MiB allowed below.
    index(Hostile::Stored("assets/a.bin", "x", 400u << 20));
    EXPECT_FALSE(IOFailure(readBytes).empty());
    EXPECT_LT(PeakMiB() - before, 64) << "MiB taken for a 1-byte entry";

    // 123 bytes whose one stored entry claims 4 GiB: refused by the limit before any read.
    const std::string tiny = Hostile::Stored("assets/a.bin", "x", 0xFFFFFFF0u);
    // Confirms how small the archive is next to its claim of 0xFFFFFFF0 bytes, 16 short of 4 GiB.
    ASSERT_EQ(tiny.size(), 123u);
    index(tiny);
    EXPECT_NE(IOFailure(readBytes).find("the limit for one entry"), std::string::npos);
    EXPECT_NE(IOFailure(readText).find("the limit for one entry"), std::string::npos);

    // Data that inflates past the limit, whatever the table says.
    Runtime::ReadLimits::SetMaxEntryBytes(1 << 20);
    // Two MiB of one letter against a limit of 1 MiB. The first read meets an honest size in the
    // table, which is already too large.
    ZipWithLibzip(bad, {{"assets/a.bin", std::string(2 << 20, 'z')}});
    TessaloomLoader::ApkImpl::Initialize(bad.string());
    EXPECT_NE(IOFailure(readBytes).find("the limit for one entry"), std::string::npos);
    std::string zip = ReadFile(bad);
    // Now the table says 100 bytes, so the declared size passes the limit and the excess has to be
    // noticed while inflating. The byte read stops at the recorded size, the text read at the
    // limit, hence the two messages.
    Hostile::SetDeclaredSize(zip, "assets/a.bin", 100);
    index(zip);
    EXPECT_NE(IOFailure(readBytes).find("more data than its recorded size"), std::string::npos);
    EXPECT_NE(IOFailure(readText).find("the limit for one entry"), std::string::npos);
    // Within the limit the same entry reads.
    Runtime::ReadLimits::SetMaxEntryBytes(Runtime::ReadLimits::kDefaultMaxEntryBytes);
    // The archive is written anew because the file on disk still has the falsified size. The limit
    // is process-wide, so restoring the default also matters to later tests.
    ZipWithLibzip(bad, {{"assets/a.bin", std::string(2 << 20, 'z')}});
    TessaloomLoader::ApkImpl::Initialize(bad.string());
    EXPECT_EQ(TessaloomLoader::ReadAllBytes("a.bin").size(), 2u << 20);
    EXPECT_THROW(Runtime::ReadLimits::SetMaxEntryBytes(0), Runtime::ArgumentOutOfRangeException);
}

// Before any index is built in the process.
class LoaderWithoutIndexTest : public ::testing::Test {
protected:
    // The index is static and survives a test, so any loader test run earlier in this process
    // would have left one behind.
    void SetUp() override { ORBINA_IN_FRESH_PROCESS(); }
};

TEST_F(LoaderWithoutIndexTest, OperationsFailUntilTheIndexIsBuilt) {
    // Queries and reads throw until an index exists, whereas the two accessors at the end answer
    // with an empty string and a null pointer.
    EXPECT_THROW(TessaloomLoader::FileExists("a.txt"), Runtime::InvalidOperationException);
    EXPECT_THROW(TessaloomLoader::GetFiles("/"), Runtime::InvalidOperationException);
    EXPECT_THROW(TessaloomLoader::OpenRead("a.txt"), Runtime::InvalidOperationException);
    EXPECT_EQ(TessaloomLoader::Root(), "");
    EXPECT_EQ(TessaloomLoader::ApkImpl::StreamingAssets(), nullptr);
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
