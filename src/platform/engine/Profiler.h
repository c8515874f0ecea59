#pragma once
// Memory figures of the running process, in bytes, read afresh on every call. Allocated is the
// resident anonymous memory (the heaps and stacks in use, "RssAnon" of /proc/self/status),
// reserved the data address space set aside for them ("VmData"), and the managed heap the bytes
// the C allocator has handed out and not taken back (this engine has no collected heap). A figure
// that cannot be read is 0. Thread-safe.

#include <cstdint>

namespace Engine {

class Profiler {
public:
    static std::int64_t TotalAllocatedMemory();
    static std::int64_t TotalReservedMemory();
    static std::int64_t ManagedHeapUsedSize();
};

} // namespace Engine
