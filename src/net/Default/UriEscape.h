#pragma once
// Percent-encoding of query data for the request managers.

#include <string>
#include <string_view>

#include "net/Request.h"

namespace Orbina::Net::Default {

// Every byte of the UTF-8 text other than ASCII letters, digits and - . _ ~ as % and two
// upper-case hexadecimal digits.
std::string EscapeDataString(std::string_view text);
// The pairs as key "=" value joined by "&", keys and values escaped as above.
std::string JoinQuery(const Request::StringMap& pairs);
// The application/x-www-form-urlencoded form: letters, digits and * - . _ stay, a blank becomes
// "+", every other byte % and two upper-case hexadecimal digits; pairs joined as above.
std::string FormUrlEncode(const Request::StringMap& pairs);

} // namespace Orbina::Net::Default
