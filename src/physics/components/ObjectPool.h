#pragma once
// A first-in first-out store of idle objects: Get hands out the oldest idle one, or a new default
// one when none is idle; Set puts one back. No limit, and a returned object keeps its fields.

#include <deque>
#include <memory>

namespace Orbina::Physics {

template <class T>
class ObjectPool {
public:
    std::deque<std::shared_ptr<T>> objPool;

    std::shared_ptr<T> Get() {
        if (objPool.empty())
            return std::make_shared<T>();
        std::shared_ptr<T> obj = std::move(objPool.front());
        objPool.pop_front();
        return obj;
    }
    void Set(std::shared_ptr<T> obj) { objPool.push_back(std::move(obj)); }
};

} // namespace Orbina::Physics
