/*
 * Forks a writer for each round, lets it finish one to three writes, kills it up to 3 ms later and
 * has the test look at what is on disk. The child sends one byte through a pipe after each write,
 * and the parent counts them. A writer that ends by itself fails the test.
 */
#include "support/KilledWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace Orbina::Testing {

void KillDuringWrites(int rounds, const std::function<void(int)>& write,
                      const std::function<void(int)>& check) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < rounds; ++round) {
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(done[0]);
            try {
                for (int i = 0;; ++i) {
                    write(i);
                    if (::write(done[1], "w", 1) != 1) {
                        std::_Exit(1);
                    }
                }
            } catch (...) {
                std::_Exit(2);
            }
        }
        ::close(done[1]);
        char c = 0;
        bool alive = true;
        for (int writes = std::uniform_int_distribution<int>(1, 3)(random); writes > 0 && alive; --writes) {
            // Blocks until a write is complete; it gives 0 once the child is gone and the pipe has
            // no writer left.
            alive = ::read(done[0], &c, 1) == 1;
        }
        // A random moment into the next write; the kill is what is tested, not the wait.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(done[0]);
        ASSERT_TRUE(alive && WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        check(round);
        // A fatal failure inside check leaves only check, so it is looked up here to stop the
        // remaining rounds.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace Orbina::Testing
