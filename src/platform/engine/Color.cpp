/*
 * Formats both colour types as text; the stream operators reuse ToString, so streamed and plain
 * text agree.
 */
#include "platform/engine/Color.h"

#include <ostream>

#include "platform/engine/MathFormat.h"

namespace Engine {

std::string Color::ToString() const {
    std::string s = "RGBA";
    s += MathFormat::Tuple({r, g, b, a}, 3);
    return s;
}

std::string Color32::ToString() const {
    std::string s = "RGBA(";
    // std::to_string widens the byte to int, so 255 prints as digits and not as a character.
    s += std::to_string(r);
    s += ", ";
    s += std::to_string(g);
    s += ", ";
    s += std::to_string(b);
    s += ", ";
    s += std::to_string(a);
    s += ')';
    return s;
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << c.ToString();
}
std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << c.ToString();
}

} // namespace Engine
