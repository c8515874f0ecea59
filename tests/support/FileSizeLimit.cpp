/*
 * Lowers the process's file size limit while the object lives, so that writes past it fail with an
 * error instead of a signal.
 */
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace Orbina::Testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    rlimit limit = saved_;
    // The hard limit stays as it was, so the destructor can raise the soft one again.
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved_), 0);
}

} // namespace Orbina::Testing
