/*
 * Checks the static download facade, its options, the error text and the readers of downloaded
 * content, with no server involved. Facade tests register a bootstrapper under the name "DL", or
 * leave it out, and then look at whether a call gives null or a live object. The content readers
 * are fed through FakeResult, a finished result whose raw value the test picks.
 * RecordingQueueManager takes the place of the queue manager and keeps what the facade hands it.
 * Each facade test runs in a process of its own, since the start-up state is shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <thread>
#include <vector>

#include "download/Bootstrapper.h"
#include "download/DL.h"
#include "download/Default/ChecksumVerifyRegistry.h"
#include "download/Default/DownloadActivity.h"
#include "download/DownloadDetailExtensions.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture2D.h"
#include "support/EngineHarness.h"
#include "support/FreshProcess.h"

namespace Orbina::DownLoad {
namespace {

using Orbina::Testing::EngineTest;

// Fails in the middle of the start-up, to show that the facade catches and logs the error, gives
// the caller an empty result and stays ready for another attempt.
class ThrowingBootstrapper : public App::Util::IBootstrapper {
public:
    void Execute() override { throw Runtime::InvalidOperationException("start-up broke"); }
};

class FacadeTest : public EngineTest {
protected:
    // The facade looks for its start-up once per process and remembers what it found.
    void SetUp() override { ORBINA_IN_FRESH_PROCESS(); }
    // Nothing of the module may outlive the engine: the downloads a test started wind down first.
    void TearDown() override {
        // Downloads wind down over engine frames, so Step has to run in the loop. The limit of 20
        // seconds turns a download that hangs into a failed count below instead of an endless
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Default::DownloadActivity::Count() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Step();
        }
        EXPECT_EQ(Default::DownloadActivity::Count(), 0);
    }
};

TEST_F(FacadeTest, FirstTouchTriesTheStartAndALaterCallStartsTheModule) {
    // Writing the time-out is the first touch: one failed attempt, logged.
    DL::defaultRequestTimeout() = 10.0f;
    EXPECT_TRUE(HasLog("无法找到名为DL的bootstrapper!"));
    // Without a start-up the facade does not throw; it answers null, and callers have to check for
    // that.
    EXPECT_EQ(DL::DownloadFile("http://127.0.0.1:9/x", "x", std::make_shared<DL::ComplexDownloadOptions>()),
              nullptr);
    EXPECT_EQ(DL::Statistics(), nullptr);

    // Registering late is enough: the failed first attempt does not lock the facade, and the next
    // call starts the module.
    App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    // Clears the message of the failed attempt, so the two log checks below see what the
    // successful start wrote.
    Harness().ClearLog();
    auto options = std::make_shared<DL::ComplexDownloadOptions>();
    // Whether anything answers at this address does not matter; the test looks at the object
    // returned, not at a transfer.
    auto detail = DL::DownloadFile("http://127.0.0.1:9/x", (Harness().Root() / "x").string(), options);
    ASSERT_NE(detail, nullptr);
    EXPECT_NE(DL::Statistics(), nullptr);
    EXPECT_NE(Default::ChecksumVerifyRegistry::GetVerifier("md5"), nullptr);
    EXPECT_NE(Default::ChecksumVerifyRegistry::GetVerifier("crc32"), nullptr);
    EXPECT_FALSE(HasLog("_queueDownloader"));
    EXPECT_FALSE(HasLog("_complexDownloader"));
    // The value written before the module was started survives the start.
    EXPECT_EQ(DL::defaultRequestTimeout(), 10.0f);
    // Ends the job just created, so that TearDown finds no activity left.
    detail->Dispose();
}

TEST_F(FacadeTest, AThrowingStartUpIsLoggedAndTriedAgain) {
    App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<ThrowingBootstrapper>());
    // Each kind of call has its own empty answer when the start-up fails: null for a detail, 0 for
    // a size and no value for bytes.
    EXPECT_EQ(DL::GetUrlDetail("http://127.0.0.1:9/x"), nullptr);
    EXPECT_TRUE(HasLog("start-up broke"));
    EXPECT_EQ(DL::GetSize("http://127.0.0.1:9/x"), 0);
    EXPECT_FALSE(DL::GetBytes("http://127.0.0.1:9/x").has_value());
    // A second registration under the same name takes over from the throwing one.
    App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    // Started now; the in-memory operations reach no simple manager and fail on it.
    EXPECT_THROW(DL::GetBytes("http://127.0.0.1:9/x"), Runtime::NullReferenceException);
}

TEST_F(FacadeTest, OptionsFollowTheirRules) {
    DL::defaultRequestTimeout() = 12.0f;
    // A count above one implies resumability, since sections are fetched by range.
    DL::ComplexDownloadOptions byCount(4);
    EXPECT_TRUE(byCount.Resumable());
    EXPECT_EQ(byCount.ThreadCount(), 4);
    EXPECT_EQ(byCount.RequestTimeout(), 12.0f);

    DL::ComplexDownloadOptions plain;
    EXPECT_FALSE(plain.Resumable());
    EXPECT_EQ(plain.ThreadCount(), 1);
    EXPECT_FALSE(plain.ChecksumType().has_value());
    // One connection is not multi-threaded, so this leaves resumability off; 3 below turns it on.
    plain.EnableMultiThread(1);
    EXPECT_FALSE(plain.Resumable());
    plain.EnableMultiThread(3);
    EXPECT_TRUE(plain.Resumable());
    EXPECT_EQ(plain.ThreadCount(), 3);

    // The flag turns on resumability and leaves the count at one, whereas the number 4 above set
    // the count.
    DL::ComplexDownloadOptions resumable(true);
    EXPECT_TRUE(resumable.Resumable());
    EXPECT_EQ(resumable.ThreadCount(), 1);

    // Made before the default changes: keeps the old value.
    DL::defaultRequestTimeout() = 5.0f;
    // The time-out is copied from the default when the options are made, not looked up when it is
    // read.
    EXPECT_EQ(byCount.RequestTimeout(), 12.0f);
    DL::ComplexDownloadOptions full("md5", "ABC", false, 2);
    EXPECT_EQ(*full.ChecksumType(), "md5");
    EXPECT_EQ(*full.Checksum(), "ABC");
    EXPECT_EQ(full.RequestTimeout(), 5.0f);
}

TEST(DownloadErrorExceptionTest, MessageIsKindInBracketsThenText) {
    // The last row pins the form for an empty text: the space after the bracket stays.
    const struct {
        DL::ErrorType type;
        const char* message;
        const char* text;
    } cases[] = {
        {DL::ErrorType::ChecksumMismatch, "校验码验证失败", "[ChecksumMismatch] 校验码验证失败"},
        {DL::ErrorType::OptionNotSupported, "服务端不支持断点续传和多线程下载功能",
         "[OptionNotSupported] 服务端不支持断点续传和多线程下载功能"},
        {DL::ErrorType::Timeout, "请求超时", "[Timeout] 请求超时"},
        {DL::ErrorType::DataEmpty, "", "[DataEmpty] "},
    };
    for (const auto& c : cases) {
        DL::DownloadErrorException e(c.type, c.message);
        EXPECT_EQ(e.Message(), c.text);
        EXPECT_EQ(e.ErrorType(), c.type);
    }
}

// A result that is already complete, so the readers can be called without waiting. The raw value
// decides everything they do; an empty std::any stands for no content.
class FakeResult : public DL::IDownloadDetailResult {
public:
    explicit FakeResult(std::any raw) : raw_(std::move(raw)) {}
    std::any ResultRaw() const override { return raw_; }
    float Progress() const override { return 1; }
    std::exception_ptr Exception() const override { return nullptr; }
    std::int32_t HttpCode() const override { return 200; }
    void Stop() override {}
    void SetCallbacks(ProgressCallback, CompleteCallback) override {}
    void Dispose() override {}
    void AddComplete(Handler) override {}
    void RemoveComplete(const Handler&) override {}
    bool IsDone() const override { return true; }

private:
    std::any raw_;
};

TEST(DownloadDetailExtensionsTest, ReadsBytesAndTextAndRefusesOtherContent) {
    // These three bytes are the UTF-8 form of one Chinese character, so the text reader has to
    // pass the bytes on unchanged.
    auto bytes = std::make_shared<FakeResult>(std::vector<std::uint8_t>{0xE4, 0xB8, 0xAD});
    EXPECT_EQ(*DownloadDetailExtensions::ResultString(bytes), "中");
    EXPECT_EQ(DownloadDetailExtensions::ResultBytes(bytes)->size(), 3u);
    auto text = std::make_shared<FakeResult>(std::string("abc"));
    EXPECT_EQ(*DownloadDetailExtensions::ResultBytes(text), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // No content gives an empty optional, while content of a wrong type, such as the number below,
    // throws.
    auto none = std::make_shared<FakeResult>(std::any());
    EXPECT_FALSE(DownloadDetailExtensions::ResultString(none).has_value());
    EXPECT_FALSE(DownloadDetailExtensions::ResultBytes(none).has_value());
    auto other = std::make_shared<FakeResult>(42);
    // Caught by hand because the message is checked too: it names the property that had the wrong
    // type.
    try {
        DownloadDetailExtensions::ResultString(other);
        FAIL() << "expected a not-supported error";
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "ResultRaw");
    }
    EXPECT_THROW(DownloadDetailExtensions::ResultBytes(other), Runtime::NotSupportedException);
}

// Engine objects: with an engine running.
TEST_F(FacadeTest, TexturesAndAudioClipsAreReadFromTheirKindsOfContent) {
    // Unequal sides, so that swapped width and height would be noticed after decoding.
    Engine::Texture2D image(2, 3);
    const auto png = image.EncodeToPNG();
    auto decoded = DownloadDetailExtensions::ResultTexture(std::make_shared<FakeResult>(png), true);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Width(), 2);
    EXPECT_EQ(decoded->Height(), 3);
    // Bytes are an accepted type, so data that is no image gives null and not an exception.
    const std::vector<std::uint8_t> noImage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(DownloadDetailExtensions::ResultTexture(std::make_shared<FakeResult>(noImage), false), nullptr);

    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto target = std::make_shared<Engine::RenderTexture>(8, 8, 0);
    auto clip = std::make_shared<Engine::AudioClip>(1, 44100, 441);
    // Holds one row per type of content, read both as a texture and as audio. Addresses are
    // compared to show that an engine object comes back as the same object and not as a copy.
    const struct {
        const char* name;
        std::any raw;
        const void* texture; // what ResultTexture returns; null for none
        bool textureFails;
        const void* audio; // what ResultAudio returns; null for none
        bool audioFails;
    } cases[] = {
        {"nothing", std::any(), nullptr, false, nullptr, false},
        {"a texture", texture, texture.get(), false, nullptr, true},
        {"a render texture", target, target.get(), false, nullptr, true},
        {"an audio clip", clip, nullptr, true, clip.get(), false},
        {"bytes", png, nullptr, false, nullptr, true},
        {"text", std::string("abc"), nullptr, true, nullptr, true},
        {"a number", 42, nullptr, true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = std::make_shared<FakeResult>(c.raw);
        // The row with PNG bytes matches neither branch: decoding makes a new texture whose
        // address cannot be known beforehand, and that path was tested above.
        if (c.textureFails) {
            try {
                (void)DownloadDetailExtensions::ResultTexture(detail, false);
                ADD_FAILURE() << "expected a not-supported error";
            } catch (const Runtime::NotSupportedException& e) {
                EXPECT_EQ(e.Message(), "ResultRaw");
            }
        } else if (c.texture || !c.raw.has_value()) {
            EXPECT_EQ(DownloadDetailExtensions::ResultTexture(detail, false).get(), c.texture);
        }
        if (c.audioFails) {
            try {
                (void)DownloadDetailExtensions::ResultAudio(detail);
                ADD_FAILURE() << "expected a not-supported error";
            } catch (const Runtime::NotSupportedException& e) {
                EXPECT_EQ(e.Message(), "ResultRaw");
            }
        } else {
            EXPECT_EQ(DownloadDetailExtensions::ResultAudio(detail).get(), c.audio);
        }
    }
}

// Keeps the array and the directory it receives. Its null return is ignored by the test, which
// looks at the arguments.
class RecordingQueueManager : public DL::IDownloadManagerQueue {
public:
    std::shared_ptr<DL::IDownloadQueue> Queue(DL::QueueItemArray items, const std::string& dir,
                                              std::shared_ptr<DL::ComplexDownloadOptions>) override {
        received = std::move(items);
        directory = dir;
        return nullptr;
    }
    DL::QueueItemArray received;
    std::string directory;
};

TEST_F(FacadeTest, QueueFilesPassesAnArrayAsItIsAndCopiesASequence) {
    App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    auto manager = std::make_shared<RecordingQueueManager>();
    // The cast gives SetInstance a pointer of exactly the queue interface type, not of the
    // recording class.
    DL::SetInstance(std::static_pointer_cast<DL::IDownloadManagerQueue>(manager));
    auto array = std::make_shared<std::vector<std::shared_ptr<DL::QueueItem>>>();
    array->push_back(std::make_shared<DL::QueueItem>("http://a/1"));
    DL::QueueFiles(array, "dir", nullptr);
    // Compares the pointers: an array is handed on as the very same object.
    EXPECT_EQ(manager->received, array);
    EXPECT_EQ(manager->directory, "dir");

    std::vector<std::shared_ptr<DL::QueueItem>> list{std::make_shared<DL::QueueItem>("http://a/2")};
    DL::QueueFiles(std::span<const std::shared_ptr<DL::QueueItem>>(list), "d2", nullptr);
    ASSERT_NE(manager->received, nullptr);
    // A span owns nothing, so the facade has to build an array the manager can keep. That copy is
    // shallow: the items in it are the same objects, as the pointer check below shows.
    EXPECT_NE(manager->received, array);
    ASSERT_EQ(manager->received->size(), 1u);
    EXPECT_EQ((*manager->received)[0], list[0]);
    EXPECT_EQ((*manager->received)[0]->Url(), "http://a/2");
}

} // namespace
} // namespace Orbina::DownLoad
