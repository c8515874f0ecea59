/*
 * Runs one load by polling. Init starts it and keeps the handle, each Update looks at the handle's
 * status, and isOver turns true once the load has ended or its handle is invalid. A load that ends
 * without success leaves the asset null, so a caller tells the outcomes apart by the asset, not by
 * isOver. Dispose hands the object back to the pool, and Init must run again before its next use.
 */
#include "framework/resources/AddressablesAsyncLoader.h"

#include "foundation/logging/LogManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/addressables/Addressables.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("AddressablesAsyncLoader");
    return logger;
}

using Engine::AddressableAssets::Addressables;
using Engine::AddressableAssets::AsyncOperationStatus;

} // namespace

void AddressablesAsyncLoader::Init(const std::string& addressPath, std::type_index assetType) {
    // A pooled object still carries the last load's asset and end flag; without this reset Update
    // would return at once and the old asset would pass for the new one.
    asset = nullptr;
    isOver = false;
    assetType_ = assetType;
    addressPath_ = addressPath;
    if (assetType == typeid(Engine::Sprite)) {
        handle = Addressables::LoadAssetAsync<Engine::Sprite>(addressPath);
    } else if (assetType == typeid(Engine::Texture2D)) {
        handle = Addressables::LoadAssetAsync<Engine::Texture2D>(addressPath);
    } else if (assetType == typeid(Engine::TextAsset)) {
        handle = Addressables::LoadAssetAsync<Engine::TextAsset>(addressPath);
    } else {
        handle = Addressables::LoadAssetAsync<Engine::GameObject>(addressPath);
    }
}

void AddressablesAsyncLoader::Update() {
    if (isOver) {
        return;
    }
    // A handle the store no longer knows can never end by itself: count it as a failed load.
    if (!handle.IsValid()) {
        log()->ErrorFormat("Load asset:{0} error: {1}", addressPath_, "Failed");
        isOver = true;
        return;
    }
    switch (handle.Status()) {
    case AsyncOperationStatus::Succeeded:
        // The handle is not released here: the loaded asset stays in use after the load.
        asset = handle.Result();
        isOver = true;
        break;
    case AsyncOperationStatus::Failed:
        log()->ErrorFormat("Load asset:{0} error: {1}", addressPath_, "Failed");
        // Nobody else can reach a failed load's handle (it yields no asset to release by).
        Addressables::Release(handle);
        isOver = true;
        break;
    case AsyncOperationStatus::None:
        break;
    }
}

void AddressablesAsyncLoader::Dispose() {
    // Recycle takes shared ownership, so the loader must already be held by a shared_ptr.
    Recycle(std::static_pointer_cast<AddressablesAsyncLoader>(shared_from_this()));
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
