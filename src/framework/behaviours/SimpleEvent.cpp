/*
 * Keeps two non-template steps of a raise out of the header; the logging one must run inside a
 * catch block, where std::current_exception is set.
 */
#include "framework/behaviours/SimpleEvent.h"

#include <exception>

#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs::detail {

void LogListenerError() {
    Engine::Debug::LogException(std::current_exception());
}

void ThrowChangedDuringRaise() {
    throw Runtime::InvalidOperationException("The listener list changed while it was being raised.");
}

} // namespace Orbina::Framework::Lunexs::detail
