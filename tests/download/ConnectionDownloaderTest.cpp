// The two connection downloaders driven directly, as the download job drives them (Start, then
// TryFinishDownload when no error was recorded), against a real nginx on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DownloadTestSupport.h"
#include "download/Default/ComplexDownloadDetail.h"
#include "download/Default/ComplexDownloaderMultiThread.h"
#include "download/Default/ComplexDownloaderSingleThread.h"
#include "download/Default/MFSHeadHelper.h"

namespace Orbina::DownLoad::Testing {
namespace {

namespace fs = std::filesystem;
using Default::ComplexDownloadDetail;
using Default::DownloadTokens;
using Default::IComplexDownloader;
using Orbina::Testing::ReadFileBytes;

// What a downloader reports once the job would have read it.
struct Outcome {
    std::string error; // "" without a recorded error
    // Read from the downloader after its end. The tables expect -1 where no HTTP refusal was
    // recorded, so the 0 here is merely the value before Drive fills it in.
    std::int32_t httpCode = 0;
    bool isDone = false;
    bool finished = false; // TryFinishDownload ran
};

// Builds either downloader around the shared HTTP object of ComplexDownloadDetail and runs it
// without a job above it. Tests therefore see the downloader's own records, such as "[Timeout]
// 请求超时", and not the wording a job puts in their place.
class ConnectionDownloaderTest : public DownloadTest {
protected:
    // Computes the tag nginx gives a static file: modification time and size in hex, joined by a
    // dash, inside quotes. A file of 10000 bytes gets a tag ending in -2710. Call it after the
    // last write to the file, since a new time or size makes a new tag.
    std::string ETagOf(const std::string& name) {
        struct stat info {};
        ::stat((Server().FilesDir() / name).c_str(), &info);
        char tag[64];
        std::snprintf(tag, sizeof tag, "\"%lx-%lx\"", static_cast<unsigned long>(info.st_mtime),
                      static_cast<unsigned long>(info.st_size));
        return tag;
    }
    // Ties resumability to the count: Options(3) is resumable and Options(1) is not. A test that
    // wants one resumable connection passes that flag to Single as well, or builds the options
    // itself.
    static std::shared_ptr<DL::ComplexDownloadOptions>
    Options(int threads, std::optional<std::string> type = std::nullopt,
            std::optional<std::string> sum = std::nullopt) {
        return std::make_shared<DL::ComplexDownloadOptions>(std::move(type), std::move(sum), threads > 1,
                                                            threads);
    }
    // Takes `resumable` apart from the options, so Options(1), which is not resumable by itself,
    // can still be combined with a resumable single connection.
    std::shared_ptr<IComplexDownloader> Single(const std::string& url, const std::string& dest,
                                               std::shared_ptr<DL::ComplexDownloadOptions> options,
                                               bool resumable) {
        return std::make_shared<Default::ComplexDownloaderSingleThread>(
            url, dest, std::move(options), resumable, ComplexDownloadDetail::_http());
    }
    std::shared_ptr<IComplexDownloader> Multi(const std::string& url, const std::string& dest,
                                              std::shared_ptr<DL::ComplexDownloadOptions> options) {
        return std::make_shared<Default::ComplexDownloaderMultiThread>(url, dest, std::move(options),
                                                                       ComplexDownloadDetail::_http());
    }
    // Starts the downloader; `during` (when given) runs once `ready` holds while the transfer is
    // open. Then, as the job does, finishes the file when no error was recorded.
    Outcome Drive(const std::shared_ptr<IComplexDownloader>& downloader, const std::string& eTag,
                  std::int64_t length, const std::shared_ptr<DownloadTokens>& tokens,
                  const std::function<bool()>& ready = {}, const std::function<void()>& during = {}) {
        // Returns with the transfer still open; the task completes when the connections have
        // ended, well or badly. Everything after this line depends on RunUntil to move the
        // transfer on.
        auto start = downloader->Start(eTag, length, tokens);
        if (during) {
            // The second half of the condition lets a transfer that ends early leave the wait at
            // once. `ready` must be given whenever `during` is, because calling an empty
            // std::function throws.
            EXPECT_TRUE(RunUntil([&] { return ready() || start.IsCompleted(); }));
            during();
        }
        EXPECT_TRUE(RunUntil([&] { return start.IsCompleted(); }));
        (void)start.Exception();
        Outcome outcome;
        // A run that was interrupted through `during` is not finished here, so the error read
        // below is what the transfer itself recorded, not what TryFinishDownload would add.
        if (!downloader->Exception() && !during) {
            auto finish = downloader->TryFinishDownload();
            EXPECT_TRUE(RunUntil([&] { return finish.IsCompleted(); }));
            outcome.finished = true;
        }
        // Read after the finishing step because that step can record errors too: a wrong hash or a
        // short file shows up there. `finished` tells that the step ran, not that it succeeded.
        outcome.error = ErrorText(downloader->Exception());
        outcome.httpCode = downloader->HttpCode();
        outcome.isDone = downloader->IsDone();
        return outcome;
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the downloader opens a complete file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Stores section count, full size and entity tag beside the target. With these three equal to
    // what the new run is given, the bytes already on disk count as an earlier part of the same
    // file.
    static void WriteHead(const std::string& dest, int threads, std::int64_t size, const std::string& tag) {
        Default::MFSHeadHelper::Write(dest + ".head", Default::MFSHeadData(threads, size, tag));
    }
    // Gives -1 for a file that cannot be read or is missing, which keeps it apart from an empty
    // file with size 0.
    static std::int64_t FileSize(const std::string& path) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        return ec ? -1 : static_cast<std::int64_t>(size);
    }
};

TEST_F(ConnectionDownloaderTest, SingleConnectionRecordsEachFailureAndFinishesWhatIsWhole) {
    const auto source = Server().WriteFile("one.bin", 10000, 5);
    const std::string bytes = ReadFileBytes(source);
    const std::string tag = ETagOf("one.bin");
    const std::string md5 = Md5Hex(bytes);
    // The same digest in capitals; the first row passes it to show that the comparison ignores the
    // case of the hex digits.
    std::string upper = md5;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Each row is one run with its own target. `length` may differ from the 10000 bytes really
    // served: with 12000 or -1 the transfer itself ends without error, and TryFinishDownload then
    // finds the file incomplete, which is why those rows have both an error and `finished` set.
    const struct {
        const char* name;
        std::string path;
        std::int64_t length; // passed as the probe's length
        bool resumable;
        // With 4000 here the next byte wanted is index 4000, so the request is bytes=4000-9999.
        // With 10000 nothing is missing and no request is made.
        std::int64_t present; // bytes of the file an earlier run left, with a matching head
        std::optional<std::string> type, sum;
        std::string error;
        std::int32_t code;
        bool finished;
        std::string range; // of the one GET; "none" when no GET is sent
        std::int64_t sizeAfter;
    } cases[] = {
        {"whole, upper-case expected hash", "/files/one.bin", 10000, false, 0, "MD5", upper, "", -1, true, "",
         10000},
        {"first resumable run", "/files/one.bin", 10000, true, 0, "md5", md5, "", -1, true, "bytes=0-9999",
         10000},
        {"resumed run", "/files/one.bin", 10000, true, 4000, "md5", md5, "", -1, true, "bytes=4000-9999",
         10000},
        {"unknown kind with a hash", "/files/one.bin", 10000, false, 0, "sha256", md5,
         "[ChecksumMismatch] 校验码验证失败", -1, true, "", 10000},
        {"refused, partial file kept", "/error404/one.bin", 10000, true, 4000, std::nullopt, std::nullopt,
         "[HttpError] 无法获取到目标资源", 404, false, "bytes=4000-9999", 4000},
        {"body shorter than the length", "/files/one.bin", 12000, false, 0, std::nullopt, std::nullopt,
         "[InternalError] 下载的文件不完整", -1, true, "", 10000},
        {"length not reported", "/files/one.bin", -1, false, 0, std::nullopt, std::nullopt,
         "[InternalError] 下载的文件不完整", -1, true, "", 10000},
        {"already whole", "/files/one.bin", 10000, true, 10000, "md5", md5, "", -1, true, "none", 10000},
    };
    // Numbers the targets, so that a file or head left by one row cannot be resumed by the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().ClearAccessLog();
        const std::string dest = Dest("single" + std::to_string(n++) + ".bin");
        if (c.present > 0) {
            WriteBytes(dest, bytes.substr(0, static_cast<std::size_t>(c.present)));
            WriteHead(dest, 1, c.length, tag);
        }
        // Built directly because the Options helper would make one connection non-resumable
        // whatever the row says.
        auto options = std::make_shared<DL::ComplexDownloadOptions>(c.type, c.sum, c.resumable, 1);
        auto downloader = Single(Server().Url(c.path), dest, options, c.resumable);
        const auto outcome = Drive(downloader, tag, c.length, std::make_shared<DownloadTokens>());
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.httpCode, c.code);
        EXPECT_TRUE(outcome.isDone);
        EXPECT_EQ(outcome.finished, c.finished);
        EXPECT_EQ(FileSize(dest), c.sizeAfter);
        // The size alone would not show that the body of the 404 answer had been written over the
        // kept bytes, so the content is compared as well.
        if (c.present > 0 && c.error.find("HttpError") != std::string::npos) {
            EXPECT_EQ(ReadFileBytes(dest), bytes.substr(0, static_cast<std::size_t>(c.present)));
        }
        // The head file goes once the file is finished, whatever its checksum.
        const bool finishedFile = c.error.empty() || c.error.find("ChecksumMismatch") != std::string::npos;
        // The refused and the incomplete rows must keep their head, as it is what a later run
        // needs to make use of the bytes on disk.
        EXPECT_EQ(fs::exists(dest + ".head"), !finishedFile);
        // nginx logs a request after it has ended, so the log is given time first. Otherwise an
        // empty list could mean "not logged yet" instead of "no GET sent".
        SettleLog();
        const auto gets = Server().AccessLog("GET");
        if (c.range == "none") {
            EXPECT_TRUE(gets.empty());
            continue;
        }
        // Asserted, not just expected, because the lines below index the first entry.
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].range, c.range);
        // If-Range goes out with resumable runs and carries the tag; a plain run sends neither
        // this header nor a Range.
        EXPECT_EQ(gets[0].ifRange, c.resumable ? tag : "");
    }
}

TEST_F(ConnectionDownloaderTest, SingleConnectionTransportFailureIsANetworkError) {
    // Nothing is expected to listen on loopback port 1, so the connection fails before there is
    // any HTTP answer.
    auto downloader = Single("http://127.0.0.1:1/x.bin", Dest("refused.bin"), Options(1), false);
    const auto outcome = Drive(downloader, "\"t\"", 10, std::make_shared<DownloadTokens>());
    // rfind with position 0 is a test for a prefix: the text after the colon comes from the
    // transport and may vary.
    EXPECT_EQ(outcome.error.rfind("[NetworkError] 网络不稳定: ", 0), 0u) << outcome.error;
    EXPECT_TRUE(outcome.isDone);
    EXPECT_FALSE(outcome.finished);
}

// A transfer the connection sees end under it: a stop is "下载被取消", a time-out or tokens
// disposed under it "请求超时"; the bytes that came stay with their head.
TEST_F(ConnectionDownloaderTest, StopsAndTimeOutsDuringTheTransferAreRecordedByEitherDownloader) {
    // 1572864 bytes on a slow or stalled location keep the transfer open long enough to be cut in
    // the middle.
    Server().WriteFile("long.bin", 1536 * 1024, 8);
    const std::string tag = ETagOf("long.bin");
    const struct {
        const char* name;
        int threads;
        const char* location;
        const char* how; // "stop", "dispose tokens" or "time-out"
        std::string error;
    } cases[] = {
        {"stop", 1, "/slow/", "stop", "[Cancelled] 下载被取消"},
        {"stop, sections", 3, "/slow/", "stop", "[Cancelled] 下载被取消"},
        {"tokens disposed", 1, "/slow/", "dispose tokens", "[Timeout] 请求超时"},
        {"tokens disposed, sections", 3, "/slow/", "dispose tokens", "[Timeout] 请求超时"},
        {"time-out", 1, "/stall/", "time-out", "[Timeout] 请求超时"},
        {"time-out, sections", 3, "/stall/", "time-out", "[Timeout] 请求超时"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = Dest("cut" + std::to_string(n++) + ".bin");
        const std::string how = c.how;
        // The short time-out is in force just while the tokens are made and is back at 30 seconds
        // before the options and the downloader exist. In the time-out rows the half second can
        // thus reach the transfer through the tokens alone.
        DL::defaultRequestTimeout() = how == "time-out" ? 0.5f : 30.0f;
        auto tokens = std::make_shared<DownloadTokens>();
        DL::defaultRequestTimeout() = 30.0f;
        const std::string url = Server().Url(std::string(c.location) + "long.bin");
        auto downloader =
            c.threads > 1 ? Multi(url, dest, Options(c.threads)) : Single(url, dest, Options(1), true);
        // 0.02 of 1572864 bytes is about 31 KB, so bytes have certainly arrived when the cut is
        // made and there is something to keep.
        std::function<bool()> ready = [&] {
            return downloader->Progress() > 0.02f;
        };
        // The time-out rows do nothing here: the stalled server and the tokens end the transfer.
        // The function is still passed, because its presence makes Drive skip the finishing step.
        std::function<void()> during = [&] {
            if (how == "stop") {
                tokens->Cancel(); // what the job's Stop does to the run's tokens
            } else if (how == "dispose tokens") {
                tokens->Dispose();
            }
        };
        const auto outcome = Drive(downloader, tag, 1536 * 1024, tokens, ready, during);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_TRUE(outcome.isDone);
        EXPECT_TRUE(fs::exists(dest + ".head"));
        // Stop on a transfer that has ended, then letting go of the downloader, comes before
        // Settle, so the next row starts with nothing of this one still running.
        downloader->Stop();
        downloader.reset();
        ASSERT_TRUE(Settle());
    }
}

TEST_F(ConnectionDownloaderTest, MultiConnectionResumesEachSectionAndRefusesAWholeBody) {
    const auto source = Server().WriteFile("ten.bin", 10, 2);
    const std::string bytes = ReadFileBytes(source);
    const std::string tag = ETagOf("ten.bin");
    // Ten bytes over three sections give lengths 4, 4 and 2. With {4, 1, 0} on disk, section 0
    // needs no request, section 1 starts at 4 + 1 = 5 and asks for 5-7, and section 2 asks for 8-9
    // in full.
    const struct {
        const char* name;
        std::string path;
        std::vector<std::int64_t> present; // bytes per section that an earlier run left; empty: none
        std::vector<std::string> ranges;   // sorted
        std::string error;
        std::int32_t code;
    } cases[] = {
        {"fresh", "/files/ten.bin", {}, {"bytes=0-3", "bytes=4-7", "bytes=8-9"}, "", -1},
        {"resumed 4, 1, 0", "/files/ten.bin", {4, 1, 0}, {"bytes=5-7", "bytes=8-9"}, "", -1},
        {"one byte missing", "/files/ten.bin", {4, 3, 2}, {"bytes=7-7"}, "", -1},
        {"all there", "/files/ten.bin", {4, 4, 2}, {}, "", -1},
        {"whole bodies",
         "/liar/ten.bin",
         {},
         {"bytes=0-3", "bytes=4-7", "bytes=8-9"},
         "[HttpError] 无法获取到目标资源",
         200},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().ClearAccessLog();
        const std::string dest = Dest("multi" + std::to_string(n++) + ".bin");
        // A fresh row has neither head nor parts. The others get both, with the layout computed by
        // the same helper the code under test uses, so the sections agree.
        if (!c.present.empty()) {
            WriteHead(dest, 3, 10, tag);
            const auto layout = Default::MFSHeadHelper::Layout(3, 10);
            for (std::size_t i = 0; i < layout.size(); ++i) {
                // A count of 0 still makes a part file, holding its header and no content.
                WritePart(dest + "." + std::to_string(i), layout[i].Start, layout[i].Length, tag,
                          bytes.substr(static_cast<std::size_t>(layout[i].Start),
                                       static_cast<std::size_t>(c.present[i])));
            }
        }
        // The hash covers the joined file, so it would catch sections put together in the wrong
        // order or at the wrong offset.
        auto downloader = Multi(Server().Url(c.path), dest, Options(3, "md5", Md5Hex(bytes)));
        auto tokens = std::make_shared<DownloadTokens>();
        auto start = downloader->Start(tag, 10, tokens);
        ASSERT_TRUE(RunUntil([&] { return start.IsCompleted(); }));
        if (!downloader->Exception()) {
            auto finish = downloader->TryFinishDownload();
            ASSERT_TRUE(RunUntil([&] { return finish.IsCompleted(); }));
        }
        EXPECT_EQ(ErrorText(downloader->Exception()), c.error);
        // The refused row ends with 200: the server answered well but sent the whole body where a
        // section was asked for. A section cannot use that, so it is reported as an HttpError with
        // this code.
        EXPECT_EQ(downloader->HttpCode(), c.code);
        EXPECT_TRUE(downloader->IsDone());
        if (c.error.empty()) {
            EXPECT_EQ(ReadFileBytes(dest), bytes);
            EXPECT_FALSE(fs::exists(dest + ".head"));
            EXPECT_FALSE(fs::exists(dest + ".0"));
        } else {
            EXPECT_TRUE(fs::exists(dest + ".head"));
        }
        SettleLog();
        std::vector<std::string> ranges;
        for (const auto& entry : Server().AccessLog("GET")) {
            ranges.push_back(entry.range);
            EXPECT_EQ(entry.ifRange, tag);
        }
        // The connections reach the server in no fixed order, so the requests are compared as a
        // sorted list.
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST_F(ConnectionDownloaderTest, AfterAStopNothingIsFinished) {
    Server().WriteFile("stopped.bin", 1536 * 1024, 3);
    const std::string tag = ETagOf("stopped.bin");
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const std::string dest = Dest("stopped" + std::to_string(threads) + ".bin");
        const std::string url = Server().Url("/slow/stopped.bin");
        auto downloader =
            threads > 1 ? Multi(url, dest, Options(threads)) : Single(url, dest, Options(1), true);
        auto start = downloader->Start(tag, 1536 * 1024, std::make_shared<DownloadTokens>());
        ASSERT_TRUE(RunUntil([&] { return downloader->Progress() > 0.02f || start.IsCompleted(); }));
        // Takes effect inside the call: done and progress 0 are visible before the task from Start
        // has completed.
        downloader->Stop();
        EXPECT_TRUE(downloader->IsDone());
        EXPECT_EQ(downloader->Progress(), 0.0f);
        // The connections may still record an error while they wind down, so the text is taken
        // after they have ended.
        ASSERT_TRUE(RunUntil([&] { return start.IsCompleted(); }));
        (void)start.Exception();
        const std::string before = ErrorText(downloader->Exception());
        // Finishing after a stop must not pass off the partial bytes as a complete file. It
        // completes normally as a task, adds an error if none is there yet, and leaves the head in
        // place.
        auto finish = downloader->TryFinishDownload();
        ASSERT_TRUE(RunUntil([&] { return finish.IsCompleted(); }));
        (void)finish.Exception();
        // The stop's own record stays when there is one; otherwise the file is incomplete.
        EXPECT_EQ(ErrorText(downloader->Exception()),
                  before.empty() ? "[InternalError] 下载的文件不完整" : before);
        EXPECT_TRUE(fs::exists(dest + ".head"));
        downloader.reset();
        ASSERT_TRUE(Settle());
    }
}

} // namespace
} // namespace Orbina::DownLoad::Testing
