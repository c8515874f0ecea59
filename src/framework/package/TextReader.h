#pragma once
// Reads text from a Stream, which it owns: UTF-8 unless the data begins with a byte-order mark of
// UTF-8, UTF-16 (little or big endian) or UTF-32 (little or big endian); the mark is not part of
// the text. The text comes back as UTF-8, with U+FFFD for bytes the encoding cannot read.

#include <memory>
#include <optional>
#include <string>

#include "framework/package/Stream.h"

namespace Orbina::StreamingAssets {

class TextReader {
public:
    explicit TextReader(std::unique_ptr<Stream> stream);

    // The next line without its end (a line feed, a carriage return, or both in that order);
    // nothing after the last line.
    std::optional<std::string> ReadLine();
    // Everything not read yet.
    std::string ReadToEnd();

private:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

    // Reads one more chunk and decodes it; false when the stream had nothing more.
    bool Fill();
    void DetectEncoding();
    void Decode(bool final);

    std::unique_ptr<Stream> stream_;
    Encoding encoding_ = Encoding::Utf8;
    bool detected_ = false;
    bool ended_ = false;
    std::string raw_;  // bytes read but not decoded yet
    std::string text_; // decoded text
    size_t pos_ = 0;   // first unread byte of text_
};

} // namespace Orbina::StreamingAssets
