#pragma once
// Caps the size of the files this process writes while it lives: a write reaching the cap is cut
// short and the next one fails with EFBIG (SIGXFSZ is ignored), which makes a real mid-write
// failure for tests of what a failed save leaves behind.
//
//   { FileSizeLimit limit(1024); Save(bigger); }  // fails; the limit is lifted again here

#include <sys/resource.h>

namespace Orbina::Testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

} // namespace Orbina::Testing
