#pragma once
// Text extensions.

#include <optional>
#include <string>
#include <string_view>

class StringExtensions {
public:
    StringExtensions() = delete;

    // The MD5 digest of the text's UTF-8 bytes as 32 hexadecimal digits (upper case when `upper`);
    // nothing for nothing.
    static std::optional<std::string> ToMD5(std::optional<std::string_view> text, bool upper = false);
};
