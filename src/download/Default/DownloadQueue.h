#pragma once
// A queue of file downloads into one folder, fetched one after the other by download jobs, with
// one overall progress weighted by the entries' sizes when the server tells them all (equal
// weights otherwise). Every entry's job runs on child tokens of the queue's, so stopping the
// queue stops the entry being fetched.
//
// Progress is only sampled while an entry runs (every 100 ms), so a finished queue keeps the value
// of its last sample, which may be below 1.
//
// An entry's file name (its own, or the URL's last part) must be one plain file-name component:
// anything else ends the queue with an InternalError before a byte is written. A queue that ends
// on a failure while an entry runs stops that entry's job too.
//
// Queues live in shared_ptr (Start needs it). The run, its polls, Stop and the callbacks stay on
// the caller's context.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DL.h"
#include "download/Default/DownloadTokens.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class DownloadQueue : public DL::IDownloadQueue, public std::enable_shared_from_this<DownloadQueue> {
public:
    // Null `items` is an empty queue; null `defaultOptions` becomes new default options.
    DownloadQueue(DL::QueueItemArray items, std::string destDirectory,
                  std::shared_ptr<DL::ComplexDownloadOptions> defaultOptions);
    ~DownloadQueue() override;

    void AddComplete(Handler handler) override { _complete.Add(std::move(handler)); }
    void RemoveComplete(const Handler& handler) override { _complete.Remove(handler); }
    bool IsDone() const override { return _isDone.load(); }

    DL::QueueItemArray Items() const override { return _items; }
    std::int32_t CurrentIndex() const override { return _currentIndex; }
    std::shared_ptr<DL::IDownloadDetail> CurrentDetail() const override { return _currentDetail; }
    std::exception_ptr Exception() const override { return _exception; }
    float Progress() const override { return _progress; }
    std::int32_t HttpCode() const override;

    // The run; does nothing while the entries are being fetched.
    Runtime::Task<void> Start();
    void Stop() override;
    void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) override;
    void Dispose() override;

    // The overall progress with entry `index` at `p` (0 to 1): by the sizes in `bytes` when there
    // are sizes, else each of the `count` entries weighing the same.
    static float WeightedProgress(const std::vector<std::int64_t>* bytes, std::int32_t count,
                                  std::int32_t index, float p);

private:
    static Runtime::Task<void> Run(std::shared_ptr<DownloadQueue> self,
                                   std::shared_ptr<DownloadTokens> tokens);
    void UpdateProgress(float p);
    void Done();
    void Error(DL::ErrorType type, const std::string& message);

    std::string _destDir;
    std::optional<std::vector<std::int64_t>> _bytes;
    std::shared_ptr<DownloadTokens> _tokens;
    std::shared_ptr<DL::ComplexDownloadOptions> _defaultOptions;
    ProgressCallback _onProgress;
    CompleteCallback _onComplete;
    Runtime::Event<> _complete;
    DL::QueueItemArray _items;
    std::int32_t _currentIndex = -1;
    std::shared_ptr<DL::IDownloadDetail> _currentDetail;
    std::exception_ptr _exception;
    float _progress = 0.0f;
    std::atomic<bool> _isDone{false};
};

// The queue service the module's start-up action installs.
class DownloadManagerQueue : public DL::IDownloadManagerQueue {
public:
    // A new queue for the three values, its run started without waiting; a failure escaping the
    // run is logged.
    std::shared_ptr<DL::IDownloadQueue>
    Queue(DL::QueueItemArray items, const std::string& defaultDir,
          std::shared_ptr<DL::ComplexDownloadOptions> defaultOptions) override;
};

} // namespace Orbina::DownLoad::Default
