#pragma once
// The custom writers of the engine's value types: each writes the value as an object of exactly
// its key members (x, y, z ...), numbers by the writer's rules, so the record mapping reads it back.

#include <memory>
#include <vector>

#include "foundation/json/OBJsonSerializer.h"
#include "platform/engine/EngineTypes.h"

namespace Orbina::OBJsonCustomSerializers {

// A writer for the engine value type T.
template <class T, void (*Write)(std::string&, const T&)>
class ValueSerializer : public IOBJsonCustomSerializer {
public:
    ValueSerializer() : _targetType(Runtime::TypeOf<T>()) {}
    const Runtime::TypeInfo& TargetType() const override { return _targetType; }
    std::string Serialize(const Runtime::Boxed& value) const override {
        std::string out;
        if (const T* v = value.TryGet<T>())
            Write(out, *v);
        else
            out = "null";
        return out;
    }

private:
    const Runtime::TypeInfo& _targetType;
};

void WriteQuaternion(std::string& out, const Engine::Quaternion& v);
void WriteVector4(std::string& out, const Engine::Vector4& v);
void WriteVector3(std::string& out, const Engine::Vector3& v);
void WriteVector3Int(std::string& out, const Engine::Vector3Int& v);
void WriteVector2(std::string& out, const Engine::Vector2& v);
void WriteVector2Int(std::string& out, const Engine::Vector2Int& v);
void WriteRect(std::string& out, const Engine::Rect& v);
void WriteRectInt(std::string& out, const Engine::RectInt& v);
void WriteBounds(std::string& out, const Engine::Bounds& v);
void WriteBoundsInt(std::string& out, const Engine::BoundsInt& v);
void WriteColor(std::string& out, const Engine::Color& v);
void WriteColor32(std::string& out, const Engine::Color32& v);

using QuaternionSerializer = ValueSerializer<Engine::Quaternion, WriteQuaternion>;
using Vector4Serializer = ValueSerializer<Engine::Vector4, WriteVector4>;
using Vector3Serializer = ValueSerializer<Engine::Vector3, WriteVector3>;
using Vector3IntSerializer = ValueSerializer<Engine::Vector3Int, WriteVector3Int>;
using Vector2Serializer = ValueSerializer<Engine::Vector2, WriteVector2>;
using Vector2IntSerializer = ValueSerializer<Engine::Vector2Int, WriteVector2Int>;
using RectSerializer = ValueSerializer<Engine::Rect, WriteRect>;
using RectIntSerializer = ValueSerializer<Engine::RectInt, WriteRectInt>;
using BoundsSerializer = ValueSerializer<Engine::Bounds, WriteBounds>;
using BoundsIntSerializer = ValueSerializer<Engine::BoundsInt, WriteBoundsInt>;
using ColorSerializer = ValueSerializer<Engine::Color, WriteColor>;
using Color32Serializer = ValueSerializer<Engine::Color32, WriteColor32>;

// The writers in their fixed order.
std::vector<std::shared_ptr<IOBJsonCustomSerializer>> DefaultSerializers();

} // namespace Orbina::OBJsonCustomSerializers
