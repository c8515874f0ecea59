#pragma once
// Standard Base64 (RFC 4648 alphabet, with '=' padding).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

std::string ToBase64String(std::span<const uint8_t> bytes);
std::string ToBase64String(std::string_view bytes);
// White space (space, tab, CR, LF) anywhere is ignored. FormatException when the rest is not a
// whole number of four-character groups, holds a character outside the alphabet, or has more than
// two '=' or anything but '=' after the first '='.
std::vector<uint8_t> FromBase64String(std::string_view text);

} // namespace Runtime
