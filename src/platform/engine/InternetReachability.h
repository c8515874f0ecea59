#pragma once
// How the device reaches the internet, as the platform reports it; set by the host or by tests
// (by local area network at first).

#include "platform/runtime/TypeRegistry.h"

namespace Engine {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

class InternetReachability {
public:
    InternetReachability() = delete;
    static NetworkReachability Get();
    static void Set(NetworkReachability value);
};

ORBINA_TYPE(NetworkReachability, "Vireo.NetworkReachability", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(NotReachable);
    ORBINA_ENUM_VALUE(ReachableViaCarrierDataNetwork);
    ORBINA_ENUM_VALUE(ReachableViaLocalAreaNetwork);
}

} // namespace Engine
