/*
 * Turns the bytes of a stream into UTF-8 text, a chunk at a time. Fill appends a chunk to raw_,
 * settles the encoding once enough bytes are there, and has Decode move whole characters into
 * text_; bytes of a character cut by the chunk's end wait in raw_ for the next round. ReadLine and
 * ReadToEnd take text from pos_ onwards and call Fill when they need more, so the two can be mixed
 * on one reader. Fill may drop text already read, so a position in text_ must be kept relative to
 * pos_ across a call.
 */
#include "framework/package/TextReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/runtime/Text.h"

namespace Orbina::StreamingAssets {

namespace {

constexpr size_t kChunk = 16 * 1024;
// The most ReadToEnd reserves ahead on a stream's word: an archive entry may claim any length.
constexpr int64_t kMostReserved = int64_t{16} << 20;

using Runtime::Text;

// The end of the run of ASCII bytes starting at `from`, eight bytes at a time: catalogs and scripts
// are megabytes of almost nothing else.
size_t AsciiRunEnd(std::string_view bytes, size_t from) {
    // A byte of 0x80 or more has its top bit set, so one mask tests eight bytes whatever the
    // machine's byte order. A hit ends only the fast loop; the byte loop below then finds the
    // exact position, such as 10 when eight ASCII bytes are followed by two more and a 0xC3.
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
    }
    return i;
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence that is not complete yet.
size_t IncompleteUtf8Tail(std::string_view bytes) {
    const size_t n = bytes.size();
    // A sequence has at most four bytes, so an unfinished one has at most three here. For a tail
    // of E2 82, the second step back finds E2, which needs 3 bytes and has 2, so 2 are held back;
    // with AC also present the answer is 0.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0) == 0x80) {
            continue; // a continuation byte: the lead is further back
        }
        size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

} // namespace

TextReader::TextReader(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}

void TextReader::DetectEncoding() {
    auto at = [this](size_t i) {
        return static_cast<unsigned char>(raw_[i]);
    };
    size_t skip = 0;
    // This test must come before the UTF-16 one, because FF FE also begins the UTF-32
    // little-endian mark.
    if (raw_.size() >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
        encoding_ = Encoding::Utf32LE;
        skip = 4;
    } else if (raw_.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
        encoding_ = Encoding::Utf32BE;
        skip = 4;
    } else if (raw_.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        skip = 2;
    } else if (raw_.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        skip = 2;
    } else if (raw_.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        skip = 3;
    }
    raw_.erase(0, skip);
    detected_ = true;
}

void TextReader::Decode(bool final) {
    std::string_view bytes = raw_;
    size_t used = 0;
    switch (encoding_) {
    case Encoding::Utf8: {
        // At the end of the data nothing more can complete a cut sequence, so its bytes are
        // decoded as they are.
        const size_t upto = final ? bytes.size() : bytes.size() - IncompleteUtf8Tail(bytes);
        std::string_view part = bytes.substr(0, upto);
        size_t i = 0;
        while (i < part.size()) {
            if (static_cast<unsigned char>(part[i]) < 0x80) {
                const size_t run = AsciiRunEnd(part, i);
                text_.append(part.substr(i, run - i));
                i = run;
            } else {
                Text::AppendCodePoint(text_, Text::DecodeCodePoint(part, i));
            }
        }
        used = upto;
        break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool le = encoding_ == Encoding::Utf16LE;
        for (; used + 2 <= bytes.size(); used += 2) {
            auto b0 = static_cast<unsigned char>(bytes[used]);
            auto b1 = static_cast<unsigned char>(bytes[used + 1]);
            Text::AppendUtf16Unit(text_, static_cast<char16_t>(le ? (b0 | (b1 << 8)) : ((b0 << 8) | b1)));
        }
        break;
    }
    case Encoding::Utf32LE:
    case Encoding::Utf32BE: {
        const bool le = encoding_ == Encoding::Utf32LE;
        for (; used + 4 <= bytes.size(); used += 4) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                auto b = static_cast<uint32_t>(static_cast<unsigned char>(bytes[used + k]));
                // Little endian puts byte k at bit 8k, big endian at 8(3-k): 41 00 00 00 and 00 00
                // 00 41 both give 0x41.
                v |= le ? (b << (8 * k)) : (b << (8 * (3 - k)));
            }
            // Surrogate values are not characters in UTF-32, so they are replaced.
            Text::AppendCodePoint(text_, Text::IsSurrogate(v) ? Text::ReplacementCharacter : v);
        }
        break;
    }
    }
    raw_.erase(0, used);
    // Only UTF-16 and UTF-32 can leave bytes here, one or up to three of them; together they
    // become a single replacement character.
    if (final && !raw_.empty()) {
        Text::AppendCodePoint(text_, Text::ReplacementCharacter);
        raw_.clear();
    }
}

bool TextReader::Fill() {
    if (ended_) {
        return false;
    }
    // Text already read is dropped only when it makes up at least half of the buffer, so each
    // erase moves no more bytes than it frees. Erasing after every line would shift the whole
    // remainder each time.
    if (pos_ > 0 && pos_ * 2 >= text_.size()) {
        text_.erase(0, pos_);
        pos_ = 0;
    }
    const size_t before = raw_.size();
    raw_.resize(before + kChunk);
    const size_t n = stream_->Read(raw_.data() + before, kChunk);
    raw_.resize(before + n);
    if (n == 0) {
        ended_ = true;
    }
    // Four bytes are needed to tell the marks apart; shorter data is judged when the stream ends.
    // Until then nothing is decoded.
    if (!detected_ && (raw_.size() >= 4 || ended_)) {
        DetectEncoding();
    }
    if (detected_) {
        Decode(ended_);
    }
    return n > 0;
}

std::optional<std::string> TextReader::ReadLine() {
    size_t searchFrom = pos_;
    while (true) {
        size_t end = text_.find_first_of("\r\n", searchFrom);
        if (end != std::string::npos) {
            // A carriage return at the very end may be the first half of "\r\n".
            if (text_[end] == '\r' && end + 1 == text_.size() && !ended_) {
                // For "ab\r" at the buffer's end the offset is 2, and the search resumes on that
                // same carriage return, now with its successor visible or the end known.
                size_t offset = end - pos_;
                Fill();
                searchFrom = pos_ + offset;
                continue;
            }
            std::string line = text_.substr(pos_, end - pos_);
            size_t next = end + 1;
            if (text_[end] == '\r' && next < text_.size() && text_[next] == '\n') {
                ++next;
            }
            pos_ = next;
            return line;
        }
        // A last line without a line end is still returned, while "a\n" gives "a" and then
        // nothing, not an extra empty line.
        if (ended_) {
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            std::string line = text_.substr(pos_);
            pos_ = text_.size();
            return line;
        }
        // The text searched so far holds no line end, so the next search starts at the newly
        // decoded part.
        size_t offset = text_.size() - pos_;
        Fill();
        searchFrom = pos_ + offset;
    }
}

std::string TextReader::ReadToEnd() {
    // Room for the rest at once, as far as the stream's length can be believed: a catalog of
    // megabytes then grows its text once instead of doubling (and copying) a dozen times.
    const int64_t left = stream_->Length() - stream_->Position();
    if (left > 0) {
        text_.reserve(text_.size() + static_cast<size_t>(std::min<int64_t>(left, kMostReserved)));
    }
    while (Fill()) {
    }
    // With nothing consumed the buffer is moved out instead of copied. A moved-from string has
    // unspecified content, hence the clear that follows.
    std::string rest = pos_ == 0 ? std::move(text_) : text_.substr(pos_);
    text_.clear();
    pos_ = 0;
    return rest;
}

} // namespace Orbina::StreamingAssets
