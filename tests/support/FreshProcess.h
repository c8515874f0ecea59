#pragma once
// Cases whose subject is a process's first use of something (the whole start-up road, a
// once-per-process set-up) need a process in which no other case ran. Under ctest every case
// has one already; when the test program runs whole, such a case runs again in a new process
// of this program, alone, and its result is reported here.

namespace Orbina::Testing {

// Call first in the case's SetUp. True when this process ran no other case: go on here.
// Otherwise the case has run in a process of its own: a failure there fails the case here, and
// the case is then skipped here (its own run's lines are in the output just above).
bool RunsInFreshProcess();

} // namespace Orbina::Testing

// In SetUp: runs the rest of the case here only in a fresh process.
#define ORBINA_IN_FRESH_PROCESS()                                                                            \
    do {                                                                                                     \
        if (!::Orbina::Testing::RunsInFreshProcess())                                                        \
            GTEST_SKIP() << "ran in a process of its own";                                                   \
    } while (false)
