/*
 * Produces the vector's text through MathFormat::Tuple with precision argument 2, and streams that
 * same text.
 */
#include "platform/engine/Vector2.h"

#include <ostream>

#include "platform/engine/MathFormat.h"

namespace Engine {

std::string Vector2::ToString() const {
    return MathFormat::Tuple({x, y}, 2);
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << v.ToString();
}

} // namespace Engine
