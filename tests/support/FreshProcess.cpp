/*
 * Runs a test case alone in a new process when this one has already been used by another case. It
 * looks through the test registry for any other case that has started; if there is one, it spawns
 * this same program with a filter for the current case and a mark in its environment, waits for
 * it, and turns a bad end into a failure of the calling case. The mark keeps the child from
 * spawning again.
 */
#include "support/FreshProcess.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace Orbina::Testing {

namespace {

// Whether a case other than the current one has started in this process.
bool AnotherCaseRan(const ::testing::UnitTest& unit) {
    const ::testing::TestInfo* current = unit.current_test_info();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit.GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo* info = suite->GetTestInfo(j);
            // A case that has not begun still has start time 0. The current case has begun, so it
            // must be left out by address.
            if (info != current && info->result()->start_timestamp() != 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool RunsInFreshProcess() {
    // The process started for a case runs it in place whatever it finds.
    constexpr const char* kMark = "ORBINA_TEST_FRESH_PROCESS=1";
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (std::getenv("ORBINA_TEST_FRESH_PROCESS") != nullptr || !AnotherCaseRan(*unit))
        return true;
    const auto* info = unit->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // The vectors hold bare pointers, so filter must outlive the spawn.
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(kMark));
    env.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), env.data()) != 0) {
        ADD_FAILURE() << "cannot start this test program again for " << filter;
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the case failed in its own process (status " << status << ")";
    return false;
}

} // namespace Orbina::Testing
