#pragma once
// The base of every engine object: a stable instance id (never reused), a name and the destroyed
// mark that Ref reads. The static operations are the engine-user entry points for destroying,
// copying, keeping across scene loads and finding objects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class GameObject;
class Component;
class Transform;

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    virtual std::string Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    // True once the object has been destroyed (a Ref to it reads as null from then on).
    bool IsDestroyed() const { return destroyed_; }
    // True while its destruction runs (its OnDisable and OnDestroy are being called).
    bool IsBeingDestroyed() const { return destroying_; }

    // Destroys the object at the end of the current frame, or `delaySeconds` (scaled time) later.
    // A game object goes with its children and components; a component leaves its object.
    static void Destroy(const Ref<Object>& obj, float delaySeconds = 0.0f);
    // Destroys at once: OnDisable and OnDestroy have run when this returns.
    static void DestroyImmediate(const Ref<Object>& obj);
    // Copies a game object with its children and components (each component copies itself
    // through Component::Clone; references into the copied hierarchy are remapped to the copies).
    // With a parent the copy keeps the template's local placement under it; without one it is a
    // root of the active scene at the template's world placement. The copy is named "<name>(Clone)".
    static Ref<GameObject> Instantiate(const Ref<GameObject>& original,
                                       const Ref<Transform>& parent = nullptr);
    // Copies the component's game object and returns the copy's matching component.
    template <class T>
    requires std::is_base_of_v<Component, T>
    static Ref<T> Instantiate(const Ref<T>& original, const Ref<Transform>& parent = nullptr);
    // Moves the root of the object's hierarchy to the persistent scene "DontDestroyOnLoad".
    static void DontDestroyOnLoad(const Ref<Object>& target);

    // The first component of type T on a game object of the loaded scenes (the persistent one
    // included); only objects active in the hierarchy unless includeInactive.
    template <class T>
    static Ref<T> FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);

protected:
    Object();
    // A copy is a new object: new instance id, same name, not destroyed.
    Object(const Object& other);

private:
    friend class ObjectLifecycle;

    // Visits the components of every object in the loaded scenes, roots in order, depth first;
    // stops when `visit` returns false.
    static void ForEachComponent(bool includeInactive,
                                 const std::function<bool(const std::shared_ptr<Object>&)>& visit);
    static std::shared_ptr<Object> InstantiateComponent(const Ref<Object>& original,
                                                        const Ref<Transform>& parent);

    int instanceId_;
    std::string name_;
    bool destroyed_ = false;
    bool destroying_ = false; // OnDisable/OnDestroy are running
};

inline bool IsObjectAlive(const Object* obj) noexcept {
    return obj != nullptr && !obj->IsDestroyed();
}

// Scripts see a destroyed object as nil: the script binding finds this by argument-dependent lookup.
inline bool OrbinaScriptAlive(const Object& obj) noexcept {
    return !obj.IsDestroyed();
}

template <class T>
requires std::is_base_of_v<Component, T> Ref<T> Object::Instantiate(const Ref<T>& original,
                                                                    const Ref<Transform>& parent) {
    return Ref<T>(std::dynamic_pointer_cast<T>(InstantiateComponent(Ref<Object>(original.Lock()), parent)));
}

template <class T>
Ref<T> Object::FindObjectOfType(bool includeInactive) {
    Ref<T> found;
    ForEachComponent(includeInactive, [&found](const std::shared_ptr<Object>& c) {
        if (auto t = std::dynamic_pointer_cast<T>(c)) {
            found = Ref<T>(t);
            return false;
        }
        return true;
    });
    return found;
}

template <class T>
std::vector<Ref<T>> Object::FindObjectsOfType(bool includeInactive) {
    std::vector<Ref<T>> found;
    ForEachComponent(includeInactive, [&found](const std::shared_ptr<Object>& c) {
        if (auto t = std::dynamic_pointer_cast<T>(c)) {
            found.emplace_back(t);
        }
        return true;
    });
    return found;
}

// Scripts receive engine objects (loaded assets, scene objects) under their registered type, or
// as an Object when their own type is not registered.
ORBINA_TYPE(Object, "Vireo.Object", "Vireo.CoreModule") {
    t.Abstract();
    t.Property<&Object::Name, &Object::SetName>("name");
    ORBINA_METHOD(GetInstanceID);
}

} // namespace Engine
