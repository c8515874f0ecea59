/*
 * Writes a box as text from its centre and extents, and lets streams print the same text.
 */
#include "platform/engine/Bounds.h"

#include <ostream>

namespace Engine {

std::string Bounds::ToString() const {
    std::string s = "Center: ";
    s += center.ToString();
    s += ", Extents: ";
    s += extents.ToString();
    return s;
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << b.ToString();
}

} // namespace Engine
