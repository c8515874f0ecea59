#pragma once
// Feeds a checksum verifier on a thread of its own, so that hashing runs beside the reads and
// writes of a download instead of between them. Blocks are hashed in the order they were fed; the
// caller keeps each block's bytes valid until its `done` has run (after the block was hashed, or
// when the pipeline is cancelled). The pipeline owns its thread and joins it when cancelled or
// destroyed.
//
// A verifier that throws stops the hashing: later blocks are only released, and Drain rethrows
// the failure.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "download/Default/IChecksumVerifier.h"

namespace Orbina::DownLoad::Default {

class ChecksumPipeline {
public:
    explicit ChecksumPipeline(std::shared_ptr<IChecksumVerifier> verifier);
    ~ChecksumPipeline();
    ChecksumPipeline(const ChecksumPipeline&) = delete;
    ChecksumPipeline& operator=(const ChecksumPipeline&) = delete;

    // Queues `bytes` (at most 2 GiB - 1 at a time). After Cancel, `done` runs at once.
    void Feed(std::span<const std::uint8_t> bytes, std::function<void()> done);
    // Waits until every block fed so far has been hashed; rethrows the verifier's failure.
    void Drain();
    // Releases what is still queued without hashing it and joins the thread; the block being
    // hashed is finished first. Later feeds are only released.
    void Cancel();

private:
    struct Block {
        std::span<const std::uint8_t> bytes;
        std::function<void()> done;
    };
    void Run();

    std::shared_ptr<IChecksumVerifier> _verifier;
    std::mutex _mutex;
    std::condition_variable _wake;    // a block queued, or the pipeline cancelled
    std::condition_variable _drained; // the queue emptied
    std::deque<Block> _queue;
    bool _busy = false; // a block is being hashed
    bool _cancelled = false;
    std::exception_ptr _failure;
    std::thread _thread; // started with the first block; joined by Cancel
};

} // namespace Orbina::DownLoad::Default
