/*
 * Points TZ at the system's zone file, at most once per process, and only when TZ is unset and
 * that file is readable.
 */
#include "platform/runtime/LocalTimeZone.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace Runtime {

void KeepLocalTimeZone() {
    static std::once_flag once;
    std::call_once(once, [] {
        static constexpr const char* kDefaultZone = "/etc/localtime";
        if (std::getenv("TZ") == nullptr && access(kDefaultZone, R_OK) == 0) {
            setenv("TZ", (std::string(":") + kDefaultZone).c_str(), 0);
        }
    });
}

} // namespace Runtime
