#pragma once
// The store's machinery behind Addressables: providers, the internal-id transform hook, the cache
// of asset operations, and the per-frame advance of running operations.
//
// Running operations advance once a frame in the Player's Input phase (the store hooks itself
// into the current Player when an operation starts); with no Player they advance only through
// WaitForCompletion. Everything runs on the main thread, but for the freeing of what large
// releases leave behind, which a thread of the store does (joined by Addressables::Shutdown and at
// exit).

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/addressables/AsyncOperationHandle.h"
#include "platform/engine/addressables/ResourceLocation.h"
#include "platform/engine/addressables/ResourceProvider.h"
#include "platform/runtime/Delegate.h"

namespace Engine::AddressableAssets {

// An asset to release and, when the caller kept it, the load that yielded it (its handle's
// operation): releasing through the load needs no search of the store for it. The load is checked:
// when it is not the newest live load of the asset, the asset is found as Release(asset) finds it.
struct LoadedAsset {
    const Object* asset = nullptr;
    std::shared_ptr<OperationBase> load;
};

// Answers the real internal id of a location (a bundle's path, say, for a catalog-keyed id).
using InternalIdTransform = Runtime::Delegate<std::string(const ResourceLocation&)>;

class ResourceManager {
public:
    // The providers locations are loaded with, in the order added. Adding a provider whose id is
    // already present replaces nothing: the first one stays (AddResourceProvider returns false).
    static bool AddResourceProvider(std::shared_ptr<IResourceProvider> provider);
    static bool RemoveResourceProvider(const std::string& providerId);
    static std::vector<std::shared_ptr<IResourceProvider>> ResourceProviders();
    static std::shared_ptr<IResourceProvider> GetResourceProvider(const std::string& providerId);

    // The internal-id transform hook (empty by default: internal ids are used as they are).
    static InternalIdTransform InternalIdTransformFunc();
    static void SetInternalIdTransformFunc(InternalIdTransform transform);
    // The hook's answer for `location`, or its own internal id without a hook.
    static std::string TransformInternalId(const ResourceLocation& location);

    // Every live (not released) asset operation the store shares between loads, oldest first:
    // single-asset loads and the bundle loads they depend on.
    static std::vector<AsyncOperationHandle<>> AssetOperationCache();
    // Every operation not yet released (loads of every kind), oldest first.
    static std::vector<AsyncOperationHandle<>> LiveOperations();

    // An operation that has already ended with `result` (Succeeded), or with `error` (Failed)
    // when `error` is set. Release it like any other.
    template <class T>
    static AsyncOperationHandle<T> CreateCompletedOperation(ResultOf<T> result,
                                                            std::exception_ptr error = nullptr,
                                                            std::string debugName = "CompletedOperation") {
        return AsyncOperationHandle<T>(CompletedOperation(std::any(std::move(result)), typeid(ResultOf<T>),
                                                          std::move(error), std::move(debugName)));
    }

    // Drops one reference of the handle's operation (see AsyncOperationHandle.h). An invalid
    // handle is logged as an error and changes nothing.
    static void Release(const AsyncOperationHandle<>& handle);
    // Drops one reference of the newest live single-asset load that yielded `asset`; false (and an
    // error logged) when no live load yielded it.
    static bool Release(const std::shared_ptr<Object>& asset);
    // Release(asset) for each asset in turn, in one pass: the loads whose last reference goes are
    // taken out of the store's lists together, and what they leave (texts, the bundle's index and
    // archive, the operations no handle holds) is freed off the frame on the store's own thread.
    // Each asset no live load yielded is logged as Release(asset) logs it. The assets must stay
    // alive during the call (the caller holds them).
    static void ReleaseAssets(const std::vector<const Object*>& assets);
    // The same, with the loads the caller kept (taken over: they are freed with the release).
    static void ReleaseAssets(std::vector<LoadedAsset> assets);
    // Frees plain data (texts, containers of text assets) on the store's freeing thread instead
    // of in this frame.
    static void FreeOffFrame(std::shared_ptr<void> data);

    // Advances every running operation once (the Player's per-frame call).
    static void Update();
    // Fails every running operation that only the frame loop can finish (scene loads, which
    // WaitForCompletion cannot end), so that whoever awaits one resumes instead of holding it, and
    // itself, forever. The Player's stop hook; loads that WaitForCompletion can finish keep running.
    static void EndFrameBound();
    // Runs `op` and what it waits for to its end now.
    static void Complete(const std::shared_ptr<OperationBase>& op);

    // Engine-internal: starts an operation made by the store (queues it and hooks the Player).
    static void Start(const std::shared_ptr<OperationBase>& op);
    // Engine-internal: takes one more reference on a shared operation.
    static void Acquire(const std::shared_ptr<OperationBase>& op);

private:
    static std::shared_ptr<OperationBase> CompletedOperation(std::any result, std::type_index type,
                                                             std::exception_ptr error, std::string debugName);
};

} // namespace Engine::AddressableAssets
