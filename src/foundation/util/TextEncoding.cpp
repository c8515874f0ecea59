#include "foundation/util/TextEncoding.h"

#include "platform/runtime/Text.h"

namespace Orbina::App::Util {

namespace {

// Strict UTF-8 both ways: surrogate code points, which the runtime's WTF-8 texts may hold, are not
// UTF-8.
class Utf8Encoding final : public TextEncoding {
public:
    std::vector<std::uint8_t> GetBytes(std::string_view text) const override {
        // A text is UTF-16 code units at heart: a kept pair of surrogate halves is one character,
        // a lone half is one unencodable unit.
        std::string out;
        out.reserve(text.size());
        std::size_t pos = 0;
        while (pos < text.size()) {
            char32_t cp = Runtime::Text::DecodeCodePoint(text, pos);
            if (Runtime::Text::IsHighSurrogate(cp) && pos < text.size()) {
                std::size_t next = pos;
                const char32_t low = Runtime::Text::DecodeCodePoint(text, next);
                if (Runtime::Text::IsLowSurrogate(low)) {
                    cp = Runtime::Text::ConvertToUtf32(static_cast<char16_t>(cp), static_cast<char16_t>(low));
                    pos = next;
                }
            }
            Runtime::Text::AppendCodePoint(
                out, Runtime::Text::IsSurrogate(cp) ? Runtime::Text::ReplacementCharacter : cp);
        }
        return std::vector<std::uint8_t>(out.begin(), out.end());
    }
    std::string GetString(std::span<const std::uint8_t> bytes) const override {
        // Encoded surrogates are not UTF-8: each of their bytes reads as U+FFFD.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string out;
        out.reserve(text.size());
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t start = pos;
            const char32_t cp = Runtime::Text::DecodeCodePoint(text, pos);
            if (Runtime::Text::IsSurrogate(cp)) {
                for (std::size_t i = start; i < pos; ++i)
                    Runtime::Text::AppendCodePoint(out, Runtime::Text::ReplacementCharacter);
            } else {
                Runtime::Text::AppendCodePoint(out, cp);
            }
        }
        return out;
    }
};

} // namespace

const TextEncoding& TextEncoding::UTF8() {
    static const Utf8Encoding encoding;
    return encoding;
}

} // namespace Orbina::App::Util
