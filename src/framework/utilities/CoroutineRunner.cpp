/*
 * Turns a boxed wait value into an engine coroutine that waits once and then calls back.
 * YieldAndCallback checks the callback, Routine picks the coroutine by the value's type, and
 * StartCoroutine runs it on this component.
 */
#include "framework/utilities/CoroutineRunner.h"

#include <memory>
#include <utility>

#include "platform/engine/Coroutine.h"
#include "platform/engine/WaitInstructions.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace {

// Parameters are taken by value so that they live in the coroutine's frame across the wait. For a
// Coroutine argument this overload wins over the equally good template below.
Engine::Coroutine WaitThenCall(Engine::Coroutine routine, std::function<void()> callback) {
    co_yield std::move(routine);
    callback();
}

template <class W>
Engine::Coroutine WaitThenCall(W wait, std::function<void()> callback) {
    co_yield std::move(wait);
    callback();
}

Engine::Coroutine NextFrameThenCall(std::function<void()> callback) {
    co_yield nullptr;
    callback();
}

// A plain function, not a coroutine: an unsupported type raises straight out of YieldAndCallback
// before anything starts, and toYield is not needed after the return.
Engine::Coroutine Routine(const Runtime::Boxed& toYield, std::function<void()> callback) {
    if (toYield.IsNull())
        return NextFrameThenCall(std::move(callback));
    if (auto routine = toYield.As<Engine::Coroutine>())
        return WaitThenCall(std::move(*routine), std::move(callback));
    if (const auto* w = toYield.TryGet<Engine::WaitForSeconds>())
        return WaitThenCall(*w, std::move(callback));
    if (const auto* w = toYield.TryGet<Engine::WaitForSecondsRealtime>())
        return WaitThenCall(*w, std::move(callback));
    if (toYield.TryGet<Engine::WaitForEndOfFrame>())
        return WaitThenCall(Engine::WaitForEndOfFrame{}, std::move(callback));
    if (toYield.TryGet<Engine::WaitForFixedUpdate>())
        return WaitThenCall(Engine::WaitForFixedUpdate{}, std::move(callback));
    throw Runtime::InvalidCastException("A routine cannot wait on a " + toYield.Type().FullName() + ".");
}

} // namespace

void CoroutineRunner::YieldAndCallback(const Runtime::Boxed& toYield, const std::function<void()>& callback) {
    if (!callback)
        throw Runtime::ArgumentNullException("callback");
    StartCoroutine(Routine(toYield, callback));
}

} // namespace Orbina::Framework
