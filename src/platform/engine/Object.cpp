/*
 * Gives engine objects their identity and carries out the operations that destroy, keep, visit and
 * copy them. Destruction is handed to ObjectLifecycle, which queues it or runs it at once. Copying
 * takes two passes inside a lifecycle batch: CopyTree builds the hierarchy and records each
 * original with its copy in a RemapTable, then the copied components remap their references. The
 * copy is placed under its parent or in a scene before the batch ends, so Awake and OnEnable see
 * it complete and in place.
 */
#include "platform/engine/Object.h"

#include <atomic>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Engine {

namespace {

// The first object gets id 1. The atomic counter keeps ids distinct even when threads create
// objects at the same time.
int NextInstanceId() {
    static std::atomic<int> next{0};
    return ++next;
}

// A component resolves to the game object it sits on. Other objects, such as a mesh, give null,
// which makes DontDestroyOnLoad do nothing for them.
std::shared_ptr<GameObject> OwningGameObject(const std::shared_ptr<Object>& obj) {
    if (auto go = std::dynamic_pointer_cast<GameObject>(obj)) {
        return go;
    }
    if (auto c = std::dynamic_pointer_cast<Component>(obj)) {
        return c->GameObject().Lock();
    }
    return nullptr;
}

} // namespace

Object::Object() : instanceId_(NextInstanceId()) {}

// A copy is a new object: it gets its own identity, not the original's weak self-reference.
Object::Object(const Object& other) // NOLINT(bugprone-copy-constructor-init)
    : std::enable_shared_from_this<Object>(), instanceId_(NextInstanceId()), name_(other.name_) {}

void Object::Destroy(const Ref<Object>& obj, float delaySeconds) {
    auto target = obj.Lock();
    if (!target) {
        return;
    }
    // A negative delay counts as zero, so the object is due at the current time.
    double delay = delaySeconds > 0.0f ? delaySeconds : 0.0;
    ObjectLifecycle::QueueDestroy(target, Time::TimeSinceStart() + delay);
}

void Object::DestroyImmediate(const Ref<Object>& obj) {
    if (auto target = obj.Lock()) {
        ObjectLifecycle::DestroyNow(target);
    }
}

void Object::DontDestroyOnLoad(const Ref<Object>& target) {
    auto go = OwningGameObject(target.Lock());
    if (!go) {
        return;
    }
    SceneManager::MoveToScene(go->Root(), SceneManager::PersistentData());
}

void Object::ForEachComponent(bool includeInactive,
                              const std::function<bool(const std::shared_ptr<Object>&)>& visit) {
    for (const auto& scene : SceneManager::AllLoadedData()) {
        // The loop runs over a copy of the root list, so a visitor may add or remove roots without
        // invalidating it.
        auto roots = scene->roots;
        for (const auto& root : roots) {
            bool more =
                root->VisitComponents(true, includeInactive, [&](const std::shared_ptr<Component>& c) {
                    return visit(std::static_pointer_cast<Object>(c));
                });
            if (!more) {
                return;
            }
        }
    }
}

// Copies `src` and its children, unattached; fills `table` and `copies`.
class InstantiateHelper {
public:
    static std::shared_ptr<GameObject> CopyTree(GameObject& src, RemapTable& table,
                                                std::vector<std::shared_ptr<Component>>& copies) {
        auto copy = GameObject::NewObject(src.Name(), nullptr);
        copy->activeSelf_ = src.activeSelf_;
        copy->layer_ = src.layer_;
        copy->tag_ = src.tag_;
        // The new object already has a transform, so the placement is copied field by field and
        // the loop below skips the template's transform.
        auto& st = *src.transform_;
        auto& ct = *copy->transform_;
        ct.localPosition_ = st.localPosition_;
        ct.localRotation_ = st.localRotation_;
        ct.localScale_ = st.localScale_;
        table.Add(&src, copy);
        table.Add(&st, copy->transform_);
        auto components = src.components_;
        for (const auto& c : components) {
            if (c == src.transform_ || c->IsDestroyed()) {
                continue;
            }
            // A component whose Clone gives null is left out of the copy and of the table.
            auto cc = c->Clone();
            if (!cc) {
                continue;
            }
            copy->AttachComponent(cc, cc->cloner_);
            table.Add(c.get(), cc);
            copies.push_back(cc);
        }
        auto children = st.children_;
        for (const auto& child : children) {
            if (child->IsDestroyed()) {
                continue;
            }
            auto childCopy = CopyTree(*child, table, copies);
            // Both directions of the link are set by hand here: the child's parent and the
            // parent's list of children.
            childCopy->transform_->parent_ = &ct;
            ct.children_.push_back(childCopy);
        }
        return copy;
    }

    static std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& src,
                                                   const std::shared_ptr<Transform>& parent,
                                                   RemapTable& table) {
        // Declared first so that it is destroyed last: refreshes asked for in this function wait
        // until the copy is remapped and placed.
        ObjectLifecycle::Batch batch;
        std::vector<std::shared_ptr<Component>> copies;
        // A root's local placement is its world placement. A template at local (1, 0, 0) under an
        // unrotated, unscaled parent at (10, 0, 0) gives a root copy at (11, 0, 0); under a given
        // parent the copy keeps (1, 0, 0).
        Vector3 worldPosition = src->transform_->Position();
        Quaternion worldRotation = src->transform_->Rotation();
        auto copy = CopyTree(*src, table, copies);
        copy->SetName(src->Name() + "(Clone)");
        // Remapping waits until the whole tree is copied, because a component may refer to an
        // object that is copied after it.
        for (auto& c : copies) {
            ObjectLifecycle::Guard([&] { c->RemapReferences(table); });
        }
        if (parent && !parent->IsDestroyed()) {
            copy->transform_->parent_ = parent.get();
            parent->children_.push_back(copy);
        } else {
            SceneManager::MoveToScene(copy, SceneManager::CreationTarget());
            copy->transform_->localPosition_ = worldPosition;
            copy->transform_->localRotation_ = worldRotation;
        }
        ObjectLifecycle::Refresh(*copy);
        return copy;
    }
};

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent) {
    auto src = original.Lock();
    if (!src) {
        throw Runtime::ArgumentException("Nothing to instantiate: the original is null.");
    }
    RemapTable table;
    return Ref<GameObject>(InstantiateHelper::Instantiate(src, parent.Lock(), table));
}

std::shared_ptr<Object> Object::InstantiateComponent(const Ref<Object>& original,
                                                     const Ref<Transform>& parent) {
    auto component = std::dynamic_pointer_cast<Component>(original.Lock());
    auto src = component ? component->GameObject().Lock() : nullptr;
    if (!src) {
        throw Runtime::ArgumentException("Nothing to instantiate: the original is null.");
    }
    RemapTable table;
    InstantiateHelper::Instantiate(src, parent.Lock(), table);
    // Looking up by the original's pointer finds the matching copy even when the object has
    // several components of the same type.
    return table.Find(component.get());
}

} // namespace Engine
