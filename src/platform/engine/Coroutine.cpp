/*
 * Both waits reject an empty predicate at construction, so the error does not wait for the
 * runner's first poll.
 */
#include "platform/engine/Coroutine.h"

#include "platform/runtime/Exceptions.h"

namespace Engine {

WaitUntil::WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {
    // The member is tested because p has been moved from.
    if (!predicate) {
        throw Runtime::ArgumentNullException("predicate");
    }
}

WaitWhile::WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {
    if (!predicate) {
        throw Runtime::ArgumentNullException("predicate");
    }
}

} // namespace Engine
