/*
 * Builds the long form of a key, for names that do not fit in the key's own bytes.
 */
#include "foundation/json/OBJsonKey.h"

#include <cstdint>
#include <stdexcept>

namespace Orbina {

void OBJsonKey::AssignLong(std::string_view text) {
    // The length is stored in four bytes, so a larger size would be cut short.
    if (text.size() > UINT32_MAX)
        throw std::length_error("A member name this long is not kept.");
    char* p = static_cast<char*>(detail::JsonAllocate(text.size() + 1));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    bytes_[kInline] = static_cast<char>(kLong);
}

} // namespace Orbina
