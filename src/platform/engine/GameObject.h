#pragma once
// A scene object: a name, a transform, a list of components, an active flag, a layer (0-31) and a
// tag. Root objects belong to a scene; children belong to their parent's transform.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Engine {

class Scene;
class Transform;
namespace SceneDetail {
struct SceneData;
}

class GameObject final : public Object {
    struct Key {
        explicit Key() = default;
    };

public:
    // A new active root object in the active scene (or in the scene being built), with a transform.
    static Ref<GameObject> Create(std::string name = "New Game Object");
    // The first active object (in the hierarchy) named `name` in the loaded scenes, the persistent
    // one included. A name with '/' is a path: "a/b" finds a child b of an object a, "/a/b" starts
    // at a root a.
    static Ref<GameObject> Find(std::string_view name);

    GameObject(Key, std::string name);
    ~GameObject() override;

    Ref<Engine::Transform> Transform() const;

    // Adds a new T built from `args`. On an object active in the hierarchy it wakes at once
    // (Awake, then OnEnable when enabled). A second Transform cannot be added.
    template <class T, class... Args>
    Ref<T> AddComponent(Args&&... args);
    // Adds a copy of `source` (a component of any object) made by its Clone: the copy has the
    // source's fields, references shared, and wakes as a new component would.
    Ref<Component> AddComponentCopy(const Component& source);
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    // This object first, then its children depth first; only objects active in the hierarchy
    // unless includeInactive.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its parents upwards; only active objects unless includeInactive.
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;

    void SetActive(bool active);
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;

    int Layer() const { return layer_; }
    // 0 to 31; anything else is logged as an error and ignored.
    void SetLayer(int layer);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // The scene the object's root belongs to.
    Engine::Scene Scene() const;

private:
    friend class Object;
    friend class Component;
    friend class Transform;
    friend class ObjectLifecycle;
    friend class SceneManager;
    friend class InstantiateHelper;

    template <class T>
    static std::shared_ptr<Component> CloneAs(const Component& c) {
        return std::make_shared<T>(static_cast<const T&>(c));
    }
    static std::shared_ptr<GameObject> NewObject(std::string name,
                                                 const std::shared_ptr<SceneDetail::SceneData>& scene);

    void AttachComponent(const std::shared_ptr<Component>& component, Component::Cloner cloner);
    // Components of this object (and, with `recurse`, of its children depth first) on objects that
    // pass the activity filter; stops when `visit` returns false.
    bool VisitComponents(bool recurse, bool includeInactive,
                         const std::function<bool(const std::shared_ptr<Component>&)>& visit) const;
    std::shared_ptr<GameObject> Root() const;
    const GameObject* ParentObject() const;

    std::vector<std::shared_ptr<Component>> components_;
    std::shared_ptr<Engine::Transform> transform_;
    bool activeSelf_ = true;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    std::weak_ptr<SceneDetail::SceneData> scene_; // meaningful for roots
};

template <class T, class... Args>
Ref<T> GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
    static_assert(!std::is_same_v<T, Engine::Transform>, "a game object has exactly one Transform");
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    Component::Cloner cloner = nullptr;
    if constexpr (std::is_copy_constructible_v<T>) {
        cloner = &GameObject::CloneAs<T>;
    }
    AttachComponent(component, cloner);
    return Ref<T>(component);
}

template <class T>
Ref<T> GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto t = std::dynamic_pointer_cast<T>(c); t && !c->IsDestroyed()) {
            return Ref<T>(t);
        }
    }
    return nullptr;
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> found;
    for (const auto& c : components_) {
        if (auto t = std::dynamic_pointer_cast<T>(c); t && !c->IsDestroyed()) {
            found.emplace_back(t);
        }
    }
    return found;
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    Ref<T> found;
    VisitComponents(true, includeInactive, [&found](const std::shared_ptr<Component>& c) {
        if (auto t = std::dynamic_pointer_cast<T>(c)) {
            found = Ref<T>(t);
            return false;
        }
        return true;
    });
    return found;
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> found;
    VisitComponents(true, includeInactive, [&found](const std::shared_ptr<Component>& c) {
        if (auto t = std::dynamic_pointer_cast<T>(c)) {
            found.emplace_back(t);
        }
        return true;
    });
    return found;
}

// Component shortcuts.

template <class T>
Ref<T> Component::GetComponent() const {
    auto owner = Owner();
    return owner ? owner->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<Ref<T>> Component::GetComponents() const {
    auto owner = Owner();
    return owner ? owner->GetComponents<T>() : std::vector<Ref<T>>{};
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    auto owner = Owner();
    return owner ? owner->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<Ref<T>> Component::GetComponentsInChildren(bool includeInactive) const {
    auto owner = Owner();
    return owner ? owner->GetComponentsInChildren<T>(includeInactive) : std::vector<Ref<T>>{};
}
template <class T>
Ref<T> Component::GetComponentInParent(bool includeInactive) const {
    auto owner = Owner();
    return owner ? owner->GetComponentInParent<T>(includeInactive) : nullptr;
}

template <class T>
Ref<T> GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* go = this; go != nullptr;) {
        if (includeInactive || go->ActiveInHierarchy()) {
            if (auto found = go->GetComponent<T>()) {
                return found;
            }
        }
        go = go->ParentObject();
    }
    return nullptr;
}

ORBINA_TYPE(GameObject, "Vireo.GameObject", "Vireo.CoreModule") {
    t.Base<Object>();
}

} // namespace Engine

#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
