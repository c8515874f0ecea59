/*
 * Builds game objects, attaches components to them and searches the hierarchy they form. Each
 * object made by NewObject has a Transform as its first component, and the other methods move
 * through it: upwards for the active state, the root and the scene, downwards for component visits
 * and searches by name. Attaching a behaviour or changing the active flag is reported to
 * ObjectLifecycle after the object's own fields are updated.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

GameObject::GameObject(Key, std::string name) {
    Object::SetName(std::move(name));
}

GameObject::~GameObject() = default;

std::shared_ptr<GameObject> GameObject::NewObject(std::string name,
                                                  const std::shared_ptr<SceneDetail::SceneData>& scene) {
    // The object must be owned by a shared_ptr from the start, because AttachComponent and Root
    // call shared_from_this().
    auto go = std::make_shared<GameObject>(Key{}, std::move(name));
    auto transform = std::make_shared<Engine::Transform>();
    // The Transform is linked both ways before the object goes anywhere else, since
    // ActiveInHierarchy and Root use transform_ without a null check.
    transform->gameObject_ = go;
    go->transform_ = transform;
    go->components_.push_back(transform);
    // With a null scene the object stays outside any scene, and Find, which walks scene roots,
    // does not reach it.
    if (scene) {
        SceneManager::MoveToScene(go, scene);
    }
    return go;
}

Ref<GameObject> GameObject::Create(std::string name) {
    auto go = NewObject(std::move(name), SceneManager::CreationTarget());
    return Ref<GameObject>(go);
}

Ref<Transform> GameObject::Transform() const {
    return Ref<Engine::Transform>(transform_);
}

// The owner link and the list entry are set first, so ObjectLifecycle receives a component that is
// already in place. Components that are not behaviours are just stored.
void GameObject::AttachComponent(const std::shared_ptr<Component>& component, Component::Cloner cloner) {
    component->gameObject_ = std::static_pointer_cast<GameObject>(shared_from_this());
    component->cloner_ = cloner;
    components_.push_back(component);
    if (auto b = std::dynamic_pointer_cast<Behaviour>(component)) {
        ObjectLifecycle::Register(b);
        ObjectLifecycle::Refresh(*b);
    }
}

Ref<Component> GameObject::AddComponentCopy(const Component& source) {
    if (dynamic_cast<const Engine::Transform*>(&source) != nullptr)
        throw Runtime::InvalidOperationException("A game object has exactly one Transform.");
    std::shared_ptr<Component> copy = source.Clone();
    // Handing on the source's cloner gives the copy the same one, for when it is copied in turn.
    AttachComponent(copy, source.cloner_);
    return Ref<Component>(copy);
}

// One inactive ancestor is enough for false: an active child of an inactive parent is not active
// in the hierarchy.
bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* go = this; go != nullptr;) {
        if (!go->activeSelf_) {
            return false;
        }
        auto* parent = go->transform_->parent_;
        go = parent ? parent->OwnerRaw() : nullptr;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    // Setting the same value again must not trigger another lifecycle refresh.
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    ObjectLifecycle::Refresh(*this);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    layer_ = layer;
}

// Returns the object itself when it has no parent. If a parent's owner is gone, the climb stops at
// the last object reached.
std::shared_ptr<GameObject> GameObject::Root() const {
    auto self =
        std::const_pointer_cast<GameObject>(std::static_pointer_cast<const GameObject>(shared_from_this()));
    while (self->transform_->parent_ != nullptr) {
        auto parent = self->transform_->parent_->Owner();
        if (!parent) {
            break;
        }
        self = parent;
    }
    return self;
}

const GameObject* GameObject::ParentObject() const {
    auto* parent = transform_ ? transform_->parent_ : nullptr;
    return parent ? parent->OwnerRaw() : nullptr;
}

// Only the root's scene link is read, so a child belongs to whatever scene its root is in. If that
// link has expired, the Scene is built from null.
Scene GameObject::Scene() const {
    auto root = Root();
    return Engine::Scene(root->scene_.lock());
}

// Visits an object's own components before its children's, depth first. False means that the
// visitor asked to stop, and it is passed up through every level; a skipped object returns true so
// that its siblings are still visited.
bool GameObject::VisitComponents(bool recurse, bool includeInactive,
                                 const std::function<bool(const std::shared_ptr<Component>&)>& visit) const {
    // Leaving here skips the whole subtree, which fits the inactive case because everything below
    // an inactive object is inactive too.
    if (IsDestroyed() || (!includeInactive && !ActiveInHierarchy())) {
        return true;
    }
    // Works on a copy because the visitor may add or remove components; those destroyed meanwhile
    // are skipped by the check in the loop. The children are copied for the same reason.
    auto components = components_;
    for (const auto& c : components) {
        if (!c->IsDestroyed() && !visit(c)) {
            return false;
        }
    }
    if (recurse) {
        auto children = transform_->children_;
        for (const auto& child : children) {
            if (!child->VisitComponents(true, includeInactive, visit)) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Tests a parent before its children and takes children in order, so the first match from the top
// wins. An inactive object hides its whole subtree.
std::shared_ptr<GameObject> FindByName(const std::shared_ptr<GameObject>& go, std::string_view name) {
    if (go->IsDestroyed() || !go->ActiveInHierarchy()) {
        return nullptr;
    }
    if (go->Name() == name) {
        return go;
    }
    auto t = go->Transform().Lock();
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (auto child = t->GetChild(i)->GameObject().Lock()) {
            if (auto found = FindByName(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The first active object in `go`'s tree named `first` whose descendants follow `rest`.
std::shared_ptr<GameObject> FindByPath(const std::shared_ptr<GameObject>& go, std::string_view first,
                                       std::string_view rest, bool rootOnly) {
    if (go->IsDestroyed() || !go->ActiveInHierarchy()) {
        return nullptr;
    }
    auto t = go->Transform().Lock();
    if (go->Name() == first) {
        // An empty rest means that the path ends at this object, as for "/Menu".
        auto target = rest.empty() ? t : t->Find(rest).Lock();
        if (target) {
            auto found = target->GameObject().Lock();
            // Objects between this one and the target may be inactive, so the target needs its own
            // check. If it fails, the search goes on below for another object named `first`.
            if (found && found->ActiveInHierarchy()) {
                return found;
            }
        }
    }
    if (rootOnly) {
        return nullptr;
    }
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (auto child = t->GetChild(i)->GameObject().Lock()) {
            if (auto found = FindByPath(child, first, rest, false)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

// Splits the name at its first inner slash: "/Menu/Panel/Ok" gives rootOnly, first "Menu" and rest
// "Panel/Ok", while "Menu/Ok" may start at any depth. A name without a slash is compared whole.
Ref<GameObject> GameObject::Find(std::string_view name) {
    bool path = name.find('/') != std::string_view::npos;
    bool rootOnly = false;
    std::string_view first = name;
    std::string_view rest;
    if (path) {
        if (name.front() == '/') {
            rootOnly = true;
            name.remove_prefix(1);
        }
        auto slash = name.find('/');
        first = name.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    }
    // Scenes are searched in the order listed, and the first match ends the search.
    for (const auto& scene : SceneManager::AllLoadedData()) {
        auto roots = scene->roots;
        for (const auto& root : roots) {
            auto found = path ? FindByPath(root, first, rest, rootOnly) : FindByName(root, name);
            if (found) {
                return Ref<GameObject>(found);
            }
        }
    }
    return nullptr;
}

} // namespace Engine
