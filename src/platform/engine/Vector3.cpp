/*
 * Produces the vector's text through MathFormat::Tuple with precision argument 2, and streams that
 * same text.
 */
#include "platform/engine/Vector3.h"

#include <ostream>

#include "platform/engine/MathFormat.h"

namespace Engine {

std::string Vector3::ToString() const {
    return MathFormat::Tuple({x, y, z}, 2);
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << v.ToString();
}

} // namespace Engine
