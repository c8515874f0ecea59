#pragma once
// The JSON reader. It accepts the lenient text the system has always accepted: commas between
// elements are optional and repeated or trailing ones are skipped, a string may lack its closing
// quote, numbers that do not read give 0, unknown escapes are dropped, and nothing after the first
// complete value is looked at. A single forward scan over the text; the only allocations are the
// values it builds.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/OBJsonObject.h"
#include "foundation/json/OBJsonOptions.h"

namespace Orbina {

class OBJsonParser {
public:
    static constexpr std::string_view WORD_BREAK = "{}[],:\"";

    enum class TOKEN {
        NONE = 0,
        CURLY_OPEN = 1,
        CURLY_CLOSE = 2,
        SQUARED_OPEN = 3,
        SQUARED_CLOSE = 4,
        COLON = 5,
        COMMA = 6,
        STRING = 7,
        NUMBER = 8,
        TRUE = 9,
        FALSE = 10,
        NULL_ = 11,
    };

    // The raw value of the top-level JSON value: in the wrapped form a boxed OBJsonObject, in the
    // unwrapped form the plain value; null when the text starts no value. Failures raise.
    static Runtime::Boxed Parse(std::string_view text, bool noWrapper,
                                const std::shared_ptr<OBJsonOptions>& options = nullptr);
    // The wrapped form's top-level wrapper, or nothing when the text starts no value.
    static std::optional<OBJsonObject> ParseWrapped(std::string_view text,
                                                    const std::shared_ptr<OBJsonOptions>& options = nullptr);

    // A parser that reads its text one step at a time, each step going on where the last ended.
    OBJsonParser(std::string text, bool noWrapper, std::shared_ptr<OBJsonOptions> options = nullptr);
    // The value that the next token starts (a boxed wrapper in the wrapped form, the plain value in
    // the unwrapped form), or null when that token starts no value. Failures raise as in a read.
    Runtime::Boxed ParseValue();
    // The string at the current place, its first character taken as the opening quote.
    Runtime::Boxed ParseStringObj();
    // Drops the text; a step after it raises ObjectDisposedException.
    void Dispose();

private:
    template <class Read>
    Runtime::Boxed Step(Read&& read);

    std::string text_;
    std::size_t position_ = 0;
    bool noWrapper_;
    bool disposed_ = false;
    std::shared_ptr<OBJsonOptions> options_;
};

} // namespace Orbina
