#pragma once
// Kills a writer at random moments: write(0), write(1), ... run in a forked child that is killed
// (SIGKILL) after a random number of whole writes and a random moment into the next one; check()
// runs in the test after each kill and finds what the writes left on disk.
//
//   KillDuringWrites(40, [&](int i) { Save(i % 2 ? a : b); }, [&](int) { EXPECT_TRUE(OldOrNew()); });

#include <functional>

namespace Orbina::Testing {

void KillDuringWrites(int rounds, const std::function<void(int write)>& write,
                      const std::function<void(int round)>& check);

} // namespace Orbina::Testing
