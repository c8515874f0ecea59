#pragma once
// The contract of an object pool.

namespace Orbina::Pool {

template <class T>
class IPool {
public:
    virtual ~IPool() = default;
    virtual void Prewarm(int num) = 0;
    virtual T Request() = 0;
    virtual void Return(T member) = 0;
};

} // namespace Orbina::Pool
