#pragma once
// Short copies without a call: the JSON library copies many texts of a few bytes (member names,
// short strings), where the library copy's call and size dispatch cost more than the bytes.

#include <cstddef>
#include <cstring>

namespace Orbina::detail {

// Copies n bytes, at most sixteen, in two overlapping moves of a fixed size; no byte outside the
// n is read or written.
[[gnu::always_inline]] inline void CopyShort(char* d, const char* p, std::size_t n) {
    if (n >= 8) {
        std::memcpy(d, p, 8);
        std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, p, 4);
        std::memcpy(d + n - 4, p + n - 4, 4);
    } else if (n) {
        d[0] = p[0];
        d[n / 2] = p[n / 2];
        d[n - 1] = p[n - 1];
    }
}

} // namespace Orbina::detail
