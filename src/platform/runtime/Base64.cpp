/*
 * Turns bytes into Base64 text and text back into bytes. Both encoding overloads end in Encode,
 * which cuts 24-bit blocks of three bytes into four alphabet characters. Decoding works in two
 * stages: the text is first reduced to six-bit values and a padding count, and the bytes are
 * assembled after those counts pass the checks, so malformed text throws before any output is
 * built.
 */
#include "platform/runtime/Base64.h"

#include "platform/runtime/Exceptions.h"

namespace Runtime {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr const char* kBadChar = "Not Base64 text: a character outside the alphabet or misplaced padding.";
constexpr const char* kBadLength = "Base64 text comes in groups of four characters.";

// Gives the character's position in kAlphabet, or -1 outside it. '=' and white space also give -1,
// so the decoder handles both before calling.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool IsBase64White(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Encode(const uint8_t* p, size_t n) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (n - i == 1) {
        // One byte fills two characters, with four zero bits at the end: 0x4D splits into 010011
        // and 010000, giving "TQ==".
        uint32_t v = uint32_t{p[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

} // namespace

std::string ToBase64String(std::span<const uint8_t> bytes) {
    return Encode(bytes.data(), bytes.size());
}

std::string ToBase64String(std::string_view bytes) {
    return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> FromBase64String(std::string_view text) {
    std::vector<int> values;
    values.reserve(text.size());
    size_t padding = 0;
    for (char c : text) {
        if (IsBase64White(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            if (padding > 2) {
                throw FormatException(kBadChar);
            }
            continue;
        }
        int v = Value(c);
        if (v < 0 || padding > 0) {
            throw FormatException(kBadChar); // only padding may follow padding
        }
        values.push_back(v);
    }
    // White space is not counted: "TQ==" has 2 + 2 and passes, while "TWE" has 3 and is refused.
    if ((values.size() + padding) % 4 != 0) {
        throw FormatException(kBadLength);
    }
    // A last group may hold two or three characters of data; one is never a whole byte.
    if (values.size() % 4 == 1 || (padding > 0 && values.size() % 4 + padding != 4)) {
        throw FormatException(kBadChar);
    }
    std::vector<uint8_t> out;
    out.reserve(values.size() * 3 / 4);
    size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
        uint32_t v = (values[i] << 18) | (values[i + 1] << 12) | (values[i + 2] << 6) | values[i + 3];
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    // The checks above leave 0, 2 or 3 values here. Two values hold 12 bits, so one byte comes
    // out; three hold 18, so two do. The spare low bits are dropped.
    size_t rest = values.size() - i;
    if (rest >= 2) {
        uint32_t v = (values[i] << 18) | (values[i + 1] << 12) | (rest == 3 ? values[i + 2] << 6 : 0);
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (rest == 3) {
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    return out;
}

} // namespace Runtime
