/*
 * Exercises the on-disk storage of a download against real files in a temporary directory: a
 * multi-part form, where numbered part files and a small head file stand beside the target, and a
 * single-connection form that writes straight to the target. Files are often written by hand,
 * damaged or left by an earlier stream; then a stream is opened over them, and both its reported
 * positions and the raw bytes on disk are compared. Closing a stream keeps its files, so a later
 * open plays the part of a resumed run. One test spawns a child process and kills it while it
 * rewrites the head. The expected bytes, messages and file names are spelled out here, so a change
 * of the stored format has to be made here too.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "download/Default/ChecksumVerifiers.h"
#include "download/Default/MFSHeadHelper.h"
#include "download/Default/MFSPartHelper.h"
#include "download/Default/MultiFileStream.h"
#include "download/Default/NormalDownloadStream.h"
#include "support/NginxServer.h"

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn so that the
// child runs with the environment of the test.
extern char** environ;

namespace Orbina::DownLoad::Default {
namespace {

namespace fs = std::filesystem;
using Orbina::Testing::ReadFileBytes;

// Rethrows the stored exception to test its type, so a class derived from E matches as well. The
// pointer must not be null, because rethrowing a null exception_ptr is undefined; the caller
// asserts that first.
template <class E>
bool IsA(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Gives each test a fresh directory, so leftovers of one test can't be taken for a resumable
// download by the next.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orbina-dlstore-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The "sub" directory is not created here. Tests that open a stream first therefore also
        // depend on the stream creating the parent directory.
        target_ = (dir_ / "sub" / "file.bin").string();
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a failed clean-up can't turn a passing
        // test into a failing one.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Replaces the whole file. The temporary ofstream is destroyed at the end of the statement,
    // which flushes and closes it, so the next line of a test can already open the file. Taking a
    // std::string keeps embedded zero bytes.
    static void WriteText(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // Only a view: the text must outlive its use. A call such as Bytes("AB") inside an argument
    // list is fine for the length of that call, because the temporary string lives to the end of
    // the full expression.
    static std::span<const std::uint8_t> Bytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    // Parts are numbered from 0, so the first one is file.bin.0.
    std::string Part(int i) const { return target_ + "." + std::to_string(i); }
    std::string Head() const { return target_ + ".head"; }
    // Passes true as the last argument, which lets the stream delete stored files that don't match
    // the wanted head. Tests of the refusal construct MultiFileStream directly with false.
    std::unique_ptr<MultiFileStream> Open(int count, std::int64_t size, const std::string& tag) {
        return std::make_unique<MultiFileStream>(target_, std::make_shared<MFSHeadData>(count, size, tag),
                                                 true);
    }

    fs::path dir_;
    std::string target_;
};

TEST_F(StorageTest, PartHeaderHasTheDocumentedBytesAndRoundTrips) {
    fs::create_directories(dir_);
    const std::string path = (dir_ / "p").string();
    {
        FileStream stream(path, FileStream::Mode::Create);
        // The 0 given as head size is only a placeholder; the real size comes back in the returned
        // object.
        const auto written = MFSPartHelper::WriteHeader(&stream, MFSPartData(4, 4, "\"ab\"", 0));
        EXPECT_EQ(written.HeadSize(), 24);
        EXPECT_EQ(stream.Position(), 24);
    }
    // Three signature bytes, the start and the length as 8-byte little-endian numbers, one byte
    // for the tag's length, then the tag: 3 + 8 + 8 + 1 + 4 = 24. The explicit length is needed
    // because the literal contains zero bytes and would otherwise end at the first one.
    const std::string expected("XDL\x04\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0\x04\"ab\"", 24);
    EXPECT_EQ(ReadFileBytes(path), expected);
    FileStream again(path, FileStream::Mode::Open);
    const auto read = MFSPartHelper::ReadHeader(&again);
    EXPECT_EQ(read.Start(), 4);
    EXPECT_EQ(read.Length(), 4);
    EXPECT_EQ(read.ETag(), "\"ab\"");
    EXPECT_EQ(read.HeadSize(), 24);
    // A second header into a stream that has content is refused.
    try {
        MFSPartHelper::WriteHeader(&again, MFSPartData(0, 1, std::nullopt, 0));
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "目标Stream已经有内容了，不支持重新写入头部信息");
    }
}

TEST_F(StorageTest, PartHeaderTagLimitsAndEmptyTags) {
    fs::create_directories(dir_);
    // The fixed fields take 3 + 8 + 8 + 1 = 20 bytes. The tag's length has a single byte, so 255
    // is the longest that fits and gives 275. An absent and an empty tag are stored alike, which
    // is why both read back as no value.
    const struct {
        std::optional<std::string> tag;
        int headSize; // 0: refused
    } cases[] = {
        {std::nullopt, 20}, {std::string(), 20}, {std::string(255, 'a'), 275}, {std::string(256, 'a'), 0}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (dir_ / ("t" + std::to_string(n++))).string();
        FileStream stream(path, FileStream::Mode::Create);
        if (c.headSize == 0) {
            try {
                MFSPartHelper::WriteHeader(&stream, MFSPartData(0, 1, c.tag, 0));
                FAIL();
            } catch (const Runtime::NotSupportedException& e) {
                EXPECT_EQ(e.Message(), "ETag转化成UTF8字节数组的字符串长度大于最大值255");
            }
            continue;
        }
        MFSPartHelper::WriteHeader(&stream, MFSPartData(0, 1, c.tag, 0));
        // The stream still stands behind the header just written and isn't rewound here, so
        // ReadHeader has to go back to the start by itself.
        const auto read = MFSPartHelper::ReadHeader(&stream);
        EXPECT_EQ(read.HeadSize(), c.headSize);
        if (c.headSize == 20) {
            EXPECT_FALSE(read.ETag().has_value());
        }
    }
    // Short streams and foreign signatures.
    WriteText((dir_ / "short").string(), "XD");
    // Padded to 20 bytes, the size of a full header with an empty tag, so that the signature and
    // not the length is the reason for the refusal.
    WriteText((dir_ / "foreign").string(), std::string("ABC") + std::string(17, '\0'));
    FileStream shortStream((dir_ / "short").string(), FileStream::Mode::Open);
    FileStream foreign((dir_ / "foreign").string(), FileStream::Mode::Open);
    EXPECT_THROW(MFSPartHelper::ReadHeader(&shortStream), Runtime::NotSupportedException);
    try {
        MFSPartHelper::ReadHeader(&foreign);
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "目标Stream不受支持");
    }
    EXPECT_THROW(MFSPartHelper::ReadHeader(nullptr), Runtime::ArgumentException);
}

TEST_F(StorageTest, HeadFileIsReadLeniently) {
    // A head is three lines: count, size, tag. Blanks and a plus sign around the numbers, the line
    // ends CRLF and lone CR, and further lines are accepted. An empty third line is an empty tag,
    // but a missing one makes the head unreadable, as does a count that doesn't fit 32 bits.
    const struct {
        const char* text;
        bool ok;
        std::int32_t count;
        std::int64_t size;
        const char* tag;
    } cases[] = {
        {"3\n10\n\"abc\"\n", true, 3, 10, "\"abc\""},
        {" +3 \r\n 10\r\n\"abc\"\r\nextra\n", true, 3, 10, "\"abc\""},
        {"1\r2\r\r", true, 1, 2, ""},
        {"3\n10\n", false, 0, 0, ""},
        {"3\nten\nx\n", false, 0, 0, ""},
        {"99999999999\n10\nx\n", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        WriteText(Head(), c.text);
        if (!c.ok) {
            try {
                MFSHeadHelper::Read(Head());
                ADD_FAILURE() << c.text;
            } catch (const Runtime::NotSupportedException& e) {
                EXPECT_EQ(e.Message(), "目标文件无法读取");
            }
            continue;
        }
        auto head = MFSHeadHelper::Read(Head());
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->ThreadCount(), c.count);
        EXPECT_EQ(head->Size(), c.size);
        EXPECT_EQ(head->ETag(), c.tag);
    }
    // A missing file gives null, whereas an unreadable one throws, so callers can tell a new
    // download from a damaged head.
    EXPECT_EQ(MFSHeadHelper::Read((dir_ / "none.head").string()), nullptr);
    EXPECT_THROW(MFSHeadHelper::Write(" ", MFSHeadData(1, 1, "")), Runtime::ArgumentNullException);
}

TEST(SectionLayoutTest, FollowsTheDivisionAndNeverReachesPastTheEnd) {
    // The section length is the size divided by the count, rounded up: 10 over 3 gives 4, so the
    // sections start at 0, 4 and 8 and the last one gets the remaining 2. For 11 over 5 the length
    // is 3; four sections already reach 12, so a fifth would have a negative length and is
    // dropped.
    const struct {
        std::int32_t count;
        std::int64_t size;
        std::vector<MFSSection> sections;
    } cases[] = {
        {3, 10, {{0, 4}, {4, 4}, {8, 2}}},         {1, 7, {{0, 7}}},
        {4, 6, {{0, 2}, {2, 2}, {4, 2}, {6, 0}}},  // an empty last section stays
        {4, 5, {{0, 2}, {2, 2}, {4, 1}}},          // 4 sections would end at -1 bytes
        {5, 11, {{0, 3}, {3, 3}, {6, 3}, {9, 2}}}, // likewise
        {3, 0, {{0, 0}, {0, 0}, {0, 0}}},          {4, 1000, {{0, 250}, {250, 250}, {500, 250}, {750, 250}}},
    };
    for (const auto& c : cases) {
        const auto layout = MFSHeadHelper::Layout(c.count, c.size);
        ASSERT_EQ(layout.size(), c.sections.size()) << c.count << " over " << c.size;
        // The sum catches a lost or doubled byte even if a row of the table above was itself
        // written wrongly.
        std::int64_t covered = 0;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(layout[i].Start, c.sections[i].Start);
            EXPECT_EQ(layout[i].Length, c.sections[i].Length);
            EXPECT_GE(layout[i].Length, 0);
            covered += layout[i].Length;
        }
        EXPECT_EQ(covered, c.size);
    }
}

TEST_F(StorageTest, NewMultiFileLayoutWritesHeadAndEmptyParts) {
    auto stream = Open(3, 10, "\"abc\"");
    EXPECT_EQ(ReadFileBytes(Head()), "3\n10\n\"abc\"\n");
    for (int i = 0; i < 3; ++i) {
        // 20 fixed header bytes plus the 5 bytes of the tag with its quotes; no space is reserved
        // for data yet.
        EXPECT_EQ(fs::file_size(Part(i)), 25u);
    }
    EXPECT_EQ(ReadFileBytes(Part(1)), std::string("XDL\x04\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0\x05\"abc\"", 25));
    // Skips the signature and compares only the two numbers: section 2 starts at 8 and holds 2
    // bytes.
    EXPECT_EQ(ReadFileBytes(Part(2)).substr(3, 16), std::string("\x08\0\0\0\0\0\0\0\x02\0\0\0\0\0\0\0", 16));
    // With false the position counts from the start of the whole file, with true from the start of
    // the section. Section 1 begins at 4 and is empty, hence 4 and 0.
    EXPECT_EQ(stream->GetSectionPosition(1, false), 4);
    EXPECT_EQ(stream->GetSectionPosition(1, true), 0);
    EXPECT_EQ(stream->SectionCount(), 3);
    EXPECT_EQ(stream->Length(), 10);
    EXPECT_THROW(stream->GetSectionPosition(3, true), Runtime::ArgumentOutOfRangeException);

    // Sections hold bytes 0 to 3, 4 to 7 and 8 to 9. Six bytes from position 2 are split at 4:
    // "AB" goes to part 0 and "CDEF" to part 1.
    stream->Write(2, Bytes("ABCDEF"), 0, 6);
    EXPECT_EQ(ReadFileBytes(Part(0)).substr(25), std::string("\0\0AB", 4));
    EXPECT_EQ(ReadFileBytes(Part(1)).substr(25), "CDEF");
    // The position is where the data ends, not how many bytes arrived: only two were written here,
    // but the gap before them counts too.
    EXPECT_EQ(stream->GetSectionPosition(0, true), 4);
    EXPECT_EQ(stream->GetSectionPosition(1, true), 4);
    try {
        // Position 10 is the end of the file, so no section can take the byte. The failure is
        // raised as an exception and not as a short count.
        stream->Write(10, Bytes("x"), 0, 1);
        FAIL();
    } catch (const Runtime::IndexOutOfRangeException& e) {
        EXPECT_EQ(e.Message(), "部分数据没有被写入成功，可能超出了可写范围");
    }
    // Disposing empties the section table, so count and length fall to 0 and a position query
    // fails with an I/O error rather than an index error.
    stream->Dispose();
    EXPECT_EQ(stream->SectionCount(), 0);
    EXPECT_EQ(stream->Length(), 0);
    EXPECT_FALSE(stream->CanWrite());
    try {
        stream->GetSectionPosition(0, true);
        FAIL();
    } catch (const Runtime::IOException& e) {
        EXPECT_EQ(e.Message(), "不可读取");
    }
}

TEST_F(StorageTest, ReopeningKeepsMatchingPartsAndDropsStaleOnes) {
    {
        // The inner blocks matter: each stream is closed at the closing brace, before the next one
        // opens the same files.
        auto stream = Open(3, 10, "\"abc\"");
        stream->Write(0, Bytes("0123"), 0, 4);
        stream->Write(4, Bytes("4"), 0, 1);
    }
    {
        auto stream = Open(3, 10, "\"abc\"");
        // The new stream shares no memory with the old one, so these positions can only come from
        // the files on disk.
        EXPECT_EQ(stream->GetSectionPosition(0, true), 4);
        EXPECT_EQ(stream->GetSectionPosition(1, true), 1);
        EXPECT_EQ(stream->GetSectionPosition(2, true), 0);
    }
    {
        // A stored head with the same tag and size keeps its own section count.
        auto stream = Open(5, 10, "\"abc\"");
        EXPECT_EQ(stream->SectionCount(), 3);
    }
    {
        auto stream = Open(2, 10, "\"other\"");
        EXPECT_EQ(ReadFileBytes(Head()), "2\n10\n\"other\"\n");
        // The new division has two sections. A third part from the old one would belong to another
        // entity, so it has to go along with the old head.
        EXPECT_FALSE(fs::exists(Part(2)));
        EXPECT_EQ(stream->GetSectionPosition(0, true), 0);
        EXPECT_EQ(stream->GetSectionPosition(1, true), 0);
    }
    // Without permission to delete, a mismatch is an error.
    EXPECT_THROW(MultiFileStream(target_, std::make_shared<MFSHeadData>(2, 11, "\"other\""), false),
                 Runtime::IOException);
    // With no head given and none stored, nothing tells how the file is divided, so even the
    // permission to delete doesn't help.
    EXPECT_THROW(MultiFileStream((dir_ / "missing").string(), nullptr, true), Runtime::FileNotFoundException);
}

TEST_F(StorageTest, StoredHeadWithOneSectionKeepsOneSection) {
    // Only the head is written, no part. The stored count of 1 wins over the 3 asked for, and the
    // single section spans all 10 bytes.
    WriteText(Head(), "1\n10\n\"abc\"\n");
    auto stream = Open(3, 10, "\"abc\"");
    EXPECT_EQ(stream->SectionCount(), 1);
    EXPECT_EQ(stream->GetSectionHeadData(0).Length(), 10);
}

TEST_F(StorageTest, UntrustworthyStoredHeadsStartOver) {
    // The heads with counts 0 and 12 carry exactly the tag and size asked for below, so only the
    // count can rule them out.
    const char* heads[] = {"x\n", "0\n10\n\"abc\"\n", "12\n10\n\"abc\"\n", "1\n-5\n\"abc\"\n"};
    for (const char* text : heads) {
        WriteText(Head(), text);
        WriteText(Part(0), "garbage");
        auto stream = Open(3, 10, "\"abc\"");
        EXPECT_EQ(ReadFileBytes(Head()), "3\n10\n\"abc\"\n") << text;
        EXPECT_EQ(stream->SectionCount(), 3);
        EXPECT_EQ(stream->GetSectionPosition(0, true), 0) << text;
        // Closed before deleting, so that the next round starts with no files of this one.
        stream->Dispose();
        MultiFileStream::Delete(target_);
    }
    // A stored division whose sections reach past the end is rewritten with the same length.
    WriteText(Head(), "4\n5\n\"t\"\n");
    auto stream = Open(4, 5, "\"t\"");
    // A section length of 2 divides 5 bytes into 2 + 2 + 1. The head has to say 3 as well, so that
    // a later open finds the same division as the parts on disk.
    EXPECT_EQ(stream->SectionCount(), 3);
    EXPECT_EQ(ReadFileBytes(Head()), "3\n5\n\"t\"\n");
}

TEST(SectionLayoutTest, HugeCountsAndSizesStayBoundedAndExact) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // These rows guard the arithmetic. For kMax over 3 the rounded-up length times 3 is kMax + 2,
    // which no longer fits 64 bits. 2^53 + 1 can't be held exactly by a double, so a division done
    // in floating point could lose a byte. Counts above MaxSections are cut to it.
    const struct {
        std::int32_t count;
        std::int64_t size;
        std::size_t sections;
    } cases[] = {
        {2000000000, 9000000000, MFSHeadHelper::MaxSections},
        {std::numeric_limits<std::int32_t>::max(), kMax, MFSHeadHelper::MaxSections},
        {3, kMax, 3},
        {1, kMax, 1},
        {MFSHeadHelper::MaxSections + 1, 1000000, MFSHeadHelper::MaxSections},
        {7, (std::int64_t{1} << 53) + 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " over " + std::to_string(c.size));
        const auto layout = MFSHeadHelper::Layout(c.count, c.size);
        ASSERT_EQ(layout.size(), c.sections);
        // Holds the end of the previous section. Each start must equal it and the last end must
        // equal the size, which rules out gaps and overlaps without listing the sections.
        std::int64_t next = 0;
        for (const auto& section : layout) {
            EXPECT_EQ(section.Start, next);
            ASSERT_GE(section.Length, 0);
            next = section.Start + section.Length;
        }
        EXPECT_EQ(next, c.size);
    }
    EXPECT_TRUE(MFSHeadHelper::IsPlausible(MFSHeadData(1, kMax, "")));
    // The limit is inclusive: MaxSections passes, one more does not.
    EXPECT_TRUE(MFSHeadHelper::IsPlausible(MFSHeadData(MFSHeadHelper::MaxSections, kMax, "")));
    EXPECT_FALSE(MFSHeadHelper::IsPlausible(MFSHeadData(MFSHeadHelper::MaxSections + 1, kMax, "")));
    EXPECT_FALSE(MFSHeadHelper::IsPlausible(MFSHeadData(2000000000, 9000000000, "x")));
}

TEST_F(StorageTest, AHeadWithMoreSectionsThanConnectionsIsNotTrusted) {
    // The tag is the one asked for below, so the count or the size must be the reason for starting
    // over.
    const std::string heads[] = {"2000000000\n9000000000\nx\n", "10000000\n20000000\nx\n",
                                 "3\n9223372036854775807\nx\n"};
    for (const auto& text : heads) {
        SCOPED_TRACE(text);
        WriteText(Head(), text);
        WriteText(Part(0), "old");
        WriteText(Part(1), "old");
        // Deleting goes by the parts that are there, not by the count the head claims.
        EXPECT_TRUE(MultiFileStream::Delete(target_));
        EXPECT_FALSE(fs::exists(Part(0)));
        EXPECT_FALSE(fs::exists(Part(1)));
        EXPECT_FALSE(fs::exists(Head()));
        // Delete has removed the head, so it is planted again to check that opening refuses it
        // too.
        WriteText(Head(), text);
        auto stream = Open(3, 10, "x");
        EXPECT_EQ(stream->SectionCount(), 3);
        EXPECT_EQ(ReadFileBytes(Head()), "3\n10\nx\n");
        stream->Dispose();
        MultiFileStream::Delete(target_);
    }
}

TEST_F(StorageTest, PlantedLinksAreNeverWrittenThrough) {
    const std::string victim = (dir_ / "victim").string();
    WriteText(victim, "precious");
    WriteText(Head(), "3\n10\n\"t\"\n");
    // Links where the head, a part and the joined file's temporary file go.
    fs::create_symlink(victim, Head() + ".tmp");
    fs::create_symlink(victim, Part(1));
    fs::create_symlink(victim, target_ + ".export");
    {
        auto stream = Open(3, 10, "\"n\""); // another tag: the head is rewritten
        const std::string bytes = "0123456789";
        // Crosses all three sections, so data also goes to part 1, where a link to the victim
        // stood before the stream was opened.
        stream->Write(0, Bytes(bytes), 0, 10);
        stream->ExportToDisk(true, true, 4);
    }
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    EXPECT_EQ(ReadFileBytes(target_), "0123456789");
    // A link at the head's own name is replaced, not followed.
    fs::create_symlink(victim, Head());
    MFSHeadHelper::Write(Head(), MFSHeadData(1, 10, "\"n\""));
    // is_symlink looks at the name itself and doesn't follow it. Reading the content alone could
    // not tell a replaced link from one that was written through.
    EXPECT_FALSE(fs::is_symlink(Head()));
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    // The single-connection target is not opened through a link either.
    fs::remove(target_);
    fs::create_symlink(victim, target_);
    EXPECT_THROW(NormalDownloadStream(target_, "\"n\"", 10), Runtime::IOException);
    EXPECT_EQ(ReadFileBytes(victim), "precious");
}

TEST_F(StorageTest, AKilledHeadWriterLeavesTheOldHeadOrTheNew) {
    fs::create_directories(fs::path(Head()).parent_path());
    const std::string path = Head();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // posix_spawn expects the argument list to end with a null pointer. In this mode the child
        // never returns by itself, so it runs until the kill below.
        const char* argv[] = {ORBINA_DOWNLOAD_CHILD, "--heads", path.c_str(), nullptr};
        pid_t child = -1;
        ASSERT_EQ(
            ::posix_spawn(&child, ORBINA_DOWNLOAD_CHILD, nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
        // Let the writer get going, then kill it after a varying number of rewrites seen here.
        int seen = 0;
        std::string last;
        // Keeps a child that never writes from hanging the test; the count of rewrites is then too
        // low and the check after the kill reports it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen < round + 1 && std::chrono::steady_clock::now() < deadline) {
            const std::string now = ReadFileBytes(path);
            // Counts changes of content, with empty reads ignored. From the second round on, the
            // head left by the previous child is the first one seen, so further counts need new
            // rewrites.
            if (!now.empty() && now != last) {
                ++seen;
                last = now;
            }
        }
        ::kill(child, SIGKILL);
        // The child is killed and reaped before the assertions below, so a failing one leaves no
        // writer or zombie behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        // True only if the signal ended the child. A child that had given up earlier with an exit
        // code would fail here instead of passing with an old head.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(seen, round + 1);
        const auto head = MFSHeadHelper::Read(path);
        ASSERT_NE(head, nullptr);
        // These values must stay equal to the two heads in the child's main. They differ in count,
        // size and tag length, so a mixture of the two matches neither.
        const bool first = head->ThreadCount() == 2 && head->Size() == 1000 && head->ETag() == "\"a\"";
        const bool second =
            head->ThreadCount() == 3 && head->Size() == 123456789 && head->ETag() == "\"bbbbbbbbbbbbbbbb\"";
        EXPECT_TRUE(first || second) << ReadFileBytes(path);
    }
}

TEST_F(StorageTest, BrokenPartsAreEmptiedAndGetANewHeader) {
    {
        auto stream = Open(3, 10, "\"abc\"");
        stream->Write(0, Bytes("0123456789"), 0, 10);
    }
    // Kept to show that repairing part 2 leaves its intact neighbour untouched, byte for byte.
    const std::string good1 = ReadFileBytes(Part(1));
    struct Case {
        const char* name;
        std::string content;
    };
    const std::string header2 = ReadFileBytes(Part(2)).substr(0, 25);
    std::string wrongStart = header2;
    // Byte 3, right after the signature, is the lowest byte of the start, so this turns 8 into 7.
    wrongStart[3] = 7;
    // Each row spoils one thing and keeps the rest valid. The tag row keeps the 19 bytes of
    // signature, start and length and swaps in a tag of equal length, so the header size stays 25.
    // The last row puts 4 bytes in a section that holds 2.
    const Case cases[] = {
        {"short", "XD"},
        {"foreign signature", "ABC" + header2.substr(3) + "89"},
        {"other tag", header2.substr(0, 19) + std::string("\x05\"xyz\"", 6) + "89"},
        {"other start", wrongStart + "89"},
        {"too much data", header2 + "89ZZ"},
    };
    for (const auto& c : cases) {
        WriteText(Part(2), c.content);
        auto stream = Open(3, 10, "\"abc\"");
        // The data behind the header is dropped as well: "89" would be right for this section, but
        // it can't be relied on under a header that doesn't match.
        EXPECT_EQ(stream->GetSectionPosition(2, true), 0) << c.name;
        EXPECT_EQ(stream->GetSectionHeadData(2).Start(), 8) << c.name;
        EXPECT_EQ(ReadFileBytes(Part(2)), header2) << c.name;
        EXPECT_EQ(ReadFileBytes(Part(1)), good1) << c.name;
    }
}

TEST_F(StorageTest, ReadsAndExportsFillMissingBytesWithZeros) {
    auto stream = Open(3, 10, "\"abc\"");
    stream->Write(0, Bytes("0123"), 0, 4);
    // Section 1 covers bytes 4 to 7 and gets only three of them, so byte 7 stays missing for the
    // rest of the test.
    stream->Write(4, Bytes("456"), 0, 3);
    stream->Write(8, Bytes("89"), 0, 2);
    // Filled with 0xFF so that the zero found for byte 7 must have been stored by Read; the
    // missing byte counts in the returned 4.
    std::vector<std::uint8_t> buffer(4, 0xFF);
    EXPECT_EQ(stream->Read(4, buffer, 0, 4), 4);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{'4', '5', '6', 0}));

    auto crc = std::make_shared<ChecksumVerifierCRC32>();
    stream->SetChecksumVerifier(crc);
    WriteText(target_, "old");
    try {
        // With false as the second argument an existing target is refused. That must happen before
        // anything is consumed, because the same stream exports again below.
        stream->ExportToDisk(true, false, 3);
        FAIL();
    } catch (const Runtime::IOException& e) {
        EXPECT_EQ(e.Message(), "文件已存在");
    }
    EXPECT_EQ(ReadFileBytes(target_), "old");
    EXPECT_TRUE(fs::exists(Part(0)));

    const auto text = stream->ExportToDisk(true, true, 3);
    EXPECT_EQ(ReadFileBytes(target_), std::string("0123456\0"
                                                  "89",
                                                  10));
    ChecksumVerifierCRC32 expected;
    // The checksum covers only bytes that arrived. Byte 7 is a zero in the joined file but isn't
    // hashed, so 9 bytes are summed for a file of 10.
    const std::string seen = "012345689";
    expected.Write(Bytes(seen), 0, static_cast<std::int32_t>(seen.size()));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected.GetResult());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fs::exists(Part(i)));
    }
    EXPECT_FALSE(fs::exists(Head()));
    // A successful export ends the stream: it closes itself, and its parts and head are gone.
    EXPECT_TRUE(stream->Disposed());
}

TEST_F(StorageTest, ExistsAndDelete) {
    EXPECT_FALSE(MultiFileStream::Exists(target_));
    EXPECT_FALSE(MultiFileStream::Delete(target_));
    // The returned stream is a temporary, destroyed at the end of this statement. The files it
    // made remain, and they are what Exists and Delete look at.
    Open(2, 10, "\"a\"");
    EXPECT_TRUE(MultiFileStream::Exists(target_));
    EXPECT_TRUE(MultiFileStream::Delete(target_));
    EXPECT_FALSE(fs::exists(Part(0)));
    EXPECT_FALSE(fs::exists(Part(1)));
    EXPECT_FALSE(fs::exists(Head()));
    // A head that cannot be read names no parts: nothing is deleted.
    WriteText(Head(), "x\n");
    WriteText(Part(0), "part");
    EXPECT_TRUE(MultiFileStream::Exists(target_));
    EXPECT_FALSE(MultiFileStream::Delete(target_));
    EXPECT_TRUE(fs::exists(Part(0)));
    EXPECT_TRUE(fs::exists(Head()));
    // Opening over it with a new head still starts clean, without stale parts beyond its own.
    WriteText(Part(1), "stale");
    WriteText(Part(2), "stale");
    auto stream = Open(2, 10, "\"a\"");
    EXPECT_EQ(ReadFileBytes(Head()), "2\n10\n\"a\"\n");
    EXPECT_EQ(stream->GetSectionPosition(0, true), 0);
    EXPECT_EQ(stream->GetSectionPosition(1, true), 0);
    EXPECT_FALSE(fs::exists(Part(2)));
}

TEST_F(StorageTest, StreamFormsAndUnsupportedOperations) {
    auto stream = Open(3, 10, "\"abc\"");
    EXPECT_EQ(stream->Seek(2, SeekOrigin::Begin), 2);
    stream->Write(Bytes("AB"), 0, 2);
    EXPECT_EQ(stream->Position(), 4);
    EXPECT_EQ(stream->Seek(-1, SeekOrigin::End), 9);
    // Position 10, the end itself, is allowed, as SetPosition shows below; 11 is not.
    EXPECT_THROW(stream->Seek(1, SeekOrigin::End), Runtime::IndexOutOfRangeException);
    EXPECT_THROW(stream->Seek(-1, SeekOrigin::Begin), Runtime::IndexOutOfRangeException);
    EXPECT_THROW(stream->Seek(0, static_cast<SeekOrigin>(7)), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(stream->SetLength(3), Runtime::NotSupportedException);
    stream->SetPosition(10);
    std::vector<std::uint8_t> buffer(1);
    // Reading at the end throws here, unlike the usual stream convention of returning 0.
    EXPECT_THROW(stream->Read(buffer, 0, 1), Runtime::IndexOutOfRangeException);
}

// Each failure of the storage classes, with its kind and its text (or the argument it names).
TEST_F(StorageTest, FailuresCarryTheirKindAndText) {
    // Several rows below share this closed stream and capture it by reference, together with the
    // buffer, so both must live until the loop has finished.
    auto disposed = Open(3, 10, "\"abc\"");
    disposed->Dispose();
    fs::create_directories(dir_);
    WriteText((dir_ / "short.part").string(), "XD");
    std::vector<std::uint8_t> buffer(4);
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const std::exception_ptr&)> isKind;
        std::string text; // the message, or the argument's name for argument errors
    } cases[] = {
        {"stream write, disposed", [&] { disposed->Write(buffer, 0, 1); }, IsA<Runtime::IOException>,
         "没有section可写"},
        {"stream read, disposed", [&] { (void)disposed->Read(buffer, 0, 1); }, IsA<Runtime::IOException>,
         "无法读取"},
        {"section position, disposed", [&] { (void)disposed->GetSectionPosition(0, true); },
         IsA<Runtime::IOException>, "不可读取"},
        {"section head data, outside the table", [&] { (void)disposed->GetSectionHeadData(0); },
         IsA<Runtime::ArgumentOutOfRangeException>, "sectionIndex"},
        {"stored head of another entity, not to be deleted",
         [&] { MultiFileStream(target_, std::make_shared<MFSHeadData>(3, 10, "\"new\""), false); },
         IsA<Runtime::IOException>,
         "头部文件与现存的头部文件不匹配，请提前删除文件，或直接在构造函数中将deleteUnMatchingOldFiles设置为t"
         "rue"},
        {"part header, null stream", [] { (void)MFSPartHelper::ReadHeader(nullptr); },
         IsA<Runtime::ArgumentException>, "stream"},
        {"part header, under 3 bytes",
         [&] {
             FileStream part((dir_ / "short.part").string(), FileStream::Mode::Open);
             (void)MFSPartHelper::ReadHeader(&part);
         },
         IsA<Runtime::NotSupportedException>, "无法读取目标Stream"},
        {"head, blank path", [] { MFSHeadHelper::Write(" ", MFSHeadData(1, 1, "")); },
         IsA<Runtime::ArgumentNullException>, "path"},
        {"positional read, null buffer", [&] { (void)Open(3, 10, "\"abc\"")->Read(0, {}, 0, 1); },
         IsA<Runtime::ArgumentNullException>, "buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name).find("another entity") != std::string::npos) {
            // The reset closes the stream at once and leaves its head on disk, so the row's open
            // with another tag meets a stored head that doesn't match.
            Open(3, 10, "\"abc\"").reset(); // the stored head
        }
        // Kept outside the try block so that a call that throws nothing shows up as null and stops
        // the test before the pointer is rethrown.
        std::exception_ptr error;
        try {
            c.act();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(c.isKind(error)) << Runtime::ExceptionMessage(error);
        try {
            std::rethrow_exception(error);
        } catch (const Runtime::ArgumentException& e) {
            // Argument errors are compared by the name of the argument, or by the message if they
            // carry no name. An exception of neither kind escapes and fails the test.
            EXPECT_EQ(e.ParamName().empty() ? e.Message() : e.ParamName(), c.text);
        } catch (const Runtime::Exception& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
    }
}

TEST_F(StorageTest, NormalStreamResumesOnlyAMatchingHead) {
    {
        NormalDownloadStream stream(target_, "\"t\"", 6);
        stream.Write(Bytes("abc"), 0, 3);
        // The single-connection form uses the same head format with a count of 1. Its data lies in
        // the target itself, with no part header in front.
        EXPECT_EQ(ReadFileBytes(Head()), "1\n6\n\"t\"\n");
    }
    {
        NormalDownloadStream stream(target_, "\"t\"", 6);
        // Length is what has been received so far, here 3, and not the 6 bytes expected in the
        // end.
        EXPECT_EQ(stream.Length(), 3);
        auto md5 = std::make_shared<ChecksumVerifierMD5>();
        stream.SetChecksumVerifier(md5);
        stream.Write(Bytes("def"), 0, 3);
        EXPECT_EQ(ReadFileBytes(target_), "abcdef");
        const auto text = stream.Finish();
        ASSERT_TRUE(text.has_value());
        // Only "def" passes through this stream's Write, yet the sum covers "abcdef", so the three
        // bytes already on disk have to be hashed as well.
        EXPECT_EQ(*text, "e80b5017098950fc58aad83c8c14978e"); // md5("abcdef")
        EXPECT_FALSE(fs::exists(Head()));
        EXPECT_EQ(ReadFileBytes(target_), "abcdef");
    }
    // The stream is opened with tag "t" and size 6. In the first five rows the head or the target
    // contradicts that; in the last one both sizes are -1 and agree, and the stream starts over
    // all the same.
    const struct {
        const char* name;
        const char* head;
        const char* target;
    } stale[] = {
        {"unreadable", "1\nsix\n\"t\"\n", "abc"},
        {"other tag", "1\n6\n\"u\"\n", "abc"},
        {"other size", "1\n7\n\"t\"\n", "abc"},
        {"target longer than the size", "1\n6\n\"t\"\n", "abcdefgh"},
        {"negative size", "1\n-1\n\"t\"\n", "abc"},
    };
    for (const auto& c : stale) {
        WriteText(Head(), c.head);
        WriteText(target_, c.target);
        const std::int64_t size = std::string(c.name) == "negative size" ? -1 : 6;
        NormalDownloadStream stream(target_, "\"t\"", size);
        // Starting over means the target is emptied at opening, before any new byte is written.
        EXPECT_EQ(stream.Length(), 0) << c.name;
        EXPECT_EQ(ReadFileBytes(target_), "") << c.name;
        stream.Dispose();
    }
    NormalDownloadStream stream(target_, "\"t\"", 6);
    // No verifier was set, so there is no checksum to return.
    EXPECT_FALSE(stream.Finish().has_value());
    EXPECT_THROW(stream.Seek(0, SeekOrigin::Begin), Runtime::NotSupportedException);
}

// Computes the expected sum in one piece, for comparison with sums built up chunk by chunk. It
// uses the project's own MD5 class, whose result is checked against a fixed digest in the test
// above.
std::string Md5Of(const std::string& bytes) {
    ChecksumVerifierMD5 md5;
    md5.Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0,
              static_cast<std::int32_t>(bytes.size()));
    return md5.GetResult();
}

TEST_F(StorageTest, JoiningWhileWrittenResumesPartsAndHashesInFileOrderWhateverOrderSectionsArrive) {
    std::string data(3000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // i * 131 alone repeats every 256 bytes in its low byte. The i / 7 term shifts the
        // pattern, so a section joined in the place of another shows in the comparison.
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    }
    const auto bytes = Bytes(data);
    // What a killed run leaves: the head and parts holding the start of sections 0 and 2.
    {
        auto earlier = Open(3, 3000, "\"r\"");
        earlier->Write(0, bytes.subspan(0, 700), 0, 700);
        // Section 2 starts at 2000, so after these 150 bytes the next run has to go on at 2150.
        earlier->Write(2000, bytes.subspan(2000, 150), 0, 150);
    }
    auto stream = Open(3, 3000, "\"r\"");
    ASSERT_EQ(stream->GetSectionPosition(0, true), 700);
    ASSERT_EQ(stream->GetSectionPosition(2, true), 150);
    // Set before BeginExport, because the joining that starts there feeds the verifier while
    // writes are still coming in.
    stream->SetChecksumVerifier(std::make_shared<ChecksumVerifierMD5>());
    stream->BeginExport(64);
    const auto fill = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t at = from; at < to; at += 97) {
            // 97 doesn't divide the ranges, so the last piece is shorter: 2150 to 3000 is 850
            // bytes, eight pieces of 97 and one of 74.
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(97, to - at));
            stream->Write(at, bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(n)), 0, n);
        }
    };
    // The last section first, then the middle one (its last 3 bytes never come), the first last.
    fill(2150, 3000);
    fill(1000, 1997);
    fill(700, 1000);
    // The bytes before a section's end are joined already: no rewriting them.
    EXPECT_THROW(stream->Write(10, bytes.subspan(10, 5), 0, 5), Runtime::InvalidOperationException);

    // Completes the join begun above. Section 1 ended at 1997, so its last 3 bytes become zeros in
    // the file instead of holding up the export.
    const auto text = stream->ExportToDisk(true, true, 1);
    std::string expected = data;
    expected.replace(1997, 3, 3, '\0');
    EXPECT_EQ(ReadFileBytes(target_), expected);
    ASSERT_TRUE(text.has_value());
    // The 3 filled bytes are left out of the sum, so it covers 2997 bytes in file order although
    // section 2 was completed first.
    EXPECT_EQ(*text, Md5Of(data.substr(0, 1997) + data.substr(2000)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fs::exists(Part(i)));
    }
    EXPECT_FALSE(fs::exists(Head()));
    EXPECT_FALSE(fs::exists(target_ + ".export"));
    EXPECT_TRUE(stream->Disposed());
}

// Throws on its second write.
class BreakingVerifier : public IChecksumVerifier {
public:
    void Write(std::span<const std::uint8_t>, std::int32_t, std::int32_t) override {
        // The first call succeeds, so the join breaks when it is already under way and has a
        // temporary file to clear up.
        if (++writes_ == 2) {
            throw Runtime::InvalidOperationException("verifier broke");
        }
    }
    std::string GetResult() override { return ""; }

private:
    int writes_ = 0;
};

TEST_F(StorageTest, AFailedOrAbandonedJoinKeepsThePartsAndLeavesNoTemporaryFile) {
    const std::string data(1000, 'x');
    // The failing round writes all 1000 bytes and asks for the result. The other writes 300 bytes,
    // less than the first section of 500, and disposes without asking.
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        auto stream = Open(2, 1000, "\"f\"");
        stream->SetChecksumVerifier(std::make_shared<BreakingVerifier>());
        stream->BeginExport(100);
        stream->Write(0, Bytes(data), 0, fail ? 1000 : 300);
        if (fail) {
            EXPECT_THROW(stream->ExportToDisk(true, true, 1), Runtime::InvalidOperationException);
            // The failure is kept: a second call reports it again and doesn't start a new join,
            // and the stream stays open until it is disposed.
            EXPECT_THROW(stream->ExportToDisk(true, true, 1), Runtime::InvalidOperationException);
            EXPECT_FALSE(stream->Disposed());
        }
        // Abandoned while the joining thread waits for bytes, or after the failure.
        stream->Dispose();
        EXPECT_FALSE(fs::exists(target_));
        EXPECT_FALSE(fs::exists(target_ + ".export"));
        EXPECT_TRUE(fs::exists(Head()));
        auto again = Open(2, 1000, "\"f\"");
        // The parts still hold what arrived, 500 + 500 or 300 + 0, so a new run can resume after a
        // failed or abandoned join.
        EXPECT_EQ(again->GetSectionPosition(0, true) + again->GetSectionPosition(1, true), fail ? 1000 : 300);
        again->Dispose();
        MultiFileStream::Delete(target_);
    }
}

TEST_F(StorageTest, SharedWritesAreHashedInOrderAfterTheBytesAlreadyThere) {
    {
        NormalDownloadStream earlier(target_, "\"s\"", 9);
        earlier.Write(Bytes("abc"), 0, 3);
    }
    NormalDownloadStream stream(target_, "\"s\"", 9);
    stream.SetChecksumVerifier(std::make_shared<ChecksumVerifierMD5>());
    // WriteShared gets a view, and the checksum thread may still read it after the call has
    // returned. The string therefore has to stay alive and unchanged until Finish is done.
    const std::string shared = "defgh";
    int released = 0;
    // Five bytes in steps of two give the pieces "de", "fg" and "h", so the callback has to run
    // three times.
    for (std::size_t i = 0; i < shared.size(); i += 2) {
        stream.WriteShared(Bytes(shared).subspan(i, std::min<std::size_t>(2, shared.size() - i)),
                           [&] { ++released; });
    }
    stream.Write(Bytes("i"), 0, 1); // after what the checksum thread still holds
    const auto text = stream.Finish();
    // Read only after Finish, when each piece has been hashed and released; earlier the count
    // could still be lower.
    EXPECT_EQ(released, 3);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Md5Of("abcdefghi"));
    EXPECT_EQ(ReadFileBytes(target_), "abcdefghi");
}

} // namespace
} // namespace Orbina::DownLoad::Default
