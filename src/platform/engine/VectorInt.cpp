/*
 * Writes integer vectors as bracketed lists; both ToString methods share IntTuple, and the stream
 * operators print their result.
 */
#include "platform/engine/VectorInt.h"

#include <initializer_list>
#include <ostream>

namespace Engine {

namespace {

std::string IntTuple(std::initializer_list<int> values) {
    std::string s = "(";
    bool first = true;
    for (int v : values) {
        // The separator goes before each value but the first, so {1, 2, 3} becomes "(1, 2, 3)".
        if (!first) {
            s += ", ";
        }
        first = false;
        s += std::to_string(v);
    }
    s += ')';
    return s;
}

} // namespace

std::string Vector2Int::ToString() const {
    return IntTuple({x, y});
}

std::string Vector3Int::ToString() const {
    return IntTuple({x, y, z});
}

std::ostream& operator<<(std::ostream& os, const Vector2Int& v) {
    return os << v.ToString();
}
std::ostream& operator<<(std::ostream& os, const Vector3Int& v) {
    return os << v.ToString();
}

} // namespace Engine
