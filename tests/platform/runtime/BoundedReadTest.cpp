/*
 * Checks that ReadToEndBounded drains a callable source into a string or byte vector, and that it
 * reports false and keeps one byte beyond the limit when the source holds more. Source plays the
 * stream and records how many bytes it was asked for, so the tests can judge buffer sizes as well
 * as results.
 */
#include "platform/runtime/BoundedRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A source giving `total` bytes in pieces of at most `piece`, counting the calls.
struct Source {
    std::size_t total;
    std::size_t piece;
    std::size_t given = 0;
    std::size_t largestAsk = 0;
    std::size_t firstAsk = 0;
    std::size_t operator()(void* buffer, std::size_t count) {
        largestAsk = std::max(largestAsk, count);
        // Zero stands for "not asked yet", so the first nonzero count stays and later calls leave
        // it alone.
        firstAsk = firstAsk == 0 ? count : firstAsk;
        // Never more than the buffer holds; once everything is given this comes to 0, which tells
        // the reader that the source has ended.
        const std::size_t n = std::min({count, piece, total - given});
        std::memset(buffer, 'a' + static_cast<int>(given % 26), n);
        given += n;
        return n;
    }
};

TEST(BoundedReadTest, ReadsToTheEndOrStopsOneBytePastTheLimit) {
    struct Case {
        std::size_t total, piece;
        std::int64_t limit;
        bool whole;
        std::size_t kept;
    };
    // With 101 bytes and a limit of 100, the 101st byte is what proves the source too long, so it
    // is kept and the result is false. Exactly 100 bytes are still whole.
    for (const auto& c : std::vector<Case>{
             {0, 10, 0, true, 0},
             {0, 10, 100, true, 0},
             {1, 1, 0, false, 1},
             {100, 7, 100, true, 100},
             {101, 7, 100, false, 101},
             {1 << 20, 4096, 1 << 20, true, 1 << 20},
             {(1 << 20) + 5, 1 << 20, 1 << 20, false, (1 << 20) + 1},
         }) {
        Source source{c.total, c.piece};
        // Old content must go: the cases with no data expect size 0.
        std::string out = "old";
        EXPECT_EQ(Runtime::ReadToEndBounded(source, c.limit, out), c.whole) << c.total << " " << c.limit;
        EXPECT_EQ(out.size(), c.kept);
    }
}

TEST(BoundedReadTest, TheBufferGrowsWithTheDataNotWithTheLimit) {
    Source source{10, 10};
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Runtime::ReadToEndBounded(source, std::int64_t{1} << 40, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(10, 'a'));
    EXPECT_LE(source.largestAsk, 64u * 1024) << "the first ask is one small chunk";
}

TEST(BoundedReadTest, ADeclaredSizeOnlySizesTheFirstBuffer) {
    struct Case {
        std::size_t total;
        std::int64_t declared, limit;
        bool whole;
        std::size_t kept, firstAsk;
    };
    // A believable claim of 70 asks for 71 bytes at first, one more than claimed.
    for (const auto& c : std::vector<Case>{
             {70, 70, 1000, true, 70, 71},                          // the claim is true: one exact buffer
             {200, 70, 1000, true, 200, 71},                        // more than claimed still arrives whole
             {10, 70, 1000, true, 10, 71},                          // less than claimed
             {200, 70, 100, false, 101, 71},                        // the limit still holds
             {10, std::int64_t{1} << 40, 1 << 20, true, 10, 65536}, // a huge claim is not believed
         }) {
        // The piece is as large as the total, so the source fills whatever it is asked for.
        Source source{c.total, c.total};
        std::string out;
        EXPECT_EQ(Runtime::ReadToEndBounded(source, c.limit, out, c.declared), c.whole) << c.total;
        EXPECT_EQ(out.size(), c.kept) << c.total;
        EXPECT_EQ(source.firstAsk, c.firstAsk) << c.total;
    }
}

} // namespace
