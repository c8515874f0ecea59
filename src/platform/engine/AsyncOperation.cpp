/*
 * Finishes an operation once, whichever thread gets there first.
 */
#include "platform/engine/AsyncOperation.h"

namespace Engine {

void AsyncOperation::SetDone() {
    progress_.store(1.0f, std::memory_order_release);
    // The exchange lets a single caller see false and raise the event.
    if (done_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    completed_.Raise(*this);
}

} // namespace Engine
