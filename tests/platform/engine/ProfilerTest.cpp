// The process's memory figures follow memory the process takes and touches.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/engine/Profiler.h"

using Engine::Profiler;

TEST(ProfilerTest, TheFiguresGrowWithTouchedMemory) {
    const std::int64_t allocated = Profiler::TotalAllocatedMemory();
    const std::int64_t heap = Profiler::ManagedHeapUsedSize();
    EXPECT_GT(allocated, 0);
    EXPECT_GE(Profiler::TotalReservedMemory(), allocated);

    // The block is 64 MiB. Writing to it matters because the system may not back untouched pages
    // with memory.
    constexpr std::size_t kBlock = 64u << 20;
    auto block = std::make_unique<char[]>(kBlock);
    std::memset(block.get(), 1, kBlock);
    // Half the block is enough here, which leaves room for other memory being given back
    // meanwhile.
    EXPECT_GE(Profiler::TotalAllocatedMemory() - allocated, static_cast<std::int64_t>(kBlock / 2));
    EXPECT_GE(Profiler::ManagedHeapUsedSize() - heap, static_cast<std::int64_t>(kBlock));
    EXPECT_GE(Profiler::TotalReservedMemory(), Profiler::TotalAllocatedMemory());
    block.reset();
    // Freeing must bring the heap figure below the full block's growth, not exactly to its start.
    EXPECT_LT(Profiler::ManagedHeapUsedSize() - heap, static_cast<std::int64_t>(kBlock));
}
