/*
 * Links transforms into a hierarchy and converts positions, rotations and scales between local and
 * world space. World values are worked out from the local ones by following the parent links on
 * each call, so nothing needs updating here when an ancestor moves. A parent holds its children as
 * shared game objects, while a child points back with a raw pointer. An object without a parent
 * belongs to its scene's root list instead, and SetParent moves it between the two.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/SceneManager.h"

namespace Engine {

namespace {

// A zero scale has no inverse, so that axis yields 0 rather than infinity or NaN.
float DivideOrZero(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}

Vector3 DivideOrZero(const Vector3& a, const Vector3& b) {
    return Vector3(DivideOrZero(a.x, b.x), DivideOrZero(a.y, b.y), DivideOrZero(a.z, b.z));
}

} // namespace

Ref<Transform> Transform::Parent() const {
    return Ref<Transform>(parent_);
}

Ref<Transform> Transform::Root() const {
    const Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return Ref<Transform>(const_cast<Transform*>(t));
}

Ref<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) {
        throw Runtime::ArgumentOutOfRangeException("index", "No child at that index.");
    }
    return children_[static_cast<std::size_t>(index)]->Transform();
}

// Gives the list that holds this object, either the parent's children or the scene's roots; null
// when there is no parent and the owner or scene cannot be reached.
std::vector<std::shared_ptr<Engine::GameObject>>* Transform::Siblings() const {
    if (parent_ != nullptr) {
        return &parent_->children_;
    }
    auto owner = Owner();
    if (!owner) {
        return nullptr;
    }
    auto scene = owner->scene_.lock();
    return scene ? &scene->roots : nullptr;
}

// The walk starts at t itself, so a transform counts as its own ancestor; SetParent relies on this
// to refuse parenting an object to itself.
bool Transform::IsAncestorOf(const Transform* t) const {
    for (; t != nullptr; t = t->parent_) {
        if (t == this) {
            return true;
        }
    }
    return false;
}

void Transform::SetParent(const Ref<Transform>& parentRef, bool worldPositionStays) {
    auto self = Owner();
    if (!self || IsDestroyed()) {
        return;
    }
    auto newParent = parentRef.Lock();
    if (newParent.get() == parent_) {
        return;
    }
    if (newParent && IsAncestorOf(newParent.get())) {
        Debug::LogError("Cannot make the game object '" + self->Name() +
                        "' a child of itself or of one of its descendants.");
        return;
    }
    // World values, scene and sibling list must be read before unlinking, as they depend on the
    // current parent. The scene is taken from the root because a child's own scene_ is cleared
    // when it is attached.
    Vector3 position = Position();
    Quaternion rotation = Rotation();
    Vector3 scale = LossyScale();
    auto scene = self->Root()->scene_.lock();
    if (auto* siblings = Siblings()) {
        siblings->erase(std::remove(siblings->begin(), siblings->end(), self), siblings->end());
    }
    parent_ = nullptr;
    self->scene_.reset();
    if (newParent) {
        parent_ = newParent.get();
        newParent->children_.push_back(self);
    } else {
        // A detached object stays in its old root's scene, or goes to the creation target if that
        // scene is gone.
        SceneManager::MoveToScene(self, scene ? scene : SceneManager::CreationTarget());
    }
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        // Divides per axis: a world scale of 6 under a parent scale of 2 becomes a local 3.
        Vector3 parentScale = newParent ? newParent->LossyScale() : Vector3::one;
        localScale_ = DivideOrZero(scale, parentScale);
    }
    ObjectLifecycle::Refresh(*self);
}

int Transform::GetSiblingIndex() const {
    auto owner = Owner();
    auto* siblings = Siblings();
    if (!owner || !siblings) {
        return 0;
    }
    auto it = std::find(siblings->begin(), siblings->end(), owner);
    return it == siblings->end() ? 0 : static_cast<int>(it - siblings->begin());
}

void Transform::SetSiblingIndex(int index) {
    auto owner = Owner();
    auto* siblings = Siblings();
    if (!owner || !siblings || siblings->empty()) {
        return;
    }
    auto it = std::find(siblings->begin(), siblings->end(), owner);
    if (it == siblings->end()) {
        return;
    }
    siblings->erase(it);
    // Clamped after the removal, so the index is the final place: in A, B, C, moving A to 2 gives
    // B, C, A.
    index = std::clamp(index, 0, static_cast<int>(siblings->size()));
    siblings->insert(siblings->begin() + index, owner);
}

void Transform::SetAsLastSibling() {
    auto* siblings = Siblings();
    if (siblings) {
        SetSiblingIndex(static_cast<int>(siblings->size()) - 1);
    }
}

// Takes one path segment per pass and goes down one level, so "a/b" finds child a, then its child
// b. There is no backtracking: if two live children are named a, only the first is searched for b.
Ref<Transform> Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (true) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : current->children_) {
            if (!child->IsDestroyed() && child->Name() == name) {
                next = child->transform_.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
        if (slash == std::string_view::npos) {
            return Ref<Transform>(const_cast<Transform*>(current));
        }
        path.remove_prefix(slash + 1);
    }
}

void Transform::DetachChildren() {
    // Iterates over a copy, because SetParent erases the child from children_ and would invalidate
    // the loop.
    auto children = children_;
    for (const auto& child : children) {
        child->transform_->SetParent(nullptr, true);
    }
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q);
}

// Shear, as from a rotated child under an unevenly scaled parent, falls off the diagonal and is
// lost.
Vector3 Transform::LossyScale() const {
    // The scale part of the world matrix seen from the world rotation: its diagonal.
    Quaternion inverse = Quaternion::Inverse(Rotation());
    return Vector3((inverse * TransformVector(Vector3::right)).x, (inverse * TransformVector(Vector3::up)).y,
                   (inverse * TransformVector(Vector3::forward)).z);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    return Matrix4x4::Inverse(LocalToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    // Scales, rotates, then moves, which puts the point in the parent's space. Unrotated, x = 1
    // with scale 2 and position 5 gives 7.
    Vector3 v = localRotation_ * Vector3::Scale(localScale_, p) + localPosition_;
    return parent_ ? parent_->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Undoes those steps in reverse, outermost parent first: 7 - 5 = 2, then 2 / 2 = 1.
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    return DivideOrZero(Quaternion::Inverse(localRotation_) * (local - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 w = localRotation_ * Vector3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(w) : w;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    Vector3 local = parent_ ? parent_->InverseTransformVector(v) : v;
    return DivideOrZero(Quaternion::Inverse(localRotation_) * local, localScale_);
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float angleDegrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::LookAt(const Ref<Transform>& target, const Vector3& worldUp) {
    if (auto t = target.Lock()) {
        LookAt(t->Position(), worldUp);
    }
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 forward = worldPosition - Position();
    // A target at the object's own position gives no direction to face, so the rotation is kept.
    if (forward.SqrMagnitude() < Vector3::kEpsilon * Vector3::kEpsilon) {
        return;
    }
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

std::shared_ptr<Component> Transform::Clone() const {
    throw Runtime::NotSupportedException("A Transform is copied with its game object.");
}

} // namespace Engine
