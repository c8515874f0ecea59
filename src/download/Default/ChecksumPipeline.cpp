/*
 * Moves hashing to one worker thread through a queue guarded by a mutex. Feed appends blocks and
 * starts the worker, Run takes them one by one and hashes outside the lock, and Drain waits until
 * the queue is empty and no block is in progress. Cancel sets a flag that the other three check,
 * and the destructor relies on it to join the thread.
 */
#include "download/Default/ChecksumPipeline.h"

#include <utility>

namespace Orbina::DownLoad::Default {

ChecksumPipeline::ChecksumPipeline(std::shared_ptr<IChecksumVerifier> verifier)
    : _verifier(std::move(verifier)) {}

ChecksumPipeline::~ChecksumPipeline() {
    Cancel();
}

void ChecksumPipeline::Feed(std::span<const std::uint8_t> bytes, std::function<void()> done) {
    {
        std::lock_guard lock(_mutex);
        if (!_cancelled) {
            _queue.push_back({bytes, std::move(done)});
            if (!_thread.joinable()) {
                _thread = std::thread(&ChecksumPipeline::Run, this);
            }
            _wake.notify_one();
            return;
        }
    }
    if (done) {
        done();
    }
}

void ChecksumPipeline::Drain() {
    std::unique_lock lock(_mutex);
    _drained.wait(lock, [this] { return (_queue.empty() && !_busy) || _cancelled; });
    if (_failure) {
        std::rethrow_exception(_failure);
    }
}

void ChecksumPipeline::Cancel() {
    std::deque<Block> left;
    std::thread thread;
    {
        std::lock_guard lock(_mutex);
        _cancelled = true;
        left.swap(_queue);
        // Taken under the lock but joined after its release, since Run needs the mutex to see the
        // flag and return. A second Cancel finds nothing to join.
        thread = std::move(_thread);
    }
    _wake.notify_all();
    _drained.notify_all();
    for (auto& block : left) {
        if (block.done) {
            block.done();
        }
    }
    if (thread.joinable()) {
        thread.join();
    }
}

void ChecksumPipeline::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return !_queue.empty() || _cancelled; });
        if (_cancelled) {
            return; // Cancel releases what is left
        }
        Block block = std::move(_queue.front());
        _queue.pop_front();
        _busy = true;
        const bool hash = !_failure;
        lock.unlock();
        std::exception_ptr failure;
        // An empty block skips the verifier but still gets its done call, as does a block that
        // follows a failure.
        if (hash && !block.bytes.empty()) {
            try {
                _verifier->Write(block.bytes, 0, static_cast<std::int32_t>(block.bytes.size()));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Runs before _busy is cleared, so without a cancel Drain returns only after the callbacks
        // of the blocks it waited for.
        if (block.done) {
            block.done();
        }
        lock.lock();
        if (failure && !_failure) {
            _failure = failure;
        }
        _busy = false;
        if (_queue.empty()) {
            _drained.notify_all();
        }
    }
}

} // namespace Orbina::DownLoad::Default
