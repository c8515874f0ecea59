/*
 * Keeps the process-wide limit for one entry in a single atomic and words the refusal.
 */
#include "platform/runtime/BoundedRead.h"

#include <atomic>

#include "platform/runtime/Exceptions.h"

namespace Runtime {

namespace {

// A function-local static, so the limit is ready even when another static initialiser asks first.
// Relaxed access is enough because the number publishes no other data.
std::atomic<std::int64_t>& Limit() {
    static std::atomic<std::int64_t> limit{ReadLimits::kDefaultMaxEntryBytes};
    return limit;
}

} // namespace

std::int64_t ReadLimits::MaxEntryBytes() {
    return Limit().load(std::memory_order_relaxed);
}

void ReadLimits::SetMaxEntryBytes(std::int64_t bytes) {
    if (bytes < 1) {
        throw ArgumentOutOfRangeException("bytes", "The entry size limit must be at least one byte");
    }
    Limit().store(bytes, std::memory_order_relaxed);
}

std::string ReadLimits::TooLargeMessage(const std::string& what, std::int64_t limit) {
    return "The " + what + " holds more than " + std::to_string(limit) + " bytes, the limit for one entry";
}

} // namespace Runtime
