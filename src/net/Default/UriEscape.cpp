/*
 * Builds query strings and form bodies by escaping keys and values byte by byte. Both public
 * joiners share one loop and differ only in the escape function they pass to it.
 */
#include "net/Default/UriEscape.h"

namespace Orbina::Net::Default {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAlphaNumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void Percent(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

std::string FormEscape(std::string_view text) {
    std::string out;
    // Read as unsigned, so a byte from 0x80 up stays positive and its high half is a valid index
    // into kHex: C3 A9 gives %C3%A9.
    for (const unsigned char c : text) {
        if (IsAlphaNumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            Percent(out, c);
        }
    }
    return out;
}

template <class Escape>
std::string Join(const Request::StringMap& pairs, Escape escape) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Even an empty key and value append "=", so the text is empty only before the first pair.
        if (!out.empty()) {
            out += '&';
        }
        out += escape(key) + "=" + escape(value);
    }
    return out;
}

} // namespace

std::string EscapeDataString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        if (IsAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // "%" is escaped too, so text that is already encoded gets encoded again: "%20"
            // becomes "%2520".
            Percent(out, c);
        }
    }
    return out;
}

std::string JoinQuery(const Request::StringMap& pairs) {
    return Join(pairs, EscapeDataString);
}

std::string FormUrlEncode(const Request::StringMap& pairs) {
    return Join(pairs, FormEscape);
}

} // namespace Orbina::Net::Default
