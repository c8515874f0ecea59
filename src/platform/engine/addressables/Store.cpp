// The store's operations and state: providers, locators, the transform hook, the operation cache,
// the per-frame advance, loads and release.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/Player.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/addressables/AssetLoading.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/engine/addressables/ContentLocations.h"

namespace Engine::AddressableAssets {

// The places an operation keeps of itself in the store's lists.
struct StorePlaces {
    static std::int64_t& Live(OperationBase& op) { return op.liveOrder_; }
    static std::int64_t& Pending(OperationBase& op) { return op.pendingOrder_; }
    static std::int64_t& Cached(OperationBase& op) { return op.cacheOrder_; }
    static std::string& CacheKey(OperationBase& op) { return op.cacheKey_; }
    static void MarkAssetLoad(OperationBase& op) { op.assetLoad_ = true; }
    static bool IsAssetLoad(const OperationBase& op) { return op.assetLoad_; }
    // Drops one reference of an operation others still hold (false, and nothing done, when it is
    // the last: that one is a release).
    static bool DropShared(OperationBase& op) {
        if (op.refCount_ <= 1) {
            return false;
        }
        --op.refCount_;
        return true;
    }
    // The end of a release, once the operation is out of the store's lists: a running one fails
    // (whoever waits on it learns that it will not finish) and it gives back what it holds.
    static void EndRelease(OperationBase& op);

    // Fetches of the lines a bulk release reads and writes, a few operations ahead of the one it
    // is at. Each line is otherwise a miss of its own, and the misses on the shared count and
    // on the completion event's lock are not overlapped: a locked instruction waits for its line.
    // Its count, flags and places.
    static void FetchCounts(const OperationBase* op) {
        __builtin_prefetch(&op->resultObject_, 1);
        __builtin_prefetch(&op->cacheOrder_, 1);
    }
    // Everything the end of its release reads: the above, the shared count of an operation made
    // by make_shared (just before it), its completion event, its status and what a derived
    // operation keeps after the base (an asset load's dependencies).
    static void FetchWhole(const OperationBase* op) {
        const char* at = reinterpret_cast<const char*>(op);
        __builtin_prefetch(at - 8, 1);
        __builtin_prefetch(at + 64, 1);
        __builtin_prefetch(&op->status_);
        FetchCounts(op);
        __builtin_prefetch(at + sizeof(OperationBase) + 48);
    }
};

namespace {

// ---------------------------------------------------------------------------------------------
// State

// A list's slot: an operation (empty once removed) and its place in the list.
struct ListSlot {
    std::shared_ptr<OperationBase> op;
    std::int64_t order;
};

// A set of list places (orders of addition): those of the operations a bulk release takes out,
// noted while it counts them, as bits from the lowest of them once sealed, so that the lists can
// be walked without reading those operations again (each a miss). Kept by the store between
// releases, so that a release allocates nothing for it once the first has.
class Marks {
public:
    void Note(std::int64_t order) {
        if (order < 0) {
            return;
        }
        lo_ = orders_.empty() ? order : std::min(lo_, order);
        hi_ = orders_.empty() ? order : std::max(hi_, order);
        orders_.push_back(order);
    }
    std::size_t size() const { return orders_.size(); }
    void Reserve(std::size_t n) { orders_.reserve(n); }
    // Turns the noted places into bits; false (and nothing marked) when they are spread over
    // far more places than there are of them.
    bool Seal() {
        bits_.clear();
        if (orders_.empty() || static_cast<std::uint64_t>(hi_ - lo_) > 16 * orders_.size() + 4096) {
            return false;
        }
        bits_.assign(static_cast<std::size_t>((hi_ - lo_) / 64 + 1), 0);
        for (const std::int64_t order : orders_) {
            const auto bit = static_cast<std::uint64_t>(order - lo_);
            bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
        return true;
    }
    bool Has(std::int64_t order) const {
        if (bits_.empty() || order < lo_ || order > hi_) {
            return false;
        }
        const auto bit = static_cast<std::uint64_t>(order - lo_);
        return (bits_[bit / 64] >> (bit % 64)) & 1;
    }
    void Clear() {
        orders_.clear();
        bits_.clear();
    }

private:
    std::vector<std::int64_t> orders_;
    std::vector<std::uint64_t> bits_;
    std::int64_t lo_ = 0;
    std::int64_t hi_ = 0;
};

// Operations in the order they were added, each at most once. Each operation keeps its own place
// (its order of addition, or -1), so adding, finding and removing one costs no lookup: a sub-app
// switch releases tens of thousands of them at once. The operations sit in one vector in the order
// of addition; a removed one leaves an empty slot until the slots are compacted.
template <std::int64_t& (*Place)(OperationBase&)>
class OperationList {
public:
    void PushBack(const std::shared_ptr<OperationBase>& op) {
        auto& order = Place(*op);
        if (order >= 0) {
            return;
        }
        order = next_++;
        slots_.push_back(Slot{op, order});
        ++count_;
    }
    void Remove(OperationBase* op) {
        auto& order = Place(*op);
        if (order < 0) {
            return;
        }
        // The slots are in ascending order of addition, empty ones included.
        auto slot = std::lower_bound(slots_.begin(), slots_.end(), order,
                                     [](const Slot& s, std::int64_t o) { return s.order < o; });
        order = -1;
        --count_;
        ++empty_;
        slot->op.reset();
        if (empty_ > 32 && empty_ * 2 > slots_.size()) {
            std::erase_if(slots_, [](const Slot& s) { return !s.op; });
            empty_ = 0;
        }
    }
    // One pass over the list. `pred` reads each operation: those a few slots ahead are fetched
    // meanwhile (a pass over tens of thousands of them is otherwise a miss at a time).
    template <class Pred>
    void RemoveIf(Pred pred) {
        constexpr std::size_t kAhead = 8;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (i + kAhead < slots_.size()) {
                if (OperationBase* ahead = slots_[i + kAhead].op.get()) {
                    __builtin_prefetch(&Place(*ahead));
                    StorePlaces::FetchCounts(ahead);
                    // Its shared count (just before it when made by make_shared), which the
                    // removal lets go of.
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) - 8, 1);
                }
            }
            Slot& s = slots_[i];
            if (!s.op) {
                continue;
            }
            if (pred(s.op)) {
                Place(*s.op) = -1;
                --count_;
                s.op.reset();
                continue;
            }
            if (kept != i) {
                slots_[kept] = std::move(s);
            }
            ++kept;
        }
        slots_.resize(kept);
        empty_ = 0;
    }
    using Slot = ListSlot;
    using Slots = std::vector<Slot>;
    // Takes out every operation whose place is marked in `gone`, without reading those
    // operations: the list goes on with the slots of the others (`keep` sees each, in order),
    // and the taken ones stay in the slots handed back, with their references and places, for
    // the caller to let go of (Drop) or to free whole.
    template <class Keep>
    Slots Take(const Marks& gone, Keep keep) {
        Slots old = std::exchange(slots_, {});
        slots_.reserve(count_ - std::min(count_, gone.size()));
        for (Slot& s : old) {
            if (!s.op || gone.Has(s.order)) {
                continue;
            }
            keep(s.op);
            slots_.push_back(std::move(s));
        }
        count_ = slots_.size();
        empty_ = 0;
        return old;
    }
    // Lets go of the reference that the slot of `op`, taken out by Take, still holds.
    static void Drop(Slots& taken, OperationBase* op) {
        auto& order = Place(*op);
        auto slot = std::lower_bound(taken.begin(), taken.end(), order,
                                     [](const Slot& s, std::int64_t o) { return s.order < o; });
        order = -1;
        if (slot != taken.end() && slot->op.get() == op) {
            slot->op.reset();
        }
    }
    std::size_t size() const { return count_; }
    std::vector<std::shared_ptr<OperationBase>> Snapshot() const {
        std::vector<std::shared_ptr<OperationBase>> ops;
        ops.reserve(count_);
        ForEach([&](const std::shared_ptr<OperationBase>& op) { ops.push_back(op); });
        return ops;
    }
    template <class F>
    void ForEach(F f) const {
        for (const Slot& s : slots_) {
            if (s.op) {
                f(s.op);
            }
        }
    }
    void clear() {
        for (const Slot& s : slots_) {
            if (s.op) {
                Place(*s.op) = -1;
            }
        }
        slots_.clear();
        count_ = 0;
        empty_ = 0;
    }

private:
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::size_t empty_ = 0;
    std::int64_t next_ = 0;
};

using LiveList = OperationList<&StorePlaces::Live>;
using CachedList = OperationList<&StorePlaces::Cached>;

// What a release leaves to be freed, and the thread that frees it (see Reaper).
using Grave = std::vector<std::shared_ptr<void>>;

// The shared asset and bundle loads by key, in the order they were started. A key names at most
// one unreleased load: a released load leaves the cache as it is released. The key lives in the
// operation, and the key index views it.
class OperationCache {
public:
    std::shared_ptr<OperationBase> Find(const std::string& key) const {
        auto it = byKey_.find(key);
        if (it == byKey_.end() || it->second->IsReleased()) {
            return nullptr;
        }
        return it->second->shared_from_this();
    }
    void Add(std::string key, const std::shared_ptr<OperationBase>& op) {
        if (StorePlaces::Cached(*op) >= 0) {
            return;
        }
        std::string& ownKey = StorePlaces::CacheKey(*op);
        ownKey = std::move(key);
        ops_.PushBack(op);
        // An older entry of the same key gives its place in the index up whole (its view is of
        // its own key).
        const std::string_view view(ownKey);
        if (auto [at, added] = byKey_.try_emplace(view, op.get()); !added) {
            byKey_.erase(at);
            byKey_.emplace(view, op.get());
        }
    }
    void Remove(OperationBase* op) {
        if (StorePlaces::Cached(*op) < 0) {
            return;
        }
        ForgetKey(op);
        ops_.Remove(op);
    }
    using Slots = std::vector<ListSlot>;
    // Takes every released operation out in one pass; `gone` holds their places. When they are
    // most of the cache, the key index is made again from the entries that stay and the old one
    // goes to `grave` whole, instead of being taken apart entry by entry; and the released ones
    // are then found by their places and left in the slots handed back (see OperationList::Take).
    Slots RemoveReleased(Marks& gone, Grave& grave) {
        const std::size_t released = gone.size();
        const bool rebuild = released * 2 >= ops_.size();
        KeyIndex kept;
        if (rebuild) {
            kept.reserve(ops_.size() - std::min(released, ops_.size()));
        }
        Slots taken;
        if (rebuild && gone.Seal()) {
            taken = ops_.Take(gone, [&](const std::shared_ptr<OperationBase>& op) {
                kept.insert_or_assign(std::string_view(StorePlaces::CacheKey(*op)), op.get());
            });
            grave.push_back(std::make_shared<KeyIndex>(std::exchange(byKey_, std::move(kept))));
            return taken;
        }
        ops_.RemoveIf([&](const std::shared_ptr<OperationBase>& op) {
            if (!op->IsReleased()) {
                if (rebuild) {
                    // A key's newest entry is the one the index names.
                    kept.insert_or_assign(std::string_view(StorePlaces::CacheKey(*op)), op.get());
                }
                return false;
            }
            if (!rebuild) {
                ForgetKey(op.get());
            }
            return true;
        });
        if (rebuild) {
            grave.push_back(std::make_shared<KeyIndex>(std::exchange(byKey_, std::move(kept))));
        }
        return taken;
    }
    template <class F>
    void ForEach(F f) const {
        ops_.ForEach(f);
    }
    void clear() {
        ops_.clear();
        byKey_.clear();
    }

private:
    using KeyIndex = std::unordered_map<std::string_view, OperationBase*>;
    void ForgetKey(OperationBase* op) {
        auto key = byKey_.find(StorePlaces::CacheKey(*op));
        if (key != byKey_.end() && key->second == op) {
            byKey_.erase(key);
        }
    }

    OperationList<&StorePlaces::Cached> ops_;
    KeyIndex byKey_;
};

// Frees, on a thread of its own, what a large release leaves behind: a sub-app switch releases
// tens of thousands of scripts in one frame, and giving their texts, records and index entries
// back to the allocator would take most of that frame. Only plain data is handed over (texts,
// archives, containers, operations no one else holds), nothing whose destruction reaches the
// scenes or runs callbacks. The thread is started by the first hand-over and then waits for the
// next one (starting a thread costs a release a fifth of a millisecond); Join and the store's
// destruction stop and join it, and a later hand-over starts it again.
class Reaper {
public:
    Reaper() = default;
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    ~Reaper() { Join(); }

    void Bury(Grave grave) {
        if (grave.empty()) {
            return;
        }
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(grave));
        if (thread_.joinable()) {
            lock.unlock();
            wake_.notify_one();
            return;
        }
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }

    // Returns once everything handed over has been freed, with the thread ended.
    void Join() {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        stop_ = true;
        lock.unlock();
        wake_.notify_one();
        thread_.join();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) {
                return; // stopped, with nothing left
            }
            auto graves = std::move(queue_);
            queue_.clear();
            lock.unlock();
            graves.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Grave> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// A release that leaves fewer things than this frees them at once: handing them over costs more.
constexpr std::size_t kBuryFrom = 256;

// Objects whose destruction frees plain data only, which the reaper may take.
bool PlainToFree(const Object& object) {
    return typeid(object) == typeid(TextAsset) || typeid(object) == typeid(AssetBundle);
}

struct StoreState {
    std::vector<std::shared_ptr<IResourceProvider>> providers;
    std::vector<std::shared_ptr<IResourceLocator>> locators;
    InternalIdTransform transform;
    OperationList<&StorePlaces::Live> live;       // every unreleased operation, oldest first
    OperationList<&StorePlaces::Pending> pending; // running operations, in start order
    OperationCache cache;                         // shared asset and bundle loads
    // The operations that yielded each engine object, for releasing a load by its asset.
    std::unordered_multimap<const Object*, OperationBase*> byResult;
    // The bundle location whose load key was made last, and that key: the loads of a batch ask
    // for the same few bundles thousands of times. The location is held, so its address is not
    // reused while it is remembered.
    ResourceLocationPtr keyedBundle;
    std::string keyedBundleKey;
    Player* hookedPlayer = nullptr;
    // While a bulk release runs, what it leaves is collected here and handed over once at its end
    // (a hand-over wakes the reaper, whose frees would contend with the release's own).
    Grave* collecting = nullptr;
    // The places of the operations a bulk release takes out, in the live list and the cache.
    Marks goneLive;
    Marks goneCached;
    // Last, so that it is destroyed (and joined) first.
    Reaper reaper;
};

StoreState& State() {
    static StoreState state;
    return state;
}

// Forgets the hooked Player when the Player drops its hooks (it is destroyed).
struct HookToken {
    ~HookToken() { State().hookedPlayer = nullptr; }
};

void EnsureHooked() {
    auto* player = Player::Current();
    auto& state = State();
    if (!player || player == state.hookedPlayer) {
        return;
    }
    auto token = std::make_shared<HookToken>();
    player->AddPhaseHook(Phase::Input, [token] { ResourceManager::Update(); });
    player->AddStopHook([] { ResourceManager::EndFrameBound(); });
    state.hookedPlayer = player;
}

std::shared_ptr<OperationBase> FindCached(const std::string& key) {
    return State().cache.Find(key);
}

void ForgetResult(const OperationBase* op, const Object* result) {
    auto& byResult = State().byResult;
    auto [it, end] = byResult.equal_range(result);
    while (it != end) {
        it = it->second == op ? byResult.erase(it) : std::next(it);
    }
}

// "<internal id>|<provider id>|<type>", and "|<extra>" when there is an extra part; built in one
// allocation, as every load builds one or two.
std::string LocationKey(const ResourceLocation& location, std::string_view type,
                        std::string_view extra = {}) {
    const std::string& id = location.InternalId();
    const std::string& provider = location.ProviderId();
    std::string key;
    key.reserve(id.size() + provider.size() + type.size() + extra.size() + 3);
    key.append(id).append(1, '|').append(provider).append(1, '|').append(type);
    if (!extra.empty()) {
        key.append(1, '|').append(extra);
    }
    return key;
}

std::exception_ptr DependencyFailure(const OperationBase& dep) {
    return std::make_exception_ptr(Runtime::Exception("Dependency \"" + dep.DebugName() + "\" failed: " +
                                                          Runtime::ExceptionMessage(dep.OperationException()),
                                                      dep.OperationException()));
}

std::string TypeText(std::string_view type) {
    return type.empty() ? std::string("Object") : std::string(type);
}

std::exception_ptr InvalidKey(const std::string& key, std::string_view type) {
    return std::make_exception_ptr(InvalidKeyException("No asset found for the key \"" + key + "\" (type " +
                                                       TypeText(type) +
                                                       "): it is in none of the loaded catalogs."));
}

std::vector<ResourceLocationPtr> Locate(const std::string& key, std::string_view type) {
    std::vector<ResourceLocationPtr> found;
    for (const auto& locator : State().locators) {
        locator->Locate(key, type, found);
    }
    // A location reachable through two locators counts once.
    if (found.size() < 2) {
        return found;
    }
    std::vector<ResourceLocationPtr> unique;
    std::set<std::string> seen;
    for (auto& l : found) {
        if (seen.insert(LocationKey(*l, l->ResourceType())).second) {
            unique.push_back(std::move(l));
        }
    }
    return unique;
}

// ---------------------------------------------------------------------------------------------
// Operations

class CompletedOperation final : public OperationBase {
public:
    CompletedOperation(std::string name, std::type_index type) : OperationBase(std::move(name), type) {}
    void Finish(std::any result, std::exception_ptr error) {
        if (error) {
            Fail(std::move(error));
        } else {
            Succeed(std::move(result));
        }
    }

protected:
    void Update() override {}
};

class BundleOperation final : public OperationBase {
public:
    explicit BundleOperation(ResourceLocationPtr location)
        : OperationBase("Bundle " + location->InternalId(), typeid(std::shared_ptr<AssetBundle>)),
          location_(std::move(location)) {}

    const std::shared_ptr<AssetBundle>& Bundle() const { return bundle_; }

    // Objects loaded out of this bundle, by asset path and type; shared by every load of them
    // while the bundle is open.
    std::unordered_map<std::string, std::shared_ptr<Object>> loaded;

    // Keeps an object loaded out of the bundle under its key (replacing a destroyed one).
    void Keep(std::string key, const std::shared_ptr<Object>& asset) {
        const bool added = loaded.insert_or_assign(std::move(key), asset).second;
        if (!added || !asset || !PlainToFree(*asset)) {
            ForgetTexts();
        } else if (onlyTexts_) {
            texts_.push_back(asset.get());
        }
    }

    void DropUnused() {
        for (auto it = loaded.begin(); it != loaded.end();) {
            // A prefab template is also held by the holder object it is parked under.
            long held = dynamic_cast<GameObject*>(it->second.get()) ? 2 : 1;
            if (it->second.use_count() <= held) {
                Object::DestroyImmediate(Ref<Object>(it->second));
                it = loaded.erase(it);
                ForgetTexts();
            } else {
                ++it;
            }
        }
    }

protected:
    void Update() override {
        auto provider = ResourceManager::GetResourceProvider(location_->ProviderId());
        if (!provider || provider->Kind() != "AssetBundleProvider") {
            Fail(std::make_exception_ptr(
                Runtime::InvalidOperationException("No asset bundle provider \"" + location_->ProviderId() +
                                                   "\" for the bundle \"" + location_->InternalId() + "\"")));
            return;
        }
        bundle_ = AssetBundle::LoadFromFile(
            Detail::ConfineToContentRoots(ResourceManager::TransformInternalId(*location_), "bundle"));
        Succeed(std::any(bundle_), bundle_);
    }

    void OnRelease() override {
        bool plain = true;
        if (onlyTexts_) {
            // Texts only, listed in one array: they are marked without a walk of the index.
            ObjectLifecycle::DestroyAssets(texts_);
        } else {
            for (auto& [_, obj] : loaded) {
                ObjectLifecycle::DestroyNow(obj);
                plain = plain && (!obj || PlainToFree(*obj));
            }
        }
        // A bundle of many scripts leaves its index of them and its archive to the reaper.
        if (plain && loaded.size() >= kBuryFrom) {
            Grave grave;
            auto& state = State();
            Grave& into = state.collecting ? *state.collecting : grave;
            into.push_back(std::make_shared<decltype(loaded)>(std::move(loaded)));
            into.push_back(std::make_shared<decltype(texts_)>(std::move(texts_)));
            into.push_back(std::move(bundle_));
            state.reaper.Bury(std::move(grave));
        }
        loaded.clear();
        ForgetTexts();
        bundle_.reset();
    }

private:
    // From now on the release walks the index.
    void ForgetTexts() {
        onlyTexts_ = false;
        texts_ = {};
    }

    ResourceLocationPtr location_;
    std::shared_ptr<AssetBundle> bundle_;
    // While `loaded` holds only text assets, each kept once and none replaced or dropped: those
    // texts in load order (what releasing the bundle has to mark destroyed).
    std::vector<Object*> texts_;
    bool onlyTexts_ = true;
};

// Starts (or shares) the loads of the bundles a location depends on.
std::vector<std::shared_ptr<OperationBase>> AcquireDependencies(const ResourceLocation& location) {
    std::vector<std::shared_ptr<OperationBase>> deps;
    deps.reserve(location.Dependencies().size());
    auto& state = State();
    for (const auto& dep : location.Dependencies()) {
        if (state.keyedBundle != dep) {
            state.keyedBundleKey = LocationKey(*dep, "AssetBundle");
            state.keyedBundle = dep;
        }
        const std::string& key = state.keyedBundleKey;
        if (auto op = FindCached(key)) {
            ResourceManager::Acquire(op);
            deps.push_back(op);
            continue;
        }
        auto op = std::make_shared<BundleOperation>(dep);
        state.cache.Add(key, op);
        ResourceManager::Start(op);
        deps.push_back(op);
    }
    return deps;
}

void ReleaseAll(std::vector<std::shared_ptr<OperationBase>>& ops) {
    auto list = std::exchange(ops, {});
    for (const auto& op : list) {
        if (!op->IsReleased()) {
            ResourceManager::Release(AsyncOperationHandle<>(op));
        }
    }
}

BundleOperation* FirstBundle(const std::vector<std::shared_ptr<OperationBase>>& deps) {
    for (const auto& d : deps) {
        if (auto* b = dynamic_cast<BundleOperation*>(d.get())) {
            return b;
        }
    }
    return nullptr;
}

// Waits for the dependencies; false while they run. A failed one fails `self`.
template <class Fail>
bool DependenciesReady(const std::vector<std::shared_ptr<OperationBase>>& deps, Fail fail) {
    for (const auto& d : deps) {
        if (d->Status() == AsyncOperationStatus::Failed) {
            fail(DependencyFailure(*d));
            return false;
        }
    }
    for (const auto& d : deps) {
        if (!d->IsDone()) {
            return false;
        }
    }
    return true;
}

// "Asset <key> (<type>)".
std::string AssetDebugName(const std::string& key, std::string_view type) {
    const std::string_view shown = type.empty() ? std::string_view("Object") : type;
    std::string name;
    name.reserve(key.size() + shown.size() + 9);
    name.append("Asset ").append(key).append(" (").append(shown).append(1, ')');
    return name;
}

class AssetOperation final : public OperationBase {
public:
    using Caster = std::any (*)(const std::shared_ptr<Object>&);

    AssetOperation(ResourceLocationPtr location, std::string type, std::type_index resultType, Caster cast)
        : OperationBase(resultType), location_(std::move(location)), type_(std::move(type)), cast_(cast) {}

    void Begin() { deps_ = AcquireDependencies(*location_); }

protected:
    std::string MakeDebugName() const override { return AssetDebugName(location_->PrimaryKey(), type_); }

    void Update() override {
        if (!DependenciesReady(deps_, [this](std::exception_ptr e) { Fail(std::move(e)); })) {
            return;
        }
        auto provider = ResourceManager::GetResourceProvider(location_->ProviderId());
        if (!provider || provider->Kind() != "BundledAssetProvider") {
            Fail(std::make_exception_ptr(
                Runtime::InvalidOperationException("No bundled asset provider \"" + location_->ProviderId() +
                                                   "\" for \"" + location_->PrimaryKey() + "\"")));
            return;
        }
        auto* bundle = FirstBundle(deps_);
        if (!bundle) {
            Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                "The location of \"" + location_->PrimaryKey() + "\" depends on no asset bundle")));
            return;
        }
        std::string path = ResourceManager::TransformInternalId(*location_);
        const std::string_view shown = type_.empty() ? std::string_view("Object") : std::string_view(type_);
        std::string key;
        key.reserve(path.size() + 1 + shown.size());
        key.append(path).append(1, '|').append(shown);
        std::shared_ptr<Object> asset;
        if (auto it = bundle->loaded.find(key);
            it != bundle->loaded.end() && IsObjectAlive(it->second.get())) {
            asset = it->second;
        } else {
            asset = Detail::LoadBundledAsset(*bundle->Bundle(), path, location_->ResourceType(), type_);
            bundle->Keep(std::move(key), asset);
        }
        Succeed(cast_(asset), asset);
    }

    // Called once. The list stays (it goes with the operation, off the frame after a bulk
    // release): only its references are given back.
    void OnRelease() override {
        for (const auto& dep : deps_) {
            // Most of them give back a reference of a bundle that other loads still hold.
            if (!dep->IsReleased() && !StorePlaces::DropShared(*dep)) {
                ResourceManager::Release(AsyncOperationHandle<>(dep));
            }
        }
    }
    float CurrentProgress() const override {
        if (deps_.empty()) {
            return 0.0f;
        }
        float done = 0;
        for (const auto& d : deps_) {
            done += d->IsDone() ? 1.0f : 0.0f;
        }
        return done / static_cast<float>(deps_.size() + 1);
    }
    std::vector<std::shared_ptr<OperationBase>> Dependencies() const override { return deps_; }

private:
    ResourceLocationPtr location_;
    std::string type_;
    Caster cast_;
    std::vector<std::shared_ptr<OperationBase>> deps_;
};

std::shared_ptr<OperationBase> StartAssetLoad(const ResourceLocationPtr& location, std::string_view type,
                                              std::type_index resultType, AssetOperation::Caster cast) {
    std::string key =
        LocationKey(*location, type.empty() ? std::string_view("Object") : type, resultType.name());
    if (auto op = FindCached(key)) {
        ResourceManager::Acquire(op);
        return op;
    }
    auto op = std::make_shared<AssetOperation>(location, std::string(type), resultType, cast);
    StorePlaces::MarkAssetLoad(*op);
    State().cache.Add(std::move(key), op);
    op->Begin();
    ResourceManager::Start(op);
    return op;
}

class GroupOperation final : public OperationBase {
public:
    using ListCaster = std::any (*)(const std::vector<std::shared_ptr<Object>>&);

    GroupOperation(std::string name, std::type_index resultType,
                   std::vector<std::shared_ptr<OperationBase>> children,
                   std::function<void(const std::shared_ptr<Object>&)> callback, ListCaster cast)
        : OperationBase(std::move(name), resultType), children_(std::move(children)),
          callback_(std::move(callback)), cast_(cast) {}

protected:
    void Update() override {
        for (const auto& c : children_) {
            if (c->Status() == AsyncOperationStatus::Failed) {
                auto error = c->OperationException();
                ReleaseAll(children_);
                Fail(error);
                return;
            }
        }
        for (const auto& c : children_) {
            if (!c->IsDone()) {
                return;
            }
        }
        std::vector<std::shared_ptr<Object>> assets;
        for (const auto& c : children_) {
            assets.push_back(c->ResultObject());
        }
        if (callback_) {
            for (const auto& a : assets) {
                try {
                    callback_(a);
                } catch (...) {
                    Debug::LogException(std::current_exception());
                }
            }
        }
        Succeed(cast_(assets));
    }

    void OnRelease() override { ReleaseAll(children_); }
    float CurrentProgress() const override {
        if (children_.empty()) {
            return 0.0f;
        }
        float sum = 0;
        for (const auto& c : children_) {
            sum += c->Progress();
        }
        return sum / static_cast<float>(children_.size());
    }
    std::vector<std::shared_ptr<OperationBase>> Dependencies() const override { return children_; }

private:
    std::vector<std::shared_ptr<OperationBase>> children_;
    std::function<void(const std::shared_ptr<Object>&)> callback_;
    ListCaster cast_;
};

// Names of scenes the store registered with the scene manager.
std::set<std::string>& StoreScenes() {
    static std::set<std::string> names;
    return names;
}

class SceneOperation final : public OperationBase {
public:
    SceneOperation(ResourceLocationPtr location, LoadSceneMode mode, bool activate, int priority)
        : OperationBase("Scene " + location->PrimaryKey(), typeid(SceneInstance)),
          location_(std::move(location)), mode_(mode), activate_(activate), priority_(priority),
          state_(std::make_shared<Detail::SceneState>()) {}

    void Begin() { deps_ = AcquireDependencies(*location_); }

protected:
    void Update() override {
        if (!requested_) {
            Request();
            return;
        }
        auto& engineOp = state_->operation;
        if (engineOp->IsDone()) {
            Succeed(std::any(SceneInstance(state_)));
        } else if (!activate_ && engineOp->Progress() >= 0.9f) {
            Succeed(std::any(SceneInstance(state_)));
        }
    }

    void OnRelease() override {
        ReleaseAll(deps_);
        Unsubscribe();
    }
    float CurrentProgress() const override {
        return state_->operation ? 0.1f + 0.9f * state_->operation->Progress() : 0.0f;
    }
    std::vector<std::shared_ptr<OperationBase>> Dependencies() const override { return deps_; }
    bool SupportsWaitForCompletion() const override { return false; }

private:
    void Request() {
        if (!DependenciesReady(deps_, [this](std::exception_ptr e) { Fail(std::move(e)); })) {
            return;
        }
        auto provider = ResourceManager::GetResourceProvider(location_->ProviderId());
        if (!provider || provider->Kind() != "SceneProvider") {
            Fail(std::make_exception_ptr(
                Runtime::InvalidOperationException("No scene provider \"" + location_->ProviderId() +
                                                   "\" for \"" + location_->PrimaryKey() + "\"")));
            return;
        }
        auto* bundle = FirstBundle(deps_);
        if (!bundle) {
            Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                "The scene \"" + location_->PrimaryKey() + "\" depends on no asset bundle")));
            return;
        }
        std::string path = ResourceManager::TransformInternalId(*location_);
        auto description = std::make_shared<Json::Value>(Json::Parse(bundle->Bundle()->ReadBytes(path)));
        if (!description->Find("roots")) {
            throw Runtime::FormatException("The scene description \"" + path + "\" lacks \"roots\"");
        }
        std::string name = Detail::SceneNameOf(path);
        if (SceneManager::IsRegistered(name) && !StoreScenes().count(name)) {
            Fail(std::make_exception_ptr(
                Runtime::InvalidOperationException("The scene \"" + location_->PrimaryKey() +
                                                   "\" has the name of a built-in scene, \"" + name + "\"")));
            return;
        }
        SceneManager::RegisterScene(
            name, [description](Scene&) { Detail::BuildScene(*description); }, location_->PrimaryKey());
        StoreScenes().insert(name);
        name_ = name;
        std::weak_ptr<Detail::SceneState> weak = state_;
        handler_ = Runtime::Delegate<void(Scene, LoadSceneMode)>([weak, name](Scene scene, LoadSceneMode) {
            auto state = weak.lock();
            if (state && !state->scene.IsValid() && scene.Name() == name) {
                state->scene = scene;
            }
        });
        SceneManager::SceneLoaded().Add(handler_);
        auto engineOp = SceneManager::LoadSceneAsync(name, mode_);
        if (!engineOp) {
            Unsubscribe();
            Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                "The scene \"" + location_->PrimaryKey() + "\" could not be loaded")));
            return;
        }
        engineOp->SetAllowSceneActivation(activate_);
        state_->operation = engineOp;
        requested_ = true;
        (void)priority_;
    }

    void Unsubscribe() {
        if (handler_) {
            SceneManager::SceneLoaded().Remove(handler_);
            handler_ = nullptr;
        }
    }

    ResourceLocationPtr location_;
    LoadSceneMode mode_;
    bool activate_;
    int priority_;
    std::shared_ptr<Detail::SceneState> state_;
    std::vector<std::shared_ptr<OperationBase>> deps_;
    bool requested_ = false;
    std::string name_;
    Runtime::Delegate<void(Scene, LoadSceneMode)> handler_;
};

class UnloadSceneOperation final : public OperationBase {
public:
    UnloadSceneOperation(AsyncOperationHandle<SceneInstance> load, bool autoRelease)
        : OperationBase("UnloadScene", typeid(SceneInstance)), load_(std::move(load)),
          autoRelease_(autoRelease) {}

protected:
    void Update() override {
        if (!started_) {
            started_ = true;
            if (!load_.IsValid() || load_.Status() != AsyncOperationStatus::Succeeded) {
                Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                    "UnloadSceneAsync needs the handle of a scene load that succeeded")));
                return;
            }
            instance_ = load_.Result();
            Scene scene = instance_.Scene();
            engineOp_ = scene.IsValid() ? SceneManager::UnloadSceneAsync(scene) : nullptr;
            if (!engineOp_) {
                Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                    "The scene of this load is not loaded, or is the last one")));
                return;
            }
            return;
        }
        if (engineOp_->IsDone()) {
            if (autoRelease_ && load_.IsValid()) {
                ResourceManager::Release(load_);
            }
            Succeed(std::any(instance_));
        }
    }

private:
    AsyncOperationHandle<SceneInstance> load_;
    bool autoRelease_;
    bool started_ = false;
    SceneInstance instance_;
    std::shared_ptr<Engine::AsyncOperation> engineOp_;
};

class CatalogOperation final : public OperationBase {
public:
    CatalogOperation(std::string path, bool autoRelease)
        : OperationBase("Catalog " + path, typeid(std::shared_ptr<IResourceLocator>)), path_(std::move(path)),
          autoRelease_(autoRelease) {}

protected:
    void Update() override {
        auto catalog = ContentCatalogData::FromJson(
            AssetBundle::ReadFile(Detail::ConfineToContentRoots(path_, "catalog")));
        std::vector<std::shared_ptr<IResourceProvider>> providers;
        for (const auto& data : catalog->ResourceProviderData) {
            providers.push_back(data.CreateInstance());
        }
        std::shared_ptr<IResourceLocator> locator =
            catalog->CreateLocator(catalog->LocatorId.empty() ? path_ : "");
        for (auto& p : providers) {
            ResourceManager::AddResourceProvider(std::move(p));
        }
        Addressables::AddResourceLocator(locator);
        Succeed(std::any(locator));
        if (autoRelease_) {
            ResourceManager::Release(AsyncOperationHandle<>(shared_from_this()));
        }
    }

private:
    std::string path_;
    bool autoRelease_;
};

class DoneOperation final : public Engine::AsyncOperation {
public:
    DoneOperation() { SetDone(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// OperationBase and handles

float OperationBase::Progress() const {
    return IsDone() ? 1.0f : CurrentProgress();
}

void OperationBase::Succeed(std::any result, std::shared_ptr<Object> resultObject) {
    if (status_ != AsyncOperationStatus::None) {
        return;
    }
    result_ = std::move(result);
    resultObject_ = std::move(resultObject);
    plainResult_ = resultObject_ && PlainToFree(*resultObject_);
    if (resultObject_) {
        auto& byResult = State().byResult;
        auto [same, end] = byResult.equal_range(resultObject_.get());
        if (same != end) {
            sharesResult_ = true;
            for (; same != end; ++same) {
                same->second->sharesResult_ = true;
            }
        }
        byResult.emplace(resultObject_.get(), this);
    }
    status_ = AsyncOperationStatus::Succeeded;
    SetDone();
}

void OperationBase::Fail(std::exception_ptr error) {
    if (status_ != AsyncOperationStatus::None) {
        return;
    }
    exception_ = std::move(error);
    status_ = AsyncOperationStatus::Failed;
    SetDone();
}

std::shared_ptr<Object> AsyncOperationHandle<void>::WaitForCompletion() const {
    Op();
    ResourceManager::Complete(op_);
    return IsValid() ? op_->ResultObject() : nullptr;
}

Runtime::Task<void> AsyncOperationHandle<void>::Task() const {
    Runtime::TaskCompletionSource<void> source;
    if (!IsValid()) {
        source.SetException(std::make_exception_ptr(
            Runtime::InvalidOperationException("The operation handle is not valid.")));
        return source.Task();
    }
    auto op = op_;
    Detail::WhenDone(op, [source, op]() mutable {
        if (op->Status() == AsyncOperationStatus::Succeeded) {
            source.TrySetResult();
        } else {
            source.TrySetException(op->OperationException());
        }
    });
    return source.Task();
}

void Detail::WhenDone(const std::shared_ptr<OperationBase>& op, std::function<void()> done) {
    if (op->IsDone()) {
        done();
        return;
    }
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    op->Completed().Add(Runtime::Delegate<void(Engine::AsyncOperation&)>([once](Engine::AsyncOperation&) {
        if (*once) {
            auto f = std::exchange(*once, nullptr);
            f();
        }
    }));
}

// ---------------------------------------------------------------------------------------------
// ResourceManager

bool ResourceManager::AddResourceProvider(std::shared_ptr<IResourceProvider> provider) {
    if (!provider || GetResourceProvider(provider->ProviderId())) {
        return false;
    }
    State().providers.push_back(std::move(provider));
    return true;
}

bool ResourceManager::RemoveResourceProvider(const std::string& providerId) {
    auto& list = State().providers;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->ProviderId() == providerId; });
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

std::vector<std::shared_ptr<IResourceProvider>> ResourceManager::ResourceProviders() {
    return State().providers;
}

std::shared_ptr<IResourceProvider> ResourceManager::GetResourceProvider(const std::string& providerId) {
    for (const auto& p : State().providers) {
        if (p->ProviderId() == providerId) {
            return p;
        }
    }
    return nullptr;
}

InternalIdTransform ResourceManager::InternalIdTransformFunc() {
    return State().transform;
}

void ResourceManager::SetInternalIdTransformFunc(InternalIdTransform transform) {
    State().transform = std::move(transform);
}

std::string ResourceManager::TransformInternalId(const ResourceLocation& location) {
    auto transform = State().transform;
    if (!transform) {
        return location.InternalId();
    }
    return transform(location);
}

std::vector<AsyncOperationHandle<>> ResourceManager::AssetOperationCache() {
    std::vector<AsyncOperationHandle<>> handles;
    State().cache.ForEach([&](const std::shared_ptr<OperationBase>& op) {
        if (!op->IsReleased()) {
            handles.emplace_back(op);
        }
    });
    return handles;
}

std::vector<AsyncOperationHandle<>> ResourceManager::LiveOperations() {
    std::vector<AsyncOperationHandle<>> handles;
    State().live.ForEach([&](const std::shared_ptr<OperationBase>& op) { handles.emplace_back(op); });
    return handles;
}

std::shared_ptr<OperationBase> ResourceManager::CompletedOperation(std::any result, std::type_index type,
                                                                   std::exception_ptr error,
                                                                   std::string debugName) {
    auto op = std::make_shared<AddressableAssets::CompletedOperation>(std::move(debugName), type);
    op->Finish(std::move(result), std::move(error));
    State().live.PushBack(op);
    return op;
}

void StorePlaces::EndRelease(OperationBase& op) {
    if (op.status_ == AsyncOperationStatus::None) {
        try {
            op.Fail(std::make_exception_ptr(Runtime::OperationCanceledException(
                "The operation \"" + op.DebugName() + "\" was released before it completed")));
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    try {
        op.OnRelease();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

void ResourceManager::Release(const AsyncOperationHandle<>& handle) {
    if (!handle.IsValid()) {
        Debug::LogError(
            "Addressables: cannot release an operation handle that is not valid (never loaded, or "
            "released already)");
        return;
    }
    auto op = handle.Internal();
    if (--op->refCount_ > 0) {
        return;
    }
    auto& state = State();
    op->released_ = true;
    state.pending.Remove(op.get());
    state.live.Remove(op.get());
    state.cache.Remove(op.get());
    StorePlaces::EndRelease(*op);
    op->result_.reset();
    if (op->resultObject_) {
        ForgetResult(op.get(), op->resultObject_.get());
        op->resultObject_.reset();
    }
}

namespace {

// The newest live single-asset load that yielded the asset, as its entry of the result index; the
// index's end when there is none.
std::unordered_multimap<const Object*, OperationBase*>::iterator NewestLoadOf(const Object* asset) {
    auto& byResult = State().byResult;
    auto newest = byResult.end();
    int64_t newestOrder = -1;
    for (auto [it, end] = byResult.equal_range(asset); it != end; ++it) {
        OperationBase* op = it->second;
        // Every operation the index names is live: a release takes its entry out.
        const int64_t order = StorePlaces::Live(*op);
        if (order > newestOrder && !op->IsReleased() && op->ResultObject().get() == asset &&
            StorePlaces::IsAssetLoad(*op)) {
            newest = it;
            newestOrder = order;
        }
    }
    return newest;
}

void LogNotYielded() {
    Debug::LogError("Addressables: Release was called on an object that no live load of the store yielded");
}

} // namespace

void ResourceManager::ReleaseAssets(const std::vector<const Object*>& assets) {
    std::vector<LoadedAsset> loads;
    loads.reserve(assets.size());
    for (const Object* asset : assets) {
        loads.push_back(LoadedAsset{asset, nullptr});
    }
    ReleaseAssets(std::move(loads));
}

void ResourceManager::ReleaseAssets(std::vector<LoadedAsset> assets) {
    auto& state = State();
    // First the counts, in the order given (an asset listed twice drops two references, as two
    // releases would). The operations whose last reference goes are released together; they are
    // gathered at the front of `assets` (the first `released` entries hold them).
    std::size_t released = 0;
    auto& goneLive = state.goneLive;
    auto& goneCached = state.goneCached;
    goneLive.Clear();
    goneCached.Clear();
    goneLive.Reserve(assets.size());
    goneCached.Reserve(assets.size());
    // Operations fetched ahead of the one read (each a miss, which on a loaded machine outlasts
    // many turns of these loops).
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (i + kAhead < assets.size() && assets[i + kAhead].load) {
            StorePlaces::FetchCounts(assets[i + kAhead].load.get());
        }
        auto& entry = assets[i];
        std::shared_ptr<OperationBase> load = std::move(entry.load);
        // The caller's load is the one Release(asset) would find when it is live and no other
        // operation has yielded the asset.
        if (!load || !load->assetLoad_ || load->released_ || load->sharesResult_ ||
            load->resultObject_.get() != entry.asset || !entry.asset) {
            load.reset();
            auto found = entry.asset ? NewestLoadOf(entry.asset) : state.byResult.end();
            if (found == state.byResult.end()) {
                LogNotYielded();
                continue;
            }
            load = found->second->shared_from_this();
        }
        if (--load->refCount_ > 0) {
            continue;
        }
        load->released_ = true;
        goneLive.Note(load->liveOrder_);
        goneCached.Note(load->cacheOrder_);
        assets[released++].load = std::move(load);
    }
    if (released == 0) {
        return;
    }
    auto ops = std::span(assets).first(released);
    // One pass over each list takes them all out. When they are most of the live operations, the
    // result index is made again from the operations that stay, and the old one is freed whole.
    Grave grave;
    struct Collecting {
        Grave*& slot;
        ~Collecting() { slot = nullptr; }
    } collecting{state.collecting};
    state.collecting = &grave;
    const bool rebuildIndex = released * 2 >= state.live.size();
    decltype(state.byResult) kept;
    if (!rebuildIndex) {
        for (const auto& entry : ops) {
            if (entry.load->resultObject_) {
                ForgetResult(entry.load.get(), entry.load->resultObject_.get());
            }
        }
    }
    const auto keepResult = [&](const std::shared_ptr<OperationBase>& op) {
        if (rebuildIndex && op->resultObject_) {
            kept.emplace(op->resultObject_.get(), op.get());
        }
    };
    // Most of the list goes: the operations that stay are found by their places, without a read
    // of those that go (their slots, references included, go to the reaper below).
    std::vector<ListSlot> takenLive;
    if (rebuildIndex && goneLive.Seal()) {
        takenLive = state.live.Take(goneLive, keepResult);
    } else {
        state.live.RemoveIf([&](const std::shared_ptr<OperationBase>& op) {
            if (op->IsReleased()) {
                return true;
            }
            keepResult(op);
            return false;
        });
    }
    if (rebuildIndex) {
        grave.push_back(std::make_shared<decltype(kept)>(std::exchange(state.byResult, std::move(kept))));
    }
    auto takenCached = state.cache.RemoveReleased(goneCached, grave);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (i + kAhead < ops.size()) {
            StorePlaces::FetchWhole(ops[i + kAhead].load.get());
        }
        auto& op = ops[i].load;
        // Most are not running: their place there is read here, with the rest of the operation.
        state.pending.Remove(op.get());
        StorePlaces::EndRelease(*op);
        // An operation no one else holds (no handle, no handler of its end) goes to the reaper
        // with its result: nothing can read that result any more. One still held gives its result
        // up now, as a single release does, and is left to its holders. A list place it still
        // has is that of a slot taken out whole, which holds one more reference.
        const long listed = 1 + (op->liveOrder_ >= 0 ? 1 : 0) + (op->cacheOrder_ >= 0 ? 1 : 0);
        const bool alone =
            op.use_count() == listed && (!op->resultObject_ || op->plainResult_) && op->Completed().Empty();
        if (op->liveOrder_ >= 0) {
            if (alone) {
                op->liveOrder_ = -1;
            } else {
                LiveList::Drop(takenLive, op.get());
            }
        }
        if (op->cacheOrder_ >= 0) {
            if (alone) {
                op->cacheOrder_ = -1;
            } else {
                CachedList::Drop(takenCached, op.get());
            }
        }
        if (!alone) {
            op->result_.reset();
            op->resultObject_.reset();
            op.reset();
        }
    }
    for (auto* taken : {&takenLive, &takenCached}) {
        if (!taken->empty()) {
            grave.push_back(std::make_shared<std::vector<ListSlot>>(std::move(*taken)));
        }
    }
    // The list itself goes whole: no large allocation in this frame (each makes the allocator
    // sweep the chunks the reaper has given back).
    grave.push_back(std::make_shared<decltype(assets)>(std::move(assets)));
    state.reaper.Bury(std::move(grave));
}

void ResourceManager::FreeOffFrame(std::shared_ptr<void> data) {
    if (data) {
        State().reaper.Bury(Grave{std::move(data)});
    }
}

bool ResourceManager::Release(const std::shared_ptr<Object>& asset) {
    if (asset) {
        if (auto entry = NewestLoadOf(asset.get()); entry != State().byResult.end()) {
            Release(AsyncOperationHandle<>(entry->second->shared_from_this()));
            return true;
        }
    }
    LogNotYielded();
    return false;
}

void ResourceManager::Update() {
    auto& state = State();
    auto running = state.pending.Snapshot();
    for (const auto& op : running) {
        if (op->IsReleased() || op->IsDone()) {
            continue;
        }
        try {
            op->Update();
        } catch (...) {
            try {
                op->Fail(std::current_exception());
            } catch (...) {
                Debug::LogException(std::current_exception());
            }
        }
    }
    state.pending.RemoveIf([](const auto& op) { return op->IsReleased() || op->IsDone(); });
}

void ResourceManager::EndFrameBound() {
    auto running = State().pending.Snapshot();
    for (const auto& op : running) {
        if (op->IsReleased() || op->IsDone() || op->SupportsWaitForCompletion()) {
            continue;
        }
        try {
            op->Fail(std::make_exception_ptr(Runtime::InvalidOperationException(
                "The engine stopped before \"" + op->DebugName() + "\" finished")));
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    State().pending.RemoveIf([](const auto& op) { return op->IsReleased() || op->IsDone(); });
}

void ResourceManager::Complete(const std::shared_ptr<OperationBase>& op) {
    if (!op || op->IsReleased() || op->IsDone()) {
        return;
    }
    if (!op->SupportsWaitForCompletion()) {
        Debug::LogWarning("Addressables: WaitForCompletion cannot finish \"" + op->DebugName() +
                          "\"; it finishes in later frames");
        return;
    }
    for (const auto& dep : op->Dependencies()) {
        Complete(dep);
    }
    // Each poll either ends the operation or waits on something that has now ended.
    for (int i = 0; i < 8 && !op->IsDone() && !op->IsReleased(); ++i) {
        try {
            op->Update();
        } catch (...) {
            op->Fail(std::current_exception());
        }
    }
    State().pending.Remove(op.get());
    if (!op->IsDone() && !op->IsReleased()) {
        State().pending.PushBack(op);
    }
}

void ResourceManager::Start(const std::shared_ptr<OperationBase>& op) {
    auto& state = State();
    state.live.PushBack(op);
    if (!op->IsDone()) {
        state.pending.PushBack(op);
        op->queued_ = true;
        EnsureHooked();
    }
}

void ResourceManager::Acquire(const std::shared_ptr<OperationBase>& op) {
    ++op->refCount_;
}

// ---------------------------------------------------------------------------------------------
// Addressables

std::shared_ptr<OperationBase> Addressables::LoadAsset(const std::string& key, std::string_view type,
                                                       std::type_index resultType, Caster cast) {
    auto locations = Locate(key, type);
    if (locations.empty()) {
        auto op = std::make_shared<AddressableAssets::CompletedOperation>(
            "Asset " + key + " (" + TypeText(type) + ")", resultType);
        op->Finish({}, InvalidKey(key, type));
        ResourceManager::Start(op);
        return op;
    }
    return StartAssetLoad(locations.front(), type, resultType, cast);
}

std::shared_ptr<OperationBase> Addressables::LoadAsset(const ResourceLocationPtr& location,
                                                       std::string_view type, std::type_index resultType,
                                                       Caster cast) {
    if (!location) {
        throw Runtime::ArgumentNullException("location");
    }
    return StartAssetLoad(location, type, resultType, cast);
}

std::shared_ptr<OperationBase> Addressables::LoadAssets(
    const std::vector<std::string>& keys, std::string_view type, std::type_index resultType,
    std::function<void(const std::shared_ptr<Object>&)> callback, ListCaster cast, MergeMode mode) {
    std::string joined;
    for (const auto& k : keys) {
        joined += (joined.empty() ? "" : ",") + k;
    }
    std::string name = "Assets " + joined + " (" + TypeText(type) + ")";
    auto fail = [&](std::exception_ptr error) {
        auto op = std::make_shared<AddressableAssets::CompletedOperation>(name, resultType);
        op->Finish({}, std::move(error));
        ResourceManager::Start(op);
        return std::static_pointer_cast<OperationBase>(op);
    };
    std::vector<ResourceLocationPtr> merged;
    if (keys.empty()) {
        return fail(InvalidKey("", type));
    }
    if (mode == MergeMode::UseFirst) {
        for (const auto& k : keys) {
            merged = Locate(k, type);
            if (!merged.empty()) {
                break;
            }
        }
        if (merged.empty()) {
            return fail(InvalidKey(joined, type));
        }
    } else {
        std::vector<std::vector<ResourceLocationPtr>> perKey;
        for (const auto& k : keys) {
            perKey.push_back(Locate(k, type));
            if (perKey.back().empty()) {
                return fail(InvalidKey(k, type));
            }
        }
        std::set<std::string> seen;
        for (const auto& l : perKey.front()) {
            std::string id = LocationKey(*l, l->ResourceType());
            bool everywhere = true;
            if (mode == MergeMode::Intersection) {
                for (std::size_t i = 1; i < perKey.size() && everywhere; ++i) {
                    everywhere = std::any_of(perKey[i].begin(), perKey[i].end(), [&](const auto& o) {
                        return LocationKey(*o, o->ResourceType()) == id;
                    });
                }
            }
            if (everywhere && seen.insert(id).second) {
                merged.push_back(l);
            }
        }
        if (mode == MergeMode::Union) {
            for (std::size_t i = 1; i < perKey.size(); ++i) {
                for (const auto& l : perKey[i]) {
                    if (seen.insert(LocationKey(*l, l->ResourceType())).second) {
                        merged.push_back(l);
                    }
                }
            }
        }
        if (merged.empty()) {
            return fail(std::make_exception_ptr(
                InvalidKeyException("No asset found for the keys \"" + joined + "\" (type " + TypeText(type) +
                                    ", intersection): no location has every key.")));
        }
    }
    std::vector<std::shared_ptr<OperationBase>> children;
    for (const auto& l : merged) {
        children.push_back(StartAssetLoad(l, type, typeid(std::shared_ptr<Object>), &Cast<Object>));
    }
    auto op =
        std::make_shared<GroupOperation>(name, resultType, std::move(children), std::move(callback), cast);
    ResourceManager::Start(op);
    return op;
}

AsyncOperationHandle<SceneInstance> Addressables::LoadSceneAsync(const std::string& key,
                                                                 LoadSceneMode loadMode, bool activateOnLoad,
                                                                 int priority) {
    auto locations = Locate(key, "Scene");
    if (locations.empty()) {
        auto op =
            std::make_shared<AddressableAssets::CompletedOperation>("Scene " + key, typeid(SceneInstance));
        op->Finish({}, InvalidKey(key, "Scene"));
        ResourceManager::Start(op);
        return AsyncOperationHandle<SceneInstance>(op);
    }
    auto op = std::make_shared<SceneOperation>(locations.front(), loadMode, activateOnLoad, priority);
    op->Begin();
    ResourceManager::Start(op);
    return AsyncOperationHandle<SceneInstance>(op);
}

AsyncOperationHandle<SceneInstance>
Addressables::UnloadSceneAsync(const AsyncOperationHandle<SceneInstance>& handle, bool autoReleaseHandle) {
    auto op = std::make_shared<UnloadSceneOperation>(handle, autoReleaseHandle);
    ResourceManager::Start(op);
    return AsyncOperationHandle<SceneInstance>(op);
}

AsyncOperationHandle<IResourceLocator> Addressables::LoadContentCatalogAsync(const std::string& catalogPath,
                                                                             bool autoReleaseHandle) {
    auto op = std::make_shared<CatalogOperation>(catalogPath, autoReleaseHandle);
    ResourceManager::Start(op);
    return AsyncOperationHandle<IResourceLocator>(op);
}

void Addressables::AddResourceLocator(std::shared_ptr<IResourceLocator> locator) {
    if (locator) {
        State().locators.push_back(std::move(locator));
    }
}

void Addressables::RemoveResourceLocator(const std::shared_ptr<IResourceLocator>& locator) {
    auto& list = State().locators;
    list.erase(std::remove(list.begin(), list.end(), locator), list.end());
}

void Addressables::ClearResourceLocators() {
    State().locators.clear();
}

std::vector<std::shared_ptr<IResourceLocator>> Addressables::ResourceLocators() {
    return State().locators;
}

std::shared_ptr<Engine::AsyncOperation> Addressables::UnloadUnusedAssets() {
    State().cache.ForEach([](const std::shared_ptr<OperationBase>& op) {
        if (auto* bundle = dynamic_cast<BundleOperation*>(op.get()); bundle && !op->IsReleased()) {
            bundle->DropUnused();
        }
    });
    return std::make_shared<DoneOperation>();
}

void Addressables::Shutdown() {
    auto& state = State();
    auto live = state.live.Snapshot();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        while ((*it)->ReferenceCount() > 0 && !(*it)->IsReleased()) {
            ResourceManager::Release(AsyncOperationHandle<>(*it));
        }
    }
    state.live.clear();
    state.pending.clear();
    state.cache.clear();
    state.byResult.clear();
    state.reaper.Join();
    state.keyedBundle.reset();
    state.keyedBundleKey.clear();
    state.locators.clear();
    state.providers.clear();
    state.transform = nullptr;
}

} // namespace Engine::AddressableAssets
