#pragma once
// Extension operations on transforms that scripts call. A missing transform is a
// NullReferenceException. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "framework/behaviours/GameObjectExtension.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class TransformExtension {
public:
    TransformExtension() = delete;
    using TransformPtr = std::shared_ptr<Engine::Transform>;
    using Name = std::optional<std::string>;
    using Objects = Runtime::Array<std::shared_ptr<Engine::Object>>;

    // Direct children whose own active flag is set.
    static int GetActiveChildCount(const TransformPtr& t);
    // One component of the world position, the others kept.
    static void SetX(const TransformPtr& t, float x);
    static void SetY(const TransformPtr& t, float y);
    static void SetZ(const TransformPtr& t, float z);
    // World x and y (z kept), or world x and z (y kept), from the position.
    static void SetXY(const TransformPtr& t, const Engine::Vector3& position);
    static void SetXZ(const TransformPtr& t, const Engine::Vector3& position);
    static void SetLocalX(const TransformPtr& t, float x);
    static void SetLocalY(const TransformPtr& t, float y);
    static void SetLocalZ(const TransformPtr& t, float z);
    // One local Euler angle, in degrees.
    static void SetLocalAngleX(const TransformPtr& t, float degrees);
    static void SetLocalAngleY(const TransformPtr& t, float degrees);
    static void SetLocalAngleZ(const TransformPtr& t, float degrees);
    static void SetLocalScaleX(const TransformPtr& t, float x);
    static void SetLocalScaleY(const TransformPtr& t, float y);
    static void SetLocalScaleZ(const TransformPtr& t, float z);
    // The names from the root down to this transform, joined by "/".
    static std::string GetPath(const TransformPtr& t);
    // The place among the parent's children; -1 without a parent.
    static int IndexInParent(const TransformPtr& t);
    static void SetActiveInChildren(const TransformPtr& t, bool active);
    // Same child count and, child by child, equal names and equal hierarchies; the two given
    // transforms' own names are not compared.
    static bool EqualsInHierarchy(const TransformPtr& t, const TransformPtr& other);
    // Destroys every direct child's object at the end of the frame.
    static void DestroyChildren(const TransformPtr& t);
    // Sets the layer of every descendant (the given transform keeps its own); `unused` is not read.
    static void SetChildrenLayer(const TransformPtr& t, const TransformPtr& unused, int layer);

    // GameObjectExtension's lookups for the transform's object, inactive objects left out.
    static Lua::LuaTable GetLuaTable(const TransformPtr& t, const Name& name);
    static Lunexs::GameObjectExtension::Tables GetLuaTables(const TransformPtr& t, const Name& name);
    static Lua::LuaTable GetLuaTableInChildren(const TransformPtr& t, const Name& name);
    static Lunexs::GameObjectExtension::Tables GetLuaTablesInChildren(const TransformPtr& t,
                                                                      const Name& name);
    static Lua::LuaTable GetLuaTableInParent(const TransformPtr& t, const Name& name);
    static Lunexs::GameObjectExtension::Tables GetLuaTablesInParent(const TransformPtr& t, const Name& name);

    // The first component of the type on the object or its active descendants (engine order)
    // whose object's name equals the name exactly; the IncludeAll form searches inactive ones too.
    static std::shared_ptr<Engine::Object>
    GetComponentInChildrenWithName(const TransformPtr& t, std::type_index type, const std::string& name);
    static std::shared_ptr<Engine::Object> GetComponentInChildrenWithNameIncludeAll(const TransformPtr& t,
                                                                                    std::type_index type,
                                                                                    const std::string& name);
    // For each direct child in order whose own active flag is set (any child with
    // includeInactive), its first component of the type when it has one.
    static Objects GetComponentsInFirstHierarchyChildren(const TransformPtr& t, std::type_index type,
                                                         bool includeInactive);
};

ORBINA_TYPE(TransformExtension, "Orbina.Framework.TransformExtension", "orbina_framework_utilities") {
    using X = TransformExtension;
    using S = Runtime::MemberFlags;
    t.Method<&X::GetActiveChildCount>("GetActiveChildCount", S::Static);
    t.Method<&X::SetX>("SetX", S::Static);
    t.Method<&X::SetY>("SetY", S::Static);
    t.Method<&X::SetZ>("SetZ", S::Static);
    t.Method<&X::SetXY>("SetXY", S::Static);
    t.Method<&X::SetXZ>("SetXZ", S::Static);
    t.Method<&X::SetLocalX>("SetLocalX", S::Static);
    t.Method<&X::SetLocalY>("SetLocalY", S::Static);
    t.Method<&X::SetLocalZ>("SetLocalZ", S::Static);
    t.Method<&X::SetLocalAngleX>("SetLocalAngleX", S::Static);
    t.Method<&X::SetLocalAngleY>("SetLocalAngleY", S::Static);
    t.Method<&X::SetLocalAngleZ>("SetLocalAngleZ", S::Static);
    t.Method<&X::SetLocalScaleX>("SetLocalScaleX", S::Static);
    t.Method<&X::SetLocalScaleY>("SetLocalScaleY", S::Static);
    t.Method<&X::SetLocalScaleZ>("SetLocalScaleZ", S::Static);
    t.Method<&X::GetPath>("GetPath", S::Static);
    t.Method<&X::IndexInParent>("IndexInParent", S::Static);
    t.Method<&X::SetActiveInChildren>("SetActiveInChildren", S::Static);
    t.Method<&X::EqualsInHierarchy>("EqualsInHierarchy", S::Static);
    t.Method<&X::DestroyChildren>("DestroyChildren", S::Static);
    t.Method<&X::SetChildrenLayer>("SetChildrenLayer", S::Static);
    t.Method<&X::GetLuaTable>("GetLuaTable", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetLuaTables>("GetLuaTables", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetLuaTableInChildren>("GetLuaTableInChildren", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetLuaTablesInChildren>("GetLuaTablesInChildren", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetLuaTableInParent>("GetLuaTableInParent", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetLuaTablesInParent>("GetLuaTablesInParent", S::Static).Defaults({Runtime::Boxed()});
    t.Method<&X::GetComponentInChildrenWithName>("GetComponentInChildrenWithName", S::Static);
    t.Method<&X::GetComponentInChildrenWithNameIncludeAll>("GetComponentInChildrenWithNameIncludeAll",
                                                           S::Static);
    t.Method<&X::GetComponentsInFirstHierarchyChildren>("GetComponentsInFirstHierarchyChildren", S::Static)
        .Defaults({Runtime::Boxed(false)});
}

} // namespace Orbina::Framework
