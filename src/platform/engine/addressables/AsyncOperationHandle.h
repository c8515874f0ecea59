#pragma once
// Operations of the addressable-content store and the handles that name them.
//
// An operation is started by a load (Addressables::LoadAssetAsync and friends), runs inside the
// store and is advanced once a frame by the Player (or at once by WaitForCompletion); callers
// poll its handle. Each operation counts references: the load that made it holds one, a second
// load of the same location and type shares the operation and adds one, and every
// Addressables::Release drops one. At zero the operation is released: every handle to it turns
// invalid (IsValid() false) and what it loaded is given back to its bundle.
//
// AsyncOperationHandle<T> is typed by what the load yields: a class type T (an asset class, a
// locator) gives Result() as std::shared_ptr<T>; a value type (std::vector<...> of a multi-asset
// load, SceneInstance) gives it by value. AsyncOperationHandle<> is the untyped form; every typed
// handle converts to it, and Convert<T>() goes back, failing with InvalidCastException when the
// operation does not yield that type.

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Object.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TaskCompletionSource.h"

namespace Engine::AddressableAssets {

enum class AsyncOperationStatus { None = 0, Succeeded = 1, Failed = 2 };

// A key that no loaded locator knows (for the asked type). Its message names the key and type:
// "No asset found for the key \"<key>\" (type <type>): it is in none of the loaded catalogs."
class InvalidKeyException : public Runtime::Exception {
public:
    using Exception::Exception;
    const char* TypeName() const override { return "Engine.AddressableAssets.InvalidKeyException"; }
};

// What a handle of T yields.
template <class T>
using ResultOf = std::conditional_t<std::is_polymorphic_v<T>, std::shared_ptr<T>, T>;

class ResourceManager;

// The store's side of an operation. Callers use handles; the members below are read through them.
class OperationBase : public Engine::AsyncOperation, public std::enable_shared_from_this<OperationBase> {
public:
    ~OperationBase() override = default;

    AsyncOperationStatus Status() const { return status_; }
    const std::exception_ptr& OperationException() const { return exception_; }
    // A short description for logs: the kind of load and its key.
    const std::string& DebugName() const {
        if (nameLater_) {
            debugName_ = MakeDebugName();
            nameLater_ = false;
        }
        return debugName_;
    }
    int ReferenceCount() const { return refCount_; }
    bool IsReleased() const { return released_; }
    // The type the operation yields (ResultOf<T> of its handle).
    std::type_index ResultType() const { return resultType_; }
    // The yielded value (an std::any holding ResultOf<T>); empty before success and after release.
    const std::any& ResultAny() const { return result_; }
    // The yielded engine object for single-asset loads; null otherwise.
    const std::shared_ptr<Object>& ResultObject() const { return resultObject_; }

    bool IsDone() const override { return status_ != AsyncOperationStatus::None; }
    float Progress() const override;

protected:
    OperationBase(std::string debugName, std::type_index resultType)
        : debugName_(std::move(debugName)), resultType_(resultType) {}
    // For an operation that makes its name (MakeDebugName) only when it is asked for: a batch
    // starts thousands of loads whose names are only ever read by a log line.
    explicit OperationBase(std::type_index resultType) : resultType_(resultType), nameLater_(true) {}
    virtual std::string MakeDebugName() const { return {}; }

    // Advances the operation by one poll; called by the store until the status is not None.
    virtual void Update() = 0;
    // Called once when the last reference goes: gives back what the operation holds.
    virtual void OnRelease() {}
    virtual float CurrentProgress() const { return 0.0f; }
    // The operations this one waits for (advanced first by WaitForCompletion).
    virtual std::vector<std::shared_ptr<OperationBase>> Dependencies() const { return {}; }
    // False for operations that need engine frames to end (scene loads).
    virtual bool SupportsWaitForCompletion() const { return true; }

    void Succeed(std::any result, std::shared_ptr<Object> resultObject = nullptr);
    void Fail(std::exception_ptr error);

private:
    friend class ResourceManager;
    friend struct StorePlaces;

    mutable std::string debugName_;
    std::type_index resultType_;
    AsyncOperationStatus status_ = AsyncOperationStatus::None;
    std::exception_ptr exception_;
    std::any result_;
    std::shared_ptr<Object> resultObject_;
    int refCount_ = 1;
    bool released_ = false;
    bool queued_ = false;
    mutable bool nameLater_ = false;
    // A single-asset load (the loads that releasing by asset looks for), and whether another live
    // operation has yielded the same object since this one did (then a release by asset has to
    // look for the newest of them).
    bool assetLoad_ = false;
    bool sharesResult_ = false;
    // Whether the result object is plain data (a text asset or a bundle), which a thread of the
    // store may free.
    bool plainResult_ = false;
    // The operation's places in the store's lists, kept here so that finding and removing it
    // costs no lookup: its order in the list of live operations, in the list of running ones and
    // in the cache of shared loads (-1 while not in the list), and its key in that cache.
    std::int64_t liveOrder_ = -1;
    std::int64_t pendingOrder_ = -1;
    std::int64_t cacheOrder_ = -1;
    std::string cacheKey_;
};

template <class T = void>
class AsyncOperationHandle;

// Untyped handle.
template <>
class AsyncOperationHandle<void> {
public:
    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<OperationBase> op) : op_(std::move(op)) {}

    // False for a default handle and once the operation has been released.
    bool IsValid() const { return op_ && !op_->IsReleased(); }
    // The members below throw InvalidOperationException on an invalid handle, as the operation
    // they would describe is gone.
    AsyncOperationStatus Status() const { return Op().Status(); }
    bool IsDone() const { return Op().IsDone(); }
    float PercentComplete() const { return Op().Progress(); }
    std::exception_ptr OperationException() const { return Op().OperationException(); }
    std::string DebugName() const { return Op().DebugName(); }
    int ReferenceCount() const { return Op().ReferenceCount(); }
    // The loaded engine object of a single-asset load (null before success, on failure and for
    // loads that yield something else); ResultAny() holds any kind of result.
    std::shared_ptr<Object> Result() const { return Op().ResultObject(); }
    std::any ResultAny() const { return Op().ResultAny(); }
    // Runs the operation (and what it waits for) to its end now and returns Result().
    std::shared_ptr<Object> WaitForCompletion() const;

    // The typed handle of the same operation (the reference count does not change).
    // InvalidCastException when the operation does not yield ResultOf<T>.
    template <class T>
    AsyncOperationHandle<T> Convert() const;

    // The operation as an engine operation, for a routine to co_yield.
    std::shared_ptr<Engine::AsyncOperation> AsOperation() const { return op_; }
    // A task that completes with the operation (faulted with its exception when it fails).
    Runtime::Task<void> Task() const;

    const std::shared_ptr<OperationBase>& Internal() const { return op_; }
    bool operator==(const AsyncOperationHandle& other) const { return op_ == other.op_; }

protected:
    const OperationBase& Op() const {
        if (!IsValid()) {
            throw Runtime::InvalidOperationException("The operation handle is not valid.");
        }
        return *op_;
    }

    std::shared_ptr<OperationBase> op_;
};

template <class T>
class AsyncOperationHandle : public AsyncOperationHandle<void> {
public:
    using ResultType = ResultOf<T>;

    AsyncOperationHandle() = default;
    // The operation must yield ResultType (the store makes sure; Convert checks).
    explicit AsyncOperationHandle(std::shared_ptr<OperationBase> op)
        : AsyncOperationHandle<void>(std::move(op)) {}

    // The loaded value; empty (null) before success and on failure.
    ResultType Result() const {
        const auto& any = Op().ResultAny();
        if (!any.has_value()) {
            return ResultType{};
        }
        return std::any_cast<const ResultType&>(any);
    }
    ResultType WaitForCompletion() const {
        AsyncOperationHandle<void>::WaitForCompletion();
        return Result();
    }
    Runtime::Task<ResultType> Task() const;
};

template <class T>
AsyncOperationHandle<T> AsyncOperationHandle<void>::Convert() const {
    const auto& op = Op();
    if (op.ResultType() != std::type_index(typeid(ResultOf<T>))) {
        throw Runtime::InvalidCastException("Cannot convert the operation handle \"" + op.DebugName() +
                                            "\" to a handle of another result type");
    }
    return AsyncOperationHandle<T>(op_);
}

namespace Detail {
// Calls `done` once the operation has ended (at once when it has already ended).
void WhenDone(const std::shared_ptr<OperationBase>& op, std::function<void()> done);
} // namespace Detail

template <class T>
Runtime::Task<ResultOf<T>> AsyncOperationHandle<T>::Task() const {
    Runtime::TaskCompletionSource<ResultType> source;
    auto op = op_;
    if (!IsValid()) {
        source.SetException(std::make_exception_ptr(
            Runtime::InvalidOperationException("The operation handle is not valid.")));
        return source.Task();
    }
    Detail::WhenDone(op, [source, op]() mutable {
        if (op->Status() == AsyncOperationStatus::Succeeded) {
            const auto& any = op->ResultAny();
            source.TrySetResult(any.has_value() ? std::any_cast<const ResultType&>(any) : ResultType{});
        } else {
            source.TrySetException(op->OperationException());
        }
    });
    return source.Task();
}

} // namespace Engine::AddressableAssets
