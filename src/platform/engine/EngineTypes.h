#pragma once
// Registrations of the engine's value types with the type registry, so that records holding them
// map to and from JSON and scripts reach their members by name. Include this header where the
// registry must know them (the JSON writer does).

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RectOffset.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "platform/engine/VectorInt.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

ORBINA_TYPE(Vector2, "Vireo.Vector2", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
}
ORBINA_TYPE(Vector3, "Vireo.Vector3", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(z);
}
ORBINA_TYPE(Vector4, "Vireo.Vector4", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(z);
    ORBINA_FIELD(w);
}
ORBINA_TYPE(Vector2Int, "Vireo.Vector2Int", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
}
ORBINA_TYPE(Vector3Int, "Vireo.Vector3Int", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(z);
}
ORBINA_TYPE(Quaternion, "Vireo.Quaternion", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(z);
    ORBINA_FIELD(w);
}
ORBINA_TYPE(Rect, "Vireo.Rect", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(width);
    ORBINA_FIELD(height);
}
ORBINA_TYPE(RectOffset, "Vireo.RectOffset", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(left);
    ORBINA_FIELD(right);
    ORBINA_FIELD(top);
    ORBINA_FIELD(bottom);
}
ORBINA_TYPE(RectInt, "Vireo.RectInt", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
    ORBINA_FIELD(width);
    ORBINA_FIELD(height);
}
ORBINA_TYPE(Bounds, "Vireo.Bounds", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(center);
    ORBINA_FIELD(extents);
    // The full edge lengths, read and written as "size".
    t.Property<&Bounds::Size, &Bounds::SetSize>("size");
}
ORBINA_TYPE(BoundsInt, "Vireo.BoundsInt", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(position);
    ORBINA_FIELD(size);
}
ORBINA_TYPE(Color, "Vireo.Color", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(r);
    ORBINA_FIELD(g);
    ORBINA_FIELD(b);
    ORBINA_FIELD(a);
}
ORBINA_TYPE(Color32, "Vireo.Color32", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_FIELD(r);
    ORBINA_FIELD(g);
    ORBINA_FIELD(b);
    ORBINA_FIELD(a);
}

// Scenes reach scripts as values (the Lua host passes them to the scene event functions).
ORBINA_TYPE(Scene, "Vireo.SceneManagement.Scene", "Vireo.CoreModule") {
    t.ValueType();
    ORBINA_GETTER(Name);
    ORBINA_GETTER(Path);
    ORBINA_GETTER(Handle);
    ORBINA_GETTER(BuildIndex);
    ORBINA_GETTER(IsLoaded);
    ORBINA_GETTER(IsValid);
}

ORBINA_TYPE(LoadSceneMode, "Vireo.SceneManagement.LoadSceneMode", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Single);
    ORBINA_ENUM_VALUE(Additive);
}

} // namespace Engine
