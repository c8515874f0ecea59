#pragma once
// The recycling shared by the pooled loaders and web requesters.
//
// An object goes back to its pool once however often it is disposed, and not while the loader
// manager still holds it in one of its lists: a loader disposed while its load runs is recycled
// when the manager lets go of it, so a recycled object never serves two callers at once.

#include <cstdint>
#include <memory>
#include <queue>

namespace Orbina::Modules::Addressable::AsyncLoader {

class AysncLoaderManger;

template <class T>
class LoaderPool {
public:
    // A recycled object, or a new one numbered with the incremented counter.
    static std::shared_ptr<T> Get() {
        auto& queue = pool();
        if (!queue.empty()) {
            auto item = std::move(queue.front());
            queue.pop();
            item->inPool_ = false;
            item->recyclePending_ = false;
            return item;
        }
        auto item = std::shared_ptr<T>(new T());
        item->sequence_ = ++sequence();
        return item;
    }

    // Puts the object back into the pool (later, when the manager still holds it; never twice).
    static void Recycle(const std::shared_ptr<T>& item) {
        if (!item || item->inPool_) {
            return;
        }
        if (item->heldByManager_) {
            item->recyclePending_ = true;
            return;
        }
        item->inPool_ = true;
        item->recyclePending_ = false;
        pool().push(item);
    }

    // The recycled objects, created empty when first used.
    static std::queue<std::shared_ptr<T>>& pool() {
        static std::queue<std::shared_ptr<T>> queue;
        return queue;
    }
    // The number of objects created so far.
    static std::int32_t& sequence() {
        static std::int32_t counter = 0;
        return counter;
    }

    // The number given at creation (1 for the first).
    std::int32_t Sequence() const { return sequence_; }

protected:
    LoaderPool() = default;

private:
    friend class AysncLoaderManger;

    // The manager took the object into one of its lists.
    void Hold() { heldByManager_ = true; }
    // The manager let go of it; a dispose that came meanwhile takes effect now.
    static void Unhold(const std::shared_ptr<T>& item) {
        item->heldByManager_ = false;
        if (item->recyclePending_) {
            Recycle(item);
        }
    }

    std::int32_t sequence_ = 0;
    bool inPool_ = false;
    bool heldByManager_ = false;
    bool recyclePending_ = false;
};

} // namespace Orbina::Modules::Addressable::AsyncLoader
