#pragma once
// A pool of components (T is a component class): idle members wait deactivated under the pool root,
// a scene object named after the pool's class and made on first need; handed-out members are
// activated and stay under the pool root. Main thread only.

#include <typeinfo>

#include "foundation/singletons/PoolObject.h"
#include "foundation/singletons/TypeNames.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace Orbina::Pool {

template <class T>
class ComponentPool : public PoolObject<Engine::Ref<T>> {
    using Base = PoolObject<Engine::Ref<T>>;

public:
    using Base::Request;
    using Base::Return;

    // The transform under which idle members wait; made (under the parent, or at the top level)
    // on first need.
    Engine::Ref<Engine::Transform> PoolRoot() {
        if (!_poolRoot) {
            auto root = Engine::GameObject::Create(Framework::Base::Singleton::ShortTypeName(typeid(*this)));
            _poolRoot = root->Transform();
            _poolRoot->SetParent(_parent);
        }
        return _poolRoot;
    }

    // Puts the pool root (made when missing) under `parent`.
    void SetParent(const Engine::Ref<Engine::Transform>& parent) {
        _parent = parent;
        PoolRoot()->SetParent(_parent);
    }

    Engine::Ref<T> Create() override {
        auto member = Base::Create();
        member->Transform()->SetParent(PoolRoot());
        member->GameObject()->SetActive(false);
        return member;
    }

    Engine::Ref<T> Request() override {
        auto member = Base::Request();
        member->GameObject()->SetActive(true);
        return member;
    }

    void Return(Engine::Ref<T> member) override {
        member->Transform()->SetParent(PoolRoot());
        member->GameObject()->SetActive(false);
        Base::Return(std::move(member));
    }

    // Empties the pool and destroys the pool root with every member under it, handed-out members
    // included. The next need makes a new pool root.
    void OnDisable() override {
        Base::OnDisable();
        if (_poolRoot) {
            Engine::Object::Destroy(Engine::Ref<Engine::Object>(_poolRoot->GameObject()));
        }
        // The destroy takes effect at the end of the frame; a member made before then must not
        // go under the doomed root.
        _poolRoot.Reset();
    }

protected:
    Engine::Ref<Engine::Transform> _poolRoot;
    Engine::Ref<Engine::Transform> _parent;
};

} // namespace Orbina::Pool
