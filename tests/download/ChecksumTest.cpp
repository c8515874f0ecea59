/*
 * Exercises the checksum code from its lowest layer to its highest: the CRC function, the
 * verifiers that wrap it and the two digests, the registry that creates verifiers by name, and the
 * pipeline that feeds one block by block. The registry is reached through static calls and keeps
 * its entries between tests, so its fixture purges and refills it before each one. Verifiers are
 * given bytes with Write and read with GetResult, and a small helper joins the two steps. The
 * pipeline tests put in a scripted verifier that can throw or block, and count release callbacks
 * to see what happened to each block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "download/Default/CRC32.h"
#include "download/Default/ChecksumPipeline.h"
#include "download/Default/ChecksumVerifiers.h"
#include "download/Default/ChecksumVerifyRegistry.h"

namespace Orbina::DownLoad::Default {

// Neither a verifier nor default-constructible: registration refuses them.
struct NotAVerifier {};
// Declares only a constructor taking an int, which suppresses the implicit default one. The
// overrides make the class concrete, so the constructor is the one thing registration can object
// to.
struct NoDefaultConstructor : IChecksumVerifier {
    explicit NoDefaultConstructor(int) {}
    void Write(std::span<const std::uint8_t>, std::int32_t, std::int32_t) override {}
    std::string GetResult() override { return ""; }
};
ORBINA_TYPE(NotAVerifier, "Orbina.DownLoad.Tests.NotAVerifier", "download_tests") {}
ORBINA_TYPE(NoDefaultConstructor, "Orbina.DownLoad.Tests.NoDefaultConstructor", "download_tests") {
    // Declaring the interface gets this type past the check that stops NotAVerifier, so
    // registration goes on to report the missing constructor.
    t.Implements<IChecksumVerifier>();
}

namespace {

// Returns a view that owns nothing, so the string must outlive its use. A temporary such as
// Bytes("1234") lasts until the end of the full expression, which is enough for a direct call.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Empty text skips Write, because a verifier refuses offset 0 in a zero-length buffer; the result
// is then that of no input at all. Reading the result also changes MD5 and SHA1 verifiers, which
// start afresh afterwards.
std::string Checksum(IChecksumVerifier& verifier, const std::string& text) {
    if (!text.empty()) {
        verifier.Write(Bytes(text), 0, static_cast<std::int32_t>(text.size()));
    }
    return verifier.GetResult();
}

// The CRC bit by bit, without the table: an independent reference.
std::uint32_t BitwiseMpeg2(const std::string& text) {
    // Starts from all ones and applies no final inversion, so empty text yields 0xFFFFFFFF.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        // The byte enters at the top because bits are consumed from the most significant end.
        // Widening to unsigned first keeps a byte of 0x80 or more from being shifted into the sign
        // bit of an int.
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int i = 0; i < 8; ++i) {
            // The top bit is tested before the shift drops it; when it was set, the polynomial is
            // folded in.
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

class ChecksumRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed because the registrations below pass false for overwrite: a name left over from
        // an earlier test would make them throw.
        ChecksumVerifyRegistry::Purge();
        ChecksumVerifyRegistry::Register<ChecksumVerifierMD5>("md5", false);
        ChecksumVerifyRegistry::Register<ChecksumVerifierSHA1>("sha1", false);
        ChecksumVerifyRegistry::Register<ChecksumVerifierCRC32>("crc32", false);
    }
};

TEST_F(ChecksumRegistryTest, KindsAreFoundIgnoringCaseAndEachRequestGetsANewVerifier) {
    auto a = ChecksumVerifyRegistry::GetVerifier("MD5");
    auto b = ChecksumVerifyRegistry::GetVerifier("Md5");
    auto c = ChecksumVerifyRegistry::GetVerifier("md5");
    ASSERT_TRUE(a && b && c);
    // Both results are still held here, so two separate objects cannot share an address and the
    // comparison is reliable.
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<ChecksumVerifierMD5*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<ChecksumVerifierCRC32*>(ChecksumVerifyRegistry::GetVerifier("CRC32").get()),
              nullptr);
    // Unknown, blank and absent names all give null instead of an exception, unlike registration,
    // which throws for a blank name.
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier("sha256"), nullptr);
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier(" "), nullptr);
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier(""), nullptr);
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier(std::nullopt), nullptr);
    ChecksumVerifyRegistry::Purge();
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier("md5"), nullptr);
}

TEST_F(ChecksumRegistryTest, RegistrationErrors) {
    try {
        // Names clash regardless of case, so "MD5" meets the fixture's "md5". The lookup after the
        // handler shows that the refused call left the first registration in place.
        ChecksumVerifyRegistry::Register<ChecksumVerifierSHA1>("MD5", false);
        FAIL();
    } catch (const Runtime::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "已经有相同type的ChecksumVerifier");
    }
    EXPECT_NE(dynamic_cast<ChecksumVerifierMD5*>(ChecksumVerifyRegistry::GetVerifier("md5").get()), nullptr);

    try {
        // This compiles although the type is no verifier, as the check is made at run time and
        // reported with the registered type name.
        ChecksumVerifyRegistry::Register<NotAVerifier>("x", false);
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(),
                  "verifierType: Orbina.DownLoad.Tests.NotAVerifier 必须实现IChecksumVerifier才行");
    }
    try {
        ChecksumVerifyRegistry::Register<NoDefaultConstructor>("y", false);
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(),
                  "verifierType: Orbina.DownLoad.Tests.NoDefaultConstructor 缺少一个公开无参的构造函数");
    }
    for (const char* blank : {"", "  "}) {
        try {
            ChecksumVerifyRegistry::Register<ChecksumVerifierMD5>(std::string(blank), false);
            FAIL();
        } catch (const Runtime::ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "type");
        }
    }
    // An overwrite that fails after removing the old registration leaves the name unregistered.
    EXPECT_THROW(ChecksumVerifyRegistry::Register<NotAVerifier>("md5", true), Runtime::NotSupportedException);
    EXPECT_EQ(ChecksumVerifyRegistry::GetVerifier("md5"), nullptr);
    // With a valid type, overwriting an existing name succeeds and the name stays usable.
    ChecksumVerifyRegistry::Register<ChecksumVerifierSHA1>("sha1", true);
    EXPECT_NE(ChecksumVerifyRegistry::GetVerifier("sha1"), nullptr);
}

TEST(ChecksumVerifierTest, KnownValuesInOneWriteOrSeveral) {
    // The last CRC has seven digits because the value 0x0376E6E7 is printed without its leading
    // zero. The empty row relies on the helper not calling Write.
    const struct {
        const char* input;
        const char* md5;
        const char* sha1;
        const char* crc;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", "9b73448c"},
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "ffffffff"},
        {"123456789", "25f9e794323b453885f5181f1b624d0b", "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
         "376e6e7"},
    };
    for (const auto& c : cases) {
        ChecksumVerifierMD5 md5;
        ChecksumVerifierSHA1 sha1;
        ChecksumVerifierCRC32 crc;
        EXPECT_EQ(Checksum(md5, c.input), c.md5) << c.input;
        EXPECT_EQ(Checksum(sha1, c.input), c.sha1) << c.input;
        EXPECT_EQ(Checksum(crc, c.input), c.crc) << c.input;
    }
    // Split writes: 1 byte, then 2 bytes from an offset.
    const std::string abc = "abc";
    ChecksumVerifierMD5 md5;
    md5.Write(Bytes(abc), 0, 1);
    // The offset counts from the start of the buffer, so this call reads "bc" and completes "abc".
    md5.Write(Bytes(abc), 1, 2);
    EXPECT_EQ(md5.GetResult(), "900150983cd24fb0d6963f7d28e17f72");
    ChecksumVerifierCRC32 crc;
    crc.Write(Bytes(abc), 0, 1);
    crc.Write(Bytes(abc), 1, 2);
    EXPECT_EQ(crc.GetResult(), "9b73448c");
}

// Two MD5 or SHA1 results from one verifier are independent, so "abc" gives its usual digest after
// other text. A CRC verifier keeps its running value: "1234", a result, then "56789" ends at the
// value for "123456789".
TEST(ChecksumVerifierTest, DigestsStartAgainAfterTheResultWhileTheCrcGoesOn) {
    ChecksumVerifierMD5 md5;
    Checksum(md5, "something");
    EXPECT_EQ(Checksum(md5, "abc"), "900150983cd24fb0d6963f7d28e17f72");
    ChecksumVerifierSHA1 sha1;
    Checksum(sha1, "x");
    EXPECT_EQ(Checksum(sha1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    ChecksumVerifierCRC32 crc;
    Checksum(crc, "1234");
    EXPECT_EQ(Checksum(crc, "56789"), "376e6e7");
}

TEST(ChecksumVerifierTest, CrcMatchesTheBitwiseReferenceAndIsNotZeroPadded) {
    // Entry 1 can be traced by hand: 0x01000000 shifts seven times to 0x80000000, and the eighth
    // step shifts that bit out and leaves just the polynomial.
    EXPECT_EQ(CRC32::crcTable()[1], 0x04C11DB7u);
    EXPECT_EQ(CRC32::GetCRC32(Bytes("123456789")), 0x0376E6E7u);
    EXPECT_EQ(CRC32::GetCRC32(Bytes("")), 0xFFFFFFFFu);
    // Continuing a CRC over the rest equals one pass.
    EXPECT_EQ(CRC32::GetCRC32(CRC32::GetCRC32(Bytes("1234")), Bytes("56789")), 0x0376E6E7u);
    int shortTexts = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = std::to_string(i) + "k";
        const std::uint32_t expected = BitwiseMpeg2(text);
        ASSERT_EQ(CRC32::GetCRC32(Bytes(text)), expected) << text;
        ChecksumVerifierCRC32 verifier;
        const std::string result = Checksum(verifier, text);
        EXPECT_EQ(std::stoul(result, nullptr, 16), expected);
        // Below 0x10000000 the top hex digit is zero, so an unpadded result has fewer than eight
        // characters. The counter is about short results, not short inputs.
        if (expected < 0x10000000u) {
            ++shortTexts;
            EXPECT_LT(result.size(), 8u);
            EXPECT_NE(result[0], '0');
        }
    }
    // Makes sure the unpadded case really occurred; otherwise the checks inside the branch could
    // pass by never running.
    EXPECT_GT(shortTexts, 0);
}

TEST(ChecksumVerifierTest, WriteChecksItsArgumentsInOrder) {
    std::uint8_t storage[4] = {1, 2, 3, 4};
    const std::span<const std::uint8_t> four(storage, 4);
    const std::span<const std::uint8_t> empty(storage, 0);
    // The rows fix which check wins. A null buffer is reported before its offset, and an offset
    // must lie strictly below the size, so 4 in four bytes fails even with count 0. Count 5 is
    // refused by itself, whereas offset 2 with count 3 passes both single checks and fails on the
    // sum, 5 > 4, with an empty parameter name. Offset 3 with count 1 reaches exactly the last
    // byte.
    const struct {
        std::span<const std::uint8_t> buffer;
        std::int32_t offset;
        std::int32_t count;
        const char* param; // nullptr: no error
        bool isNull;
    } cases[] = {
        {{}, 0, 0, "buffer", true},    {empty, 0, 0, "offset", false}, {four, -1, 1, "offset", false},
        {four, 4, 0, "offset", false}, {four, 0, -1, "count", false},  {four, 0, 5, "count", false},
        {four, 2, 3, "", false},       {four, 3, 1, nullptr, false},   {four, 0, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        ChecksumVerifierMD5 md5;
        ChecksumVerifierSHA1 sha1;
        ChecksumVerifierCRC32 crc;
        // The casts give the braced list one element type, which the loop needs to deduce it from
        // three different classes.
        for (IChecksumVerifier* verifier :
             {static_cast<IChecksumVerifier*>(&md5), static_cast<IChecksumVerifier*>(&sha1),
              static_cast<IChecksumVerifier*>(&crc)}) {
            if (!c.param) {
                EXPECT_NO_THROW(verifier->Write(c.buffer, c.offset, c.count));
                continue;
            }
            try {
                verifier->Write(c.buffer, c.offset, c.count);
                ADD_FAILURE() << "no error for offset " << c.offset << " count " << c.count;
            } catch (const Runtime::ArgumentNullException& e) {
                EXPECT_TRUE(c.isNull);
                EXPECT_EQ(e.ParamName(), c.param);
            } catch (const Runtime::ArgumentOutOfRangeException& e) {
                EXPECT_FALSE(c.isNull);
                EXPECT_EQ(e.ParamName(), c.param);
            }
        }
        // A refused write leaves the checksum untouched.
        if (c.param) {
            // Both expected values are the results for no input.
            EXPECT_EQ(crc.GetResult(), "ffffffff");
            EXPECT_EQ(md5.GetResult(), "d41d8cd98f00b204e9800998ecf8427e");
        }
    }
}

// Records what it is fed; can fail at a given write, or hold its first write until let go.
class RecordingVerifier : public IChecksumVerifier {
public:
    int failAt = -1; // the write (counted from 0) that throws
    bool hold = false;

    // Runs on the thread that hashes, while the test thread looks on through the other methods;
    // the mutex guards what they share. A failing write throws before anything is recorded.
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) override {
        std::unique_lock lock(mutex_);
        // The counter advances even for the write that throws, so only that one fails. Any later
        // write would be appended to the record and show up in the test.
        if (writes_++ == failAt) {
            throw std::runtime_error("verifier broke");
        }
        if (hold) {
            entered_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex, so WaitEntered, Seen and LetGo can run while the write
            // is held. The predicate also covers a LetGo that came first.
            changed_.wait(lock, [this] { return released_; });
            hold = false;
        }
        seen_.append(reinterpret_cast<const char*>(buffer.data()) + offset, static_cast<std::size_t>(count));
    }
    std::string GetResult() override { return Seen(); }
    std::string Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Returns false after ten seconds, so a write that never starts fails the test instead of
    // hanging it.
    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }
    void LetGo() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string seen_;
    int writes_ = 0;
    bool entered_ = false;
    bool released_ = false;
};

TEST(ChecksumPipelineTest, HashesInFeedOrderReleasesEveryBlockOnceAndRaisesAFailureAtTheDrain) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        // The pattern repeats every 23 characters while blocks are 40 long, so neighbouring blocks
        // differ: the first starts with 'a', the second with 'r'. Swapped blocks would therefore
        // change the recorded text.
        text += static_cast<char>('a' + i % 23);
    }
    for (const int failAt : {-1, 2}) {
        SCOPED_TRACE(failAt);
        auto verifier = std::make_shared<RecordingVerifier>();
        verifier->failAt = failAt;
        // Declared before the pipeline, so it is destroyed after it and the callbacks never refer
        // to a dead counter.
        std::atomic<int> released{0};
        ChecksumPipeline pipeline(verifier);
        for (std::size_t at = 0; at < text.size(); at += 40) {
            pipeline.Feed(Bytes(text).subspan(at, 40), [&] { ++released; });
        }
        if (failAt < 0) {
            pipeline.Drain();
            EXPECT_EQ(verifier->Seen(), text);
        } else {
            EXPECT_THROW(pipeline.Drain(), std::runtime_error);
            // The failure is kept, not used up by the first drain, so a repeated call reports it
            // again.
            EXPECT_THROW(pipeline.Drain(), std::runtime_error);
            EXPECT_EQ(verifier->Seen(), text.substr(0, 80)); // nothing after the failure
        }
        // 2000 characters in blocks of 40 make 50 callbacks. The count is the same after a
        // failure: the block that threw and those behind it are released too.
        EXPECT_EQ(released.load(), 50);
    }
}

TEST(ChecksumPipelineTest, CancelReleasesTheQueueAndWaitsOnlyForTheBlockBeingHashed) {
    const std::string text = "0123456789";
    auto verifier = std::make_shared<RecordingVerifier>();
    verifier->hold = true;
    std::atomic<int> released{0};
    ChecksumPipeline pipeline(verifier);
    for (std::size_t at = 0; at < text.size(); at += 2) {
        pipeline.Feed(Bytes(text).subspan(at, 2), [&] { ++released; });
    }
    // The first block must already be in Write before cancelling; if it were still queued, it
    // could be dropped with the others and nothing would be held.
    ASSERT_TRUE(verifier->WaitEntered());
    // Cancel blocks until the held write finishes, and only this test thread can let it go, so the
    // call needs a thread of its own.
    std::thread canceller([&] { pipeline.Cancel(); });
    // The four queued blocks are given back before the cancel waits for the held one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (released.load() < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // A non-fatal check, so the test still goes on to let the verifier go and join; leaving with
    // the thread unjoined would terminate the program.
    EXPECT_EQ(released.load(), 4);
    verifier->LetGo();
    canceller.join();
    EXPECT_EQ(released.load(), 5);
    // Only the held block was hashed; the four queued ones were released unread.
    EXPECT_EQ(verifier->Seen(), "01");
    pipeline.Feed(Bytes(text), [&] { ++released; }); // after a cancel: only released
    // Checked without a drain first, so the callback must have run by the time Feed returns.
    EXPECT_EQ(released.load(), 6);
    // Draining after a cancel must return without throwing, since an exception here would fail the
    // test.
    pipeline.Drain();
}

} // namespace
} // namespace Orbina::DownLoad::Default
