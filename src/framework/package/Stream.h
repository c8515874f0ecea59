#pragma once
// A forward-only read stream over bytes, as handed out for the files inside the installed package.
// The owner disposes it by destroying it. One stream is used by one thread at a time; different
// streams, even over the same archive, may be read from different threads at once.

#include <cstddef>
#include <cstdint>

namespace Orbina::StreamingAssets {

class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to `count` bytes into `buffer` and returns how many were read. It returns fewer only
    // at the end of the data, and 0 once the end is reached. Read errors throw Runtime::IOException.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // The total number of bytes the stream gives.
    virtual int64_t Length() const = 0;
    // The number of bytes read so far.
    virtual int64_t Position() const = 0;
};

} // namespace Orbina::StreamingAssets
