/*
 * Gives scripts short operations on a transform and its children: setting single axes, naming and
 * comparing hierarchies, bulk changes to children, and component or Lua table lookups. Checked
 * turns a missing or destroyed transform into an exception, and nearly everything passes through
 * it, directly or by way of ObjectOf and Children. The axis setters share four read-change-write
 * templates. The Lua table lookups resolve the owning object and leave the search to the game
 * object extension.
 */
#include "framework/utilities/TransformExtension.h"

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace {

using G = Lunexs::GameObjectExtension;

// Hands back its argument, so callers can check and use the transform in one expression.
const TransformExtension::TransformPtr& Checked(const TransformExtension::TransformPtr& t) {
    if (!t || t->IsDestroyed())
        throw Runtime::NullReferenceException("No object: the transform is null.");
    return t;
}

// The result is a strong pointer, which keeps the object alive while the caller works with it.
std::shared_ptr<Engine::GameObject> ObjectOf(const TransformExtension::TransformPtr& t) {
    auto go = Checked(t)->GameObject().Lock();
    if (!go)
        throw Runtime::NullReferenceException("No object: the transform has no object.");
    return go;
}

// Copies the direct children into a list, so a caller may deactivate or destroy them without
// shifting the indices it is walking. An entry can be null if its reference no longer locks, which
// is why most callers test each child. A null transform throws here even before the first child is
// read.
std::vector<TransformExtension::TransformPtr> Children(const TransformExtension::TransformPtr& t) {
    std::vector<TransformExtension::TransformPtr> out;
    for (int i = 0; i < Checked(t)->ChildCount(); ++i)
        out.push_back(t->GetChild(i).Lock());
    return out;
}

// Whether the component's registered type is the given type or derives from it.
bool IsOfType(const Engine::Component& c, std::type_index type) {
    const Runtime::TypeInfo* target = Runtime::TypeRegistry::Find(type);
    // Applied to a reference, typeid gives the component's runtime class, not Component. If either
    // class is unregistered there is no match.
    const Runtime::TypeInfo* own = Runtime::TypeRegistry::Find(typeid(c));
    return target && own && own->IsAssignableTo(*target);
}

// Goes through the components in the order the engine returns them and stops at the first whose
// type fits and whose owner's name is exactly equal. Returns null when nothing fits.
std::shared_ptr<Engine::Object> FirstWithName(const TransformExtension::TransformPtr& t, std::type_index type,
                                              const std::string& name, bool includeInactive) {
    for (const auto& ref : ObjectOf(t)->GetComponentsInChildren<Engine::Component>(includeInactive)) {
        auto c = ref.Lock();
        if (c && IsOfType(*c, type))
            if (auto owner = c->GameObject().Lock(); owner && owner->Name() == name)
                return c;
    }
    return nullptr;
}

// Reads the whole vector, lets the callback alter it and writes it back once. Setting x to 5 on
// (1, 2, 3) stores (5, 2, 3).
template <class F>
void WithPosition(const TransformExtension::TransformPtr& t, F change) {
    Engine::Vector3 p = Checked(t)->Position();
    change(p);
    t->SetPosition(p);
}

template <class F>
void WithLocalPosition(const TransformExtension::TransformPtr& t, F change) {
    Engine::Vector3 p = Checked(t)->LocalPosition();
    change(p);
    t->SetLocalPosition(p);
}

// The two angles left alone are written back as LocalEulerAngles reported them, since the setter
// takes all three together.
template <class F>
void WithLocalAngles(const TransformExtension::TransformPtr& t, F change) {
    Engine::Vector3 a = Checked(t)->LocalEulerAngles();
    change(a);
    t->SetLocalEulerAngles(a);
}

template <class F>
void WithLocalScale(const TransformExtension::TransformPtr& t, F change) {
    Engine::Vector3 s = Checked(t)->LocalScale();
    change(s);
    t->SetLocalScale(s);
}

} // namespace

int TransformExtension::GetActiveChildCount(const TransformPtr& t) {
    int n = 0;
    // ActiveSelf is the child's own flag, so a child switched on under an inactive parent is still
    // counted.
    for (const auto& child : Children(t))
        if (auto go = child ? child->GameObject().Lock() : nullptr; go && go->ActiveSelf())
            ++n;
    return n;
}

void TransformExtension::SetX(const TransformPtr& t, float x) {
    WithPosition(t, [x](Engine::Vector3& p) { p.x = x; });
}
void TransformExtension::SetY(const TransformPtr& t, float y) {
    WithPosition(t, [y](Engine::Vector3& p) { p.y = y; });
}
void TransformExtension::SetZ(const TransformPtr& t, float z) {
    WithPosition(t, [z](Engine::Vector3& p) { p.z = z; });
}
void TransformExtension::SetXY(const TransformPtr& t, const Engine::Vector3& position) {
    // Capturing by reference is enough because the callback runs before WithPosition returns. The
    // z of the given vector is ignored.
    WithPosition(t, [&position](Engine::Vector3& p) {
        p.x = position.x;
        p.y = position.y;
    });
}
void TransformExtension::SetXZ(const TransformPtr& t, const Engine::Vector3& position) {
    WithPosition(t, [&position](Engine::Vector3& p) {
        p.x = position.x;
        p.z = position.z;
    });
}
void TransformExtension::SetLocalX(const TransformPtr& t, float x) {
    WithLocalPosition(t, [x](Engine::Vector3& p) { p.x = x; });
}
void TransformExtension::SetLocalY(const TransformPtr& t, float y) {
    WithLocalPosition(t, [y](Engine::Vector3& p) { p.y = y; });
}
void TransformExtension::SetLocalZ(const TransformPtr& t, float z) {
    WithLocalPosition(t, [z](Engine::Vector3& p) { p.z = z; });
}
void TransformExtension::SetLocalAngleX(const TransformPtr& t, float degrees) {
    WithLocalAngles(t, [degrees](Engine::Vector3& a) { a.x = degrees; });
}
void TransformExtension::SetLocalAngleY(const TransformPtr& t, float degrees) {
    WithLocalAngles(t, [degrees](Engine::Vector3& a) { a.y = degrees; });
}
void TransformExtension::SetLocalAngleZ(const TransformPtr& t, float degrees) {
    WithLocalAngles(t, [degrees](Engine::Vector3& a) { a.z = degrees; });
}
void TransformExtension::SetLocalScaleX(const TransformPtr& t, float x) {
    WithLocalScale(t, [x](Engine::Vector3& s) { s.x = x; });
}
void TransformExtension::SetLocalScaleY(const TransformPtr& t, float y) {
    WithLocalScale(t, [y](Engine::Vector3& s) { s.y = y; });
}
void TransformExtension::SetLocalScaleZ(const TransformPtr& t, float z) {
    WithLocalScale(t, [z](Engine::Vector3& s) { s.z = z; });
}

// Built from the leaf upwards: for C under B under A the path grows from "C" to "B/C" to "A/B/C".
// Siblings that share a name get the same path.
std::string TransformExtension::GetPath(const TransformPtr& t) {
    std::string path = Checked(t)->Name();
    for (auto p = t->Parent().Lock(); p; p = p->Parent().Lock())
        path = p->Name() + "/" + path;
    return path;
}

int TransformExtension::IndexInParent(const TransformPtr& t) {
    // A root answers -1, which cannot be mistaken for the first child's index 0.
    return Checked(t)->Parent() ? t->GetSiblingIndex() : -1;
}

// Sets the flag on direct children only; deeper objects keep their own.
void TransformExtension::SetActiveInChildren(const TransformPtr& t, bool active) {
    for (const auto& child : Children(t))
        if (auto go = child ? child->GameObject().Lock() : nullptr)
            go->SetActive(active);
}

// Compares the names of the descendants, level by level and in sibling order. The names of the two
// starting transforms are not compared, so two childless ones are equal whatever they are called,
// while children A, B against B, A are not.
bool TransformExtension::EqualsInHierarchy(const TransformPtr& t, const TransformPtr& other) {
    const auto mine = Children(t);
    const auto theirs = Children(other);
    if (mine.size() != theirs.size())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i]->Name() != theirs[i]->Name() || !EqualsInHierarchy(mine[i], theirs[i]))
            return false;
    return true;
}

void TransformExtension::DestroyChildren(const TransformPtr& t) {
    // The owning object is destroyed, not just its transform; the given transform itself stays.
    for (const auto& child : Children(t))
        if (child)
            Engine::Object::Destroy(Engine::Ref<Engine::Object>(child->GameObject().Lock()));
}

void TransformExtension::SetChildrenLayer(const TransformPtr& t, const TransformPtr& unused, int layer) {
    (void)unused;
    for (const auto& child : Children(t)) {
        if (auto go = child ? child->GameObject().Lock() : nullptr)
            go->SetLayer(layer);
        // Recursion carries the layer to all levels below; the layer of the transform first passed
        // in is not changed.
        SetChildrenLayer(child, nullptr, layer);
    }
}

Lua::LuaTable TransformExtension::GetLuaTable(const TransformPtr& t, const Name& name) {
    return G::GetLuaTable(ObjectOf(t), name);
}
Lunexs::GameObjectExtension::Tables TransformExtension::GetLuaTables(const TransformPtr& t,
                                                                     const Name& name) {
    return G::GetLuaTables(ObjectOf(t), name);
}
Lua::LuaTable TransformExtension::GetLuaTableInChildren(const TransformPtr& t, const Name& name) {
    // The last argument is fixed at false here and in the three lookups that follow, so a script
    // cannot choose it through a transform.
    return G::GetLuaTableInChildren(ObjectOf(t), name, false);
}
Lunexs::GameObjectExtension::Tables TransformExtension::GetLuaTablesInChildren(const TransformPtr& t,
                                                                               const Name& name) {
    return G::GetLuaTablesInChildren(ObjectOf(t), name, false);
}
Lua::LuaTable TransformExtension::GetLuaTableInParent(const TransformPtr& t, const Name& name) {
    return G::GetLuaTableInParent(ObjectOf(t), name, false);
}
Lunexs::GameObjectExtension::Tables TransformExtension::GetLuaTablesInParent(const TransformPtr& t,
                                                                             const Name& name) {
    return G::GetLuaTablesInParent(ObjectOf(t), name, false);
}

std::shared_ptr<Engine::Object> TransformExtension::GetComponentInChildrenWithName(const TransformPtr& t,
                                                                                   std::type_index type,
                                                                                   const std::string& name) {
    return FirstWithName(t, type, name, false);
}

// Differs from the method above only in that inactive objects are searched too.
std::shared_ptr<Engine::Object>
TransformExtension::GetComponentInChildrenWithNameIncludeAll(const TransformPtr& t, std::type_index type,
                                                             const std::string& name) {
    return FirstWithName(t, type, name, true);
}

// Looks only at direct children and takes at most one component from each, in child order, so the
// result can be shorter than the child count and its indices need not match the children's.
TransformExtension::Objects TransformExtension::GetComponentsInFirstHierarchyChildren(const TransformPtr& t,
                                                                                      std::type_index type,
                                                                                      bool includeInactive) {
    Objects out;
    for (const auto& child : Children(t)) {
        auto go = child ? child->GameObject().Lock() : nullptr;
        if (!go || (!includeInactive && !go->ActiveSelf()))
            continue;
        for (const auto& ref : go->GetComponents<Engine::Component>())
            if (auto c = ref.Lock(); c && IsOfType(*c, type)) {
                out.push_back(c);
                // Stops at the first fitting component: a child with two of them adds one entry.
                break;
            }
    }
    return out;
}

} // namespace Orbina::Framework
