// The download queue and the plain fetches, against a real nginx (and the echo server for answers
// nginx does not give) on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "DownloadTestSupport.h"
#include "download/Default/DownloadQueue.h"
#include "download/Default/HttpDownloader.h"
#include "support/EchoServer.h"

namespace Orbina::DownLoad::Testing {
namespace {

namespace fs = std::filesystem;
using Default::DownloadQueue;
using Default::HttpDownloader;
using Orbina::Testing::ReadFileBytes;

// An omitted name stays nullopt; the ordering test also passes an empty string and still finds the
// file under the last segment of its URL. Options are left as constructed, so a test that needs
// them sets them on the returned item before queueing it.
std::shared_ptr<DL::QueueItem> Item(const std::string& url, std::optional<std::string> name = std::nullopt) {
    auto item = std::make_shared<DL::QueueItem>(url);
    item->FileName = std::move(name);
    return item;
}

// One queue followed through its callbacks.
struct QueueWatch {
    std::shared_ptr<DL::IDownloadQueue> queue;
    // Values in the order they were reported. Reports made before Attach set the callbacks are
    // absent, so tests check only the order of the values, not how many there are.
    std::vector<float> progress;
    // One element per outcome, so comparing with a one-element vector checks both the result and
    // that it was reported exactly once.
    std::vector<bool> completions;
    // Copied at the moment of completion, because the queue's exception can change afterwards: the
    // stop test sees one text here and another from the queue later.
    std::string errorAtCompletion;

    void Attach(std::shared_ptr<DL::IDownloadQueue> q) {
        // Stored before the callbacks are set, since the completion callback reads the exception
        // through this member.
        queue = std::move(q);
        ASSERT_NE(queue, nullptr);
        queue->SetCallbacks([this](float p) { progress.push_back(p); },
                            [this](bool ok) {
                                completions.push_back(ok);
                                errorAtCompletion = ErrorText(queue->Exception());
                            });
        // The queue starts before its callbacks can be set: when its first size probe comes back
        // before the run first waits (a loaded machine), an entry it refuses ends it right then,
        // and only its state tells the outcome.
        if (queue->IsDone() && completions.empty()) {
            // With no callback to report success, it is derived from the absence of an exception.
            // The check on completions keeps an end that the callback already reported from being
            // recorded twice.
            completions.push_back(queue->Exception() == nullptr);
            errorAtCompletion = ErrorText(queue->Exception());
        }
    }
    // True by either route, callback or the direct check in Attach, so waiting on it cannot miss a
    // queue that ended early.
    bool Ended() const { return !completions.empty(); }
};

class DownloadQueueTest : public DownloadTest {
protected:
    std::string OutDir() { return (Engine().Root() / "queue").string(); }
    // Returns as soon as the callbacks are attached, so the queue may still be running; tests that
    // act on it midway use this form. The options apply to the queue as a whole and are separate
    // from those on an item.
    QueueWatch Queue(std::vector<std::shared_ptr<DL::QueueItem>> items,
                     std::shared_ptr<DL::ComplexDownloadOptions> options = nullptr) {
        QueueWatch watch;
        auto array = std::make_shared<std::vector<std::shared_ptr<DL::QueueItem>>>(std::move(items));
        watch.Attach(DL::QueueFiles(array, OutDir(), std::move(options)));
        return watch;
    }
    QueueWatch QueueToEnd(std::vector<std::shared_ptr<DL::QueueItem>> items) {
        auto watch = Queue(std::move(items));
        // A timeout is recorded without leaving the function, so the watch still reaches the test,
        // whose own check of completions then fails.
        EXPECT_TRUE(RunUntil([&] { return watch.Ended(); }, 30));
        return watch;
    }
    // Keeps log order and repeats, so comparing the result with a list proves the sequence of
    // requests and that no others of that method were logged.
    std::vector<std::string> Uris(const std::string& method) {
        std::vector<std::string> uris;
        for (const auto& entry : Server().AccessLog(method)) {
            uris.push_back(entry.uri);
        }
        return uris;
    }
};

TEST(DownloadQueueProgress, WeighsEntriesBySizeOrEqually) {
    const std::vector<std::int64_t> sizes{100, 300, 600};
    struct Case {
        // Null selects equal weights; otherwise it holds one size per entry.
        const std::vector<std::int64_t>* bytes;
        int count;
        int index;
        float p;
        float expected;
    } cases[] = {
        {&sizes, 3, 1, 0.5f, 0.25f}, {&sizes, 3, 2, 0.1f, 0.46f},   {&sizes, 3, 0, 0.0f, 0.0f},
        {&sizes, 3, 2, 1.0f, 1.0f},  {nullptr, 4, 2, 0.5f, 0.625f}, {nullptr, 4, 3, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // With sizes, finished bytes plus the current share are divided by the total: index 1 at
        // 0.5 gives (100 + 150) / 1000 = 0.25, and index 2 at 0.1 gives (400 + 60) / 1000 = 0.46.
        // Without sizes each entry counts as one: index 2 of 4 at 0.5 gives 2.5 / 4 = 0.625.
        EXPECT_FLOAT_EQ(DownloadQueue::WeightedProgress(c.bytes, c.count, c.index, c.p), c.expected)
            << c.index << " at " << c.p;
    }
    // The current entry's share is floored to whole bytes.
    const std::vector<std::int64_t> odd{3, 3};
    // Half of 3 bytes is 1.5, floored to 1, and 1 of 6 bytes is the result; without the floor it
    // would be 0.25.
    EXPECT_FLOAT_EQ(DownloadQueue::WeightedProgress(&odd, 2, 0, 0.5f), 1.0f / 6.0f);
}

TEST_F(DownloadQueueTest, FetchesEveryEntryInOrderAfterProbingTheirSizes) {
    Server().WriteFile("one.bin", 100, 1);
    Server().WriteFile("two.bin", 300, 2);
    Server().WriteFile("three.bin", 600, 3);
    // The three entries cover the three ways to name a file: no name, an empty name, and an
    // explicit one that replaces the name in the URL.
    auto watch = QueueToEnd({Item(Server().Url("/files/one.bin")), Item(Server().Url("/files/two.bin"), ""),
                             Item(Server().Url("/files/three.bin"), "renamed.bin")});
    ASSERT_EQ(watch.completions, std::vector<bool>{true});
    EXPECT_EQ(watch.errorAtCompletion, "");
    EXPECT_TRUE(watch.queue->IsDone());
    // After success the index stands one past the last entry, 3 for entries 0 to 2. A failure
    // leaves it on the failed entry and a stop sets it to -1.
    EXPECT_EQ(watch.queue->CurrentIndex(), 3);
    // The last job's detail stays available even though the index no longer points at an entry.
    EXPECT_NE(watch.queue->CurrentDetail(), nullptr);
    EXPECT_EQ(watch.queue->HttpCode(), 0); // the last job has ended
    EXPECT_LE(watch.queue->Progress(), 1.0f);
    // Progress must never step back, including where one entry ends and the next begins. Starting
    // at 1 also keeps the loop valid when no value or just one was recorded.
    for (std::size_t i = 1; i < watch.progress.size(); ++i) {
        EXPECT_LE(watch.progress[i - 1], watch.progress[i]);
    }
    EXPECT_EQ(ReadFileBytes(fs::path(OutDir()) / "one.bin"), ReadFileBytes(Server().FilesDir() / "one.bin"));
    EXPECT_EQ(ReadFileBytes(fs::path(OutDir()) / "two.bin"), ReadFileBytes(Server().FilesDir() / "two.bin"));
    EXPECT_EQ(ReadFileBytes(fs::path(OutDir()) / "renamed.bin"),
              ReadFileBytes(Server().FilesDir() / "three.bin"));

    // Three probes first, then each job's own probe and its GET, entry by entry.
    auto heads = WaitForLog("HEAD", 6);
    // The wait above is for six entries, but only three are required here, enough to make the
    // indexing below valid.
    ASSERT_GE(heads.size(), 3u);
    EXPECT_EQ(heads[0].uri, "/files/one.bin");
    EXPECT_EQ(heads[1].uri, "/files/two.bin");
    EXPECT_EQ(heads[2].uri, "/files/three.bin");
    EXPECT_EQ(Uris("GET"),
              (std::vector<std::string>{"/files/one.bin", "/files/two.bin", "/files/three.bin"}));
}

TEST_F(DownloadQueueTest, AnEntryWithOptionsKeepsThemAndAFailedEntryEndsTheQueue) {
    Server().WriteFile("a.bin", 1000, 1);
    Server().WriteFile("b.bin", 1000, 2);
    Server().WriteFile("c.bin", 1000, 3);
    auto wrong = Item(Server().Url("/files/b.bin"));
    // These options belong to this entry alone, as the queue itself is given none. The checksum is
    // one that the content of b.bin is expected not to match.
    wrong->Options =
        std::make_shared<DL::ComplexDownloadOptions>("md5", "00000000000000000000000000000000", false, 1);
    auto watch = QueueToEnd({Item(Server().Url("/files/a.bin")), wrong, Item(Server().Url("/files/c.bin"))});
    ASSERT_EQ(watch.completions, std::vector<bool>{false});
    EXPECT_EQ(ErrorKind(watch.queue->Exception()), DL::ErrorType::ChecksumMismatch);
    // The index stays on the entry that failed, which tells a caller how far the queue got.
    EXPECT_EQ(watch.queue->CurrentIndex(), 1);
    // b.bin is requested because its checksum can only be compared once the body is there; c.bin
    // is never requested, as the failure ends the queue before its turn.
    EXPECT_EQ(Uris("GET"), (std::vector<std::string>{"/files/a.bin", "/files/b.bin"}));
}

// An unanswered size is not an error in itself: a.bin still gets its job, and the queue fails only
// when the job for b.bin meets the same 404.
TEST_F(DownloadQueueTest, AnEntryOfUnknownSizeStopsTheProbesAndItsFailureEndsTheQueue) {
    Server().WriteFile("a.bin", 1000, 1);
    Server().WriteFile("c.bin", 1000, 3);
    auto watch = QueueToEnd({Item(Server().Url("/files/a.bin")), Item(Server().Url("/error404/b.bin")),
                             Item(Server().Url("/files/c.bin"))});
    ASSERT_EQ(watch.completions, std::vector<bool>{false});
    EXPECT_EQ(ErrorKind(watch.queue->Exception()), DL::ErrorType::HttpError);
    // After a failure the status of the failed job remains readable, unlike after success, where
    // the code reads 0.
    EXPECT_EQ(watch.queue->HttpCode(), 404);
    // Probes: a, b (unknown: the rest are not probed); then a's job and b's job.
    EXPECT_EQ(Uris("HEAD"), (std::vector<std::string>{"/files/a.bin", "/error404/b.bin", "/files/a.bin",
                                                      "/error404/b.bin"}));
    EXPECT_FALSE(fs::exists(fs::path(OutDir()) / "c.bin"));
}

TEST_F(DownloadQueueTest, AFileNameThatLeavesTheFolderEndsTheQueueWithNothingWritten) {
    Server().WriteFile("a.bin", 100, 1);
    // The names climb out of the folder, reach into a subfolder, stand for a directory itself, or
    // use a backslash as separator. The URL is good each time, so only the name can cause the
    // failure.
    for (const char* name : {"../escaped.bin", "sub/a.bin", "..", ".", "a\\b.bin"}) {
        SCOPED_TRACE(name);
        auto watch = QueueToEnd({Item(Server().Url("/files/a.bin"), name)});
        ASSERT_EQ(watch.completions, std::vector<bool>{false});
        EXPECT_EQ(ErrorKind(watch.queue->Exception()), DL::ErrorType::InternalError);
    }
    // A URL ending in "/" names no file.
    auto watch = QueueToEnd({Item(Server().Url("/files/"))});
    EXPECT_EQ(ErrorKind(watch.queue->Exception()), DL::ErrorType::InternalError);
    // Checked after all six queues, so it shows that a bad name is refused before any body is
    // requested, not merely before it is written.
    EXPECT_TRUE(Uris("GET").empty());
    // The output folder is "queue" under the engine root, so "../escaped.bin" would have landed
    // here.
    EXPECT_FALSE(fs::exists(Engine().Root() / "escaped.bin"));
}

TEST_F(DownloadQueueTest, AQueueWithoutEntriesSucceedsAtOnce) {
    // No wait is needed, so this uses Queue and not QueueToEnd.
    auto watch = Queue({});
    // No entry was ever started, so the index is -1 and not 0, nor one past the end as after a
    // normal success.
    EXPECT_EQ(watch.queue->CurrentIndex(), -1);
    // The run began before the callbacks were set: the queue is already done.
    EXPECT_TRUE(watch.queue->IsDone());
    EXPECT_EQ(watch.queue->Exception(), nullptr);
}

TEST_F(DownloadQueueTest, StopWhileAnEntryDownloadsEndsItAndTheQueueAsCancelled) {
    Server().WriteFile("a.bin", 100, 1);
    Server().WriteFile("big.bin", 8 * 1024 * 1024, 2);
    Server().WriteFile("c.bin", 100, 3);
    auto watch = Queue({Item(Server().Url("/files/a.bin")), Item(Server().Url("/slow/big.bin")),
                        Item(Server().Url("/files/c.bin"))});
    // The index is tested first so that the detail read next is that of the slow entry. Progress
    // above 0 means the stop falls inside a running transfer, not before it.
    ASSERT_TRUE(RunUntil(
        [&] { return watch.queue->CurrentIndex() == 1 && watch.queue->CurrentDetail()->Progress() > 0; }));
    // Taken before the stop, so that the job can still be examined once the queue has left it.
    auto job = watch.queue->CurrentDetail();
    watch.queue->Stop();
    // There is no wait between the stop and this check: the completion callback has to have run by
    // the time Stop returns.
    ASSERT_EQ(watch.completions, std::vector<bool>{false});
    EXPECT_EQ(watch.errorAtCompletion, "[Cancelled] 下载被主动取消");
    EXPECT_EQ(watch.queue->CurrentIndex(), -1);
    EXPECT_TRUE(job->IsDone());
    // The queue's exception later takes on a second text, while the one captured at completion
    // keeps the first. The wait is needed because this change comes after Stop has returned.
    EXPECT_TRUE(RunUntil([&] { return ErrorText(watch.queue->Exception()) == "[Cancelled] 下载被取消"; }, 5));
    ASSERT_TRUE(Settle());
    WaitForLog("GET", 2); // the stopped request is logged once nginx notices it
    // Counted again after settling, so that a second completion from the run winding down would
    // show up here.
    EXPECT_EQ(watch.completions.size(), 1u);
    EXPECT_EQ(Uris("GET"), (std::vector<std::string>{"/files/a.bin", "/slow/big.bin"}));
}

TEST_F(DownloadQueueTest, AThrowingProgressCallbackEndsTheQueueAsAnInternalError) {
    Server().WriteFile("big.bin", 4 * 1024 * 1024, 2);
    // Built by hand because QueueWatch installs its own progress callback, and this test needs one
    // that throws.
    auto array = std::make_shared<std::vector<std::shared_ptr<DL::QueueItem>>>();
    array->push_back(Item(Server().Url("/slow/big.bin")));
    auto queue = DL::QueueFiles(array, OutDir(), nullptr);
    ASSERT_NE(queue, nullptr);
    // Starts as true, so it can only become false if the completion callback is called with false.
    bool ok = true;
    queue->SetCallbacks([](float) { throw Runtime::InvalidOperationException("progress broke"); },
                        [&](bool success) { ok = success; });
    ASSERT_TRUE(RunUntil([&] { return queue->IsDone(); }));
    EXPECT_FALSE(ok);
    // The message of the thrown exception is kept, but its kind is reported as an internal error.
    EXPECT_EQ(ErrorText(queue->Exception()), "[InternalError] progress broke");
    EXPECT_TRUE(Engine().HasLog("progress broke"));
    // The entry's job was stopped with the queue: its run lets go of it within a few polls.
    std::weak_ptr<DL::IDownloadDetail> job = queue->CurrentDetail();
    EXPECT_TRUE(job.lock()->IsDone());
    // Drops the test's reference to the queue; the job can then expire only once the run has let
    // go of it too.
    queue.reset();
    EXPECT_TRUE(RunUntil([&] { return job.expired(); }, 5));
}

// ---- plain fetches

TEST_F(DownloadQueueTest, PlainGetsGiveTheBodyOrNull) {
    Server().WriteFile("x.bin", 200000, 4);
    const std::string expected = ReadFileBytes(Server().FilesDir() / "x.bin");
    // Atomic so that the handler may add to it from a thread other than the test's.
    std::atomic<std::int64_t> traffic{0};
    // Kept in a variable because the same handler has to be passed to Remove. It refers to a local
    // counter, so it must be removed before the test ends.
    auto handler = Runtime::Event<std::int32_t>::Handler([&](std::int32_t n) { traffic += n; });
    DL::Statistics()->OnDataTraffic().Add(handler);

    auto bytes = HttpDownloader::Get(Server().Url("/files/x.bin"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
    // The traffic reported is exactly the body length; header bytes are not counted.
    EXPECT_EQ(traffic.load(), 200000);

    auto task = HttpDownloader::GetAsync(Server().Url("/files/x.bin"));
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.Result().has_value());
    EXPECT_EQ(std::string(task.Result()->begin(), task.Result()->end()), expected);
    // The counter is not reset between the two fetches, so the asynchronous one adds the same
    // 200000.
    EXPECT_EQ(traffic.load(), 400000);
    DL::Statistics()->OnDataTraffic().Remove(handler);

    Orbina::Testing::EchoServer echo;
    // A 404, a refused connection, a body without a length (blocking form) and a body that ends
    // before its declared length all give null.
    for (const std::string& url : {Server().Url("/error404/x.bin"), std::string("http://127.0.0.1:9/x"),
                                   echo.Url("/nolength"), echo.Url("/short")}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(HttpDownloader::Get(url).has_value());
    }
    for (const std::string& url :
         {Server().Url("/error404/x.bin"), std::string("http://127.0.0.1:9/x"), echo.Url("/short")}) {
        SCOPED_TRACE(url);
        auto failed = HttpDownloader::GetAsync(url);
        ASSERT_TRUE(RunUntil([&] { return failed.IsCompleted(); }));
        EXPECT_FALSE(failed.Result().has_value());
    }
    // Here the two forms differ: the asynchronous fetch accepts a body without a declared length
    // and returns it whole, where the blocking one gives null.
    auto noLength = HttpDownloader::GetAsync(echo.Url("/nolength"));
    ASSERT_TRUE(RunUntil([&] { return noLength.IsCompleted(); }));
    ASSERT_TRUE(noLength.Result().has_value());
    EXPECT_EQ(std::string(noLength.Result()->begin(), noLength.Result()->end()), "no length here");

    // A token cancelled beforehand: nothing is sent.
    Runtime::CancellationTokenSource source;
    source.Cancel();
    // The echo server has already served earlier fetches, so the check compares against this count
    // instead of zero.
    const auto before = echo.Requests().size();
    auto cancelled = HttpDownloader::GetAsync(echo.Url("/x"), source.Token());
    ASSERT_TRUE(RunUntil([&] { return cancelled.IsCompleted(); }));
    EXPECT_FALSE(cancelled.Result().has_value());
    EXPECT_EQ(echo.Requests().size(), before);
}

// The blocking probe gives -1 whenever it has no size. The asynchronous one gives 0 when an answer
// arrives without a usable size, and faults when there is no answer at all.
TEST_F(DownloadQueueTest, SizeProbesFollowTheirTwoRules) {
    Server().WriteFile("x.bin", 1234, 4);
    Orbina::Testing::EchoServer echo;
    struct Case {
        std::string url;
        std::int64_t blocking;
        // A caller of this form cannot tell an error status from a missing length, as both give 0.
        std::int64_t async;
    } cases[] = {
        {Server().Url("/files/x.bin"), 1234, 1234},
        {Server().Url("/error404/x.bin"), -1, 0},
        {Server().Url("/error500/x.bin"), -1, 0},
        {echo.Url("/nolength"), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HttpDownloader::HeadSize(c.url), c.blocking);
        auto task = HttpDownloader::HeadSizeAsync(c.url);
        ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        EXPECT_EQ(task.Result(), c.async);
    }
    // The blocking form folds a refused connection into the same -1 as an error status.
    EXPECT_EQ(HttpDownloader::HeadSize("http://127.0.0.1:9/x"), -1);
    auto refused = HttpDownloader::HeadSizeAsync("http://127.0.0.1:9/x");
    ASSERT_TRUE(RunUntil([&] { return refused.IsCompleted(); }));
    // The task completes but carries a fault, so a caller has to check for that before reading its
    // result.
    EXPECT_TRUE(refused.IsFaulted());
}

} // namespace
} // namespace Orbina::DownLoad::Testing
