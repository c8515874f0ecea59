#include "platform/engine/Profiler.h"

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

// Under a sanitizer, malloc is the sanitizer's own allocator: glibc's figures no longer move, and
// the runtime reports the bytes in use itself. gcc ships no header for that call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORBINA_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORBINA_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef ORBINA_SANITIZER_ALLOCATOR
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Engine {

namespace {

// The "<key>: <n> kB" line of /proc/self/status, in bytes; 0 when missing.
std::int64_t StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = key + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(prefix.size()));
        std::int64_t kib = 0;
        std::string unit;
        if (fields >> kib >> unit && unit == "kB" && kib >= 0) {
            return kib * 1024;
        }
        return 0;
    }
    return 0;
}

} // namespace

std::int64_t Profiler::TotalAllocatedMemory() {
    return StatusBytes("RssAnon");
}

std::int64_t Profiler::TotalReservedMemory() {
    return StatusBytes("VmData");
}

std::int64_t Profiler::ManagedHeapUsedSize() {
#ifdef ORBINA_SANITIZER_ALLOCATOR
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Chunks in use from the heap, and the large blocks the allocator maps on their own.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

} // namespace Engine
