#pragma once
// The operations of the loader manager: polled once a frame, and waitable from a frame routine by
// yielding them (the engine steps the operation once a frame until its step answers false).
//
//   auto loader = AysncLoaderManger::Instance()->LoadAssetAsync("Assets/UI/logo.png",
//   typeid(Engine::Sprite)); co_yield loader;               // inside an Engine::Coroutine
//   use(loader->asset);
//   loader->Dispose();             // back to the pool

#include <memory>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

class ResourceAsyncOperation : public Engine::CustomYieldInstruction,
                               public std::enable_shared_from_this<ResourceAsyncOperation> {
public:
    ~ResourceAsyncOperation() override = default;

    // The iterator's step: true while the operation has not ended.
    virtual bool MoveNext() { return !IsDone(); }
    // The iterator's current item: always nothing.
    virtual const void* Current() const { return nullptr; }
    virtual void Reset() {}
    // Advances the operation by one poll.
    virtual void Update() = 0;
    virtual bool IsDone() const = 0;
    // 0 to 1.
    virtual float Progress() const = 0;
    virtual void Dispose() {}

    bool isDone() const { return IsDone(); }
    float progress() const { return Progress(); }

    // A frame routine that yields the operation goes on once the step answers false.
    bool KeepWaiting() override { return MoveNext(); }
};

class BaseAssetAsyncLoader : public ResourceAsyncOperation {
public:
    // The loaded asset, or null.
    std::shared_ptr<Engine::Object> asset;

    void Dispose() override { asset = nullptr; }
};

ORBINA_TYPE(ResourceAsyncOperation, "Orbina.Modules.Addressable.AsyncLoader.ResourceAsyncOperation",
            "orbina_framework_resources") {
    t.Abstract();
    ORBINA_METHOD(MoveNext);
    ORBINA_METHOD(Reset);
    ORBINA_METHOD(Update);
    ORBINA_METHOD(IsDone);
    ORBINA_METHOD(Progress);
    ORBINA_METHOD(Dispose);
    ORBINA_GETTER(isDone);
    ORBINA_GETTER(progress);
}
ORBINA_TYPE(BaseAssetAsyncLoader, "Orbina.Modules.Addressable.AsyncLoader.BaseAssetAsyncLoader",
            "orbina_framework_resources") {
    t.Abstract();
    t.Base<ResourceAsyncOperation>();
    ORBINA_FIELD(asset);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
