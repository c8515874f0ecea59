#pragma once
// A part of a game object. Each component type copies itself for Instantiate (by default through
// its copy constructor, captured when the component is added) and may remap the Refs it holds so
// that a copy points into the copied hierarchy instead of the template's.
//
// Inside a component class the members GameObject() and Transform() hide the types of the same
// names: write Engine::GameObject and Engine::Transform there (Ref<Engine::Transform> target;).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine {

class GameObject;
class Transform;

// Originals of an Instantiate (game objects and components of the template) to their copies.
class RemapTable {
public:
    void Add(const Object* original, std::shared_ptr<Object> copy) { map_[original] = std::move(copy); }
    // The copy of `original`, or null when it was not part of the copied hierarchy.
    std::shared_ptr<Object> Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    // Points `ref` at the copy of what it names, when that was copied; leaves it alone otherwise.
    template <class T>
    void Remap(Ref<T>& ref) const {
        auto p = ref.Lock();
        if (!p) {
            return;
        }
        if (auto t = std::dynamic_pointer_cast<T>(Find(static_cast<const Object*>(p.get())))) {
            ref = Ref<T>(t);
        }
    }

private:
    std::unordered_map<const Object*, std::shared_ptr<Object>> map_;
};

class Component : public Object {
public:
    using Cloner = std::shared_ptr<Component> (*)(const Component&);

    // The object this component belongs to (null once either is destroyed).
    Ref<Engine::GameObject> GameObject() const;
    Ref<Engine::Transform> Transform() const;

    // A component's name is its game object's.
    std::string Name() const override;
    void SetName(std::string name) override;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;

    // A copy of this component with its own fields, not yet attached to any object. The default
    // uses the copy constructor of the type that was added; a type that cannot be copied that way
    // overrides this (the default throws Runtime::NotSupportedException for it).
    virtual std::shared_ptr<Component> Clone() const;
    // Called on each copy after a whole hierarchy was copied: point the Refs that named objects
    // or components of the template at their copies (table.Remap(field)).
    virtual void RemapReferences(const RemapTable& table) { (void)table; }

protected:
    Component() = default;
    // Copies the type's cloner; the copy belongs to no object yet.
    Component(const Component& other) : Object(other), cloner_(other.cloner_) {}

    // The owning object without the destroyed check (internal use by engine types).
    std::shared_ptr<Engine::GameObject> Owner() const { return gameObject_.lock(); }

private:
    friend class GameObject;
    friend class ObjectLifecycle;
    friend class InstantiateHelper;

    std::weak_ptr<Engine::GameObject> gameObject_;
    Cloner cloner_ = nullptr;
};

} // namespace Engine

#include "platform/engine/GameObject.h"
