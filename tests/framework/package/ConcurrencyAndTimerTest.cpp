/*
 * Checks the package loader in two areas that depend on time and threads. The first test packs
 * generated files into one archive and has eight threads and the main thread read it at once,
 * comparing what they get with the generated text. The second runs the loader's stopwatch and
 * reads its results from the log, both the line for a slow measurement and the summary report.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "PackageFixture.h"
#include "framework/package/TessaloomLoader.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

// Gives the same text for the same index and length, so the expected bytes can be compared after
// any read.
std::string Content(int i, size_t n) {
    std::string s;
    // The added 1 keeps the state from being zero for index 0; the shifts and xors below would
    // turn zero into zero for good.
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 1;
    while (s.size() < n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Mostly repeats one letter per entry, "c" for entry 2, with a mixed-in letter when the
        // state divides by 7. Entries thus differ from one another, and the text still compresses
        // well.
        s += static_cast<char>('a' + (x % 7 == 0 ? x % 26 : i % 26));
    }
    return s;
}

class ConcurrentReadTest : public PackageTest {};

TEST_F(ConcurrentReadTest, StreamsOverOneArchiveReadFromManyThreadsAtOnce) {
    constexpr int kEntries = 12;
    std::vector<FileSpec> files;
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; ++i) {
        expected.push_back(Content(i, 50000 + 7919 * i));
        // The last field is true for entries 0, 3, 6 and 9, so one archive holds both kinds.
        // Lengths run from 50000 to 137109 bytes.
        files.push_back({"assets/m/" + std::to_string(i) + ".bin", expected.back(), i % 3 == 0});
    }
    ZipWithCommand(Base(), files);
    Index();

    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes; the rest is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Each thread holds several streams open and reads them in turns, in small pieces.
            for (int round = 0; round < 3; ++round) {
                std::vector<std::unique_ptr<Stream>> streams;
                std::vector<std::string> got(kEntries);
                for (int i = 0; i < kEntries; ++i) {
                    // Shifts the order by thread: slot 10 of thread 3 opens entry 1.
                    streams.push_back(
                        TessaloomLoader::OpenRead("m/" + std::to_string((i + t) % kEntries) + ".bin"));
                }
                bool any = true;
                char buffer[997];
                while (any) {
                    // Ends only after a full pass in which no stream gave data, so streams that
                    // finish early are read again and must keep returning 0.
                    any = false;
                    for (int i = 0; i < kEntries; ++i) {
                        size_t n = streams[i]->Read(buffer, sizeof buffer);
                        got[i].append(buffer, n);
                        any = any || n > 0;
                    }
                }
                for (int i = 0; i < kEntries; ++i) {
                    if (got[i] != expected[(i + t) % kEntries]) {
                        ++mismatches;
                    }
                }
                if (ToString(TessaloomLoader::ReadAllBytes("m/" + std::to_string(t) + ".bin")) !=
                    expected[t]) {
                    ++mismatches;
                }
            }
        });
    }
    for (int i = 0; i < kEntries; ++i) { // the main thread reads meanwhile
        EXPECT_EQ(ToString(TessaloomLoader::ReadAllBytes("m/" + std::to_string(i) + ".bin")), expected[i]);
    }
    // Joining comes before the count is read, so no thread can still add to it.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

class StopwatchTest : public Orbina::Testing::EngineTest {};

TEST_F(StopwatchTest, RecordsEveryMeasurementAndLogsOnlyTheSlowOnes) {
    { TessaloomLoader::Stopwatch quick("quick"); }
    EXPECT_FALSE(HasLog("quick"));
    {
        TessaloomLoader::Stopwatch slow("slow");
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    {
        TessaloomLoader::Stopwatch unnamed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The scope's end follows this explicit call, yet the measurement may be logged only once:
        // two lines are expected in all.
        unnamed.Dispose();
    }
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(std::regex_match(log[0].message, std::regex(R"(slow: \([0-9.]+\) ms)"))) << log[0].message;
    EXPECT_TRUE(std::regex_match(log[1].message, std::regex(R"(\([0-9.]+\) ms)"))) << log[1].message;

    { TessaloomLoader::Stopwatch quick("quick"); }
    TessaloomLoader::Stopwatch::Report();
    const std::string report = Log().back().message;
    // The unnamed watch is absent from the report. Very short totals may print with an exponent,
    // so the pattern for "quick" also allows E and a minus sign.
    EXPECT_TRUE(
        std::regex_match(report, std::regex("TLM Stopwatch Report:\n"
                                            R"(quick \| total: [0-9.E-]+ \| avg: [0-9.E-]+ \| count: 2)"
                                            "\n"
                                            R"(slow \| total: [0-9.]+ \| avg: [0-9.]+ \| count: 1)"
                                            "\n")))
        << report;

    TessaloomLoader::Stopwatch::Report(); // the records were emptied
    EXPECT_EQ(Log().back().message, "TLM Stopwatch Report:\n");
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
