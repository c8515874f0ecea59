// The download job, its downloaders and storage together, against a real nginx on loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include "DownloadTestSupport.h"
#include "download/Default/ChecksumVerifyRegistry.h"
#include "download/Default/ComplexDownloadDetail.h"
#include "download/Default/DownloadStatistics.h"
#include "download/Default/FileStream.h"
#include "download/Default/MFSHeadHelper.h"
#include "download/Default/MFSPartHelper.h"
#include "support/EchoServer.h"

// POSIX leaves it to the program to declare this variable; the test with the killed process copies
// it to build the child's environment.
extern char** environ;

namespace Orbina::DownLoad::Testing {
namespace {

namespace fs = std::filesystem;
using Default::ComplexDownloadDetail;
using Orbina::Testing::ReadFileBytes;

// Computes the expected hash with the module's own verifier, so `type` must be a registered kind.
// Empty content is not written at all, and the result is then the hash of no data.
std::string ChecksumOf(const std::string& type, const std::string& bytes) {
    auto verifier = Default::ChecksumVerifyRegistry::GetVerifier(type);
    if (!bytes.empty()) {
        verifier->Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0,
                        static_cast<std::int32_t>(bytes.size()));
    }
    return verifier->GetResult();
}

// Compares through the cmp tool, which exits with 0 for identical content. The paths stand in
// single quotes, so they must not contain one themselves.
bool SameFile(const fs::path& a, const fs::path& b) {
    const std::string command = "cmp -s '" + a.string() + "' '" + b.string() + "'";
    return std::system(command.c_str()) == 0;
}

// Both ends are inclusive, as in the HTTP Range header: (0, 9) names ten bytes, so callers pass
// start + length - 1.
std::string RangeText(std::int64_t first, std::int64_t last) {
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

// One job followed through its callbacks.
struct Watch {
    std::shared_ptr<DL::IDownloadDetail> detail;
    std::vector<float> progress;
    // A list and not a flag, because it also shows a second report; a finished job must leave
    // exactly one entry for its run.
    std::vector<bool> completions;
    std::int32_t codeAtCompletion = -1;
    std::string errorAtCompletion;
    bool progressAfterCompletion = false;

    // The callbacks hold `this`, so the object has to stay where it is for as long as the job may
    // still call them.
    void Attach(std::shared_ptr<DL::IDownloadDetail> d) {
        detail = std::move(d);
        ASSERT_NE(detail, nullptr);
        detail->SetCallbacks(
            [this](float p) {
                progress.push_back(p);
                // Any progress call after the end is noted here, since the order of two separate
                // lists could not be told afterwards.
                if (!completions.empty()) {
                    progressAfterCompletion = true;
                }
            },
            [this](bool ok) {
                completions.push_back(ok);
                // Code and error are taken inside the callback because they can change later:
                // after a stop, the run replaces the error text while it winds down.
                codeAtCompletion = detail->HttpCode();
                errorAtCompletion = ErrorText(detail->Exception());
            });
    }
    // True for success and failure alike; tests then look at the entries to tell which it was.
    bool Ended() const { return !completions.empty(); }
};

class DownloadJobTest : public DownloadTest {
protected:
    // Here resumability is set apart from the count, so Options(3) has several connections with
    // the flag off.
    std::shared_ptr<DL::ComplexDownloadOptions> Options(int threads,
                                                        std::optional<std::string> type = std::nullopt,
                                                        std::optional<std::string> sum = std::nullopt,
                                                        bool resumable = false) {
        return std::make_shared<DL::ComplexDownloadOptions>(std::move(type), std::move(sum), resumable,
                                                            threads);
    }
    // Starts through the facade and runs until the job reports its end.
    Watch Download(const std::string& path, const std::string& dest,
                   std::shared_ptr<DL::ComplexDownloadOptions> o, double seconds = 30) {
        Watch watch;
        // The callbacks are set after the call has returned. Nothing is missed, because the job
        // reports its end on a later frame at the earliest.
        watch.Attach(DL::DownloadFile(Server().Url(path), dest, std::move(o)));
        EXPECT_TRUE(RunUntil([&] { return watch.Ended(); }, seconds)) << path;
        return watch;
    }
    // Runs a job on /slow/ until it holds at least `bytes` of the target, then stops it.
    std::shared_ptr<DL::IDownloadDetail> StopPartWay(const std::string& name, const std::string& dest,
                                                     int threads, std::int64_t bytes,
                                                     const std::string& location = "/slow/") {
        // The log may hold earlier requests, so the wait below counts up from this number and not
        // from zero.
        const std::size_t logged = Server().AccessLog("GET").size();
        auto detail = DL::DownloadFile(Server().Url(location + name), dest,
                                       Options(threads, std::nullopt, std::nullopt, true));
        // Looks at the files on disk and not at progress, because the disk content is what a later
        // run can build on.
        EXPECT_TRUE(RunUntil([&] { return PresentBytes(dest, threads) >= bytes; }, 30));
        detail->Stop();
        // The stopped requests are logged once nginx notices them.
        WaitForLog("GET", logged + static_cast<std::size_t>(threads));
        return detail;
    }
    // Counts file content on disk. One connection writes into the target itself; several write
    // target.0, target.1 and so on, each with a header in front that must not be counted.
    static std::int64_t PresentBytes(const std::string& dest, int threads) {
        std::error_code ec;
        if (threads <= 1) {
            const auto size = fs::file_size(dest, ec);
            // A target not created yet counts as 0, so this can be polled from the first moment of
            // a download.
            return ec ? 0 : static_cast<std::int64_t>(size);
        }
        std::int64_t total = 0;
        for (int i = 0; i < threads; ++i) {
            try {
                // A part that is missing or whose header is not fully written yet throws here and
                // counts as nothing.
                Default::FileStream part(dest + "." + std::to_string(i), Default::FileStream::Mode::Open);
                total += part.Length() - Default::MFSPartHelper::ReadHeader(&part).HeadSize();
            } catch (const Runtime::Exception&) {
            }
        }
        return total;
    }
    // Works from the file's present time and size, so it must be called again once a file has been
    // rewritten. A size of 3145745 bytes appears in the tag as 300011.
    std::string ETagOf(const std::string& name) {
        auto entries = Server().AccessLog();
        (void)entries;
        const auto st = fs::status(Server().FilesDir() / name);
        (void)st;
        // nginx's strong tag: "<mtime hex>-<size hex>".
        const auto path = Server().FilesDir() / name;
        struct stat info {};
        ::stat(path.c_str(), &info);
        char tag[64];
        std::snprintf(tag, sizeof tag, "\"%lx-%lx\"", static_cast<unsigned long>(info.st_mtime),
                      static_cast<unsigned long>(info.st_size));
        return tag;
    }
    // Writes the part files of a `threads`-section layout of `bytes`, each section complete, as an
    // earlier run left them.
    static void WriteParts(const std::string& dest, int threads, const std::string& bytes,
                           const std::string& tag) {
        // Loops over the layout and not over `threads`, because a small file can have fewer
        // sections than connections asked for. No head is written; tests add one or leave it out
        // on purpose.
        const auto layout = Default::MFSHeadHelper::Layout(threads, static_cast<std::int64_t>(bytes.size()));
        for (std::size_t i = 0; i < layout.size(); ++i) {
            WritePart(dest + "." + std::to_string(i), layout[i].Start, layout[i].Length, tag,
                      bytes.substr(static_cast<std::size_t>(layout[i].Start),
                                   static_cast<std::size_t>(layout[i].Length)));
        }
    }
};

TEST_F(DownloadJobTest, DownloadsAreByteIdenticalWithEveryChecksumOverOneOrSeveralConnections) {
    // 3145745 bytes, which neither 2, 3 nor 4 divides, so in the rows with several connections the
    // sections cannot all be of equal length.
    const std::int64_t size = 3 * 1024 * 1024 + 17;
    const auto source = Server().WriteFile("data.bin", size);
    const std::string bytes = ReadFileBytes(source);
    const std::string tag = ETagOf("data.bin");
    // Atomic, so the sum holds whichever thread raises the traffic event.
    std::atomic<std::int64_t> traffic{0};
    // Taken off again when the test ends: the statistics outlive it, and later tests raise them.
    using Traffic = Runtime::Event<std::int32_t>::Handler;
    const Traffic count = [&](std::int32_t n) {
        traffic += n;
    };
    Default::DownloadStatistics::Ins()->OnDataTraffic().Add(count);
    // Removes the handler in its destructor, so an assertion that leaves the test early is covered
    // too. It is declared after `count` and so destroyed before it, which keeps the reference
    // valid.
    struct Unsubscribe {
        const Traffic& handler;
        ~Unsubscribe() { Default::DownloadStatistics::Ins()->OnDataTraffic().Remove(handler); }
    } unsubscribe{count};
    // The last row writes the kind in capitals to show that the lookup of a verifier ignores case.
    const struct {
        int threads;
        const char* type;
    } cases[] = {{1, "md5"}, {1, "sha1"}, {1, "crc32"}, {4, "md5"}, {3, "crc32"}, {2, "SHA1"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " over " + std::to_string(c.threads));
        Server().ClearAccessLog();
        traffic = 0;
        const std::string dest = Dest("copy" + std::to_string(n++) + ".bin");
        std::string expected = ChecksumOf(c.type, bytes);
        // `n` has already been raised for the target's name, so the second, fourth and sixth rows
        // get a digest in capitals.
        if (n % 2 == 0) {
            std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
        }
        auto watch = Download("/files/data.bin", dest, Options(c.threads, c.type, expected));
        EXPECT_EQ(watch.completions, std::vector<bool>{true});
        EXPECT_EQ(watch.detail->Exception(), nullptr) << ErrorText(watch.detail->Exception());
        EXPECT_EQ(watch.detail->Progress(), 1.0f);
        // After success the job reports 0, although a downloader by itself reports -1 when it has
        // met no HTTP error.
        EXPECT_EQ(watch.detail->HttpCode(), 0);
        EXPECT_FALSE(watch.progressAfterCompletion);
        // Progress may stay level but must not fall, even when several connections add to it at
        // the same time.
        for (std::size_t i = 1; i < watch.progress.size(); ++i) {
            EXPECT_GE(watch.progress[i], watch.progress[i - 1]);
            EXPECT_LE(watch.progress[i], 1.0f);
        }
        EXPECT_TRUE(SameFile(source, dest));
        EXPECT_FALSE(fs::exists(dest + ".head"));
        EXPECT_FALSE(fs::exists(dest + ".0"));
        // The event counts content bytes: no headers, and no byte fetched twice.
        EXPECT_EQ(traffic.load(), size);

        auto gets = WaitForLog("GET", static_cast<std::size_t>(c.threads));
        ASSERT_EQ(gets.size(), static_cast<std::size_t>(c.threads));
        const auto layout = Default::MFSHeadHelper::Layout(c.threads, size);
        std::vector<std::string> ranges;
        for (const auto& entry : gets) {
            EXPECT_EQ(entry.status, 206);
            EXPECT_EQ(entry.ifRange, tag);
            ranges.push_back(entry.range);
        }
        for (const auto& section : layout) {
            // For a single section this is the whole file, still asked for by range: even with the
            // resumable flag off, the job uses ranges when the server offers them.
            const std::string wanted = RangeText(section.Start, section.Start + section.Length - 1);
            EXPECT_NE(std::find(ranges.begin(), ranges.end(), wanted), ranges.end()) << wanted;
        }
    }
}

TEST_F(DownloadJobTest, SmallFilesAreDividedIntoSectionsThatEndAtTheFileEnd) {
    // The section length is the size divided by the count, rounded up, and the last section takes
    // the rest. 5 bytes over 4 connections give length 2, so three sections cover the file and a
    // fourth request would have nothing to fetch.
    const struct {
        std::int64_t size;
        int threads;
        std::vector<std::string> ranges;
    } cases[] = {
        {10, 3, {"bytes=0-3", "bytes=4-7", "bytes=8-9"}},
        {5, 4, {"bytes=0-1", "bytes=2-3", "bytes=4-4"}},
        {11, 5, {"bytes=0-2", "bytes=3-5", "bytes=6-8", "bytes=9-10"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "small" + std::to_string(n++) + ".bin";
        const auto source = Server().WriteFile(name, c.size, 7);
        Server().ClearAccessLog();
        const std::string dest = Dest(name);
        auto watch =
            Download("/files/" + name, dest, Options(c.threads, "md5", Md5Hex(ReadFileBytes(source))));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        // Waits for as many requests as there are sections, which is fewer than the connections
        // asked for in the second and third rows.
        auto gets = WaitForLog("GET", c.ranges.size());
        std::vector<std::string> ranges;
        for (const auto& entry : gets) {
            ranges.push_back(entry.range);
        }
        // Both lists are sorted as text, so the order in which the connections arrived does not
        // matter.
        std::sort(ranges.begin(), ranges.end());
        auto wanted = c.ranges;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(ranges, wanted) << c.size << " over " << c.threads;
    }
}

TEST_F(DownloadJobTest, StopKeepsThePartsAndANewRunFetchesOnlyWhatIsMissing) {
    const std::int64_t size = 1536 * 1024;
    const auto source = Server().WriteFile("big.bin", size, 3);
    const std::string tag = ETagOf("big.bin");
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        Server().ClearAccessLog(); // only this round's requests count below
        const std::string dest = Dest("resumed" + std::to_string(threads) + ".bin");
        Watch watch;
        watch.Attach(DL::DownloadFile(Server().Url("/slow/big.bin"), dest,
                                      Options(threads, "md5", Md5Hex(ReadFileBytes(source)))));
        // 204800 of 1572864 bytes, about 13 percent: enough to have something to resume, and far
        // from the end.
        ASSERT_TRUE(RunUntil([&] { return PresentBytes(dest, threads) >= 200 * 1024; }));
        watch.detail->Stop();
        // Reported at once, and only once.
        EXPECT_EQ(watch.completions, std::vector<bool>{false});
        // Stop reports from inside the call, with its own wording. Once the run has wound down,
        // the exception carries a different text, but the callback is not called a second time.
        EXPECT_EQ(watch.errorAtCompletion, "[Cancelled] 下载被主动取消");
        EXPECT_EQ(watch.detail->Progress(), 0.0f);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(ErrorText(watch.detail->Exception()), "[Cancelled] 下载任务被主动或被动取消");
        EXPECT_EQ(watch.completions.size(), 1u);
        EXPECT_TRUE(fs::exists(dest + ".head"));
        EXPECT_FALSE(fs::exists(dest + ".export")); // what was joined so far is dropped

        // The readers are gone (settled above): the parts hold what they will hold. Wait for the
        // server to log the stopped requests.
        WaitForLog("GET", static_cast<std::size_t>(threads));
        // What is on disk per section, in the order of the layout, so that the expected requests
        // can be worked out from it.
        std::vector<std::int64_t> present;
        if (threads == 1) {
            present.push_back(static_cast<std::int64_t>(fs::file_size(dest)));
        } else {
            for (int i = 0; i < threads; ++i) {
                // A part header takes 20 bytes plus the characters of the tag; the rest of the
                // file is content.
                present.push_back(static_cast<std::int64_t>(fs::file_size(dest + "." + std::to_string(i))) -
                                  20 - static_cast<std::int64_t>(tag.size()));
            }
        }
        Server().ClearAccessLog();
        // The second run uses another location for the same file. What is resumed depends on the
        // files beside the target and on the tag, not on the address.
        auto again = Download("/files/big.bin", dest, Options(threads, "md5", Md5Hex(ReadFileBytes(source))));
        EXPECT_EQ(again.completions, std::vector<bool>{true}) << again.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        const auto layout = Default::MFSHeadHelper::Layout(threads, size);
        std::vector<std::string> wanted;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            // With three connections each section has 524288 bytes. If section 1 holds 100000 of
            // them, the request is 624288-1048575; a section that is complete gets none.
            if (present[i] < layout[i].Length) {
                wanted.push_back(
                    RangeText(layout[i].Start + present[i], layout[i].Start + layout[i].Length - 1));
            }
        }
        auto gets = WaitForLog("GET", wanted.size());
        std::vector<std::string> ranges;
        for (const auto& entry : gets) {
            ranges.push_back(entry.range);
            EXPECT_EQ(entry.ifRange, tag);
            EXPECT_EQ(entry.status, 206);
        }
        std::sort(ranges.begin(), ranges.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(ranges, wanted);
        // Guards the test itself: with nothing on disk the second run would be a plain download
        // and would show nothing about resuming.
        EXPECT_GT(std::accumulate(present.begin(), present.end(), std::int64_t{0}), 0);
    }
}

TEST_F(DownloadJobTest, AKilledProcessLeavesWhatANewRunResumes) {
    const std::int64_t size = 1536 * 1024;
    const auto source = Server().WriteFile("killed.bin", size, 5);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        Server().ClearAccessLog(); // only this round's requests count below
        const std::string dest = Dest("killed" + std::to_string(threads) + ".bin");
        const std::string url = Server().Url("/slow/killed.bin");
        const std::string count = std::to_string(threads);
        // The list ends with a null pointer and starts with the program's own path, as the spawn
        // call expects.
        const char* argv[] = {ORBINA_DOWNLOAD_CHILD, url.c_str(), dest.c_str(), count.c_str(), nullptr};
        // The killed child never removes its own temporary folders, so they go under this case's
        // folder, which the fixture removes.
        const fs::path childTemp = fs::path(Dest("")).parent_path() / ("child-temp" + count);
        fs::create_directories(childTemp);
        const std::string tmpdir = "TMPDIR=" + childTemp.string();
        std::vector<char*> env;
        // Copies the environment without its TMPDIR, so that the entry added below is the one in
        // force. The vector holds bare pointers, so `tmpdir` has to live until the child has been
        // spawned.
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.push_back(*e);
        }
        env.push_back(const_cast<char*>(tmpdir.c_str()));
        env.push_back(nullptr);
        pid_t child = -1;
        // posix_spawn returns 0 on success and an error number otherwise; it does not use -1.
        ASSERT_EQ(::posix_spawn(&child, ORBINA_DOWNLOAD_CHILD, nullptr, nullptr, const_cast<char**>(argv),
                                env.data()),
                  0);
        // Polls for up to 3000 times 5 ms, at least 15 seconds, since this process has no callback
        // from a job in another one.
        bool partial = false;
        for (int i = 0; i < 3000 && !partial; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            partial = PresentBytes(dest, threads) >= 200 * 1024;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Asserted after the child has been killed and waited for, so a failure here leaves no
        // process behind.
        ASSERT_TRUE(partial);
        // Makes sure the child died by the signal. Had it ended by itself, it could have tidied up
        // or finished the file.
        ASSERT_TRUE(WIFSIGNALED(status));
        // SIGKILL cannot be handled, so the head must have been complete on disk while the
        // transfer was still running.
        const auto head = Default::MFSHeadHelper::Read(dest + ".head");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->Size(), size);
        // Measured after the child is dead, so the number cannot grow before the new run starts.
        const std::int64_t before = PresentBytes(dest, threads);
        // The killed connections are logged once nginx notices them.
        WaitForLog("GET", static_cast<std::size_t>(threads));
        Server().ClearAccessLog();
        auto watch =
            Download("/files/killed.bin", dest, Options(threads, "md5", Md5Hex(ReadFileBytes(source))));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        // Only the missing bytes travelled.
        auto gets = WaitForLog("GET", static_cast<std::size_t>(threads));
        // Adds up what the server really sent. Together with the part already on disk it must give
        // the file size exactly, which rules out repeated as well as skipped bytes.
        std::int64_t sent = 0;
        for (const auto& entry : gets) {
            sent += entry.bytes;
            EXPECT_EQ(entry.status, 206);
        }
        EXPECT_EQ(sent, size - before);
        // With one connection the request can be given exactly; with several, the total alone does
        // not tell how the missing bytes are spread.
        if (threads == 1) {
            ASSERT_EQ(gets.size(), 1u);
            EXPECT_EQ(gets[0].range, RangeText(before, size - 1));
        }
    }
}

TEST_F(DownloadJobTest, AChangedEntityStartsOverFromTheFirstByte) {
    const std::int64_t size = 1024 * 1024;
    Server().WriteFile("changing.bin", size, 1);
    const std::string dest = Dest("changing.bin");
    // Leaves at least 102400 bytes and a head with the old tag behind, which the next run would
    // resume if the tag still matched.
    StopPartWay("changing.bin", dest, 1, 100 * 1024);
    ASSERT_TRUE(Settle());
    // Same size, new content and time: a new entity tag.
    const auto source = Server().WriteFile("changing.bin", size, 2);
    // nginx's tag has the time in whole seconds. With the size unchanged, a rewrite within the
    // same second would give the old tag again, so the time is moved on by 5 seconds.
    const auto later = fs::last_write_time(source) + std::chrono::seconds(5);
    fs::last_write_time(source, later);
    // Taken after the time was changed, as the tag depends on it.
    const std::string tag = ETagOf("changing.bin");
    Server().ClearAccessLog();
    auto watch = Download("/files/changing.bin", dest, Options(1, "md5", Md5Hex(ReadFileBytes(source))));
    EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
    EXPECT_TRUE(SameFile(source, dest));
    auto gets = WaitForLog("GET", 1);
    ASSERT_EQ(gets.size(), 1u);
    // The request starts at 0: the stored bytes belong to the old content and are given up before
    // anything is asked for.
    EXPECT_EQ(gets[0].range, RangeText(0, size - 1));
    EXPECT_EQ(gets[0].ifRange, tag);
}

TEST_F(DownloadJobTest, EveryErrorKindEndsTheJobWithItsMessage) {
    const auto source = Server().WriteFile("err.bin", 200 * 1024, 9);
    Server().WriteFile("empty.bin", 0);
    const std::string md5 = Md5Hex(ReadFileBytes(source));
    // Each row is a full job from the probe to the callback. Where the probe already rules the
    // download out, `gets` is 0: a server without ranges refuses resumable or multi-connection
    // options, and an error status ends the job. A kind of hash that is not known fails just when
    // a hash was given to compare with.
    const struct {
        const char* name;
        std::string path;
        int threads;
        std::optional<std::string> type;
        std::optional<std::string> sum;
        bool resumable;
        std::string error; // "" for success
        std::int32_t code; // at the completion callback: the attached downloader's, else the probe's
        // Counts the body requests alone; the HEAD of the probe is not among them.
        std::size_t gets;
    } cases[] = {
        {"wrong hash", "/files/err.bin", 1, "md5", "00", false, "[ChecksumMismatch] 校验码验证失败", -1, 1},
        {"wrong hash, sections", "/files/err.bin", 3, "md5", "00", false, "[ChecksumMismatch] 校验码验证失败",
         -1, 3},
        {"unknown kind with a hash", "/files/err.bin", 1, "sha256", md5, false,
         "[ChecksumMismatch] 校验码验证失败", -1, 1},
        {"unknown kind without hash", "/files/err.bin", 1, "sha256", std::nullopt, false, "", 0, 1},
        {"no ranges, two connections", "/noranges/err.bin", 2, "md5", md5, false,
         "[OptionNotSupported] 服务端不支持断点续传和多线程下载功能", 0, 0},
        {"no ranges, resumable", "/noranges/err.bin", 1, "md5", md5, true,
         "[OptionNotSupported] 服务端不支持断点续传和多线程下载功能", 0, 0},
        {"no ranges, plain", "/noranges/err.bin", 1, "md5", md5, false, "", 0, 1},
        {"empty file, resumable", "/files/empty.bin", 1, std::nullopt, std::nullopt, true,
         "[OptionNotSupported] 服务端不支持断点续传和多线程下载功能", 0, 0},
        {"empty file, plain", "/files/empty.bin", 1, "md5", "d41d8cd98f00b204e9800998ecf8427e", false, "", 0,
         1},
        {"probe 404", "/error404/err.bin", 1, std::nullopt, std::nullopt, false,
         "[HttpError] 无法从服务器获取到正确的资源", 404, 0},
        {"probe 500", "/error500/err.bin", 3, std::nullopt, std::nullopt, false,
         "[HttpError] 无法从服务器获取到正确的资源", 500, 0},
        {"ranges ignored by sections", "/liar/err.bin", 3, std::nullopt, std::nullopt, false,
         "[HttpError] 无法获取到目标资源", 200, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().ClearAccessLog();
        auto options = std::make_shared<DL::ComplexDownloadOptions>(c.type, c.sum, c.resumable, c.threads);
        auto watch = Download(c.path, Dest(std::to_string(n++) + ".err"), options);
        // One entry per job, true exactly when no error is expected.
        EXPECT_EQ(watch.completions, std::vector<bool>{c.error.empty()});
        EXPECT_EQ(watch.errorAtCompletion, c.error);
        EXPECT_EQ(watch.codeAtCompletion, c.code);
        // A failed job falls back to 0 even when all the bytes had arrived, as with a wrong hash.
        EXPECT_EQ(watch.detail->Progress(), c.error.empty() ? 1.0f : 0.0f);
        WaitForLog("HEAD", 1);
        if (c.gets > 0) {
            WaitForLog("GET", c.gets);
        }
        SettleLog();
        const auto gets = Server().AccessLog("GET");
        // An exact count is demanded for no request or one. For the rows with sections one request
        // is enough here, and the error and the code have already shown how they ended.
        if (c.gets <= 1) {
            EXPECT_EQ(gets.size(), c.gets);
        } else {
            EXPECT_GE(gets.size(), 1u);
        }
        // Without range support the plain download asks for the file with no Range header at all.
        if (std::string(c.name) == "no ranges, plain" && !gets.empty()) {
            EXPECT_EQ(gets[0].range, "");
        }
    }
}

TEST_F(DownloadJobTest, ATransportFailureIsANetworkError) {
    Watch watch;
    // A closed loopback port, so the probe itself fails and there is no HTTP status to report.
    watch.Attach(DL::DownloadFile("http://127.0.0.1:1/x.bin", Dest("x"), Options(1)));
    ASSERT_TRUE(RunUntil([&] { return watch.Ended(); }));
    EXPECT_EQ(ErrorKind(watch.detail->Exception()), DL::ErrorType::NetworkError);
    // Checks the kind alone, as the text after it comes from the transport.
    EXPECT_NE(watch.errorAtCompletion.find("[NetworkError] "), std::string::npos);
}

TEST_F(DownloadJobTest, AStalledBodyEndsAsCancelledAfterTheFacadeTimeOut) {
    Server().WriteFile("stall.bin", 1024 * 1024, 4);
    // Set before the job is made, as the short limit has to be in force when the job starts.
    DL::defaultRequestTimeout() = 0.5f;
    auto options = Options(1);
    // If the job honoured this value, it would run for a minute and miss the limit of ten seconds
    // below.
    options->SetRequestTimeout(60); // not what the engine reads
    const auto started = std::chrono::steady_clock::now();
    auto watch = Download("/stall/stall.bin", Dest("stall.bin"), options);
    const auto took = std::chrono::steady_clock::now() - started;
    // The job reports the time-out as a cancelled run, while a downloader driven by itself names
    // it a time-out.
    EXPECT_EQ(watch.errorAtCompletion, "[Cancelled] 下载任务被主动或被动取消");
    EXPECT_LT(took, std::chrono::seconds(10));
    // The bytes that came stay for a later run.
    EXPECT_TRUE(fs::exists(Dest("stall.bin") + ".head"));
    EXPECT_GT(fs::file_size(Dest("stall.bin")), 0u);
}

TEST_F(DownloadJobTest, AWholeBodyAnsweringARangedResumeStartsTheFileOver) {
    const std::int64_t size = 1024 * 1024;
    const auto source = Server().WriteFile("liar.bin", size, 6);
    const std::string dest = Dest("liar.bin");
    StopPartWay("liar.bin", dest, 1, 100 * 1024);
    ASSERT_TRUE(Settle());
    // Taken after Settle, when nothing writes to the file any more, so it is exactly where the
    // resume has to start.
    const auto present = static_cast<std::int64_t>(fs::file_size(dest));
    ASSERT_GT(present, 0);
    Server().ClearAccessLog();
    auto watch =
        Download("/liar/liar.bin", dest, Options(1, "crc32", ChecksumOf("crc32", ReadFileBytes(source))));
    EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
    EXPECT_TRUE(SameFile(source, dest));
    auto gets = WaitForLog("GET", 1);
    ASSERT_EQ(gets.size(), 1u);
    // The server was asked for the rest and sent everything. One connection can handle that by
    // writing from byte 0 again, within the same request; appending would have made the file too
    // long. Sections have no such way out and fail.
    EXPECT_EQ(gets[0].status, 200);
    EXPECT_EQ(gets[0].range, RangeText(present, size - 1));
}

TEST_F(DownloadJobTest, WithoutServerTagsNoIfRangeIsSentAndNothingIsResumed) {
    const std::int64_t size = 1024 * 1024;
    const auto source = Server().WriteFile("untagged.bin", size, 8);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const std::string dest = Dest("untagged" + std::to_string(threads) + ".bin");
        Server().ClearAccessLog();
        auto watch =
            Download("/noetag/untagged.bin", dest, Options(threads, "md5", Md5Hex(ReadFileBytes(source))));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        for (const auto& entry : WaitForLog("GET", static_cast<std::size_t>(threads))) {
            // With no tag from the server there is nothing to put into If-Range, yet the ranges
            // themselves still work and are answered with 206.
            EXPECT_EQ(entry.ifRange, "");
            EXPECT_EQ(entry.status, 206);
        }
    }
    // A partial file left by an earlier job is not resumed: its invented tag differs.
    const std::string dest = Dest("untagged-partial.bin");
    // Stops a job on the slow location without tags, so the head it leaves holds a tag that came
    // from no server.
    StopPartWay("untagged.bin", dest, 1, 64 * 1024, "/slownoetag/");
    ASSERT_TRUE(Settle());
    // Shows that the fresh start below is due to the tag and not to a missing head.
    ASSERT_TRUE(fs::exists(dest + ".head"));
    Server().ClearAccessLog();
    auto watch = Download("/noetag/untagged.bin", dest, Options(1));
    EXPECT_EQ(watch.completions, std::vector<bool>{true});
    auto gets = WaitForLog("GET", 1);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, RangeText(0, size - 1));
    EXPECT_TRUE(SameFile(source, dest));
}

TEST_F(DownloadJobTest, ACompleteStoredFileIsFinishedWithoutARequest) {
    const std::int64_t size = 64 * 1024;
    const auto source = Server().WriteFile("done.bin", size, 11);
    const std::string bytes = ReadFileBytes(source);
    const std::string tag = ETagOf("done.bin");
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const std::string dest = Dest("done" + std::to_string(threads) + ".bin");
        fs::create_directories(fs::path(dest).parent_path());
        // Count, size and tag all match what the probe will report, so the stored bytes are taken
        // as the current file.
        Default::MFSHeadHelper::Write(dest + ".head", Default::MFSHeadData(threads, size, tag));
        // One connection keeps its bytes in the target itself, several keep theirs in part files,
        // so "complete" looks different on disk for each.
        if (threads == 1) {
            std::ofstream(dest, std::ios::binary) << bytes;
        } else {
            WriteParts(dest, threads, bytes, tag);
        }
        Server().ClearAccessLog();
        auto watch = Download("/files/done.bin", dest, Options(threads, "md5", Md5Hex(bytes), true));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        EXPECT_FALSE(fs::exists(dest + ".head"));
        // The probe is still sent, as the job needs the server's size and tag to judge what is
        // stored. Only the body request falls away.
        WaitForLog("HEAD", 1);
        SettleLog();
        EXPECT_TRUE(Server().AccessLog("GET").empty());
    }
}

TEST_F(DownloadJobTest, PartsLeftBesideAJoinedTargetWithoutTheirHeadAreFinishedOrStartedOver) {
    // A stop after the joined file took the target's name and the head was deleted, before the
    // parts were: the parts of the same tag finish the file again without a request, those of
    // another tag are started over. Either way the right bytes are in place and nothing is left.
    const std::int64_t size = 200 * 1024 + 3;
    const auto source = Server().WriteFile("left.bin", size, 12);
    const std::string bytes = ReadFileBytes(source);
    const std::string tag = ETagOf("left.bin");
    // The target exists in both rows and has the right size, and there is no head. That leaves the
    // tag inside the parts to decide whether they may be used.
    const struct {
        const char* name;
        std::string partTag;
        // The second row has the correct length but wrong content, so a check of sizes alone would
        // accept it.
        std::string partBytes;
        bool requests;
    } cases[] = {
        {"same tag", tag, bytes, false},
        {"another tag", "\"1-2\"", std::string(static_cast<std::size_t>(size), 'x'), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = Dest("left" + std::to_string(n++) + ".bin");
        fs::create_directories(fs::path(dest).parent_path());
        std::ofstream(dest, std::ios::binary) << c.partBytes;
        WriteParts(dest, 3, c.partBytes, c.partTag);
        Server().ClearAccessLog();
        auto watch = Download("/files/left.bin", dest, Options(3, "md5", Md5Hex(bytes), true));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        // Covers the head, the three parts and the file the parts are joined into.
        for (const char* suffix : {".head", ".0", ".1", ".2", ".export"}) {
            EXPECT_FALSE(fs::exists(dest + suffix)) << suffix;
        }
        WaitForLog("HEAD", 1);
        if (c.requests) {
            EXPECT_EQ(WaitForLog("GET", 3).size(), 3u);
        } else {
            SettleLog();
            EXPECT_TRUE(Server().AccessLog("GET").empty());
        }
    }
}

TEST_F(DownloadJobTest, AJobRunsOncePerStartAndRestartRunsItAgain) {
    const auto source = Server().WriteFile("again.bin", 256 * 1024, 12);
    auto options = Options(1, "md5", Md5Hex(ReadFileBytes(source)));
    // Made directly and not through the facade, so that the test decides when it is started and
    // can call Restart.
    auto job =
        std::make_shared<ComplexDownloadDetail>(Server().Url("/files/again.bin"), Dest("again.bin"), options);
    int completions = 0;
    job->AddComplete([&] { ++completions; });
    auto first = job->Start();
    ASSERT_TRUE(first.SharedState());
    // A task without shared state is the sign that Start did nothing: the job is running already.
    // The same holds further down, once it has finished.
    EXPECT_FALSE(job->Start().SharedState());
    ASSERT_TRUE(RunUntil([&] { return completions == 1; }));
    EXPECT_EQ(job->Exception(), nullptr);
    EXPECT_FALSE(job->Start().SharedState());
    // With the target gone, the run after Restart has to create the file again to pass.
    fs::remove(Dest("again.bin"));
    // The stop of a finished job replaces its error, without a second report.
    job->Stop();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ErrorText(job->Exception()), "[Cancelled] 下载被主动取消");
    EXPECT_EQ(job->Progress(), 0.0f);
    // Clears the record of the stop and allows a new run, which Start alone refuses on a finished
    // job.
    job->Restart();
    ASSERT_TRUE(RunUntil([&] { return completions == 2; }));
    EXPECT_EQ(job->Exception(), nullptr);
    EXPECT_TRUE(SameFile(source, Dest("again.bin")));
    // Lets any late work end first, so the count below also covers reports that come afterwards.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(completions, 2);
}

TEST_F(DownloadJobTest, RestartInMidTransferLeavesOneRunThatFinishes) {
    const auto source = Server().WriteFile("restart.bin", 1024 * 1024, 13);
    auto options = Options(3, "md5", Md5Hex(ReadFileBytes(source)));
    auto job = std::make_shared<ComplexDownloadDetail>(Server().Url("/slow/restart.bin"), Dest("restart.bin"),
                                                       options);
    std::vector<bool> completions;
    job->SetCallbacks(nullptr, [&](bool ok) { completions.push_back(ok); });
    (void)job->Start();
    ASSERT_TRUE(RunUntil([&] { return PresentBytes(Dest("restart.bin"), 3) > 64 * 1024; }));
    // Stops the current run and reports it as failed before the call returns; the new run's result
    // follows when the task completes.
    auto task = job->RestartAsync();
    EXPECT_EQ(completions, std::vector<bool>{false});
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }, 30));
    // One entry for the stopped run and one for the new one. A third would mean that the old run
    // reported again while it wound down.
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
    EXPECT_EQ(job->Exception(), nullptr);
    EXPECT_TRUE(SameFile(source, Dest("restart.bin")));
}

TEST_F(DownloadJobTest, DisposeStopsARunningJobAndForgetsItsCallbacks) {
    Server().WriteFile("dispose.bin", 1024 * 1024, 14);
    Watch watch;
    watch.Attach(DL::DownloadFile(Server().Url("/slow/dispose.bin"), Dest("dispose.bin"), Options(1)));
    ASSERT_TRUE(RunUntil([&] { return PresentBytes(Dest("dispose.bin"), 1) > 0; }));
    // Reports the failed end first and then lets go of the callbacks, so the caller still learns
    // of it.
    watch.detail->Dispose();
    EXPECT_EQ(watch.completions, std::vector<bool>{false});
    // Taken right after Dispose; the same number after Settle shows that the connections still
    // winding down no longer reach the callbacks.
    const auto calls = watch.progress.size();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(watch.completions.size(), 1u);
    EXPECT_EQ(watch.progress.size(), calls);
    // State can still be read after Dispose, and the run goes on to put its own wording into the
    // error.
    EXPECT_TRUE(watch.detail->IsDone());
    EXPECT_EQ(ErrorText(watch.detail->Exception()), "[Cancelled] 下载任务被主动或被动取消");
}

TEST_F(DownloadJobTest, AGlobalCancelEndsRunningJobs) {
    Server().WriteFile("global.bin", 1024 * 1024, 15);
    Watch watch;
    watch.Attach(DL::DownloadFile(Server().Url("/slow/global.bin"), Dest("global.bin"), Options(2)));
    ASSERT_TRUE(RunUntil([&] { return PresentBytes(Dest("global.bin"), 2) > 0; }));
    // Acts on the tokens of all running downloads at once and knows nothing of the jobs above
    // them.
    Default::DownloadTokens::CancelAll();
    // Unlike Stop on the job, the end is not reported inside the call but once the run has noticed
    // its cancelled tokens.
    ASSERT_TRUE(RunUntil([&] { return watch.Ended(); }));
    EXPECT_EQ(watch.errorAtCompletion, "[Cancelled] 下载任务被主动或被动取消");
    // The connections wind down before the engine goes, so no routine is left waiting on a frame
    // timer that will never fire.
    EXPECT_TRUE(Settle());
}

TEST_F(DownloadJobTest, AServerTagTooLongForThePartHeadersIsTreatedAsNoTag) {
    const auto source = Server().WriteFile("longtag.bin", 300 * 1024, 21);
    const std::string dest = Dest("longtag.bin");
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        Server().ClearAccessLog();
        auto watch =
            Download("/longtag/longtag.bin", dest, Options(threads, "md5", Md5Hex(ReadFileBytes(source))));
        EXPECT_EQ(watch.completions, std::vector<bool>{true}) << watch.errorAtCompletion;
        EXPECT_TRUE(SameFile(source, dest));
        const auto gets = WaitForLog("GET", static_cast<std::size_t>(threads));
        EXPECT_EQ(gets.size(), static_cast<std::size_t>(threads));
        for (const auto& entry : gets) {
            // The part header has limited room for a tag, so with several connections the long tag
            // is dropped and the sections are asked for without If-Range. With one connection the
            // head file has room for it.
            if (threads > 1) {
                EXPECT_EQ(entry.ifRange, ""); // a tag the parts cannot hold is never offered
            } else {
                EXPECT_EQ(entry.ifRange.size(), 302u); // one connection keeps the tag in its head
            }
        }
        // Both rounds share the target name, so the second one has to begin without a finished
        // file there.
        fs::remove(dest);
    }
}

TEST_F(DownloadJobTest, ARefusedSchemeEndsThroughTheCallbacksOnALaterFrame) {
    for (const char* url : {"ftp://127.0.0.1:1/x.bin", "file:///etc/hostname"}) {
        SCOPED_TRACE(url);
        Watch watch;
        // A scheme that is not supported neither throws here nor gives null: the caller gets a
        // normal job that fails a little later.
        auto detail = DL::DownloadFile(url, Dest("refused.bin"), Options(1));
        ASSERT_NE(detail, nullptr);
        // Not done yet when the call returns, which leaves time to attach the callbacks.
        EXPECT_FALSE(detail->IsDone());
        watch.Attach(detail); // callbacks set after the call still hear the end
        ASSERT_TRUE(RunUntil([&] { return watch.Ended(); }));
        EXPECT_EQ(watch.completions, std::vector<bool>{false});
        EXPECT_THROW(std::rethrow_exception(detail->Exception()), Runtime::NotSupportedException);
        // The job ends before it touches the disk.
        EXPECT_FALSE(fs::exists(Dest("refused.bin")));
    }
}

TEST_F(DownloadJobTest, AJobMadeOnTheMainThreadIsDrivenOnlyFromIt) {
    Server().WriteFile("owner.bin", 1024 * 1024, 22);
    Watch watch;
    watch.Attach(DL::DownloadFile(Server().Url("/slow/owner.bin"), Dest("owner.bin"), Options(1)));
    // An exception leaving a thread's function would end the process, so both are caught there and
    // handed over for checking.
    std::exception_ptr stopError;
    std::exception_ptr callbacksError;
    // Starts as true, so that the false expected below can only come from the other thread's read.
    bool doneSeen = true;
    std::thread other([&] {
        doneSeen = watch.detail->IsDone(); // readable from any thread
        (void)watch.detail->Progress();
        try {
            watch.detail->Stop();
        } catch (...) {
            stopError = std::current_exception();
        }
        try {
            watch.detail->SetCallbacks(nullptr, nullptr);
        } catch (...) {
            callbacksError = std::current_exception();
        }
    });
    // After the join the captured variables can be read without a lock.
    other.join();
    EXPECT_FALSE(doneSeen);
    EXPECT_THROW(std::rethrow_exception(stopError), Runtime::InvalidOperationException);
    EXPECT_THROW(std::rethrow_exception(callbacksError), Runtime::InvalidOperationException);
    // The refused Stop changed nothing: the job is still running and has reported nothing, and the
    // same call from the main thread then ends it at once.
    EXPECT_TRUE(watch.completions.empty());
    watch.detail->Stop();
    EXPECT_EQ(watch.completions, std::vector<bool>{false});
}

// A stop while the probe is out ends the job as cancelled whatever the probe brings afterwards:
// an answer starts nothing, and a transport failure is not reported in its place.
TEST_F(DownloadJobTest, AStopWhileTheProbeIsOutEndsAsCancelledWhateverTheProbeBrings) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the probe is answered" : "the probe fails");
        // These three are declared before the server and so outlive it, as its handler uses them
        // from the server's own thread.
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        // Held by pointer, because the failing case needs to end the server in the middle of the
        // test.
        auto server = std::make_unique<Orbina::Testing::EchoServer>();
        if (answered) {
            server->SetHandler([&](const Orbina::Testing::EchoRequest&) {
                std::unique_lock lock(mutex);
                // Holds the answer back until the job has been stopped. The limit of 10 seconds
                // keeps a failed test from blocking the server for good.
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
                return Orbina::Testing::EchoResponse{200, "text/plain", ""};
            });
        }
        // Without a handler the server holds /delay/ until it stops, then closes unanswered.
        Watch watch;
        watch.Attach(DL::DownloadFile(server->Url("/delay/20000/held.bin"), Dest("held.bin"), Options(1)));
        // Makes sure the probe has reached the server, so that the stop comes while its answer is
        // outstanding.
        ASSERT_EQ(server->WaitForRequests(1).size(), 1u);
        watch.detail->Stop();
        EXPECT_EQ(watch.completions, std::vector<bool>{false});
        EXPECT_EQ(watch.errorAtCompletion, "[Cancelled] 下载被主动取消");
        if (answered) {
            {
                // The flag is set under the same mutex the handler waits with, so the wake-up
                // cannot slip in between its check and its wait.
                std::lock_guard lock(mutex);
                release = true;
            }
            changed.notify_all();
        } else {
            // Ending the server closes the connection without an answer, which the probe sees as a
            // transport failure.
            server.reset();
        }
        ASSERT_TRUE(Settle());
        // A transport failure would be a NetworkError; this text shows that the stop has priority
        // in both cases.
        EXPECT_EQ(ErrorText(watch.detail->Exception()), "[Cancelled] 下载任务被主动或被动取消");
        EXPECT_EQ(watch.completions, std::vector<bool>{false});
        // The server still exists only in the answered case. One request in all means that the
        // late answer did not start the download.
        if (server) {
            EXPECT_EQ(server->Requests().size(), 1u); // no GET after the stop
        }
    }
}

} // namespace
} // namespace Orbina::DownLoad::Testing
