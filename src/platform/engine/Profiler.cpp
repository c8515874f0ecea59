#include "platform/engine/Profiler.h"

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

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
    const struct mallinfo2 info = mallinfo2();
    // Chunks in use from the heap, and the large blocks the allocator maps on their own.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

} // namespace Engine
