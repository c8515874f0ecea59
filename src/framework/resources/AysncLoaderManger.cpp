/*
 * Drives asynchronous loads from one per-frame call and keeps the assets and scripts they yield
 * until they are given up. A load call puts its loader in a list and returns it at once; later
 * frames poll that list, move finished assets and scripts into their caches and let the loader go.
 * Pooled loaders are held while they are listed, so a dispose in between takes effect when they
 * leave. The script cache and the list of script loads must change together, since the bulk
 * release works from the second. Initialize has to run before the scheduler drives any of this.
 */
#include "framework/resources/AysncLoaderManger.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "foundation/logging/LogManager.h"
#include "foundation/scheduler/Scheduler.h"
#include "framework/resources/OrderedPlace.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/networking/DownloadHandler.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Modules::Addressable::AsyncLoader {

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger("AysncLoaderManger");
    return logger;
}

using Engine::AddressableAssets::Addressables;

// A destroyed object can still have a non-null pointer, so both tests are needed.
bool IsLive(const std::shared_ptr<Engine::Object>& object) {
    return object && !object->IsDestroyed();
}

// The scheduler handler of a manager: equal for every subscription of the same manager (so Dispose
// removes one), and harmless once the manager is gone.
Runtime::Delegate<void()> UpdateHandler(AysncLoaderManger& manager) {
    // Lambdas cannot be compared, so the subscription is identified by this key: the manager's
    // address and the bytes of the member pointer. Remove builds an equal key to find what Add
    // stored.
    Runtime::DelegateKey key;
    key.target = &manager;
    void (AysncLoaderManger::*method)() = &AysncLoaderManger::Update;
    static_assert(sizeof(method) <= sizeof(key.method));
    // A member pointer has no portable cast to plain data, hence the byte copy; the assertion
    // above keeps it within the key's storage.
    std::memcpy(key.method.data(), &method, sizeof(method));
    std::weak_ptr<AysncLoaderManger> weak = manager.weak_from_this();
    return Runtime::Delegate<void()>(
        [weak] {
            if (auto self = weak.lock()) {
                self->Update();
            }
        },
        key);
}

} // namespace

// One list for the whole class, handed out by reference: a change through any manager or caller is
// seen by all.
std::vector<std::string>& AysncLoaderManger::ignoreClearModules() {
    static std::vector<std::string> modules;
    return modules;
}

bool AysncLoaderManger::Init() {
    return true;
}

Engine::Coroutine AysncLoaderManger::Initialize() {
    Framework::Schedulers::Scheduler::Instance()->UpdateEvent().Add(UpdateHandler(*this));
    co_return;
}

void AysncLoaderManger::Dispose() {
    // The scheduler may already be gone at shutdown; then there is no subscription left to remove.
    if (auto scheduler = Framework::Schedulers::Scheduler::Instance().Lock()) {
        scheduler->UpdateEvent().Remove(UpdateHandler(*this));
    }
}

void AysncLoaderManger::Update() {
    UpdateAddressables();
    UpdateWebRequests();
    UpdateLuaBatches();
}

void AysncLoaderManger::UpdateAddressables() {
    // Walking from the end keeps the erase below harmless: removing index i shifts only elements
    // already visited. With three loaders the indexes are 2, 1, 0.
    for (auto i = processingAddressablesAsyncLoader_.size(); i-- > 0;) {
        auto loader = processingAddressablesAsyncLoader_[i];
        loader->Update();
        if (!loader->IsDone()) {
            continue;
        }
        // The asset is taken before Unhold, which may put a disposed loader back in the pool. A
        // load that left no live asset adds nothing to the list.
        if (IsLive(loader->asset)) {
            assetsCaching_.push_back(loader->asset);
        }
        processingAddressablesAsyncLoader_.erase(processingAddressablesAsyncLoader_.begin() +
                                                 static_cast<std::ptrdiff_t>(i));
        // This comes after the erase, so a loader is out of the list before the pool can hand it
        // to another caller. The local pointer keeps it alive meanwhile.
        LoaderPool<AddressablesAsyncLoader>::Unhold(loader);
    }
}

// Finished requests leave first, so the places they free count in the same frame's limit test.
void AysncLoaderManger::UpdateWebRequests() {
    for (auto i = prosessingWebRequester_.size(); i-- > 0;) {
        auto requester = prosessingWebRequester_[i];
        requester->Update();
        if (!requester->IsDone()) {
            continue;
        }
        prosessingWebRequester_.erase(prosessingWebRequester_.begin() + static_cast<std::ptrdiff_t>(i));
        LoaderPool<ResourceWebRequester>::Unhold(requester);
    }
    // The limit is tested once: below it, the whole queue starts in this frame.
    if (prosessingWebRequester_.size() >= static_cast<std::size_t>(MAX_ASSETBUNDLE_CREATE_NUM)) {
        // At five or more the queue stays as it is. With 4 in flight and 20 queued this return is
        // not taken, 24 end up running, and no more start until the list is down to 4.
        return;
    }
    // The queue is detached before the loop, so a request queued during a Start goes into the
    // fresh queue and waits for a later frame.
    auto queued = std::move(webRequesterQueue_);
    webRequesterQueue_.clear();
    for (auto& requester : queued) {
        if (requester->IsDone()) {
            // Disposed while it waited: it is not sent.
            LoaderPool<ResourceWebRequester>::Unhold(requester);
            continue;
        }
        requester->Start();
        prosessingWebRequester_.push_back(requester);
    }
}

// Batches are polled newest first. If two finished batches share a path, the newer one is merged
// first and its entry is the one the cache keeps.
void AysncLoaderManger::UpdateLuaBatches() {
    for (auto i = luaAsyncLoaders_.size(); i-- > 0;) {
        auto batch = luaAsyncLoaders_[i];
        batch->Update();
        if (!batch->IsDone()) {
            continue;
        }
        // Merge must precede Dispose, which empties the batch. A caller still holding the batch
        // finds no scripts in it afterwards.
        Merge(*batch);
        batch->Dispose();
        luaAsyncLoaders_.erase(luaAsyncLoaders_.begin() + static_cast<std::ptrdiff_t>(i));
        // One merge per frame: the batches before this one wait for the next frame.
        return;
    }
}

void AysncLoaderManger::Merge(LuaAsyncLoader& batch) {
    // The loads of the batch's scripts: mostly in the order of its paths (the loads of one frame
    // end in that order), so the next one is usually the one wanted.
    auto loads = batch.TakeLoads();
    std::size_t cursor = 0;
    std::unordered_map<const Engine::Object*, std::size_t> byAsset; // made at the first miss
    auto loadOf =
        [&](const Engine::Object* asset) -> std::shared_ptr<Engine::AddressableAssets::OperationBase> {
        // The cursor advances only on a hit. If loads ended as b, a, c and paths come as a, b, c:
        // a misses and is found through the map, b hits at 0, and c misses because a's load at 1
        // is already taken. A path the cache already has never asks, so the cursor stays on its
        // record and later paths use the map.
        if (cursor < loads.size() && loads[cursor].asset == asset && loads[cursor].load) {
            return std::move(loads[cursor++].load);
        }
        if (byAsset.empty()) {
            byAsset.reserve(loads.size());
            for (std::size_t i = 0; i < loads.size(); ++i) {
                byAsset.emplace(loads[i].asset, i);
            }
        }
        auto found = byAsset.find(asset);
        return found == byAsset.end() ? nullptr : std::move(loads[found->second].load);
    };
    // The batch is in the cache's order: each path usually goes right after the one before. A new
    // path's entry moves over whole (the batch is emptied once merged).
    auto next = luaCaching_.begin();
    for (auto it = batch.luaAssets.begin(); it != batch.luaAssets.end();) {
        // PlaceOf yields either the equal key or the position to insert before. Merging b, c into
        // a cache of a, c: b goes in before c, which becomes the next hint, and c is then found as
        // a duplicate.
        auto at = PlaceOf(luaCaching_, next, it->first);
        if (at == luaCaching_.end() || at->first != it->first) {
            // The iterator steps on before its node leaves the batch; afterwards it could no
            // longer walk the batch's map.
            at = luaCaching_.insert(at, batch.luaAssets.extract(it++));
            if (const Engine::Object* asset = at->second.get()) {
                luaLoads_.push_back({asset, loadOf(asset)});
            }
            next = std::next(at);
            continue;
        }
        next = std::next(at);
        // The cache's entry wins even when it is null from an earlier failed load, so a later
        // successful load does not replace it.
        if (it->second) {
            // The cache keeps its entry; the batch's copy would otherwise stay loaded for good.
            Addressables::Release(std::static_pointer_cast<Engine::Object>(it->second));
        }
        ++it;
    }
}

std::shared_ptr<BaseAssetAsyncLoader> AysncLoaderManger::LoadAssetAsync(const std::string& addressPath,
                                                                        std::type_index assetType) {
    auto loader = AddressablesAsyncLoader::Get();
    processingAddressablesAsyncLoader_.push_back(loader);
    // Held before Init, so a dispose from here on only marks the loader; it is recycled when
    // UpdateAddressables lets go of it.
    loader->Hold();
    loader->Init(addressPath, assetType);
    return loader;
}

std::vector<std::shared_ptr<BaseAssetAsyncLoader>>
AysncLoaderManger::LoadAssetsAsync(const std::vector<std::string>& addressPath, std::type_index assetType) {
    std::vector<std::shared_ptr<BaseAssetAsyncLoader>> loaders;
    loaders.reserve(addressPath.size());
    for (const auto& address : addressPath) {
        // An address listed twice gets two separate loaders, each to be disposed.
        loaders.push_back(LoadAssetAsync(address, assetType));
    }
    return loaders;
}

std::shared_ptr<ResourceWebRequester> AysncLoaderManger::DownloadWebResourceAsync(const std::string& url) {
    auto requester = ResourceWebRequester::Get();
    requester->Init(url, url, std::make_shared<Engine::Networking::DownloadHandlerBuffer>(), true);
    webRequesterQueue_.push_back(requester);
    // One hold covers both the wait in the queue and the flight; Unhold runs once, wherever the
    // requester leaves.
    requester->Hold();
    return requester;
}

// Batches are not pooled, so there is no hold. An empty batch still goes through a merge and uses
// up that frame's one merge.
std::shared_ptr<LuaAsyncLoader> AysncLoaderManger::LoadLuaAsync(const std::vector<std::string>& luaPaths) {
    auto batch = LuaAsyncLoader::Get();
    batch->Init(luaPaths);
    luaAsyncLoaders_.push_back(batch);
    return batch;
}

std::shared_ptr<Engine::TextAsset> AysncLoaderManger::GetLuaCache(const std::string& luapath) const {
    // The word may stand anywhere in the path, not just at its start.
    if (luapath.find("Assets") == std::string::npos) {
        return nullptr;
    }
    auto it = luaCaching_.find(luapath);
    // A script destroyed elsewhere also reads as null here, although IsAssetLoaded still answers
    // true for its key.
    if (it == luaCaching_.end() || !IsLive(it->second)) {
        return nullptr;
    }
    return it->second;
}

bool AysncLoaderManger::AddLuaCache(const std::string& luapath,
                                    const std::shared_ptr<Engine::TextAsset>& textAsset) {
    if (luaCaching_.count(luapath) != 0) {
        if (textAsset) {
            Addressables::Release(std::static_pointer_cast<Engine::Object>(textAsset));
        }
        return false;
    }
    luaCaching_.emplace(luapath, textAsset);
    if (textAsset) {
        // No store load is known for a script handed in from outside, but it still needs a record,
        // or ReleaseLuas would pass it over.
        luaLoads_.push_back({textAsset.get(), nullptr});
    }
    return true;
}

bool AysncLoaderManger::IsAssetLoaded(const std::string& assetName) const {
    return luaCaching_.count(assetName) != 0;
}

void AysncLoaderManger::ReleaseLuas() {
    // A batch counts until it is merged, so one that has ended but waits for its frame also blocks
    // the release.
    if (!luaAsyncLoaders_.empty()) {
        log()->Error("正在预加载Lua..不能进行销毁..");
        return;
    }
    // One release of every cached script, by the loads kept with them; the entries themselves
    // (paths, and for most scripts the last reference of the text) are freed off the frame.
    auto cached = std::make_shared<std::map<std::string, std::shared_ptr<Engine::TextAsset>>>();
    // The swap empties the cache at once. The records hold bare pointers, so the map owning the
    // scripts is given away only after the release below.
    cached->swap(luaCaching_);
    Addressables::ReleaseAssets(std::exchange(luaLoads_, {}));
    Engine::AddressableAssets::ResourceManager::FreeOffFrame(std::move(cached));
}

void AysncLoaderManger::ClearCahingPre(const std::string& preName) {
    const auto& modules = ignoreClearModules();
    // The name must equal a listed one exactly, and only then serves as a prefix. With "Assets/UI"
    // listed, "Assets" does nothing, while "Assets/UI" also drops "Assets/UIExtra/a.lua.bytes". A
    // listed empty name matches every key.
    if (std::find(modules.begin(), modules.end(), preName) == modules.end()) {
        return;
    }
    // Keys are collected first because erasing inside the range loop would invalidate its
    // iterator.
    std::vector<std::string> keys;
    std::vector<const Engine::Object*> assets;
    for (const auto& [path, textAsset] : luaCaching_) {
        if (path.compare(0, preName.size(), preName) == 0) {
            keys.push_back(path);
            assets.push_back(textAsset.get());
        }
    }
    for (const auto& key : keys) {
        luaCaching_.erase(key);
    }
    // The scripts may be freed by now; their pointers serve only as addresses to compare.
    ForgetLoadsOf(assets);
}

void AysncLoaderManger::ClearAssetsCacheExcludeLua() {
    static constexpr std::string_view kLuaSuffix = ".lua.bytes";
    std::vector<std::string> keys;
    std::vector<const Engine::Object*> assets;
    for (const auto& [path, textAsset] : luaCaching_) {
        // The length test comes first because the subtraction would wrap around for a key shorter
        // than the ten-character suffix, such as "a.lua".
        const bool isLua = path.size() >= kLuaSuffix.size() &&
                           path.compare(path.size() - kLuaSuffix.size(), kLuaSuffix.size(), kLuaSuffix) == 0;
        if (!isLua) {
            keys.push_back(path);
            assets.push_back(textAsset.get());
        }
    }
    for (const auto& key : keys) {
        luaCaching_.erase(key);
    }
    ForgetLoadsOf(assets);
}

// A record left behind would make ReleaseLuas release a script that the cache no longer has.
void AysncLoaderManger::ForgetLoadsOf(const std::vector<const Engine::Object*>& assets) {
    // One record per entry taken out (a script cached under two paths has two).
    std::unordered_map<const Engine::Object*, std::size_t> gone;
    for (const auto* asset : assets) {
        if (asset) {
            ++gone[asset];
        }
    }
    if (gone.empty()) {
        return;
    }
    std::erase_if(luaLoads_, [&](const Engine::AddressableAssets::LoadedAsset& record) {
        auto it = gone.find(record.asset);
        // A count used up keeps the remaining records. If a script has two records and one entry
        // was taken out, the first record goes and the second stays for the entry still cached.
        if (it == gone.end() || it->second == 0) {
            return false;
        }
        --it->second;
        return true;
    });
}

void AysncLoaderManger::AddIgnoreModules(const std::string& igonoreModules) {
    ignoreClearModules().push_back(igonoreModules);
}

void AysncLoaderManger::SetIgnoreModules(std::vector<std::string> igonoreModules) {
    SetignoreClearModules(std::move(igonoreModules));
}

void AysncLoaderManger::SetignoreClearModules(std::vector<std::string> modules) {
    ignoreClearModules() = std::move(modules);
}

// An object loaded twice is listed twice, and each call takes back one. The release happens even
// when the object is not listed.
void AysncLoaderManger::ReleaseAsset(const std::shared_ptr<Engine::Object>& go) {
    auto it = std::find(assetsCaching_.begin(), assetsCaching_.end(), go);
    if (it != assetsCaching_.end()) {
        assetsCaching_.erase(it);
    }
    Addressables::Release(go);
}

void AysncLoaderManger::ClearAssetsCache() {
    auto assets = std::move(assetsCaching_);
    assetsCaching_.clear();
    for (const auto& asset : assets) {
        Addressables::Release(asset);
    }
}

Engine::Coroutine AysncLoaderManger::Cleanup() {
    // A weak reference lets the manager go away during the wait; the wait then ends and nothing is
    // cleared.
    std::weak_ptr<AysncLoaderManger> weak = weak_from_this();
    // Named first: a capturing lambda made inside the yield would be destroyed twice (see
    // Engine::Coroutine).
    Engine::WaitUntil idle([weak] {
        auto self = weak.lock();
        // Web requests and script batches are not waited for. Assets of loads that end during the
        // wait join the list and are released with it.
        return !self || !self->IsProsessRunning();
    });
    co_yield std::move(idle);
    if (auto self = weak.lock()) {
        self->ClearAssetsCache();
    }
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
