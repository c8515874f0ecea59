#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "framework/package/TextReader.h"

namespace Orbina::StreamingAssets {
namespace {

class BytesStream : public Stream {
public:
    explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t count) override {
        const size_t n = std::min(count, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    int64_t Length() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return static_cast<int64_t>(pos_); }

private:
    std::string bytes_;
    size_t pos_ = 0;
};

std::string ReadAll(const std::string& bytes) {
    return TextReader(std::make_unique<BytesStream>(bytes)).ReadToEnd();
}

const std::string kReplacement = "\xEF\xBF\xBD";

// UTF-8 text passes through unchanged and each byte it cannot read becomes U+FFFD, wherever the
// byte falls: inside or at either end of an eight-byte word, after ASCII runs of every length, and
// on both sides of the reader's 16 KiB chunks.
TEST(TextReader, Utf8RunsAndUnreadableBytesAtEveryOffset) {
    struct Piece {
        std::string bytes;
        std::string text;
    };
    const Piece pieces[] = {
        {"\xC3\xA9", "\xC3\xA9"},                 // two-byte character
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},         // three-byte character
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // four-byte character
        {"\xFF", kReplacement},                   // never a UTF-8 byte
        {"\x80", kReplacement},                   // a continuation byte without a lead
    };
    for (const auto& piece : pieces) {
        for (size_t run = 0; run <= 17; ++run) {
            std::string bytes, text;
            // Enough rounds to cross the first chunk edge at many offsets.
            while (bytes.size() < 16 * 1024 + 64) {
                const std::string ascii(run, static_cast<char>('a' + run % 26));
                bytes += ascii + piece.bytes;
                text += ascii + piece.text;
            }
            EXPECT_EQ(ReadAll(bytes), text) << "run " << run << ", piece of " << piece.bytes.size();
        }
    }
    EXPECT_EQ(ReadAll("abc\xE4\xB8"), "abc" + kReplacement);
    EXPECT_EQ(ReadAll(std::string(9, 'x')), std::string(9, 'x'));
}

// What ReadToEnd hands back is everything after the lines already read, once.
TEST(TextReader, ReadToEndAfterLinesAndAgain) {
    TextReader reader(std::make_unique<BytesStream>("one\r\ntwo\nthree"));
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_EQ(reader.ReadToEnd(), "two\nthree");
    EXPECT_EQ(reader.ReadToEnd(), "");
    EXPECT_EQ(reader.ReadLine(), std::nullopt);
    TextReader whole(std::make_unique<BytesStream>("all of it"));
    EXPECT_EQ(whole.ReadToEnd(), "all of it");
    EXPECT_EQ(whole.ReadLine(), std::nullopt);
}

} // namespace
} // namespace Orbina::StreamingAssets
