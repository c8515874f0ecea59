/*
 * Keeps one process-wide reachability value in an atomic, so different threads can set and read it
 * without a lock.
 */
#include "platform/engine/InternetReachability.h"

#include <atomic>

namespace Engine {

namespace {
std::atomic<NetworkReachability> reachability{NetworkReachability::ReachableViaLocalAreaNetwork};
}

NetworkReachability InternetReachability::Get() {
    return reachability.load();
}

void InternetReachability::Set(NetworkReachability value) {
    reachability.store(value);
}

} // namespace Engine
