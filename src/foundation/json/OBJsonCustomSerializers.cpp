/*
 * Writes engine value types as JSON objects with fixed member names, and builds the default list
 * of custom serializers. The flat types name their members in a list and pass it to Floats or
 * Ints, which do the punctuation, while the two bounds types nest vector objects by calling the
 * vector writers. Every writer appends to the caller's string and leaves the text already there
 * alone, which is what makes this nesting work.
 */
#include "foundation/json/OBJsonCustomSerializers.h"

#include <charconv>
#include <initializer_list>
#include <utility>

namespace Orbina::OBJsonCustomSerializers {

namespace {

// An object of float members, as the writer writes an anonymous record of them.
void Floats(std::string& out, std::initializer_list<std::pair<const char*, float>> members) {
    // Keys go out without escaping, so they must be plain names with no quote or backslash.
    // Members appear in list order.
    out += '{';
    bool first = true;
    for (const auto& [key, value] : members) {
        // The comma goes before each member but the first, so none trails at the end, and an empty
        // list would give {}.
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += key;
        out += "\":";
        OBJsonSerializer::AppendFloat(out, value);
    }
    out += '}';
}

// Same layout as Floats with whole numbers: a vector of 3 and -4 becomes {"x":3,"y":-4}.
void Ints(std::string& out, std::initializer_list<std::pair<const char*, int>> members) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += key;
        out += "\":";
        // Sixteen characters are enough for a 32-bit int, whose longest form, -2147483648, takes
        // 11, so the result's error code needs no check.
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        // to_chars writes no terminating zero, so the end of the digits has to come from r.ptr.
        out.append(buf, r.ptr);
    }
    out += '}';
}

} // namespace

void WriteQuaternion(std::string& out, const Engine::Quaternion& v) {
    Floats(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
}
void WriteVector4(std::string& out, const Engine::Vector4& v) {
    Floats(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
}
void WriteVector3(std::string& out, const Engine::Vector3& v) {
    Floats(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
}
void WriteVector3Int(std::string& out, const Engine::Vector3Int& v) {
    Ints(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
}
void WriteVector2(std::string& out, const Engine::Vector2& v) {
    Floats(out, {{"x", v.x}, {"y", v.y}});
}
void WriteVector2Int(std::string& out, const Engine::Vector2Int& v) {
    Ints(out, {{"x", v.x}, {"y", v.y}});
}
void WriteRect(std::string& out, const Engine::Rect& v) {
    Floats(out, {{"x", v.x}, {"y", v.y}, {"width", v.width}, {"height", v.height}});
}
void WriteRectInt(std::string& out, const Engine::RectInt& v) {
    Ints(out, {{"x", v.x}, {"y", v.y}, {"width", v.width}, {"height", v.height}});
}
void WriteBounds(std::string& out, const Engine::Bounds& v) {
    // Braces and keys are written by hand here because Floats takes only numbers as values, not
    // nested objects.
    out += "{\"center\":";
    WriteVector3(out, v.center);
    out += ",\"size\":";
    WriteVector3(out, v.Size());
    out += '}';
}
void WriteBoundsInt(std::string& out, const Engine::BoundsInt& v) {
    // The first key is position, not center as in WriteBounds, so a reader cannot treat the two
    // shapes alike.
    out += "{\"position\":";
    WriteVector3Int(out, v.position);
    out += ",\"size\":";
    WriteVector3Int(out, v.size);
    out += '}';
}
void WriteColor(std::string& out, const Engine::Color& v) {
    Floats(out, {{"r", v.r}, {"g", v.g}, {"b", v.b}, {"a", v.a}});
}
void WriteColor32(std::string& out, const Engine::Color32& v) {
    // Channels are written as whole numbers, whereas WriteColor writes them as floats under the
    // same four keys.
    Ints(out, {{"r", v.r}, {"g", v.g}, {"b", v.b}, {"a", v.a}});
}

// Each call makes new serializer objects, so a caller may change its own list without affecting
// another's.
std::vector<std::shared_ptr<IOBJsonCustomSerializer>> DefaultSerializers() {
    return {
        std::make_shared<QuaternionSerializer>(), std::make_shared<Vector4Serializer>(),
        std::make_shared<Vector3Serializer>(),    std::make_shared<Vector3IntSerializer>(),
        std::make_shared<Vector2Serializer>(),    std::make_shared<Vector2IntSerializer>(),
        std::make_shared<RectSerializer>(),       std::make_shared<RectIntSerializer>(),
        std::make_shared<BoundsSerializer>(),     std::make_shared<BoundsIntSerializer>(),
        std::make_shared<ColorSerializer>(),      std::make_shared<Color32Serializer>(),
    };
}

} // namespace Orbina::OBJsonCustomSerializers
