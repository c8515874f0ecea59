#pragma once
// Placement of a game object: local position, rotation and scale relative to its parent, the
// parent and the ordered children. World values are worked out through the parent chain.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

enum class Space { World = 0, Self = 1 };

class Transform final : public Component {
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    ~Transform() override = default;

    // Hierarchy.
    Ref<Transform> Parent() const;
    // Sets the parent (null: a root of the object's current scene). With worldPositionStays the
    // world position, rotation and (as far as it can be) scale are kept; otherwise the local values
    // are. Making an object its own ancestor is logged as an error and ignored.
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);
    Ref<Transform> Root() const;
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Throws Runtime::ArgumentOutOfRangeException outside 0..ChildCount()-1.
    Ref<Transform> GetChild(int index) const;
    // Place among the parent's children (or among the scene's roots).
    int GetSiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name, or a descendant by a path of names "a/b/c"; inactive ones included.
    Ref<Transform> Find(std::string_view path) const;
    // Unparents every child, keeping its world placement.
    void DetachChildren();

    // Local placement.
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = Quaternion::Normalize(q); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 LocalEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    // World placement.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    // The world scale as far as a scale can describe it (exact unless rotated non-uniform scales skew).
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const { return Rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 Right() const { return Rotation() * Vector3::right; }
    Vector3 Up() const { return Rotation() * Vector3::up; }
    Vector3 Forward() const { return Rotation() * Vector3::forward; }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    // Local to world and back: points (position, rotation, scale), directions (rotation only),
    // vectors (rotation and scale).
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(Rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    // Moves by `translation`, along the object's own axes (Self) or the world's.
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    // Rotates by Euler angles (degrees), about the object's own axes (Self) or the world's.
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
    // Turns the forward axis towards the target, with the up axis as close to `worldUp` as it can be.
    void LookAt(const Ref<Transform>& target, const Vector3& worldUp = Vector3::up);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);

    std::shared_ptr<Component> Clone() const override;

private:
    friend class Engine::GameObject;
    friend class Object;
    friend class ObjectLifecycle;
    friend class SceneManager;
    friend class InstantiateHelper;

    Transform* ParentRaw() const { return parent_; }
    Engine::GameObject* OwnerRaw() const { return Owner().get(); }
    // The list this object's game object lives in: the parent's children or the scene's roots.
    std::vector<std::shared_ptr<Engine::GameObject>>* Siblings() const;
    bool IsAncestorOf(const Transform* t) const;

    Vector3 localPosition_;
    Quaternion localRotation_ = Quaternion::identity;
    Vector3 localScale_ = Vector3::one;
    Transform* parent_ = nullptr;
    std::vector<std::shared_ptr<Engine::GameObject>> children_;
};

// Known to the registry so that scripts can hand transforms to the functions that take them; its
// members are not registered yet. Scripts cannot make one: a transform comes with its object.
ORBINA_TYPE(Transform, "Vireo.Transform", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Abstract();
}

} // namespace Engine
