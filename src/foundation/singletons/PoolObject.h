#pragma once
// A stack-backed pool: members come from the factory when none is available, the member returned
// last is handed out first, and every returned member is kept (returning one twice keeps it twice).
// The pool grows without limit. Main thread only.

#include <memory>
#include <stack>
#include <vector>

#include "foundation/singletons/IFactory.h"
#include "foundation/singletons/IPool.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Pool {

template <class T>
class PoolObject : public IPool<T> {
public:
    // The members ready to hand out; the top is handed out next.
    std::stack<T> Available;

    bool HasBeenPrewarmed() const { return hasBeenPrewarmed_; }

    // The maker of new members.
    virtual std::shared_ptr<Factory::IFactory<T>> Factory() const = 0;
    virtual void SetFactory(std::shared_ptr<Factory::IFactory<T>> factory) = 0;

    // A new member from the factory; a NullReferenceException when there is no factory.
    virtual T Create() {
        auto factory = Factory();
        if (!factory) {
            throw Runtime::NullReferenceException("No object: the reference is null.");
        }
        return factory->Create();
    }

    // Fills the pool with `num` new members, once until OnDisable.
    void Prewarm(int num) override {
        if (hasBeenPrewarmed_) {
            return;
        }
        for (int i = 0; i < num; ++i) {
            Available.push(Create());
        }
        hasBeenPrewarmed_ = true;
    }

    T Request() override {
        if (Available.empty()) {
            return Create();
        }
        T member = Available.top();
        Available.pop();
        return member;
    }

    // `num` members, each by Request(). A negative count is an ArgumentOutOfRangeException.
    virtual std::vector<T> Request(int num) {
        if (num < 0) {
            throw Runtime::ArgumentOutOfRangeException("num");
        }
        std::vector<T> members;
        members.reserve(static_cast<std::size_t>(num));
        for (int i = 0; i < num; ++i) {
            members.push_back(Request());
        }
        return members;
    }

    void Return(T member) override { Available.push(std::move(member)); }

    virtual void Return(const std::vector<T>& members) {
        for (const auto& member : members) {
            Return(member);
        }
    }

    // Switches the pool off: forgets the available members (without destroying them) and allows
    // another Prewarm.
    virtual void OnDisable() {
        Available = std::stack<T>();
        hasBeenPrewarmed_ = false;
    }

protected:
    void SetHasBeenPrewarmed(bool value) { hasBeenPrewarmed_ = value; }

private:
    bool hasBeenPrewarmed_ = false;
};

} // namespace Orbina::Pool
