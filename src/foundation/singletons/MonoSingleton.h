#pragma once
// A component singleton: one shared component of class T (T derives from MonoSingleton<T>) living on
// a scene object that survives scene loads.
//
// Instance() answers the shared component; when there is none yet it takes an active T already in
// the loaded scenes, or else makes a new object named after T under the one persistent object
// "Boot". Every T that wakes (made here, loaded with a scene, copied) is kept across scene loads
// and has Init() run on it; the first to wake becomes the instance when there is none. A T that
// overrides Awake() must call MonoSingleton<T>::Awake().
//
// Main thread only.

#include <string>
#include <typeinfo>

#include "foundation/singletons/TypeNames.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/runtime/Task.h"

namespace Orbina::Framework::Base::Singleton {

namespace detail {
// The active object "Boot" of the loaded scenes; made and kept across scene loads when missing.
Engine::Ref<Engine::GameObject> BootObject();
} // namespace detail

template <class T>
class MonoSingleton : public Engine::Behaviour {
public:
    // The shared T (never null for a valid component type).
    static Engine::Ref<T> Instance();

    // Asynchronous start-up work; the base has none and answers a completed task.
    virtual Runtime::Task<> Startup() { return Runtime::Task<>::CompletedTask(); }
    // Runs when the component wakes.
    virtual void Init() {}
    // Runs in DestroySelf before the object goes.
    virtual void Dispose() {}

    // Disposes the component, forgets the instance and destroys the component's object; the next
    // Instance() finds or makes another one.
    void DestroySelf();

    void Awake() override;

protected:
    MonoSingleton() = default;
    // A copy (Instantiate) is a component of its own that has not been disposed.
    MonoSingleton(const MonoSingleton& other) : Engine::Behaviour(other) {}

    // The shared instance; reads as null once its component is destroyed.
    static inline Engine::Ref<T> mInstance;

private:
    // Set by DestroySelf: the component is on its way out (its destroy takes effect at the end of
    // the frame) and must not be handed out again by Instance().
    bool disposed_ = false;
};

template <class T>
Engine::Ref<T> MonoSingleton<T>::Instance() {
    if (mInstance) {
        return mInstance;
    }
    for (const auto& found : Engine::Object::FindObjectsOfType<T>()) {
        auto component = found.Lock();
        if (component && !static_cast<const MonoSingleton&>(*component).disposed_) {
            mInstance = found;
            return mInstance;
        }
    }
    auto object = Engine::GameObject::Create(ShortTypeName(typeid(T)));
    // Waking the new component (Awake) already makes it the instance; keep it either way.
    auto made = object->AddComponent<T>();
    mInstance = made;
    auto boot = detail::BootObject();
    object->Transform()->SetParent(boot->Transform());
    return mInstance;
}

template <class T>
void MonoSingleton<T>::DestroySelf() {
    Dispose();
    disposed_ = true;
    mInstance.Reset();
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(GameObject()));
}

template <class T>
void MonoSingleton<T>::Awake() {
    if (!mInstance) {
        mInstance = Engine::Ref<T>(static_cast<T*>(this));
    }
    Engine::Object::DontDestroyOnLoad(Engine::Ref<Engine::Object>(GameObject()));
    Init();
}

} // namespace Orbina::Framework::Base::Singleton
