/*
 * Turns both rectangle types into readable text, with the stream operators going through ToString
 * so that logged and streamed forms match.
 */
#include "platform/engine/Rect.h"

#include <ostream>

#include "platform/engine/MathFormat.h"

namespace Engine {

std::string Rect::ToString() const {
    using MathFormat::Fixed;
    std::string s = "(x:";
    s += Fixed(x, 2);
    s += ", y:";
    s += Fixed(y, 2);
    s += ", width:";
    s += Fixed(width, 2);
    s += ", height:";
    s += Fixed(height, 2);
    s += ')';
    return s;
}

// Prints the stored fields, not the ordered edges: x 5 with width -2 gives "x:5" and "width:-2",
// although XMin() is 3.
std::string RectInt::ToString() const {
    std::string s = "(x:";
    s += std::to_string(x);
    s += ", y:";
    s += std::to_string(y);
    s += ", width:";
    s += std::to_string(width);
    s += ", height:";
    s += std::to_string(height);
    s += ')';
    return s;
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.ToString();
}
std::ostream& operator<<(std::ostream& os, const RectInt& r) {
    return os << r.ToString();
}

} // namespace Engine
